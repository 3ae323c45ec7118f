#pragma once
// The depth picture in the middle column, as the data set and the selection make it: the
// grid coloured into a picture of one pixel per cell (with the shaded relief blended in
// when it is on), or its difference from a reference while the difference view is on,
// shown through the view's mapping, the depth or difference scale with its labels,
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
#include <QTimer>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "colourScheme.h"
#include "coordinateSystem.h"
#include "cursorReadout.h"
#include "depthImage.h"
#include "editableGrid.h"
#include "isobathOverlay.h"
#include "pictureMapping.h"
#include "reliefShading.h"
#include "selectionController.h"

class QLabel;
class QPainter;

namespace geo {
struct DataSet;
}

namespace geoui {

class DifferenceView;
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

    // Colours the difference instead of the depths while the view (outliving the
    // presenter) is on.
    void setDifferenceView(DifferenceView* view) { difference_ = view; }
    // The user's zone (outliving the presenter), which the read-out follows for a grid
    // without a coordinate system of its own; without it, the one applied to the data set.
    void setLocationChoice(const geo::LocationChoice* choice) { locationChoice_ = choice; }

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

    // The colour range and palette, used from the next redraw on. A range that follows the
    // view recolours the rows in view whenever the view shows other values.
    void setColourScheme(const geo::ColourScheme& scheme) { scheme_ = scheme; }
    const geo::ColourScheme& colourScheme() const { return scheme_; }
    // The values the colours span now (NaN before the first picture).
    const geo::ValueSpan& colourSpan() const { return span_; }
    // The view moved or was resized: with the range that follows the view, the colours
    // follow it.
    void followView();

    // The isobaths over the picture (isobathOverlay.h): on or off, and their levels.
    void setIsobaths(bool on, const geo::ContourLevels& levels);
    bool showsIsobaths() const { return isobathsOn_; }
    const geo::ContourLevels& isobathLevels() const { return isobaths_.levels(); }
    const IsobathOverlay& isobaths() const { return isobaths_; }

    // Brings the overlay to the front and repaints it; repaints it only.
    void raiseOverlay();
    void updateOverlay();

    // The read-out for the pointer at view pixel `at`: the line and the status bar.
    // Outside the grid, after the pointer left the picture, and where a resize left its last
    // position outside the picture, both are empty: a read-out never describes a cell that
    // is not under the pointer.
    // Latitude and longitude come from the header's projected coordinate system, where it
    // has one, else from the location's UTM zone.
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

    // A point marked on the picture (the profile panel's sample under the pointer), in
    // grid positions: columns from the west edge, rows from the north; none: no mark.
    void setMarkedPoint(std::optional<geo::GridPosition> at);
    std::optional<geo::GridPosition> markedPoint() const { return marked_; }

signals:
    // A picture was coloured and shown, or the edit region shown anew: what the data set
    // and the region hold may have changed.
    void redrawn();
    void regionShown();

private:
    QImage colour();
    // The pixels of a new picture of that size, in the last picture's memory when it fits.
    std::uint32_t* pictureMemoryFor(QImage& picture, int width, int height);
    void showPicture(const QImage& picture);
    void showScale();
    void paintOverlay(QPainter& painter) const;
    void paintEditRegion(QImage& frame);
    void clearReadout();
    bool pointerOverPicture() const;

    const MainWindowWidgets& widgets_;
    const geo::DataSet& data_;
    const geo::LocationChoice* locationChoice_ = nullptr;
    const SelectionController& selection_;
    ViewNavigator& navigator_;
    QPointer<SplashWindow> splash_;
    std::vector<QLabel*> scaleLabels_;
    QLabel* scaleCaption_ = nullptr;                     // lbDifferenceScale, under the difference scale's labels
    std::optional<geo::ValueSpan> scaleRange_;           // the values the depth scale spans
    std::optional<double> differenceLimit_;              // the difference scale's, while it shows
    DifferenceView* difference_ = nullptr;
    QImage pictureMemory_;  // the last picture's cells, drawn into again when the size fits
    bool shaded_ = false;
    geo::ReliefShading shading_;
    geo::ColourScheme scheme_;
    bool isobathsOn_ = false;
    mutable IsobathOverlay isobaths_;  // keeps its traced lines between paints
    // The view moved a moment ago: the colours of the cells in view and the isobaths follow
    // once it rests, so that zooming and panning stay smooth on a big grid.
    QTimer viewRests_;
    bool viewMoving_ = false;
    geo::ValueSpan span_{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    // With the range that follows the view: the rows coloured for span_ since the last redraw.
    int colouredFrom_ = 0, colouredTo_ = 0;
    geo::CellRange cellsInView() const;
    geo::RowFinisher reliefFinisher() const;
    RegionStyle regionStyle_ = kRegionClosed;
    // The edit region's cells, kept while the region and the grid's size stay.
    struct RegionCells {
        geo::CellPolygon region;
        int rows = 0, columns = 0;
        std::vector<geo::CellRun> runs;
    };
    RegionCells regionCells_;
    std::optional<QPoint> pointer_;  // the pointer over the picture, view pixels
    std::optional<geo::GridPosition> marked_;
    // The read-out's conversion to degrees, made once for the system it was made for.
    geo::CoordinateSystem latLongSystem_;
    geo::ToLatLong toLatLong_;
};

}  // namespace geoui
