/*
 * Holds the open data set together with its undo history, edit log, saved position and comparison
 * reference. Edits and take-overs become steps in one list; index_ counts those that are done, so
 * steps below it can be undone and those from it on can be redone. Changes to the grid are also
 * queued in pending_ until takeChanges collects them. When memory runs short the oldest done steps
 * are dropped, but their edits move to a separate list so that the log still reaches back to its
 * source.
 */
#include "document.h"

#include "gridDifference.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace geo {

namespace {

// An empty matrix counts as having no columns, whatever cols() says.
int columnsOf(const EditCellMatrix& m) { return m.rows() > 0 ? m.cols() : 0; }

DocumentChange::Kind changeKindOf(const GridEdit& edit) {
    return reachOf(edit) == EditReach::wholeGrid ? DocumentChange::Kind::transform : DocumentChange::Kind::edit;
}

}  // namespace

// An edit with what undoes it, or a take-over with what it replaced.
struct EditStep {
    GridEdit edit;
    EditUndo undo;
    std::string json;  // the step in the edit log
};
// One slot serves both directions: undoing or redoing swaps it with the document's data, so
// neither grid is copied.
struct TakeOverStep {
    DataSet other;  // the data set not on hand: the previous one while the step is done
    DataSetOrigin otherOrigin;
};
struct Document::Step {
    std::variant<EditStep, TakeOverStep> what;
    std::string text;  // for a menu or history list

    // An estimate for the memory limit. A take-over counts the whole grid it holds, so it usually
    // weighs far more than an edit.
    std::int64_t memory() const {
        if (const auto* e = std::get_if<EditStep>(&what))
            return static_cast<std::int64_t>(sizeof(Step) + e->json.capacity() + text.capacity()) + historyBytes(e->edit, e->undo);
        const auto& t = std::get<TakeOverStep>(what);
        std::int64_t bytes = static_cast<std::int64_t>(sizeof(Step) + t.other.grid.matrix.size() * sizeof(EditCell));
        for (const PreviewLine& line : t.otherOrigin.preview) bytes += static_cast<std::int64_t>(line.text.capacity());
        return bytes;
    }
};

Document::Document() = default;
Document::~Document() = default;

// Queues no change; replace() does that itself after calling it.
void Document::start(DataSet data, DataSetOrigin origin, bool saved) {
    data_ = std::move(data);
    restart(std::move(origin), saved);
}

// Clears history and log but leaves pending_, the reference and the count of dropped steps alone.
void Document::restart(DataSetOrigin origin, bool saved) {
    origin_ = std::move(origin);
    steps_.clear();
    index_ = 0;
    savedIndex_ = saved ? std::optional<int>(0) : std::nullopt;
    droppedEdits_.clear();
    droppedEditsJson_.clear();
}

void Document::push(std::unique_ptr<Step> step) {
    // A new step ends the steps that were undone, as an undo stack does.
    steps_.resize(static_cast<std::size_t>(index_));
    // A save among the discarded steps can no longer be reached: saved at 5, undone to 3, then a
    // new edit, and no index stands for the saved state. A save at exactly index_ survives.
    if (savedIndex_ && *savedIndex_ > index_) savedIndex_.reset();
    steps_.push_back(std::move(step));
    ++index_;
}

// Returns false, with no step and no queued change, when the edit does not apply. The size is read
// beforehand because an edit may alter it, and both the log text and the queued change need the
// old one.
bool Document::apply(const GridEdit& edit) {
    const int rows = data_.grid.matrix.rows(), columns = columnsOf(data_.grid.matrix);
    if (!keepsHistory_) {
        // Logged as a step dropped from the history is: in the log, not in the steps.
        std::string json = origin_.source ? editStepJson(edit, *origin_.source, rows) : std::string();
        if (!geo::apply(edit, data_.grid)) return false;
        // Without a step there is no way back to the saved state, so no index may claim it.
        savedIndex_.reset();
        droppedEdits_.push_back(edit);
        droppedEditsJson_.push_back(std::move(json));
        pending_.push_back({changeKindOf(edit), edit, false, rows, columns});
        return true;
    }
    auto step = std::make_unique<Step>();
    EditStep e;
    e.edit = edit;
    if (origin_.source) e.json = editStepJson(edit, *origin_.source, rows);
    e.undo = applyKeepingUndo(edit, data_.grid);
    if (!e.undo.applied) return false;
    step->what = std::move(e);
    step->text = describe(edit, textFormat_);
    push(std::move(step));
    pending_.push_back({changeKindOf(edit), edit, false, rows, columns});
    // May drop the step just made if that alone exceeds the limit; the edit stays applied and
    // logged but cannot be undone.
    keepWithinLimit();
    return true;
}

