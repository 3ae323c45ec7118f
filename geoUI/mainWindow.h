#pragma once
// The main window: owns the data set and assembles the pieces that show and change it.
//
//   mainWindowWidgets   the controls, built in one place (objectNames fixed)
//   selectionController the mouse's export range and edit region
//   viewNavigator       the zoom and pan of the picture, and its mapping to cells
//   depthPicture        the picture, its scale and read-out, and the overlays
//   dataSetPanels       the size, range, header and preview read-outs
//   mainWindowCommands  the commands, their one guard and their enabled states
//   differenceView      the difference picture, the edit region's volumes, the compare
//   designTools         the region from files and typed, cross-sections, the channel
//   editHistory         every change to the data set as a step: undo, redo, the edit log
//   sessionJournal      the edit log of unsaved edits kept for the next start after a crash
//   editorSettings      what is remembered between runs
//
// The window connects the controls to these pieces, passes mouse events on the picture
// to the navigator (pans, the wheel) or else the selection controller, and draws the
// first picture after its first showing. What
// it shows is read from outside through the small read-only interface below; controls
// are found by their objectName.

#include <QMainWindow>
#include <QString>
#include <optional>

#include "dataSet.h"
#include "dataSetPanels.h"
#include "designTools.h"
#include "depthPicture.h"
#include "differenceView.h"
#include "editHistory.h"
#include "editorSettings.h"
#include "mainWindowCommands.h"
#include "mainWindowWidgets.h"
#include "selectionController.h"
#include "spikeReview.h"
#include "brushTool.h"
#include "viewNavigator.h"
#include "sessionJournal.h"

class QMouseEvent;

namespace geo {
class Progress;
}

