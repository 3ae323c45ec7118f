#pragma once
// The edit region from files and typed, cross-sections and a dredged channel by design:
//
//   Tools > "Open region..."    a polygon of a vector file (or a CSV of x,y) as the edit region
//   Tools > "Type region..."    vertices typed or pasted, in map coordinates or cells
//   Tools > "Save region..."    the edit region as GeoJSON, a shapefile or a GeoPackage
//   Tools > "Cross-section"     the depth along the line clicked on the picture (right
//                                clicks, as the region's corners), in the profile panel,
//                                beside the grid as loaded, as saved or a compared file;
//                                the sample under the pointer marked on the picture
//   Tools > "Dredge channel..." a channel by design along the line clicked, a typed one or
//                                a line of a file (the dialog, channelDialog.h); a step of
//                                the history like any edit; its volumes in total and per
//                                section in the panel dkChannelVolumes, to copy or save as CSV
//   Tools > "Patch in survey..." a survey file warped onto the grid's cells and laid over
//                                it (in the edit region), its edge blended; a step of the
//                                history, the grid before it the difference's reference
//   status bar lbStatusRegion   the edit region's area and cells, beside its volumes
//
// Object names: miOpenRegion, miTypeRegion, miSaveRegion, miCrossSection,
// miDredgeChannel, the dock dkProfile with its chart wProfileChart, its read-out
// lbProfileReadout, the reference's choice cbProfileReference and btExportProfile; the
// dock dkChannelVolumes with lbChannelSummary, the table twChannelVolumes,
// btCopyChannelVolumes and btSaveChannelVolumes; miPatchInSurvey with its file dialog's
// check box cbSurveyHoldsDepths.

#include <QObject>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "channelDialog.h"
#include "channelEdit.h"
#include "dataSet.h"
#include "pictureMapping.h"
#include "profile.h"

class QAction;
class QComboBox;
class QDockWidget;
class QLabel;
class QMainWindow;
class QPushButton;
class QTableWidget;

namespace geoui {

class DifferenceView;
class MainWindowCommands;
class Prompt;
class SelectionController;
struct MainWindowWidgets;

// The profile panel's chart: distance across, depth down; the current values and the
// reference beside them. Tells where the pointer is.
class ProfileChart : public QWidget {
    Q_OBJECT
public:
    explicit ProfileChart(QWidget* parent = nullptr);
    void setSamples(std::vector<geo::ProfileSample> samples, bool withReference, QString referenceName);
    const std::vector<geo::ProfileSample>& samples() const { return samples_; }
    // The sample nearest the pixel column x, or none.
    std::optional<std::size_t> sampleAt(int x) const;

signals:
    void pointed(std::optional<std::size_t> sample);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::vector<geo::ProfileSample> samples_;
    bool withReference_ = false;
    QString referenceName_;
    double minDepth_ = 0, maxDepth_ = 1;
    std::optional<std::size_t> pointed_;
};

class DesignTools : public QObject {
    Q_OBJECT
public:
    DesignTools(QMainWindow& window, const MainWindowWidgets& widgets, Prompt& prompt, const geo::DataSet& data,
                SelectionController& selection, MainWindowCommands& commands, DifferenceView& difference,
                QObject* parent = nullptr);

    void openRegion();
    void typeRegion();
    void saveRegion();
    void showCrossSection();
    void dredgeChannel();
    void patchInSurvey();
    // The edit region's area and cells on the status bar.
    void showRegionSize();
    // The commands enabled as far as there is a grid, a region, a line.
    void updateStates();
    // After an edit, a save or a new reference: the profile shown sampled anew (dropped
    // once the grid's cells are others), its reference choices as they now stand. Another
    // data set drops it: its line was drawn on the one before.
    void followDataSet(bool anotherDataSet = false);

    // What the profile shows beside the current values.
    enum class ProfileBase { loaded, saved, compared };

    QDockWidget* profilePanel() const { return dock_; }
    QDockWidget* channelPanel() const { return volumesDock_; }

signals:
    // The profile's sample under the pointer, to be marked on the picture (grid
    // positions); none once the pointer leaves the chart or the panel closes.
    void pointMarked(std::optional<geo::GridPosition> at);

private:
    // The edit region's vertices as a line in map coordinates (the corners clicked).
    std::vector<geo::Point2> clickedLine() const;
    void setRegion(const geo::CellPolygon& region);
    void exportProfile();
    void showReadout(std::optional<std::size_t> sample);
    // The profile of profileLine_ against the reference chosen, drawn and read out.
    void sampleProfile();
    // The reference's choices as the document stands, keeping the one chosen where it
    // still can be; the chosen one.
    void fillReferenceChoices();
    // The grid as saved, where the window still knows it (available): a grid of its own,
    // or nullptr where it is the grid as loaded.
    struct SavedGrid {
        bool available = false;
        const geo::EditCellMatrix* grid = nullptr;
    };
    SavedGrid savedGrid() const;
    // What the document's reference makes the profile's by default.
    ProfileBase documentBase() const;
    QString baseName(ProfileBase base) const;
    // The centreline the dialog's answer names, in map coordinates.
    std::vector<geo::Point2> centrelineOf(const ChannelRequest& request);
    void showChannelVolumes(const geo::ChannelVolumes& volumes, double length);
    // The table as tab-separated text, as a spreadsheet pastes it.
    QString channelTableText() const;
    void saveChannelVolumes();

    QMainWindow& window_;
    const MainWindowWidgets& widgets_;
    Prompt& prompt_;
    const geo::DataSet& data_;
    SelectionController& selection_;
    MainWindowCommands& commands_;
    DifferenceView& difference_;
    QAction* openAction_ = nullptr;
    QAction* typeAction_ = nullptr;
    QAction* saveAction_ = nullptr;
    QAction* sectionAction_ = nullptr;
    QAction* channelAction_ = nullptr;
    QAction* patchAction_ = nullptr;
    QLabel* sizeLabel_ = nullptr;
    QDockWidget* dock_ = nullptr;
    ProfileChart* chart_ = nullptr;
    QLabel* readout_ = nullptr;
    QComboBox* referenceBox_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    // The line of the profile shown, in map coordinates; its grid's size.
    std::vector<geo::Point2> profileLine_;
    int profileRows_ = 0, profileColumns_ = 0;
    ProfileBase base_ = ProfileBase::loaded;  // the reference chosen
    ChannelRequest lastRequest_;
    QDockWidget* volumesDock_ = nullptr;
    QLabel* volumesSummary_ = nullptr;
    QTableWidget* volumesTable_ = nullptr;
    geo::ChannelVolumes lastVolumes_;
    double lastLength_ = 0;
    QString lastPatch_ = QStringLiteral("bilinear; feather; 10; ");
    bool surveyHoldsDepths_ = false;
};

}  // namespace geoui
