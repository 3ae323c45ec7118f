#include "editHistory.h"

#include <spdlog/spdlog.h>

#include <QUndoGroup>
#include <QUndoStack>

#include <utility>
#include <variant>

#include "numberFormat.h"

namespace geoui {

namespace {

bool isTransform(const geo::GridEdit& edit) {
    return std::holds_alternative<geo::ReverseHeights>(edit) || std::holds_alternative<geo::Mirror>(edit) ||
           std::holds_alternative<geo::RotateClockwise>(edit);
}

int columnsOf(const geo::EditCellMatrix& m) { return m.rows() > 0 ? m.cols() : 0; }

// The data set's own part of the location: where a grid given in degrees lies. The zone
// and the degrees choice are the user's settings and stay as they are.
void swapPlace(geo::ImportLocation& a, geo::ImportLocation& b) {
    std::swap(a.latitude, b.latitude);
    std::swap(a.longitude, b.longitude);
    std::swap(a.dx, b.dx);
    std::swap(a.dy, b.dy);
}

}  // namespace

// An edit with what undoes it, or a take-over with what it replaced.
struct EditStep {
    geo::GridEdit edit;
    geo::EditUndo undo;
    std::string json;  // the step in the edit log
};
struct TakeOverStep {
    geo::DataSet other;  // the data set not on screen: the previous one while the step is done
    DataSetOrigin otherOrigin;
};
struct HistoryStep {
    std::variant<EditStep, TakeOverStep> what;

    std::int64_t memory() const {
        if (const auto* e = std::get_if<EditStep>(&what)) {
            std::int64_t bytes = sizeof(HistoryStep) + static_cast<std::int64_t>(e->json.capacity()) +
                                 static_cast<std::int64_t>(e->undo.editLayer.capacity() * sizeof(float));
            if (const auto* c = std::get_if<geo::ChangeHeight>(&e->edit)) bytes += c->region.size() * sizeof(geo::CellPoint);
            if (const auto* s = std::get_if<geo::SetDepth>(&e->edit)) bytes += s->region.size() * sizeof(geo::CellPoint);
            return bytes;
        }
        const auto& t = std::get<TakeOverStep>(what);
        std::int64_t bytes = sizeof(HistoryStep) + static_cast<std::int64_t>(t.other.grid.matrix.size() * sizeof(geo::EditCell));
        for (const geo::PreviewLine& line : t.otherOrigin.preview) bytes += static_cast<std::int64_t>(line.text.capacity());
        return bytes;
    }
};

class HistoryCommand : public QUndoCommand {
public:
    // The step has been done already: the stack's first redo, at the push, does nothing.
    HistoryCommand(EditHistory& history, std::unique_ptr<HistoryStep> step, const QString& text, bool done)
        : QUndoCommand(text), history_(history), step_(std::move(step)), skipRedo_(done) {}

    void undo() override { history_.runStep(*this, true); }
    void redo() override {
        if (skipRedo_) {
            skipRedo_ = false;
            return;
        }
        history_.runStep(*this, false);
    }