namespace geoui {

class AboutDialog;
class DataReductionDialog;
class HelpWindow;
class OptionsDialog;
class Prompt;
class SplashWindow;
class VectorImportDialog;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window with an empty data set. The splash window (may be null) shows the
    // first picture's progress and is freed by it.
    explicit MainWindow(Prompt& prompt, SplashWindow* splash = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The dialogs of the window's commands, created after the window. The vector import
    // dialog gets the picture's ramp colours at the window's first showing.
    void setDialogs(AboutDialog* about, OptionsDialog* options, DataReductionDialog* dataReduction,
                    VectorImportDialog* vectorImport);

    // Loads the start-up grid while the window is disabled, then hides the header panel.
    // A failed load is reported and leaves the panel as it was; false then.
    bool loadStartupGrid(const QString& fileName, geo::Progress& progress);
    // Loads a file named at start (on the command line, or the most recent file) while
    // the window is disabled, as Open shows it; false when it failed.
    bool loadStartFile(const QString& fileName, geo::Progress& progress);

    // The settings remembered from the last run: limits, zone, folders, the history's
    // bound, the recent files; and, when the window is shown, its geometry and splitters.
    void applySettings();
    void restoreLayout();
    void saveSettings();

    // Offers to restore the newest session that ended without saving or discarding its
    // edits. True when one was restored: its source made again and its steps replayed.
    bool offerToRestoreSession(geo::Progress& progress);
    // Applies the edits as the user's commands do, each a step (a test's stand-in for the
    // mouse and the menus).
    void applyEdits(const std::vector<geo::GridEdit>& edits);

    // The help file; where the open dialogs start (the folder of the file last opened).
    void setHelpFile(const QString& file);
    void setOpenDialogFolder(const QString& folder);
    QString openDialogFolder() const;
    // The clock of the right clicks' half-second rule (tests set their own).
    void setMillisecondClock(SelectionController::MillisecondClock clock);

    // --- What the window shows, read-only --------------------------------------------
    const geo::DataSet& dataSet() const { return data_; }
    // The user's zone and degrees choice, which the options change and the loads apply
    // (a file's own coordinate system wins over it).
    geo::LocationChoice& location() { return location_; }
    // Decimals of the values the text exports write, which the options change.
    int& exportDecimals() { return commands_.exportDecimals(); }
    // The cells to export as the frame shows them (the range edits may differ until an
    // export reads them).
    const geo::CellRange& exportRange() const { return selection_.exportRange(); }
    // The edit region and the state of the mouse's gestures.
    const SelectionController& selection() const { return selection_; }
    // The help window once Help has opened it.
    HelpWindow* helpWindow() const;
    // How the picture is shown: zoom and pan, and its mapping to cells.
    const ViewNavigator& view() const { return navigator_; }
    // The difference view, its reference and the edit region's volumes.
    DifferenceView& difference() { return difference_; }
    // The region from files and typed, cross-sections and the channel.
    DesignTools& design() { return design_; }
    // The picture, its overlays and the point marked on it.
    const DepthPicturePresenter& picture() const { return picture_; }
    // The spike finder's panel.
    SpikeReview& spikes() { return spikes_; }
    // Tools > Brush.
    BrushTool& brush() { return brush_; }

    // What the View menu sets, as the settings remember it.
    struct ViewSettings {
        bool shadedRelief = false;
        geo::ReliefShading shading;
        std::optional<double> zoomCellPixels;  // view pixels a cell; none: the whole grid fitted
        geo::ColourScheme colours;             // the colour range and palette
        bool isobaths = false;                 // the isobaths over the picture, at these levels
        geo::ContourLevels isobathLevels{5.0, {}};
        friend bool operator==(const ViewSettings&, const ViewSettings&) = default;
    };
    ViewSettings viewSettings() const;
    // The shaded relief redraws the picture; a zoom takes effect on a grid on screen (the
    // whole grid stays fitted without one).
    void applyViewSettings(const ViewSettings& settings);
    // The history of the data set, and where unsaved edits are journalled.
    const EditHistory& history() const { return history_; }
    SessionJournal& journal() { return journal_; }

    // The first picture, as the start-up timer draws it: the picture cleared and drawn
    // anew, the splash window freed. A plain redraw. (The benchmark times both.)
    void drawFirstImage();
    void redrawImage();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Space held over the picture, wherever the keyboard's focus is.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Closing asks "Save changes?" when there are unsaved edits; Cancel keeps the window.
    void closeEvent(QCloseEvent* event) override;
    // A file dropped on the window is opened as Open opens it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void connectControls();
    void onFirstShow();
    // Column splitter released: the picture cleared and drawn anew without edit region.
    void redrawAfterColumnResize();
    void pictureMousePress(QMouseEvent* event);
    void pictureMouseMove(QMouseEvent* event);
    void pictureMouseRelease(QMouseEvent* event);
    void pressEnter();
    void showSelectionUpdate(const SelectionController::Update& update);
    // The title: the file's name and a mark while there are unsaved edits.
    void updateTitle();
    // The journal follows the history: written while edits are unsaved, gone otherwise.
    void updateJournal();
    void showStepsDropped(int count);
    // View > Colour range and Palette: the picture recoloured, the menus' checks set.
    void chooseColourRange(QAction* action);
    // View > Isobath depths: an interval or listed depths, typed.
    void chooseIsobathLevels();
    void applyColourScheme(const geo::ColourScheme& scheme);

    Prompt& prompt_;
    // The one owner of the data set; the window's pieces read it, its commands change it
    // through the history (the document's Qt adapter).
    geo::Document document_;
    const geo::DataSet& data_ = document_.dataSet();
    geo::LocationChoice location_;
    EditorSettings settings_;
    EditHistory history_;
    SessionJournal journal_;
    MainWindowWidgets widgets_;
    SelectionController selection_;
    DataSetPanels panels_;
    ViewNavigator navigator_;
    DepthPicturePresenter picture_;
    MainWindowCommands commands_;
    DifferenceView difference_;
    DesignTools design_;
    SpikeReview spikes_;
    BrushTool brush_;
    bool shownOnce_ = false;
};

// The start-up grid, looked for in the working directory.
inline constexpr const char* kStartupFile = "GB-IRL.csv";

}  // namespace geoui
