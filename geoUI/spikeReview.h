#pragma once
// Tools > "Find spikes...": the suspect cells of the grid (or of the edit region) in a
// panel to step through. Choosing an entry centres the view on its cell; "Remove" makes
// that cell a cell without data and "Remove all" every suspect, each one undoable step
// of the history, to be filled with the fill tools afterwards.
//
// Object names: miFindSpikes; the dock dkSpikes with edSpikeThreshold, btFindSpikes, the
// list lwSpikes, btRemoveSpike and btRemoveAllSpikes.

#include <QObject>
#include <vector>

#include "dataSet.h"
#include "spikes.h"

class QAction;
class QDockWidget;
class QDoubleSpinBox;
class QListWidget;
class QMainWindow;
class QPushButton;

namespace geoui {

class MainWindowCommands;
class Prompt;
class SelectionController;
class ViewNavigator;
struct MainWindowWidgets;

class SpikeReview : public QObject {
    Q_OBJECT
public:
    SpikeReview(QMainWindow& window, const MainWindowWidgets& widgets, Prompt& prompt, const geo::DataSet& data,
                SelectionController& selection, MainWindowCommands& commands, ViewNavigator& navigator,
                QObject* parent = nullptr);

    // Shows the panel and lists the suspects.
    void find();
    // After the history changed the grid: the list found anew, where one was shown.
    void gridChanged();
    void updateStates();

    QDockWidget* panel() const { return dock_; }
    const std::vector<geo::Spike>& suspects() const { return spikes_; }

private:
    geo::CellPolygon searchRegion() const;
    void list(int keepRow);
    void removeCurrent();
    void removeAll();
    void goTo(int row);

    QMainWindow& window_;
    Prompt& prompt_;
    const geo::DataSet& data_;
    SelectionController& selection_;
    MainWindowCommands& commands_;
    ViewNavigator& navigator_;
    QAction* findAction_ = nullptr;
    QDockWidget* dock_ = nullptr;
    QDoubleSpinBox* threshold_ = nullptr;
    QPushButton* findButton_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* removeButton_ = nullptr;
    QPushButton* removeAllButton_ = nullptr;
    std::vector<geo::Spike> spikes_;
    double foundWith_ = geo::kDefaultSpikeThreshold;  // the threshold of the list shown
    bool listed_ = false;
};

}  // namespace geoui
