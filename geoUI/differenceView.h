#pragma once
// What the grid's edits amount to: the difference picture (View > "Difference from
// loaded grid"), the cut, fill and net volume of the edit region on the status bar, and
// Tools > "Compare with file...".
//
// Both the picture and the volumes measure the current grid against the document's
// reference: the grid as loaded (each cell's loaded value, kept beside its edit), or a grid
// set in its place (the file last compared with; a save may set the grid as saved). A
// reference grid that no longer lies on the grid's cells (a new grid, a rotation) is let
// go, and the grid as loaded is the reference again.
//
// The unit adds its own controls: miDifferenceView (checkable) to the View menu,
// miCompareWithFile to the Tools menu, lbStatusVolumes to the status bar.

#include <QObject>
#include <QString>
#include <optional>

#include "dataSet.h"
#include "document.h"
#include "depthImage.h"
#include "differenceImage.h"
#include "gridDifference.h"

class QAction;
class QLabel;
class QWidget;

namespace geoui {

class DataSetPanels;
class Prompt;
class SelectionController;
struct MainWindowWidgets;

class DifferenceView : public QObject {
    Q_OBJECT
public:
    // Works on the window's document (its data set and reference) and edit region (both
    // outlive it); loads through the window's import limits and asks through its prompt.
    DifferenceView(QWidget& window, const MainWindowWidgets& widgets, Prompt& prompt, geo::Document& document,
                   const SelectionController& selection, const DataSetPanels& panels, QObject* parent = nullptr);

    // A grid to measure against instead of the grid as loaded, with its header (which must
    // lie on the data set's cells) and a name for messages; none: the grid as loaded.
    void setReference(std::optional<geo::DataSet> reference, const QString& name = {});
    bool hasReferenceGrid() const { return document_.reference() != nullptr; }
    // The reference grid and its name, where one is set (nullptr: the grid as loaded).
    const geo::DataSet* referenceGrid() const { return document_.reference(); }
    // The document whose reference this is: whether the reference is the grid as saved.
    const geo::Document& document() const { return document_; }
    QString referenceName() const { return QString::fromStdString(document_.referenceName()); }
    // The grid as it is now becomes the reference (after a save); none while it holds no
    // edits, since the grid as loaded is then the same and costs no copy.
    void setReferenceToCurrentGrid();

    // Whether the picture shows the difference instead of the depths; switching redraws.
    bool isOn() const { return on_; }
    void setOn(bool on);

    // The current grid less the reference, coloured into the pixels `allocate` gives (see
    // differenceImage.h); no picture without rows.
    geo::DifferenceRenderResult render(const geo::PixelAllocator& allocate, const geo::RowFinisher& finish);

    // The edit region's cut, fill and net volume against the reference, or nothing without
    // a grid or a region; shows them on the status bar.
    std::optional<geo::CutFillVolumes> regionVolumes();
    void showVolumes();

    // Tools > "Compare with file...": loads the chosen file as the window opens one,
    // refuses it when its cells differ from the grid's, and otherwise makes it the
    // reference, shows the difference picture and reports the volumes over the grid.
    void compareWithFile();

signals:
    // The picture shows something else now: it must be coloured anew.
    void pictureChanged();

private:
    // Lets a reference grid go once it no longer lies on the grid's cells.
    void dropStaleReference();

    QWidget& window_;
    const MainWindowWidgets& widgets_;
    Prompt& prompt_;
    geo::Document& document_;
    const geo::DataSet& data_;
    const SelectionController& selection_;
    const DataSetPanels& panels_;
    QAction* differenceAction_ = nullptr;  // miDifferenceView
    QAction* compareAction_ = nullptr;     // miCompareWithFile
    QLabel* volumesLabel_ = nullptr;       // lbStatusVolumes
    bool on_ = false;
};

// "Cut 1,250 m³, fill 40.5 m³, net 1,210 m³" in the given number format; "units³" instead
// of m³ for a grid without a coordinate system, whose areas are in its own units.
QString volumesText(const geo::CutFillVolumes& volumes, bool squareMetres, geo::NumberFormat format);

}  // namespace geoui
