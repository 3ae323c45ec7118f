#include "editHistory.h"

#include <spdlog/spdlog.h>

#include <QUndoGroup>
#include <QUndoStack>

#include <utility>

#include "numberFormat.h"

namespace geoui {

// A step of the document as the stack shows it: its undo and redo are the document's.
class HistoryCommand : public QUndoCommand {
public:
    // The step has been done already: the stack's first redo, at the push, does nothing.
    HistoryCommand(EditHistory& history, const QString& text) : QUndoCommand(text), history_(history) {}

    void undo() override { history_.runStep(*this, true); }
    void redo() override {
        if (skipRedo_) {
            skipRedo_ = false;
            return;
        }
        history_.runStep(*this, false);
    }

private:
    EditHistory& history_;
    bool skipRedo_ = true;
};

EditHistory::EditHistory(geo::Document& document, QObject* parent)
    : QObject(parent), document_(document), group_(std::make_unique<QUndoGroup>()) {
    document_.setTextFormat(systemNumberFormat());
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

void EditHistory::resetStack(bool saved) {
    quiet_ = true;
    stack_->clear();
    if (saved)
        stack_->setClean();
    else
        stack_->resetClean();
    quiet_ = false;
}

void EditHistory::start(geo::DataSet data, DataSetOrigin origin, bool saved) {
    document_.start(std::move(data), std::move(origin), saved);
    document_.takeChanges();
    resetStack(saved);
    emit started();
}

void EditHistory::start(DataSetOrigin origin, bool saved) {
    document_.restart(std::move(origin), saved);
    document_.takeChanges();
    resetStack(saved);
    emit started();
}

void EditHistory::pushNewest() {
    const int newest = document_.index() - 1;
    stack_->push(new HistoryCommand(*this, QString::fromStdString(document_.stepText(newest))));
    followDroppedSteps();
}

bool EditHistory::apply(const geo::GridEdit& edit) {
    if (!document_.apply(edit)) return false;
    pushNewest();
    return true;
}

void EditHistory::replace(geo::DataSet incoming, DataSetOrigin origin, bool saved) {
    if (!document_.origin().source) {
        // Nothing on hand to go back to: the new data set starts the history.
        document_.replace(std::move(incoming), std::move(origin), saved);
        resetStack(saved);
        emit started();
        report();
        return;
    }
    document_.replace(std::move(incoming), std::move(origin), saved);
    pushNewest();
    if (saved) stack_->setClean();
}

void EditHistory::undo() { stack_->undo(); }
void EditHistory::redo() { stack_->redo(); }

void EditHistory::runStep(HistoryCommand& command, bool undo) {
    // After a failure the rest of a jump is not made: the stack is put back afterwards.
    if (quiet_ || failure_) return;
    try {
        if (undo)
            document_.undo();
        else
            document_.redo();
    } catch (const std::exception& e) {
        failure_ = Failure{&command, undo, QString::fromStdString(e.what())};
    }
}

void EditHistory::indexChanged() {
    if (quiet_) return;
    if (failure_) {
        // The stack went past the step that failed: back to where the document is, which
        // is before that step's undo or redo.
        const Failure failure = *failure_;
        failure_.reset();
        quiet_ = true;
        stack_->setIndex(document_.index());
        quiet_ = false;
        spdlog::error("{} failed: {}", failure.undo ? "Undo" : "Redo", failure.message.toStdString());
        emit stepFailed(failure.message);
    }
    report();
}

void EditHistory::report() {
    const std::vector<geo::DocumentChange> changes = document_.takeChanges();
    if (!changes.empty()) emit changed(changes);
}

void EditHistory::markSaved(const QString& path) {
    document_.markSaved(path.toStdString());
    stack_->setClean();
    emit savedToFile();
}

void EditHistory::setMemoryLimit(std::int64_t bytes) {
    document_.setMemoryLimit(bytes);
    followDroppedSteps();
}

void EditHistory::followDroppedSteps() {
    const int drop = document_.takeDroppedSteps();
    if (drop == 0) return;
    // Qt's stack drops its oldest commands only by a count set while it is empty: the
    // steps that stay move to a new stack, which takes the old one's place in the group.
    auto* fresh = new QUndoStack(group_.get());
    quiet_ = true;
    for (int i = 0; i < document_.stepCount(); ++i)
        fresh->push(new HistoryCommand(*this, QString::fromStdString(document_.stepText(i))));
    if (const std::optional<int> saved = document_.savedIndex()) {
        fresh->setIndex(*saved);
        fresh->setClean();
    } else {
        fresh->resetClean();
    }
    fresh->setIndex(document_.index());
    quiet_ = false;
    useStack(fresh);
    spdlog::info("Dropped the {} oldest undo steps to keep the history within {} MB", drop,
                 document_.memoryLimit() >> 20);
    emit stepsDropped(drop);
}

}  // namespace geoui
