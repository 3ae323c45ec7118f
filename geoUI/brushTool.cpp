/*
 * Lets the user paint on the depth grid by dragging with the left button, and turns each drag into
 * one edit. Checking the menu action shows the settings dock; press, move and release then gather
 * a path in grid columns and rows, and release passes it on with the dock's values as a single
 * stroke. During the drag only the overlay is repainted. The action's checked state is the one
 * switch, which press, move, release and paint test first.
 */
#include "brushTool.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "command.h"
#include "depthViews.h"
#include "errors.h"
#include "gridEdits.h"
#include "mainWindowCommands.h"
#include "mainWindowWidgets.h"
#include "mapRegion.h"

namespace geoui {

namespace {
const QColor kBrushColour(255, 255, 255);
}

BrushTool::BrushTool(QMainWindow& window, const MainWindowWidgets& widgets, Prompt& prompt, const geo::DataSet& data,
                     MainWindowCommands& commands, std::function<geo::PictureMapping()> mapping, QObject* parent)
    : QObject(parent),
      window_(window),
      widgets_(widgets),
      prompt_(prompt),
      data_(data),
      commands_(commands),
      mapping_(std::move(mapping)) {
    QMenu* tools = widgets.toolsMenu;
    action_ = new QAction(QStringLiteral("&Brush"), tools);
    action_->setObjectName(QStringLiteral("miBrush"));
    action_->setCheckable(true);
    action_->setStatusTip(
        QStringLiteral("Paint with the left button: raise, lower, smooth or flatten under a round brush"));
    // Beside the other repair tools: after "Limit slopes" (and the spike finder).
    const QList<QAction*> actions = tools->actions();
    // Steps to the last action before the next separator: with limit, spikes, separator the index
    // goes from 0 to 1 and the brush is put before the separator. If the limit action is not in
    // the menu the index is -1 and the brush goes to the end.
    qsizetype after = actions.indexOf(widgets.limitRx0Action);
    while (after >= 0 && after + 1 < actions.size() && !actions[after + 1]->isSeparator()) ++after;
    tools->insertAction(after >= 0 && after + 1 < actions.size() ? actions[after + 1] : nullptr, action_);

    dock_ = new QDockWidget(QStringLiteral("Brush"), &window_);
    dock_->setObjectName(QStringLiteral("dkBrush"));
    auto* panel = new QWidget(dock_);
    auto* form = new QFormLayout(panel);
    mode_ = new QComboBox(panel);
    mode_->setObjectName(QStringLiteral("cbBrushMode"));
    // The item's index is cast to geo::BrushMode, so the order here must stay that of the enum.
    mode_->addItems({QStringLiteral("Raise"), QStringLiteral("Lower"), QStringLiteral("Smooth"),
                     QStringLiteral("Flatten to depth")});
    radius_ = new QDoubleSpinBox(panel);
    radius_->setObjectName(QStringLiteral("edBrushRadius"));
    radius_->setRange(0.5, geo::BrushStroke::kMostRadius);
    radius_->setDecimals(1);
    radius_->setValue(5);
    unit_ = new QComboBox(panel);
    unit_->setObjectName(QStringLiteral("cbBrushRadiusUnit"));
    unit_->addItems({QStringLiteral("cells"), QStringLiteral("m")});
    auto* radiusRow = new QHBoxLayout;
    radiusRow->addWidget(radius_, 1);
    radiusRow->addWidget(unit_);
    strength_ = new QDoubleSpinBox(panel);
    strength_->setObjectName(QStringLiteral("edBrushStrength"));
    strength_->setDecimals(2);
    depth_ = new QDoubleSpinBox(panel);
    depth_->setObjectName(QStringLiteral("edBrushDepth"));
    depth_->setRange(-12000, 12000);
    depth_->setDecimals(2);
    depth_->setSuffix(QStringLiteral(" m"));
    form->addRow(QStringLiteral("Brush:"), mode_);
    form->addRow(QStringLiteral("Radius:"), radiusRow);
    form->addRow(QStringLiteral("Strength:"), strength_);
    form->addRow(QStringLiteral("Depth:"), depth_);
    dock_->setWidget(panel);
    window_.addDockWidget(Qt::RightDockWidgetArea, dock_);
    dock_->hide();
    showStrengthRange();

    // Switching either way drops a half-drawn stroke, so a later release finds none to apply.
    connect(action_, &QAction::toggled, this, [this](bool on) {
        dock_->setVisible(on);
        stroking_ = false;
        path_.clear();
        widgets_.overlay->setCursor(on ? Qt::CrossCursor : Qt::ArrowCursor);
        widgets_.overlay->update();
    });
    // A dock also reports itself invisible when another tab covers it; isHidden() is true only
    // after an explicit hide, such as its close button, and only then does the tool go off.
    connect(dock_, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (!visible && dock_->isHidden()) action_->setChecked(false);
    });
    connect(mode_, &QComboBox::currentIndexChanged, this, [this] { showStrengthRange(); });
    connect(radius_, &QDoubleSpinBox::valueChanged, this, [this] { widgets_.overlay->update(); });
    connect(unit_, &QComboBox::currentIndexChanged, this, [this] { widgets_.overlay->update(); });

