#pragma once
// The depth picture in the middle column, as the data set and the selection make it: the
// grid coloured into a picture of one pixel per cell and stretched over the view, the
// depth scale with its labels, the read-out line under the pointer, and the two overlays:
// the edit region drawn into the picture (orange) and the export frame, with a right
// drag's rubber band, on the transparent overlay (yellow).
//
// The one mapping between the view and the grid's cells is mapping(); everything that
// turns a pointer position into cells or cells into view pixels goes through it.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <optional>
#include <vector>

#include "coordinateSystem.h"
#include "cursorReadout.h"
#include "pictureMapping.h"
#include "selectionController.h"

class QLabel;
class QPainter;

namespace geo {
class EditableGrid;
class ImportLocation;
class RasterHeader;
}  // namespace geo

namespace geoui {

class SplashWindow;
struct MainWindowWidgets;

class DepthPicturePresenter : public QObject {
    Q_OBJECT
public:
    // Shows grid and selection (both outlive the presenter) in the window's widgets.
    DepthPicturePresenter(const MainWindowWidgets& widgets, const geo::EditableGrid& grid,
                          const SelectionController& selection, QObject* parent = nullptr);
    ~DepthPicturePresenter() override;

    // The view and the grid as shown now.
    geo::PictureMapping mapping() const;
    QSize viewSize() const;

    // The first picture reports its progress on the splash window and then frees it.
    void setFirstImageSplash(SplashWindow* splash);
    // Frees the splash window (also when the first picture failed) and shows the overlay.
    void releaseSplash();

    // Colours the grid into a new picture with its scale, shows it (a grid without rows or
    // without data keeps the picture and scale on screen) and lays the overlay over it;
    // draws the edit region into it in the given style, or forgets the region drawn last.
    void redraw(std::optional<RegionStyle> region);
    // Clears the picture on screen (the next redraw stretches a new one).
    void clearPicture();
    // True while the picture shows an edit region.
    bool editRegionDrawn() const { return drawnRegion_.has_value(); }

    // Brings the overlay to the front and repaints it; repaints it only.
    void raiseOverlay();
    void updateOverlay();

    // The read-out line for the pointer at view pixel `at`; unchanged outside the grid.
    // Latitude and longitude come from the header's projected coordinate system, where it
    // has one, else from the location's UTM zone.
    void showReadout(QPoint at, const geo::RasterHeader& header, const geo::ImportLocation& location);

    // Allocates and touches the memory of the next picture (the grid's size) ahead of time:
    // fresh memory costs more to touch than to colour.
    void preparePictureMemory();

    // The labels under the scale, left to right.
    const std::vector<QLabel*>& scaleLabels() const { return scaleLabels_; }

private:
    QImage colour();
    void showPicture(const QImage& picture);
    void showScale(float maximum, float minimum);
    void paintOverlay(QPainter& painter) const;
    void paintEditRegion();

    const MainWindowWidgets& widgets_;
    const geo::EditableGrid& grid_;
    const SelectionController& selection_;
    QPointer<SplashWindow> splash_;
    std::vector<QLabel*> scaleLabels_;
    QImage pictureMemory_;  // the last picture's cells, drawn into again when the size fits
    // The edit region as last drawn: drawn again when the picture is stretched anew to
    // another size, until the next redraw.
    struct DrawnRegion {
        QPolygon points;
        RegionStyle style;
    };
    std::optional<DrawnRegion> drawnRegion_;
    // The read-out's conversion to degrees, made once for the system it was made for.
    geo::CoordinateSystem latLongSystem_;
    geo::ToLatLong toLatLong_;
};

}  // namespace geoui
