#pragma once
// The document: the one owner of what the user works on. It holds the data set (grid,
// header with its place and coordinate system, the zone and degrees choice applied), where
// it came from (its origin: the files, the load or import choices, what the panels show),
// the history of changes as values with undo and redo, the edit log that follows from
// them, and whether the data set is as a file holds it.
//
// Both programs drive it: the window through a thin Qt adapter (its undo stack and a
// changed signal), the CLI's commands directly; the session journal writes its log text
// and a restore replays a log into it. Nothing else holds the data set by reference for
// writing: every change is a call here.
//
// A change is one step:
//   an edit       a registered edit kind (gridEdits.h) and what undoes it
//   a take-over   another data set and origin (a file opened, an import taken over),
//                 keeping the ones it replaced
// The history's memory is bounded: past the bound the oldest steps are dropped (their
// edits stay in the edit log, which covers the steps since the last take-over). A step
// that fails leaves the data set and the history as they were.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dataSet.h"
#include "editLog.h"
#include "gridEdits.h"
#include "rasterProbe.h"

namespace geo {

// Where the data set came from, and what the window shows of it besides the grid.
struct DataSetOrigin {
    std::string name;       // the file's name for a title; empty without a data set
    std::string savedPath;  // the file last saved to, where a save writes without asking
    std::optional<EditLogSource> source;    // none: no edit log can be written
    bool headerShown = false;               // the header panel, for a grid of
    int headerRows = 0, headerColumns = 0;  //   these rows and columns
    std::vector<PreviewLine> preview;       // the file preview's lines
    bool previewShown = false;
    bool vectorImport = false;  // an imported grid: the edit region becomes the whole grid
    // Why the user's zone or degrees choice was not applied as it stands (the file's own
    // coordinate system won); empty when it was.
    std::string locationNote;
};

// One change to the data set, as a view needs to know it to follow.
struct DocumentChange {
    enum class Kind {
        edit,       // values changed in place (EditReach::cells)
        transform,  // the whole grid (EditReach::wholeGrid): the views follow its shape
        takeOver,   // another data set and origin
    };
    Kind kind = Kind::edit;
    GridEdit edit;  // edit and transform
    bool undone = false;
    int rowsBefore = 0, columnsBefore = 0;  // the grid's size before the change
};

class Document {
public:
    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    const DataSet& dataSet() const { return data_; }
    const DataSetOrigin& origin() const { return origin_; }

    // --- The history ---------------------------------------------------------------------
    // The data set becomes the history's start, with no step before it (the start-up
    // grid, a file opened onto nothing, a restored session). `saved`: as a file holds it.
    void start(DataSet data, DataSetOrigin origin, bool saved);
    // The data set on hand starts the history anew (its origin replaced).
    void restart(DataSetOrigin origin, bool saved);
    // Applies the edit as the newest step (steps after the current one are dropped); false,
    // and no step, when the grid takes no edit. Failures throw, nothing changed.
    bool apply(const GridEdit& edit);
    // The data set and origin replaced by these as one step; `saved` as for start.
    void takeOver(DataSet incoming, DataSetOrigin origin, bool saved);
    // Without a source nothing was on screen to go back to: the new data set starts the
    // history (a change of kind takeOver all the same); otherwise as takeOver.
    void replace(DataSet incoming, DataSetOrigin origin, bool saved);

    // Steps are applied and logged but kept for no undo: a caller that undoes nothing (the
    // CLI) pays no copy of the edit layer.
    void keepNoHistory() { keepsHistory_ = false; }

    int stepCount() const { return static_cast<int>(steps_.size()); }
    // The steps done: steps [0, index) are applied.
    int index() const { return index_; }
    bool canUndo() const { return index_ > 0; }
    bool canRedo() const { return index_ < stepCount(); }
    // Undoes or redoes one step; throws (the data set and index as they were) on failure.
    void undo();
    void redo();
    // The words of step i for a menu or history list ("Raise 10 m", "Open t.csv"), its
    // numbers in the format set here (the user's, in the window).
    const std::string& stepText(int i) const;
    void setTextFormat(NumberFormat format) { textFormat_ = format; }

    // --- Saved or not ----------------------------------------------------------------------
    // True while the data set is as last loaded from or saved to a file.
    bool isSaved() const { return savedIndex_ == index_; }
    // The data set as it is now was written to path.
    void markSaved(const std::string& path);
    // The step index at which the data set is as a file holds it; none: at no step.
    std::optional<int> savedIndex() const { return savedIndex_; }

    // --- The edit log --------------------------------------------------------------------
    // The edit log of the data set on hand (none without a source), and its text (each
    // step put into text once, when it is made).
    std::optional<EditLog> log() const;
    std::string logText() const;

    // --- Memory ----------------------------------------------------------------------------
    std::int64_t memoryUsed() const;
    std::int64_t memoryLimit() const { return memoryLimit_; }
    // Drops the oldest done steps past the bound; returns how many were dropped.
    int setMemoryLimit(std::int64_t bytes);
    // The steps dropped for memory since the last call (by a step made or a new bound).
    int takeDroppedSteps();

    // What changed since the last call, in order (a view redraws once for them).
    std::vector<DocumentChange> takeChanges();

    // --- The reference a difference is measured from ----------------------------------------
    // None: the grid as loaded (each cell's loaded value, kept beside its edit). Otherwise
    // a grid with its header on the data set's cells (a file compared with, the grid as
    // saved) and its name for messages.
    const DataSet* reference() const { return reference_ ? &*reference_ : nullptr; }
    const std::string& referenceName() const { return referenceName_; }
    bool referenceIsSavedGrid() const { return referenceIsSavedGrid_; }
    void setReference(std::optional<DataSet> reference, std::string name = {});
    // The grid as it is now becomes the reference (after a save); none while it holds no
    // edits, since the grid as loaded is then the same and costs no copy.
    void setReferenceToCurrentGrid();
    // Lets a reference go once it no longer lies on the grid's cells (a new grid, a
    // rotation): returns why, or empty when it was kept (or there was none).
    std::string dropStaleReference(NumberFormat format);

private:
    struct Step;
    void push(std::unique_ptr<Step> step);
    int keepWithinLimit();
    void swapTakeOver(Step& step, bool undone);
    // The index of the last take-over below index, or -1.
    int lastTakeOverBelow(int index) const;

    DataSet data_;
    DataSetOrigin origin_;
    std::vector<std::unique_ptr<Step>> steps_;
    int index_ = 0;
    std::optional<int> savedIndex_ = 0;
    // The edits of dropped steps since the origin's take-over, as values and as log text.
    std::vector<GridEdit> droppedEdits_;
    std::vector<std::string> droppedEditsJson_;
    std::vector<DocumentChange> pending_;
    std::int64_t memoryLimit_ = std::int64_t{1} << 30;
    int droppedSteps_ = 0;
    bool keepsHistory_ = true;
    NumberFormat textFormat_;
    std::optional<DataSet> reference_;
    std::string referenceName_;
    bool referenceIsSavedGrid_ = false;
};

}  // namespace geo
