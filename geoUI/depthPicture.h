#pragma once
// The depth picture in the middle column, as the data set and the selection make it: the
// grid coloured into a picture of one pixel per cell (with the shaded relief blended in
// when it is on) and shown through the view's mapping, the depth scale with its labels,
// the read-out under the pointer (the line above the picture and the status bar), and the
// two overlays: the edit region painted on the picture along the edges of the cells it
// takes (orange) and the export frame, with a right drag's rubber band, on the
// transparent overlay (yellow).
//
// The one mapping between the view and the grid's cells is mapping(); everything that
// turns a pointer position into cells or cells into view pixels goes through it.

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <optional>
#include <vector>

#include "editableGrid.h"
#include "pictureMapping.h"
#include "reliefShading.h"
#include "selectionController.h"

class QLabel;
class QPainter;

namespace geo {
struct DataSet;
}

namespace geoui {

class SplashWindow;
class ViewNavigator;
struct MainWindowWidgets;

class DepthPicturePresenter : public QObject {
    Q_OBJECT
public:
    // Shows the data set and the selection (both outlive the presenter) in the window's
    // widgets, through the navigator's view.
    DepthPicturePresenter(const MainWindowWidgets& widgets, const geo::DataSet& data,
                          const SelectionController& selection, ViewNavigator& navigator, QObject* parent = nullptr);
    ~DepthPicturePresenter() override;

    // The view and the grid as shown now.
    geo::PictureMapping mapping() const;

    // The first picture reports its progress on the splash window and then frees it.
    void setFirstImageSplash(SplashWindow* splash);
    // Frees the splash window (also when the first picture failed) and shows the overlay.
    void releaseSplash();

    // Colours the grid into a new picture with its scale and shows it (a grid without rows
    // or without data keeps the picture and scale on screen); the edit region is drawn in
    // the given style, or in the style it had.
    void redraw(std::optional<RegionStyle> region);
    // The edit region changed (or its style): the picture shows it anew, uncoloured.
    void showRegion(std::optional<RegionStyle> style);
    // Clears the picture on screen (the next redraw shows a new one).
    void clearPicture();

    // The shaded relief, blended in from the next redraw on.
    void setShading(bool on, const geo::ReliefShading& shading);
    bool isShaded() const { return shaded_; }
    const geo::ReliefShading& shading() const { return shading_; }

    // Brings the overlay to the front and repaints it; repaints it only.
    void raiseOverlay();
    void updateOverlay();

    // The read-out for the pointer at view pixel `at`: the line and the status bar.
    // Outside the grid the line is left as it was (the status bar's cell parts empty).
    void showReadout(QPoint at);
    // After the data set changed: the read-out of the cell under the pointer when it is
    // over the picture, else none (no line describes a grid that is gone).
    void refreshReadout();
    // After the view moved under a still pointer: the read-out of the cell now under it.
    void followPointer();
    // The zoom on the status bar.
    void showZoom(const QString& text);

    // Allocates and touches the memory of the next picture (the grid's size) ahead of time:
    // fresh memory costs more to touch than to colour.
    void preparePictureMemory();

    // The labels under the scale, left to right.
    const std::vector<QLabel*>& scaleLabels() const { return scaleLabels_; }

private:
    QImage colour();
    void showPicture(const QImage& picture);
    void showScale();
    void paintOverlay(QPainter& painter) const;
    void paintEditRegion(QImage& frame);
    void clearReadout();

    const MainWindowWidgets& widgets_;
    const geo::DataSet& data_;
    const SelectionController& selection_;
    ViewNavigator& navigator_;
    QPointer<SplashWindow> splash_;
    std::vector<QLabel*> scaleLabels_;
    std::optional<std::pair<float, float>> scaleRange_;  // the greatest and smallest value shown
    QImage pictureMemory_;  // the last picture's cells, drawn into again when the size fits
    bool shaded_ = false;
    geo::ReliefShading shading_;
    RegionStyle regionStyle_ = kRegionClosed;
    // The edit region's cells, kept while the region and the grid's size stay.
    struct RegionCells {
        geo::CellPolygon region;
        int rows = 0, columns = 0;
        std::vector<geo::CellRun> runs;
    };
    RegionCells regionCells_;
    std::optional<QPoint> pointer_;  // the pointer over the picture, view pixels
};

}  // namespace geoui