// Doing, undoing and redoing a take-over are all this same exchange; only the undone flag in the
// queued change differs. The origin must travel with the data, since the log is written against
// its source.
void Document::swapTakeOver(Step& step, bool undone) {
    const int rows = data_.grid.matrix.rows(), columns = columnsOf(data_.grid.matrix);
    auto& t = std::get<TakeOverStep>(step.what);
    std::swap(data_.grid.matrix, t.other.grid.matrix);
    std::swap(data_.header, t.other.header);
    std::swap(data_.location, t.other.location);
    std::swap(origin_, t.otherOrigin);
    pending_.push_back({DocumentChange::Kind::takeOver, {}, undone, rows, columns});
}

void Document::takeOver(DataSet incoming, DataSetOrigin origin, bool saved) {
    auto step = std::make_unique<Step>();
    // Must come before the next statement, which moves origin away.
    step->text = (origin.vectorImport ? "Import " : "Open ") + origin.name;
    step->what = TakeOverStep{std::move(incoming), std::move(origin)};
    // The step goes in holding the incoming data and comes out holding the previous data, as a
    // done step must.
    swapTakeOver(*step, false);
    push(std::move(step));
    // Set after push, so that it names the state just reached. If the incoming data is not saved,
    // an earlier saved index stays and undoing can return to it.
    if (saved) savedIndex_ = index_;
    keepWithinLimit();
}

// Data with a source is kept as an undoable step; without one the history starts afresh and the
// old data is gone.
void Document::replace(DataSet incoming, DataSetOrigin origin, bool saved) {
    if (origin_.source) {
        takeOver(std::move(incoming), std::move(origin), saved);
        return;
    }
    const int rows = data_.grid.matrix.rows(), columns = columnsOf(data_.grid.matrix);
    // The old size was read above because start() overwrites the grid.
    start(std::move(incoming), std::move(origin), saved);
    pending_.push_back({DocumentChange::Kind::takeOver, {}, false, rows, columns});
}

void Document::undo() {
    if (!canUndo()) return;
    Step& step = *steps_[static_cast<std::size_t>(index_ - 1)];
    if (auto* e = std::get_if<EditStep>(&step.what)) {
        const int rows = data_.grid.matrix.rows(), columns = columnsOf(data_.grid.matrix);
        // The grid is as it was after the edit was made, so what it kept then undoes it.
        revert(e->edit, e->undo, data_.grid);
        pending_.push_back({changeKindOf(e->edit), e->edit, true, rows, columns});
    } else {
        swapTakeOver(step, true);
    }
    --index_;
}

void Document::redo() {
    if (!canRedo()) return;
    Step& step = *steps_[static_cast<std::size_t>(index_)];
    if (auto* e = std::get_if<EditStep>(&step.what)) {
        const int rows = data_.grid.matrix.rows(), columns = columnsOf(data_.grid.matrix);
        // The undo data from the first time is still good, because the grid is again as it was
        // before the edit.
        geo::apply(e->edit, data_.grid);
        pending_.push_back({changeKindOf(e->edit), e->edit, false, rows, columns});
    } else {
        swapTakeOver(step, false);
    }
    ++index_;
}

// An index outside the list throws std::out_of_range.
const std::string& Document::stepText(int i) const { return steps_.at(static_cast<std::size_t>(i))->text; }

// Reading resets the count, so each dropped step is reported once.
int Document::takeDroppedSteps() { return std::exchange(droppedSteps_, 0); }

void Document::markSaved(const std::string& path) {
    origin_.savedPath = path;
    savedIndex_ = index_;
}

// Finds where the current source's steps begin; -1 means that no take-over is among the steps
// below index, so the dropped edits belong to the same log.
int Document::lastTakeOverBelow(int index) const {
    for (int i = index - 1; i >= 0; --i)
        if (std::holds_alternative<TakeOverStep>(steps_[static_cast<std::size_t>(i)]->what)) return i;
    return -1;
}