    // The brush and the path are drawn over what the picture's overlay draws.
    previousPaint_ = widgets_.overlay->onPaint;
    widgets_.overlay->onPaint = [this](QPainter& p) {
        if (previousPaint_) previousPaint_(p);
        paint(p);
    };
    updateStates();
}

// The installed handler captures this, so the earlier one must go back before the tool is gone.
// The overlay must still exist here.
BrushTool::~BrushTool() { widgets_.overlay->onPaint = previousPaint_; }

bool BrushTool::isOn() const { return action_->isChecked(); }

// Strength is a share up to 1 for smooth and flatten, metres up to 1000 otherwise. Going from 5 m
// to smooth, the new range cuts the value to 1 and the cap makes it 0.5; going back, 0.5 stays and
// counts as metres.
void BrushTool::showStrengthRange() {
    const auto mode = static_cast<geo::BrushMode>(mode_->currentIndex());
    const bool fraction = mode == geo::BrushMode::smooth || mode == geo::BrushMode::flatten;
    const QSignalBlocker quiet(strength_);
    if (fraction) {
        strength_->setRange(0.01, 1);
        strength_->setSuffix(QString());
        strength_->setToolTip(QStringLiteral("How far each dab moves a cell, 1 all the way"));
        strength_->setValue(std::min(strength_->value(), 0.5));
    } else {
        strength_->setRange(0.01, 1000);
        strength_->setSuffix(QStringLiteral(" m"));
        strength_->setToolTip(QStringLiteral("Metres each dab moves the cell under the brush's centre"));
    }
    if (strength_->value() < 0.01) strength_->setValue(fraction ? 0.5 : 0.1);
    depth_->setEnabled(mode == geo::BrushMode::flatten);
}

// Metres are divided by the smaller cell step: 30 m on cells of 10 by 15 m gives 3. Empty when
// metres are chosen but the header has no map place; strokeAlong then refuses and paint leaves out
// the circle.
std::optional<double> BrushTool::radiusInCells() const {
    if (unit_->currentIndex() == 0) return radius_->value();
    if (!geo::hasMapPlace(data_.header)) return std::nullopt;
    return radius_->value() / std::min(data_.header.dx, data_.header.dy);
}

geo::BrushStroke BrushTool::strokeAlong(std::vector<std::pair<double, double>> path) const {
    geo::BrushStroke stroke;
    stroke.mode = static_cast<geo::BrushMode>(mode_->currentIndex());
    const std::optional<double> radius = radiusInCells();
    if (!radius) throw geo::Refusal("This grid has no place in map coordinates: give the brush's radius in cells");
    // Metres can leave the range once converted: 5 m on 100 m cells is 0.05 and becomes 0.5.
    stroke.radius = std::clamp(*radius, 0.5, geo::BrushStroke::kMostRadius);
    stroke.strength = strength_->value();
    stroke.depth = depth_->value();
    stroke.path = std::move(path);
    return stroke;
}

