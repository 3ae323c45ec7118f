#pragma once
// Tools > "Brush": while it is on, the left button paints on the picture instead of
// choosing the export range. A stroke (press, drag, release) raises, lowers, smooths or
// flattens the cells under a round brush along the path dragged, and becomes one step of
// the history when the button is released; the brush is drawn under the pointer and the
// path while it is dragged.
//
// Object names: miBrush (checkable); the dock dkBrush with cbBrushMode, edBrushRadius,
// cbBrushRadiusUnit (cells or metres), edBrushStrength and edBrushDepth.

#include <QObject>
#include <QPoint>
#include <functional>
#include <optional>
#include <vector>

#include "brush.h"
#include "dataSet.h"
#include "pictureMapping.h"

class QAction;
class QComboBox;
class QDockWidget;
class QDoubleSpinBox;
class QMainWindow;
class QPainter;

namespace geoui {

class MainWindowCommands;
class Prompt;
struct MainWindowWidgets;

class BrushTool : public QObject {
    Q_OBJECT
public:
    BrushTool(QMainWindow& window, const MainWindowWidgets& widgets, Prompt& prompt, const geo::DataSet& data,
              MainWindowCommands& commands, std::function<geo::PictureMapping()> mapping, QObject* parent = nullptr);
    ~BrushTool() override;

    // The left button paints.
    bool isOn() const;
    // The mouse on the picture; each returns true when the event was the brush's.
    bool press(Qt::MouseButton button, QPoint at);
    bool move(QPoint at);
    bool release(Qt::MouseButton button, QPoint at);
    void pointerLeft();
    void updateStates();

    // The stroke the settings make along a path of grid positions; Refusal for settings
    // that make none (a radius in metres on a grid without a place in map coordinates).
    geo::BrushStroke strokeAlong(std::vector<std::pair<double, double>> path) const;

private:
    void paint(QPainter& painter) const;
    void showStrengthRange();
    // The radius as set, in cells; none for metres on a grid without a place in map
    // coordinates.
    std::optional<double> radiusInCells() const;

    QMainWindow& window_;
    const MainWindowWidgets& widgets_;
    Prompt& prompt_;
    const geo::DataSet& data_;
    MainWindowCommands& commands_;
    std::function<geo::PictureMapping()> mapping_;
    std::function<void(QPainter&)> previousPaint_;
    QAction* action_ = nullptr;
    QDockWidget* dock_ = nullptr;
    QComboBox* mode_ = nullptr;
    QDoubleSpinBox* radius_ = nullptr;
    QComboBox* unit_ = nullptr;
    QDoubleSpinBox* strength_ = nullptr;
    QDoubleSpinBox* depth_ = nullptr;
    std::optional<QPoint> pointer_;
    std::vector<std::pair<double, double>> path_;  // grid positions of the stroke being dragged
    bool stroking_ = false;
};

}  // namespace geoui