std::optional<EditLog> Document::log() const {
    if (!origin_.source) return std::nullopt;
    EditLog log{*origin_.source, {}};
    const int from = lastTakeOverBelow(index_);
    if (from < 0) log.steps = droppedEdits_;
    // Starting after the last take-over guarantees that each step here is an EditStep, so std::get
    // cannot throw. Undone steps are left out.
    for (int i = from + 1; i < index_; ++i)
        log.steps.push_back(std::get<EditStep>(steps_[static_cast<std::size_t>(i)]->what).edit);
    return log;
}

std::string Document::logText() const {
    if (!origin_.source) return {};
    // The steps' texts as they are kept, not copied: the journal asks after every step.
    std::vector<std::string_view> steps;
    const int from = lastTakeOverBelow(index_);
    if (from < 0) steps.assign(droppedEditsJson_.begin(), droppedEditsJson_.end());
    // These views point into the steps and the dropped texts, so neither list may change until the
    // text is built.
    for (int i = from + 1; i < index_; ++i)
        steps.emplace_back(std::get<EditStep>(steps_[static_cast<std::size_t>(i)]->what).json);
    return editLogText(*origin_.source, steps);
}

std::int64_t Document::memoryUsed() const {
    std::int64_t bytes = 0;
    for (const auto& step : steps_) bytes += step->memory();
    return bytes;
}

int Document::setMemoryLimit(std::int64_t bytes) {
    memoryLimit_ = bytes;
    return keepWithinLimit();
}

// Undone steps count towards the use but are not dropped, so the total can stay above the limit
// even when no done step is left.
int Document::keepWithinLimit() {
    std::int64_t used = memoryUsed();
    if (used <= memoryLimit_) return 0;
    // Only steps already done are dropped, oldest first; their edits stay in the log.
    int drop = 0;
    while (drop < index_ && used > memoryLimit_) {
        const Step& step = *steps_[static_cast<std::size_t>(drop)];
        used -= step.memory();
        if (const auto* e = std::get_if<EditStep>(&step.what)) {
            droppedEdits_.push_back(e->edit);
            droppedEditsJson_.push_back(e->json);
        } else {
            // A take-over starts the log anew.
            droppedEdits_.clear();
            droppedEditsJson_.clear();
        }
        ++drop;
    }
    steps_.erase(steps_.begin(), steps_.begin() + drop);
    index_ -= drop;
    // The saved index shifts with the list: with 3 steps dropped, a save at 5 becomes 2 and one at
    // 3 becomes 0, while one at 2 is lost with its steps.
    if (savedIndex_) savedIndex_ = *savedIndex_ >= drop ? std::optional<int>(*savedIndex_ - drop) : std::nullopt;
    droppedSteps_ += drop;
    return drop;
}

std::vector<DocumentChange> Document::takeChanges() {
    std::vector<DocumentChange> changes;
    changes.swap(pending_);
    return changes;
}

void Document::setReference(std::optional<DataSet> reference, std::string name) {
    reference_ = std::move(reference);
    referenceName_ = reference_ ? std::move(name) : std::string();
    // Cleared on every call, so setReferenceToCurrentGrid has to set it afterwards.
    referenceIsSavedGrid_ = false;
}

// Copies the cells as they are now, so later edits show up as differences from them. A grid
// without a non-zero diff clears the reference instead.
void Document::setReferenceToCurrentGrid() {
    const EditCellMatrix& cells = data_.grid.matrix;
    const bool edited =
        std::any_of(cells.data(), cells.data() + cells.size(), [](const EditCell& c) { return c.diff != 0.0f; });
    if (!edited) {
        setReference(std::nullopt);
        return;
    }
    DataSet saved;
    saved.grid.matrix = cells;
    saved.header = data_.header;
    setReference(std::move(saved), "the grid as saved");
    referenceIsSavedGrid_ = true;
}

// Drops the reference if its cells no longer match the grid and returns the reason; empty text
// means that it fits or that there was none.
std::string Document::dropStaleReference(NumberFormat format) {
    if (!reference_) return {};
    std::string mismatch =
        sameCellsMismatch(reference_->grid.matrix, reference_->header, data_.grid.matrix, data_.header, format);
    if (!mismatch.empty()) setReference(std::nullopt);
    return mismatch;
}

}  // namespace geo
