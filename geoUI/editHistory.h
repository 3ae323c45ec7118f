#pragma once
// The data set's history: every change to the data set is one step on Qt's undo stack,
// over the core's edit values.
//
//   an edit       raise, lower, set depth, reset, reverse heights and depths, mirror,
//                 rotate: the GridEdit and what geo::applyKeepingUndo kept (a polygon
//                 edit the edit layer of its bounding box, reset the whole layer, the
//                 transforms nothing)
//   a take-over   a raster file opened or a vector import taken over: the data set and
//                 its origin that it replaced, swapped back and forth
//
// The history's memory is bounded: past the bound the oldest steps are dropped (their
// edits stay in the edit log). The edit log of the data set on screen is its origin's
// source and the edits since its take-over; it is kept as text, each step written once.
//
// Undo and redo are exact; of the steps only a rotation needs new memory to be undone or
// redone. Should that fail, the stack is put back where the data set is and stepFailed
// says why. What changed is reported once per stack operation (a jump in the history
// list is one report), in the order it happened, so that the window redraws once.

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dataSet.h"
#include "editLog.h"
#include "gridEdits.h"
#include "rasterProbe.h"

class QUndoGroup;
class QUndoStack;

namespace geoui {

// What the data set on screen was made from, and what the window shows of it besides the
// grid: a take-over keeps it with the data set it replaced.
struct DataSetOrigin {
    QString name;       // the file's name for the title; empty without a data set
    QString savedPath;  // where Save writes without asking: the file last saved to
    std::optional<geo::EditLogSource> source;  // none: no edit log can be written
    bool headerShown = false;                  // the header panel, for a grid of
    int headerRows = 0, headerColumns = 0;     //   these rows and columns
    std::vector<geo::PreviewLine> preview;     // the file preview's lines
    bool previewShown = false;
    bool vectorImport = false;  // the edit region becomes the whole grid when it is taken over
};

// One change to the data set, as the window needs to know it.
struct HistoryChange {
    enum class Kind {
        edit,       // terrain edits inside a region, and reset: values changed in place
        transform,  // reverse heights, mirror, rotate: the whole grid
        takeOver,   // another data set and origin
    };
    Kind kind = Kind::edit;
    geo::GridEdit edit;  // edit and transform
    bool undone = false;
    int rowsBefore = 0, columnsBefore = 0;  // the grid's size before the change
};

class HistoryCommand;
struct HistoryStep;

class EditHistory : public QObject {
    Q_OBJECT
public:
    explicit EditHistory(geo::DataSet& data, QObject* parent = nullptr);
    ~EditHistory() override;

    // The undo and redo actions and the history list follow the group's active stack
    // (memory trimming replaces the stack).
    QUndoGroup& group() { return *group_; }
    const QUndoStack& stack() const { return *stack_; }

    // The data set on screen becomes the history's start, with no step before it: the
    // start-up grid, a restored session. `saved`: it is as a file holds it.
    void start(DataSetOrigin origin, bool saved);
    const DataSetOrigin& origin() const { return origin_; }

    // Applies the edit and makes it the newest step; false, and no step, when the grid
    // takes no edit. Failures throw with the data set unchanged.
    bool apply(const geo::GridEdit& edit);
    // The data set and origin replaced by these as one step; `saved` as for start.
    void takeOver(geo::DataSet incoming, DataSetOrigin origin, bool saved);

    void undo();
    void redo();

    // True while the data set is as last loaded from or saved to a file.
    bool isSaved() const;
    // The data set as it is now was written to path.
    void markSaved(const QString& path);

    // The edit log of the data set on screen (none without a source), and its text.
    std::optional<geo::EditLog> log() const;
    std::string logText() const;

    // Memory held by the steps, and its bound (oldest steps dropped past it).
    std::int64_t memoryUsed() const;
    std::int64_t memoryLimit() const { return memoryLimit_; }
    void setMemoryLimit(std::int64_t bytes);

signals:
    // After steps were done, undone or redone: what changed, in order.
    void changed(const std::vector<HistoryChange>& changes);
    // The data set came to or left the state a file holds.
    void savedChanged(bool saved);
    // The data set was just written to a file (markSaved).
    void savedToFile();
    // The history started anew on the data set on screen (start).
    void started();
    // The oldest steps were dropped to keep the history within its bound.
    void stepsDropped(int count);
    // An undo or redo failed; the data set stays where it was before it.
    void stepFailed(const QString& message);

private:
    friend class HistoryCommand;
    void runStep(HistoryCommand& command, bool undo);
    void push(std::unique_ptr<HistoryStep> step, const QString& text);
    void indexChanged();
    void keepWithinLimit();
    void useStack(QUndoStack* stack);
    const HistoryCommand* commandAt(int index) const;
    // The index of the last take-over below index, or -1.
    int lastTakeOverBelow(int index) const;

    geo::DataSet& data_;
    DataSetOrigin origin_;
    std::unique_ptr<QUndoGroup> group_;
    QUndoStack* stack_ = nullptr;
    // The edits of dropped steps since the origin's take-over, as values and as log text.
    std::vector<geo::GridEdit> droppedEdits_;
    std::vector<std::string> droppedEditsJson_;
    std::vector<HistoryChange> pending_;
    std::int64_t memoryLimit_ = std::int64_t{1} << 30;
    bool quiet_ = false;  // the stack is being rebuilt or put back: its commands do nothing
    struct Failure {
        const HistoryCommand* command;
        bool undo;
        QString message;
    };
    std::optional<Failure> failure_;
};

}  // namespace geoui
