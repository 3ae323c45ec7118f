/*
 * Runs the spike search, shows its result in a dock panel and turns the user's choices into edits.
 * find() stores the threshold in foundWith_ and calls list(), which searches the grid and fills
 * both spikes_ and the list widget; a row number is the index into spikes_, so the two must be
 * changed together. The remove methods do not touch the grid themselves but hand an edit to
 * MainWindowCommands. gridChanged() is to be called after a change of the grid, so that the rows
 * match it again.
 */
#include "spikeReview.h"

#include <QAction>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "command.h"
#include "gridEdits.h"
#include "mainWindowCommands.h"
#include "mainWindowWidgets.h"
#include "numberFormat.h"
#include "selectionController.h"
#include "viewNavigator.h"

namespace geoui {

SpikeReview::SpikeReview(QMainWindow& window, const MainWindowWidgets& widgets, Prompt& prompt,
                         const geo::DataSet& data, SelectionController& selection, MainWindowCommands& commands,
                         ViewNavigator& navigator, QObject* parent)
    : QObject(parent),
      window_(window),
      prompt_(prompt),
      data_(data),
      selection_(selection),
      commands_(commands),
      navigator_(navigator) {
    // Beside the other repair tools: after "Limit slopes".
    QMenu* tools = widgets.toolsMenu;
    findAction_ = new QAction(QStringLiteral("Find s&pikes..."), tools);
    findAction_->setObjectName(QStringLiteral("miFindSpikes"));
    findAction_->setStatusTip(
        QStringLiteral("List the cells that stand out from their neighbourhood, to step through and remove"));
    const QList<QAction*> actions = tools->actions();
    // indexOf gives -1 when the action is not in the menu, and insertAction with a null action
    // appends. With "Limit slopes" at index 3 of 6, the new entry goes before the one at index 4.
    const qsizetype after = actions.indexOf(widgets.limitRx0Action);
    tools->insertAction(after >= 0 && after + 1 < actions.size() ? actions[after + 1] : nullptr, findAction_);
    connect(findAction_, &QAction::triggered, this, [this] { find(); });

    dock_ = new QDockWidget(QStringLiteral("Spikes"), &window_);
    dock_->setObjectName(QStringLiteral("dkSpikes"));
    auto* panel = new QWidget(dock_);
    auto* layout = new QVBoxLayout(panel);
    auto* top = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Threshold (times the local spread):"), panel);
    threshold_ = new QDoubleSpinBox(panel);
    threshold_->setObjectName(QStringLiteral("edSpikeThreshold"));
    // The limits are those of the RemoveSpikes edit, so the box offers no threshold outside them.
    // They are set before the value, which would otherwise be held to the box's default range.
    threshold_->setRange(geo::RemoveSpikes::kLeastThreshold, geo::RemoveSpikes::kMostThreshold);
    threshold_->setDecimals(1);
    threshold_->setSingleStep(0.5);
    threshold_->setValue(geo::kDefaultSpikeThreshold);
    threshold_->setToolTip(QStringLiteral("Lower finds more suspects; 5 is usual"));
    label->setBuddy(threshold_);
    findButton_ = new QPushButton(QStringLiteral("&Find"), panel);
    findButton_->setObjectName(QStringLiteral("btFindSpikes"));
    top->addWidget(label);
    top->addWidget(threshold_);
    top->addWidget(findButton_);
    list_ = new QListWidget(panel);
    list_->setObjectName(QStringLiteral("lwSpikes"));
    auto* bottom = new QHBoxLayout;
    removeButton_ = new QPushButton(QStringLiteral("&Remove"), panel);
    removeButton_->setObjectName(QStringLiteral("btRemoveSpike"));
    removeButton_->setToolTip(QStringLiteral("Make the chosen cell a cell without data"));
    removeAllButton_ = new QPushButton(QStringLiteral("Remove &all"), panel);
    removeAllButton_->setObjectName(QStringLiteral("btRemoveAllSpikes"));
    removeAllButton_->setToolTip(QStringLiteral("Make every suspect found a cell without data, in one step"));
    bottom->addStretch(1);
    bottom->addWidget(removeButton_);
    bottom->addWidget(removeAllButton_);
    layout->addLayout(top);
    layout->addWidget(list_, 1);
    layout->addLayout(bottom);
    dock_->setWidget(panel);
    window_.addDockWidget(Qt::RightDockWidgetArea, dock_);
    // The panel stays out of the way until find() shows it.
    dock_->hide();

    connect(findButton_, &QPushButton::clicked, this, [this] { find(); });
    // Moving through the list by mouse or keyboard centres the view; list() blocks this signal and
    // does both steps itself.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        goTo(row);
        updateStates();
    });
    connect(removeButton_, &QPushButton::clicked, this, [this] { removeCurrent(); });
    connect(removeAllButton_, &QPushButton::clicked, this, [this] { removeAll(); });
    updateStates();
}

