#pragma once
// The edit region from files and typed, cross-sections and a dredged channel by design:
//
//   Tools > "Open region..."    a polygon of a vector file (or a CSV of x,y) as the edit region
//   Tools > "Type region..."    vertices typed or pasted, in map coordinates or cells
//   Tools > "Save region..."    the edit region as GeoJSON, a shapefile or a GeoPackage
//   Tools > "Cross-section"     the depth along the line clicked on the picture (right
//                                clicks, as the region's corners), in the profile panel
//   Tools > "Dredge channel..." a channel along that line, its volumes reported; a step
//                                of the history like any edit
//   Tools > "Patch in survey..." a survey file warped onto the grid's cells and laid over
//                                it (in the edit region), its edge blended; a step of the
//                                history, the grid before it the difference's reference
//   status bar lbStatusRegion   the edit region's area and cells, beside its volumes
//
// Object names: miOpenRegion, miTypeRegion, miSaveRegion, miCrossSection,
// miDredgeChannel, miPatchInSurvey (its file dialog's check box cbSurveyHoldsDepths), the dock dkProfile with its chart wProfileChart, its read-out
// lbProfileReadout and btExportProfile.

#include <QObject>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "channelEdit.h"
#include "dataSet.h"
#include "profile.h"

class QAction;
class QDockWidget;
class QLabel;
class QMainWindow;
class QPushButton;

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

    QDockWidget* profilePanel() const { return dock_; }

private:
    // The edit region's vertices as a line in map coordinates (the corners clicked).
    std::vector<geo::Point2> clickedLine() const;
    void setRegion(const geo::CellPolygon& region);
    void exportProfile();
    void showReadout(std::optional<std::size_t> sample);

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
    QPushButton* exportButton_ = nullptr;
    QString lastDesign_ = QStringLiteral("20; 5; 3; 0.5; 50");
    QString lastPatch_ = QStringLiteral("bilinear; feather; 10; ");
    bool surveyHoldsDepths_ = false;
};

}  // namespace geoui
