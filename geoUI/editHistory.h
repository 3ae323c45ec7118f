#pragma once
// The window's adapter of the document (geo/document/document.h): its history on Qt's
// undo stack, for the Edit menu's actions and the history list, and its changes as
// signals. Every step is the document's; a command here only mirrors it.
//
// Undo and redo are exact; of the steps only a rotation needs new memory to be undone or
// redone. Should that fail, the stack is put back where the data set is and stepFailed
// says why. What changed is reported once per stack operation (a jump in the history
// list is one report), in the order it happened, so that the window redraws once.

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document.h"

class QUndoGroup;
class QUndoStack;

namespace geoui {

using DataSetOrigin = geo::DataSetOrigin;
using HistoryChange = geo::DocumentChange;

class HistoryCommand;

class EditHistory : public QObject {
    Q_OBJECT
public:
    explicit EditHistory(geo::Document& document, QObject* parent = nullptr);
    ~EditHistory() override;

    geo::Document& document() { return document_; }
    const geo::Document& document() const { return document_; }

    // The undo and redo actions and the history list follow the group's active stack
    // (memory trimming replaces the stack).
    QUndoGroup& group() { return *group_; }
    const QUndoStack& stack() const { return *stack_; }

    // The data set becomes the history's start (Document::start); without one, the data
    // set on hand does (Document::restart).
    void start(geo::DataSet data, DataSetOrigin origin, bool saved);
    void start(DataSetOrigin origin, bool saved);
    const DataSetOrigin& origin() const { return document_.origin(); }

    // Applies the edit and makes it the newest step; false, and no step, when the grid
    // takes no edit. Failures throw with the data set unchanged.
    bool apply(const geo::GridEdit& edit);
    // The data set and origin replaced by these as one step (Document::replace: the
    // history's start when nothing was on hand); `saved` as for start.
    void replace(geo::DataSet incoming, DataSetOrigin origin, bool saved);

    void undo();
    void redo();

    // True while the data set is as last loaded from or saved to a file.
    bool isSaved() const { return document_.isSaved(); }
    // The data set as it is now was written to path.
    void markSaved(const QString& path);

    // The edit log of the data set on hand (none without a source), and its text.
    std::optional<geo::EditLog> log() const { return document_.log(); }
    std::string logText() const { return document_.logText(); }

    // Memory held by the steps, and its bound (oldest steps dropped past it).
    std::int64_t memoryUsed() const { return document_.memoryUsed(); }
    std::int64_t memoryLimit() const { return document_.memoryLimit(); }
    void setMemoryLimit(std::int64_t bytes);

signals:
    // After steps were done, undone or redone: what changed, in order.
    void changed(const std::vector<geo::DocumentChange>& changes);
    // The data set came to or left the state a file holds.
    void savedChanged(bool saved);
    // The data set was just written to a file (markSaved).
    void savedToFile();
    // The history started anew on the data set on hand (start).
    void started();
    // The oldest steps were dropped to keep the history within its bound.
    void stepsDropped(int count);
    // An undo or redo failed; the data set stays where it was before it.
    void stepFailed(const QString& message);

private:
    friend class HistoryCommand;
    void runStep(HistoryCommand& command, bool undo);
    // The document's newest step onto the stack, and the stack trimmed as the document was.
    void pushNewest();
    void indexChanged();
    void followDroppedSteps();
    void useStack(QUndoStack* stack);
    void resetStack(bool saved);
    void report();

    geo::Document& document_;
    std::unique_ptr<QUndoGroup> group_;
    QUndoStack* stack_ = nullptr;
    bool quiet_ = false;  // the stack is being rebuilt or put back: its commands do nothing
    struct Failure {
        const HistoryCommand* command;
        bool undo;
        QString message;
    };
    std::optional<Failure> failure_;
};

}  // namespace geoui