// An edit region with fewer than three corners encloses no cells, so the whole grid is searched
// instead.
geo::CellPolygon SpikeReview::searchRegion() const {
    const geo::CellPolygon& region = selection_.editRegion();
    return region.size() >= 3 ? region : geo::wholeGridRegion(data_.grid.matrix);
}

// The threshold is read from the box here and not in list(), so a refresh after an edit searches
// with the value the shown list was found with, even if the box has been changed since.
void SpikeReview::find() {
    runCommand(&window_, prompt_, "miFindSpikes", [this] {
        if (!geo::acceptsEdits(data_.grid)) return;
        dock_->show();
        foundWith_ = threshold_->value();
        list(0);
    });
}

void SpikeReview::list(int keepRow) {
    spikes_ = geo::findSpikes(data_.grid, searchRegion(), foundWith_);
    listed_ = true;
    const geo::NumberFormat f = systemNumberFormat();
    // Emptying and refilling the list would signal changes of the current row and move the view
    // about; the view is centred once, at the end.
    const QSignalBlocker quiet(list_);
    list_->clear();
    // Both depths are shown to the centimetre: 12.3456 becomes 1235 / 100 = 12.35.
    for (const geo::Spike& s : spikes_)
        list_->addItem(QStringLiteral("Column %1, row %2: %3 m, expected %4 m")
                           .arg(s.column)
                           .arg(s.row)
                           .arg(QString::fromStdString(geo::floatToText(std::round(s.depth * 100) / 100, f)),
                                QString::fromStdString(geo::floatToText(std::round(s.expected * 100) / 100, f))));
    dock_->setWindowTitle(spikes_.empty() ? QStringLiteral("Spikes: none found")
                                          : QStringLiteral("Spikes: %1 found").arg(spikes_.size()));
    // The same row number is kept, so after a removal the next suspect moves up into it. When row
    // 4, the last of five, goes, min(4, 3) chooses row 3.
    if (!spikes_.empty()) list_->setCurrentRow(std::min<int>(keepRow, static_cast<int>(spikes_.size()) - 1));
    updateStates();
    if (list_->currentRow() >= 0) goTo(list_->currentRow());
}

void SpikeReview::gridChanged() {
    // Without an earlier search, or with the panel hidden, no new search is made.
    if (!listed_ || !dock_->isVisible()) return;
    if (!geo::acceptsEdits(data_.grid)) {
        // spikes_ is emptied first, so a row signalled while the widget empties fails the range
        // check in goTo().
        spikes_.clear();
        list_->clear();
        updateStates();
        return;
    }
    // With no current row, -1 becomes 0 and the first suspect is chosen.
    list(std::max(0, list_->currentRow()));
}

// The row is -1 when the list has no current entry, which moves nothing.
void SpikeReview::goTo(int row) {
    if (row < 0 || row >= static_cast<int>(spikes_.size())) return;
    navigator_.centreOn(spikes_[static_cast<std::size_t>(row)].column, spikes_[static_cast<std::size_t>(row)].row);
}

void SpikeReview::removeCurrent() {
    const int row = list_->currentRow();
    if (row < 0 || row >= static_cast<int>(spikes_.size())) return;
    // A copy, because a new listing replaces the contents of spikes_.
    const geo::Spike s = spikes_[static_cast<std::size_t>(row)];
    runCommand(&window_, prompt_, "btRemoveSpike", [&] { commands_.applyEdit(geo::ClearCells{{{s.column, s.row}}}); });
}

// The edit is given a threshold and a region, not the listed cells. It uses foundWith_, so a value
// typed into the box but not yet searched with has no effect.
void SpikeReview::removeAll() {
    if (spikes_.empty()) return;
    runCommand(&window_, prompt_, "btRemoveAllSpikes",
               [&] { commands_.applyEdit(geo::RemoveSpikes{foundWith_, searchRegion()}); });
}

void SpikeReview::updateStates() {
    const bool grid = geo::acceptsEdits(data_.grid);
    findAction_->setEnabled(grid);
    findButton_->setEnabled(grid);
    removeButton_->setEnabled(grid && list_->currentRow() >= 0 && !spikes_.empty());
    removeAllButton_->setEnabled(grid && !spikes_.empty());
}

}  // namespace geoui