    HistoryStep& step() { return *step_; }
    const HistoryStep& step() const { return *step_; }
    std::unique_ptr<HistoryStep> takeStep() { return std::move(step_); }

private:
    EditHistory& history_;
    std::unique_ptr<HistoryStep> step_;
    bool skipRedo_;
};

EditHistory::EditHistory(geo::DataSet& data, QObject* parent)
    : QObject(parent), data_(data), group_(std::make_unique<QUndoGroup>()) {
    useStack(new QUndoStack(group_.get()));
}

EditHistory::~EditHistory() {
    // The stacks empty themselves as they go and say so: no one is listening by then.
    blockSignals(true);
    if (stack_) disconnect(stack_, nullptr, this, nullptr);
}

void EditHistory::useStack(QUndoStack* stack) {
    QUndoStack* old = stack_;
    stack_ = stack;
    connect(stack_, &QUndoStack::indexChanged, this, [this] { indexChanged(); });
    connect(stack_, &QUndoStack::cleanChanged, this, [this](bool clean) { emit savedChanged(clean); });
    group_->setActiveStack(stack_);
    if (old) {
        const bool wasSaved = old->isClean();
        delete old;
        if (wasSaved != stack_->isClean()) emit savedChanged(stack_->isClean());
    }
}

void EditHistory::start(DataSetOrigin origin, bool saved) {
    origin_ = std::move(origin);
    droppedEdits_.clear();
    droppedEditsJson_.clear();
    pending_.clear();
    quiet_ = true;
    stack_->clear();
    if (saved)
        stack_->setClean();
    else
        stack_->resetClean();
    quiet_ = false;
    emit started();
}

const HistoryCommand* EditHistory::commandAt(int index) const {
    return static_cast<const HistoryCommand*>(stack_->command(index));
}

int EditHistory::lastTakeOverBelow(int index) const {
    for (int i = index - 1; i >= 0; --i)
        if (std::holds_alternative<TakeOverStep>(commandAt(i)->step().what)) return i;
    return -1;
}

bool EditHistory::apply(const geo::GridEdit& edit) {
    const int rows = data_.grid.matrix.rows(), columns = columnsOf(data_.grid.matrix);
    auto step = std::make_unique<HistoryStep>();
    EditStep e;
    e.edit = edit;
    if (origin_.source) e.json = geo::editStepJson(edit, *origin_.source, rows);
    e.undo = geo::applyKeepingUndo(edit, data_.grid);
    if (!e.undo.applied) return false;
    step->what = std::move(e);
    pending_.push_back({isTransform(edit) ? HistoryChange::Kind::transform : HistoryChange::Kind::edit, edit, false,
                        rows, columns});
    push(std::move(step), QString::fromStdString(geo::describe(edit, systemNumberFormat())));
    return true;
}

void EditHistory::takeOver(geo::DataSet incoming, DataSetOrigin origin, bool saved) {
    const int rows = data_.grid.matrix.rows(), columns = columnsOf(data_.grid.matrix);
    auto step = std::make_unique<HistoryStep>();
    TakeOverStep t{std::move(incoming), std::move(origin)};
    const QString text = (t.otherOrigin.vectorImport ? QStringLiteral("Import ") : QStringLiteral("Open ")) +
                         t.otherOrigin.name;
    std::swap(data_.grid.matrix, t.other.grid.matrix);
    std::swap(data_.header, t.other.header);
    swapPlace(data_.location, t.other.location);
    std::swap(origin_, t.otherOrigin);
    step->what = std::move(t);
    pending_.push_back({HistoryChange::Kind::takeOver, {}, false, rows, columns});
    push(std::move(step), text);
    if (saved) stack_->setClean();
}

void EditHistory::push(std::unique_ptr<HistoryStep> step, const QString& text) {
    stack_->push(new HistoryCommand(*this, std::move(step), text, true));
    keepWithinLimit();
}

void EditHistory::undo() { stack_->undo(); }
void EditHistory::redo() { stack_->redo(); }

void EditHistory::runStep(HistoryCommand& command, bool undo) {
    // After a failure the rest of a jump is not made: the stack is put back afterwards.
    if (quiet_ || failure_) return;
    const int rows = data_.grid.matrix.rows(), columns = columnsOf(data_.grid.matrix);
    HistoryStep& step = command.step();
    try {
        if (auto* e = std::get_if<EditStep>(&step.what)) {
            // The grid is as it was before the edit was first made, so what it kept then
            // still undoes it.
            if (undo)
                geo::revert(e->edit, e->undo, data_.grid);
            else
                geo::apply(e->edit, data_.grid);
            pending_.push_back({isTransform(e->edit) ? HistoryChange::Kind::transform : HistoryChange::Kind::edit,
                                e->edit, undo, rows, columns});
        } else {
            auto& t = std::get<TakeOverStep>(step.what);
            std::swap(data_.grid.matrix, t.other.grid.matrix);
            std::swap(data_.header, t.other.header);
            swapPlace(data_.location, t.other.location);
            std::swap(origin_, t.otherOrigin);
            pending_.push_back({HistoryChange::Kind::takeOver, {}, undo, rows, columns});
        }
    } catch (const std::exception& e) {
        failure_ = Failure{&command, undo, QString::fromStdString(e.what())};
    }
}

void EditHistory::indexChanged() {
    if (quiet_) return;
    if (failure_) {
        // The stack went past the step that failed: back to where the data set is, which
        // is before that step's undo or redo.
        int at = 0;
        while (at < stack_->count() && commandAt(at) != failure_->command) ++at;
        const Failure failure = *failure_;
        failure_.reset();
        quiet_ = true;
        stack_->setIndex(failure.undo ? at + 1 : at);
        quiet_ = false;
        spdlog::error("{} failed: {}", failure.undo ? "Undo" : "Redo", failure.message.toStdString());
        emit stepFailed(failure.message);
    }
    std::vector<HistoryChange> changes;
    changes.swap(pending_);
    if (!changes.empty()) emit changed(changes);
}

bool EditHistory::isSaved() const { return stack_->isClean(); }

void EditHistory::markSaved(const QString& path) {
    origin_.savedPath = path;
    stack_->setClean();
    emit savedToFile();
}

std::optional<geo::EditLog> EditHistory::log() const {
    if (!origin_.source) return std::nullopt;
    geo::EditLog log{*origin_.source, {}};
    const int from = lastTakeOverBelow(stack_->index());
    if (from < 0) log.steps = droppedEdits_;
    for (int i = from + 1; i < stack_->index(); ++i)
        log.steps.push_back(std::get<EditStep>(commandAt(i)->step().what).edit);
    return log;
}

std::string EditHistory::logText() const {
    if (!origin_.source) return {};
    std::vector<std::string> steps;
    const int from = lastTakeOverBelow(stack_->index());
    if (from < 0) steps = droppedEditsJson_;
    for (int i = from + 1; i < stack_->index(); ++i) steps.push_back(std::get<EditStep>(commandAt(i)->step().what).json);
    return geo::editLogText(*origin_.source, steps);
}

std::int64_t EditHistory::memoryUsed() const {
    std::int64_t bytes = 0;
    for (int i = 0; i < stack_->count(); ++i) bytes += commandAt(i)->step().memory();
    return bytes;
}

void EditHistory::setMemoryLimit(std::int64_t bytes) {
    memoryLimit_ = bytes;
    keepWithinLimit();
}

void EditHistory::keepWithinLimit() {
    std::int64_t used = memoryUsed();
    if (used <= memoryLimit_) return;
    // Only steps already done are dropped, oldest first; their edits stay in the log.
    int drop = 0;
    while (drop < stack_->index() && used > memoryLimit_) {
        const HistoryStep& step = commandAt(drop)->step();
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
    if (drop == 0) return;

    // Qt's stack drops its oldest commands only by a count set while it is empty: the
    // steps that stay move to a new stack, which takes the old one's place in the group.
    const int count = stack_->count(), index = stack_->index(), clean = stack_->cleanIndex();
    auto* fresh = new QUndoStack(group_.get());
    quiet_ = true;
    for (int i = drop; i < count; ++i) {
        auto* old = const_cast<HistoryCommand*>(commandAt(i));
        fresh->push(new HistoryCommand(*this, old->takeStep(), old->text(), true));
    }
    if (clean >= drop) {
        fresh->setIndex(clean - drop);
        fresh->setClean();
    } else {
        fresh->resetClean();
    }
    fresh->setIndex(index - drop);
    quiet_ = false;
    useStack(fresh);
    spdlog::info("Dropped the {} oldest undo steps to keep the history within {} MB", drop, memoryLimit_ >> 20);
    emit stepsDropped(drop);
}

}  // namespace geoui
