#pragma once
// The main window's commands: open a raster file, import a vector file, export the
// range as a grid or as xyz points, save a reduced copy, the terrain edits inside the
// edit region, the whole-grid transforms, the export range's reset and the range as
// typed, the shaded relief, options, help and about. Every change to the data set is
// applied here.
//
// Each command runs through run(): one catch that reports its error, and one guard that
// refuses quietly what the command needs and does not have (no file being written, a
// grid). updateCommandStates() is the one place that enables and disables the commands.
//
// Every change to the data set is a step of the edit history (editHistory.h): the commands
// hand their edit or their new data set to it, and showChanges, called for whatever the
// history did (a command, an undo, a jump in the history list), brings the window up to
// date; afterGridChanged is where what follows the grid's shape is kept in step with it.
// A command that would put aside edits not written to a file asks "Save changes?" first.

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include "command.h"
#include "dataSetFiles.h"
#include "editHistory.h"
#include "gridEdits.h"
#include "reliefShading.h"
#include "selectionController.h"

class QAction;

namespace geo {
class Progress;
struct DataSet;
struct EditLog;
}  // namespace geo

namespace geoui {

class AboutDialog;
class DataReductionDialog;
class DataSetPanels;
class DepthPicturePresenter;
class EditorSettings;
class HelpWindow;
class OptionsDialog;
class Prompt;
class ShadingDialog;
class VectorImportDialog;
class ViewNavigator;
struct MainWindowWidgets;

class MainWindowCommands : public QObject {
    Q_OBJECT
public:
    MainWindowCommands(QWidget& window, const MainWindowWidgets& widgets, Prompt& prompt, const geo::DataSet& data,
                       const geo::LocationChoice& location, EditHistory& history, EditorSettings& settings, SelectionController& selection,
                       ViewNavigator& navigator, DepthPicturePresenter& picture, DataSetPanels& panels);

    // The dialogs of the commands, created after the window.
    void setDialogs(AboutDialog* about, OptionsDialog* options, DataReductionDialog* dataReduction,
                    VectorImportDialog* vectorImport);
    VectorImportDialog* vectorImportDialog() const;

    // "Vantor help.html" beside the program; where the open dialogs start.
    void setHelpFile(const QString& file) { helpFile_ = file; }
    void setOpenDialogFolder(const QString& folder) { openDialogFolder_ = folder; }
    const QString& openDialogFolder() const { return openDialogFolder_; }
    HelpWindow* helpWindow() const;

    // Enables the commands that replace or edit the grid unless a file is being written,
    // and those that act on the edit region (Raise, Lower, Set depth with its edit, Reset)
    // only while there is one: what the picture shows is what they take.
    void updateCommandStates();
    // Redraws the picture (the edit region in that style, or in the one it had), brings
    // the view, the command states and the read-out up to date.
    void redrawPicture(std::optional<RegionStyle> region);
    // A plain redraw, after which the picture is shown.
    void redrawImage();
    // The edit region changed: shown in that style, without colouring the grid anew.
    void showRegion(RegionStyle style);

    // Reads a raster file into the data set (a text file after the plain-text
    // confirmation; any other raster GDAL reads, band 1 as elevations) as the start of its
    // history, and fills the header panel, the range edits and the
    // preview; the picture is not redrawn. False when the user chose not to load it.
    // A file the user named (not the start-up grid) becomes a recent file.
    bool loadRasterFile(const QString& fileName, geo::Progress& progress, bool recent = false);
    // The session of an edit log made again: its source loaded or imported as the log
    // says, its steps replayed as steps of the history. A source that changed is refused
    // (Refusal) before the data set on screen is touched.
    void restoreSession(const geo::EditLog& log, geo::Progress& progress);
    // A restored patch step bound to its survey files, which the user is asked for.
    geo::PatchSurveys surveysOfRestoredPatch(const geo::PatchSurveys& patch, geo::Progress& progress,
                                             geo::Messages& messages);
    // While set, changes leave the picture to be drawn later (a session restored at
    // start-up, before the first picture).
    void setPictureDeferred(bool deferred) { pictureDeferred_ = deferred; }
    // True while a file is being written (the writer lets events run).
    bool busy() const { return isWritingFile(); }

    // True when the data set on screen may be put aside: nothing unsaved, or the user
    // answered "Save changes?" with Save (and it was saved) or Discard.
    bool confirmUnsavedEdits();
    // The recent files in the File menu, from the settings.
    void showRecentFiles();

    // Decimals of the values the text exports write (the Options dialog's setting).
    int& exportDecimals() { return exportDecimals_; }

