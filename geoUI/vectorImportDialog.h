#pragma once
// The "Import vector file" dialog: builds a depth grid from contour lines of a shapefile
// (heights from an attribute field or from the points) or from an xyz point file, shows
// progress while the points are triangulated, lets the user cancel, previews the result,
// and holds it for the main window, which takes it over when the dialog closes with OK.
//
// While an import runs (the work lets events run at its checkpoints) the two open
// buttons, the target length, Reverse heights and depths and OK are disabled; "Cancel
// import", Cancel and closing the dialog stay usable, and the last two cancel the running
// import before the dialog closes.

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include "baseTypes.h"
#include "colour.h"
#include "modalDialog.h"
#include "numberText.h"
#include "rasterHeader.h"
#include "locationChoice.h"
#include "vectorImport.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace geo {
struct LocationChoice;
}

namespace geoui {

class Prompt;
class QtProgress;
class FieldChooserDialog;
class XyzFormatDialog;

// pb: the preview. Grey, with the picture (one pixel per cell) stretched into the box at
// its top-left corner, keeping its aspect; painted again whenever it is uncovered.
class ImportPreview : public QWidget {
    Q_OBJECT
public:
    explicit ImportPreview(QWidget* parent = nullptr);
    void setPicture(QImage picture);
    const QImage& picture() const { return picture_; }
    // Where the picture goes in a box of the widget's size: the box's width for a picture
    // wider than high (height in proportion), else the box's height. Empty without picture.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

class VectorImportDialog : public ModalDialog {
    Q_OBJECT
public:
    // The user's zone and degrees choice is the main window's; the dialog applies it to
    // each file, whose own coordinate system wins.
    VectorImportDialog(Prompt& prompt, const geo::LocationChoice& location, QWidget* parent = nullptr);
    // The choice as applied to the file of the last import, and why it was not applied as
    // it stands (the file's own coordinate system).
    const geo::AppliedLocation& appliedLocation() const { return applied_; }
    ~VectorImportDialog() override;

    // The field chooser and the xyz format dialog, created after this dialog.
    void setChoosers(FieldChooserDialog* fieldChooser, XyzFormatDialog* xyzChooser);

    QPushButton* btOpenSHP;
    QPushButton* btOpenXYZ;
    QLabel* lbNXY;
    QLineEdit* edNXY;
    QPushButton* btFlipZ;
    QLabel* lbInfo;
    QProgressBar* pbar;
    QPushButton* btCancelImport;
    QPushButton* btOK;
    QPushButton* btCancel;
    ImportPreview* pb;
    QLabel* lbExtents;
    QTimer* ttMeshProgress;

    // The meshing of the running import as its progress reported it, shown by the timer;
    // 0 before the meshing.
    int meshedPoints = 0;
    int pointsToMesh = 0;
    // How the typed target length and the extents line read and write numbers.
    geo::NumberFormat numberFormat;

    // The imported grid: row 0 north, column 0 west, values as depths. Emptied at each
    // showing.
    geo::FloatMatrix DEM;
    // The preview's ramp colours (the main window's).
    geo::Colour clLandStart = 0, clLandEnd = 0, clWaterStart = 0, clWaterEnd = 0;
    // The grid's western and southern edges and its cell size; kept between showings.
    double easting = 0.0;
    double northing = 0.0;
    double cellsize = 1.0;
    // Where the file dialog starts: the folder of the file last chosen.
    QString openDialogFolder;

    bool importing() const { return importing_; }

    // What the main window takes over after OK: DEM (moved out) and its georeference.
    geo::ImportedGrid takeImported();
    // The choices that made DEM (file, target length, field or columns, reversed or not):
    // with the location and the number format, enough to make it again.
    const geo::VectorImportSettings& importSettings() const { return settings_; }

    void btOpenSHPClick();
    void btOpenXYZClick();
    void btCancelImportClick();
    void btFlipZClick();
    void ttMeshProgressTimer();
    void drawPreview();
    // The attribute field chosen in the field chooser; -2 for heights from the points,
    // -1 for cancel (also OK with no numeric field to choose).
    int chooseHeightField(const QString& baseName);

    // Closing the dialog in any way while an import runs cancels the import first.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend class ImportRun;
    // The end of both open commands: extents line, georeference, north-up depths
    // (re-gridded onto UTM metres when the location says so), preview.
    void showImport(const geo::ImportRaster& raster, int targetLength, const geo::CoordinateSystem& crs,
                    geo::Messages& messages);
    // The open dialog with the filter, first entry selected; empty when cancelled.
    QString chooseInputFile(const QString& filter);
    // The target length typed; geo::Refusal when it is not a whole number.
    int readTargetLength() const;

    Prompt& prompt_;
    const geo::LocationChoice& location_;
    geo::AppliedLocation applied_;
    FieldChooserDialog* fieldChooser_ = nullptr;
    XyzFormatDialog* xyzChooser_ = nullptr;
    bool importing_ = false;
    QtProgress* progress_ = nullptr;  // the running import's progress display
    bool regridded_ = false;           // the DEM was re-gridded onto UTM metres
    geo::RasterHeader regriddedHeader_;
    geo::CoordinateSystem crs_;        // the DEM's positions' system: the file's .prj or the UTM zone's
    geo::VectorImportSettings settings_;
};

}  // namespace geoui