bool BrushTool::press(Qt::MouseButton button, QPoint at) {
    if (!isOn() || button != Qt::LeftButton) return false;
    const geo::PictureMapping map = mapping_();
    // With no picture to map, the press still counts as taken but no stroke starts.
    if (map.isEmpty()) return true;
    const geo::GridPosition p = map.positionAt(at.x(), at.y());
    path_ = {{p.column, p.row}};
    stroking_ = true;
    pointer_ = at;
    widgets_.overlay->update();
    return true;
}

bool BrushTool::move(QPoint at) {
    if (!isOn()) return false;
    pointer_ = at;
    if (stroking_) {
        const geo::GridPosition p = mapping_().positionAt(at.x(), at.y());
        // Keeps a point only when it is over a quarter cell from the last one kept: from (10, 4),
        // a move to (10.1, 4.2) is 0.22 away and dropped, while (10.2, 4.2) is 0.28 away and kept.
        if (path_.empty() || std::hypot(p.column - path_.back().first, p.row - path_.back().second) > 0.25)
            path_.emplace_back(p.column, p.row);
    }
    widgets_.overlay->update();
    return stroking_;
}

bool BrushTool::release(Qt::MouseButton button, QPoint at) {
    if (!isOn() || button != Qt::LeftButton || !stroking_) return false;
    // Must come before stroking_ is cleared: move records points only during a stroke, and the end
    // of the drag would be lost.
    move(at);
    stroking_ = false;
    // The path is taken out and the state reset before the command runs, so a refusal inside it
    // leaves no stroke behind.
    std::vector<std::pair<double, double>> path = std::move(path_);
    path_.clear();
    runCommand(&window_, prompt_, "imgDepthsBrush", [&] {
        if (!geo::acceptsEdits(data_.grid)) return;
        const geo::BrushStroke stroke = strokeAlong(std::move(path));
        if (!geo::brushCells(stroke, data_.grid.matrix.rows(), data_.grid.matrix.cols())) return;  // off the grid
        commands_.applyEdit(stroke);
    });
    widgets_.overlay->update();
    return true;
}

void BrushTool::pointerLeft() {
    pointer_.reset();
    widgets_.overlay->update();
}

void BrushTool::updateStates() {
    action_->setEnabled(geo::acceptsEdits(data_.grid));
    // Unchecking fires the toggled handler, which also hides the dock and drops a stroke under
    // way.
    if (!action_->isEnabled()) action_->setChecked(false);
}

void BrushTool::paint(QPainter& painter) const {
    if (!isOn()) return;
    const geo::PictureMapping map = mapping_();
    if (map.isEmpty()) return;
    painter.setRenderHint(QPainter::Antialiasing);
    // A single click has one point and draws no line. Points are grid positions mapped at each
    // paint, so the line stays on its cells when the mapping changes.
    if (path_.size() > 1) {
        QPainterPath line;
        line.moveTo(map.viewX(path_.front().first), map.viewY(path_.front().second));
        for (const auto& [x, y] : path_) line.lineTo(map.viewX(x), map.viewY(y));
        painter.setPen(QPen(kBrushColour, 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(line);
    }
    if (!pointer_) return;
    const std::optional<double> cells = radiusInCells();
    if (!cells) return;
    // Scaled per axis: a radius of 3 on cells drawn 8 wide and 6 high gives half-axes of 24 and
    // 18.
    const double rx = *cells * map.transform().cellWidth, ry = *cells * map.transform().cellHeight;
    painter.setPen(QPen(kBrushColour, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(*pointer_), rx, ry);
}

}  // namespace geoui