    // --- Commands, as the controls call them -------------------------------------------
    void openRaster();
    // Opens the file (a recent file, a file dropped on the window) as Open does.
    void openRasterFile(const QString& fileName);
    void importVector();
    // Writes the grid with its edits in the export's grid form: to the file last saved to,
    // or (Save as) to a file the user chooses. True when written.
    bool save();
    bool saveAs();
    void saveEditLog();
    void undo();
    void redo();
    // Applies the edit as the terrain and transform commands do (a step of the history).
    void applyEdit(const geo::GridEdit& edit);
    // The range as typed, checked, written as a grid or as xyz points.
    enum class ExportForm { grid, xyz };
    void exportSelection(ExportForm form);
    void saveReduced();
    void resetRange();
    // The range edits as typed become the export range (checked as an export checks it).
    void applyRange();
    // Raise and Lower pop the amounts up, positive or negative; picking one changes the
    // terrain inside the edit region by its metres.
    void showRaiseMenu();
    void showLowerMenu();
    void alterTerrain(QAction* amount);
    void changeDepth(double metres);
    void setDepth();
    void selectAll();
    void resetEdits();
    // The repair tools, inside the edit region.
    void fillHoles();
    void fillSmallHoles();
    void smooth(bool shoalSafe);
    void limitRx0();
    void showTranslateMenu();
    void reverseHeights();
    void mirrorEastWest();
    void mirrorNorthSouth();
    void rotateClockwise();
    // The shaded relief on or off, and the sun and exaggeration it is drawn with.
    void setShadedRelief(bool on);
    void setShading(bool on, const geo::ReliefShading& shading);
    void showShadingOptions();
    void showOptions();
    void showAbout();
    void showHelp();

private:
    friend class FileWriting;
    // What a command needs before it may run.
    enum class Needs {
        nothing,
        // Commands that read the data set's header or replace the grid wait while a file
        // is written: the writer lets events run and shares the header and the bar.
        noFileBeingWritten,
        // ... and those that edit the grid need one.
        gridAndNoFileBeingWritten,
    };

    // Runs body as the command `name` (the log's name for it) when `needs` is met.
    // Returns false when it failed (the error has been shown), true otherwise.
    template <class Body>
    bool run(const char* name, Needs needs, Body&& body);
    bool isWritingFile() const { return fileWrites_ > 0; }
    bool meets(Needs needs) const;
    void mirror(const char* name, geo::MirrorAxis axis);
    // After a mirror or rotation: the range edits show the range where its cells went.
    void showMovedSelection();
    // The raster file read into a data set of its own, with its origin; none when the user
    // chose not to load it.
    struct LoadedFile {
        geo::DataSet data;
        DataSetOrigin origin;
    };
    // A raster GDAL reads is read with the choice (band, grid, sign); text grids ignore it.
    std::optional<LoadedFile> readRasterFile(const QString& fileName, geo::Progress& progress,
                                             const geo::RasterChoice& choice = {});
    // The new data set as a take-over step, or as the history's start when there was none.
    void replaceDataSet(geo::DataSet incoming, DataSetOrigin origin, bool saved);
    // The window after the history changed the data set (one report per stack operation).
    void showChanges(const std::vector<HistoryChange>& changes);
    // The one place where what depends on the grid's shape follows a whole-grid change.
    void afterGridChanged(const HistoryChange& change);
    // The header panel, preview, size and range of the data set's origin.
    void showOrigin();
    bool writeDataSet(const QString& path);
    void addRecentFile(const QString& path);

    QWidget& window_;
    const MainWindowWidgets& widgets_;
    Prompt& prompt_;
    const geo::DataSet& data_;  // the document's: changed only through the history
    const geo::LocationChoice& location_;  // the user's choice, which the loads apply
    EditHistory& history_;
    EditorSettings& settings_;
    SelectionController& selection_;
    ViewNavigator& navigator_;
    DepthPicturePresenter& picture_;
    DataSetPanels& panels_;
    QPointer<AboutDialog> about_;
    QPointer<OptionsDialog> options_;
    QPointer<DataReductionDialog> dataReduction_;
    QPointer<VectorImportDialog> vectorImport_;
    QPointer<HelpWindow> helpWindow_;
    QPointer<ShadingDialog> shadingDialog_;
    QString helpFile_;
    QString openDialogFolder_;
    int exportDecimals_ = 1;
    bool openHoldsDepths_ = false;  // the sign the last Open read its file with
    int fileWrites_ = 0;  // files being written (the writer lets events run)
    bool pictureDeferred_ = false;
};

template <class Body>
bool MainWindowCommands::run(const char* name, Needs needs, Body&& body) {
    return runCommand(&window_, prompt_, name, [&] {
        if (meets(needs)) body();
    });
}

}  // namespace geoui
