#pragma once
// The main window: the depth grid of the run, the panels and menus of the editor, loading
// raster files, the depth image with its scale and read-out, and the start-up steps that
// belong to the window (log, number format, help file, start-up grid, first image).
//
// Controls are public members named as their objectName, like the fields of a form, so
// that commands added later and the tests reach them directly.

#include <QImage>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "baseTypes.h"
#include "editableGrid.h"
#include "rasterProbe.h"
#include "progress.h"

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QMouseEvent;
class QPainter;
class QProgressBar;
class QPushButton;
class QSplitter;
class QSplitterHandle;
class QTextEdit;
class QTimer;

namespace geo {
class RasterHeader;
class ImportLocation;
}

namespace geoui {

class Prompt;
class AboutDialog;
class DataReductionDialog;
class DepthImageView;
class HelpWindow;
class VectorImportDialog;
class PictureColumn;
class OptionsDialog;
class PictureOverlay;
class DepthScaleView;
class SplashWindow;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window and runs its creation steps: log folder and error log, the user's
    // decimal separator, the help file, and the start-up grid "GB-IRL.csv" from the working
    // directory, loaded with the splash window's progress while the window is disabled.
    // The header record and the import location are the program's own, shared by all
    // windows; the splash window (may be null) is freed by the first image.
    MainWindow(Prompt& prompt, geo::RasterHeader& header, geo::ImportLocation& location, SplashWindow* splash,
              QWidget* parent = nullptr);
    ~MainWindow() override;

    // The dialogs of the window's commands, created after the window.
    void setDialogs(AboutDialog* about, OptionsDialog* options, DataReductionDialog* dataReduction);
    // The vector import dialog; its first showing of this window gives it the ramp colours.
    void setImportDialog(VectorImportDialog* importVector);

    // --- State ------------------------------------------------------------------------
    geo::EditableGrid grid;
    geo::CellRange exportRange;           // cells to export; Bottom the northernmost row
    std::vector<QLabel*> depthLabels;     // the labels under the depth scale
    QString helpFile;                     // "Vantor help.html" beside the program
    QString openDialogFolder;             // where the open dialog starts

    // Mouse selection. The edit region is kept in image pixels (X right, Y down), so it
    // keeps its place on screen when the grid under it is mirrored or rotated.
    QPoint mousePos;                      // the current left press, or the last right click
    std::uint32_t mouseClickTime = 0;     // tick of the last right click
    geo::TMyMouseBtn myMouseBtn = geo::TMyMouseBtn::kNone;
    bool bMousePolygonPoints = false;     // a polygon is being clicked vertex by vertex
    geo::CellPolygon polygonPoints;       // the edit region's vertices, in click order
    // The system's 32-bit millisecond counter (it wraps); tests put a clock of their own here.
    std::function<std::uint32_t()> millisecondTick;

    // --- Left column ------------------------------------------------------------------
    QSplitter* spMain;           // its handles are spLeft and spRight
    QSplitterHandle* spLeft;
    QSplitterHandle* spRight;
    QFrame* pnLeft;
    QSplitter* spLeftSections;   // its handles are spLeftFirst ... spLeftFourth
    QSplitterHandle* spLeftFirst;
    QSplitterHandle* spLeftSecond;
    QSplitterHandle* spLeftThird;
    QSplitterHandle* spLeftFourth;
    QFrame* pnImport;
    QPushButton* btOpenFile;
    QPushButton* btImportVector;
    QFrame* pnInfo;
    QLabel* lbFieldsPerLine;
    QLabel* lbTotLines;
    QLabel* lbMaxImportHeight;
    QLineEdit* edMaxImportHeight;
    QLabel* lbMaxImportDepth;
    QLineEdit* edMaxImportDepth;
    QFrame* pnExport;
    QLabel* lbDataSubset;
    QLabel* imgYellow;
    QLabel* lbX0;
    QLineEdit* edSubx0;
    QLabel* lbXTo;
    QLineEdit* edSubx1;
    QLabel* lbY0;
    QLineEdit* edSuby0;
    QLabel* lbYTo;
    QLineEdit* edSuby1;
    QPushButton* btResetRange;
    QPushButton* btExportSelection;
    QFrame* pnEdit;
    QPushButton* btTranslate;
    QGroupBox* gbTerrain;
    QLabel* imgOrange;
    QPushButton* btRaiseTerrain;
    QPushButton* btLowerTerrain;
    QPushButton* btSelectAllTerrain;
    QPushButton* btResetTerrain;
    QPushButton* btSetToDepth;
    QLineEdit* edHeight;
    QFrame* pnESRI;
    QLabel* lbNcols;
    QLabel* lbNRows;
    QLabel* lbCellsize;
    QLabel* lbEasting;
    QLabel* lbNorthing;
    QProgressBar* pbFileReadProgress;

    // --- Middle column ----------------------------------------------------------------
    PictureColumn* pnMiddle;
    QLabel* lbMousePosDepth;
    DepthImageView* imgDepths;
    PictureOverlay* PaintBox;
    QFrame* spMiddleVertical;
    QWidget* pnMiddleBottom;
    DepthScaleView* imgDepthScale;

    // --- Right column -----------------------------------------------------------------
    QFrame* pnRight;
    QTextEdit* reFilePreview;

    // --- Menus and timer --------------------------------------------------------------
    QMenuBar* MainMenu1;
    QMenu* File1;
    QMenu* Tools1;
    QMenu* Help1;
    QAction* FileOpen1;
    QAction* FileExit1;
    QAction* meCreateXYZFile;
    QAction* meDecimateFile;
    QAction* miReverseHeightsDepths;
    QAction* miOptions;
    QAction* HelpAbout1;
    QAction* miHelp;
    QMenu* puTranslate;     // items carry no handler here; the terrain commands add them
    QMenu* puAlterTerrain;  // items' data() is their Tag: 1, 10, 100, 1000
    QTimer* tmStartupRedraw;

    // --- Operations -------------------------------------------------------------------
    // Reads a raster text file into the grid (after the plain-text confirmation) and fills
    // the header panel, the range fields and the preview; the image is not redrawn.
    void loadRasterFile(const QString& fileName, geo::Progress& progress);
    void resetExportRange();
    void showRangeFields();
    // Colours the grid into a new picture with its scale; draws the edit region when asked
    // (terrain commands); enables Set depth, Reset and the depth edit exactly then.
    void regenerateImage(bool drawRegion, bool fillRegion, int markSize);
    void redrawImage();
    void showDepthBitmap(const QImage& bitmap);
    // The read-out line for the pointer at image pixel (x, y).
    void showCursorReadout(int x, int y);

    // Selection (W x H the image, C x R the grid; round is halves to even). The range a
    // drag from start to (x, y) covers: columns round(x / W * C), rows round(y / H * R),
    // not clipped to the grid.
    geo::CellRange dragToGridRange(int x, int y, QPoint start) const;
    // The edit region in cells (X column, Y row), as the terrain commands take it.
    geo::CellPolygon editRegionToGrid() const;
    // The edit region := the closed rectangle with corners (x1, y1) and (x2, y2).
    void setEditRegionRect(int x1, int y1, int x2, int y2);
    // The edit region := the whole image (after an accepted vector import).
    void resetEditRegion();
    // Raises (metres > 0) or lowers the terrain inside the edit region; redraws it filled.
    void changeDepth(double metres);
    // True while a file is being written: commands that replace or edit the grid wait.
    bool isWritingFile() const { return fileWrites_ > 0; }

    // --- Handlers ---------------------------------------------------------------------
    void btOpenFileClick();
    void btResetRangeClick();
    void FileExit1Execute();
    void btOptionsClick();
    void HelpAbout1Execute();
    void HelpClick();
    bool FormHelp();
    void tmStartupRedrawTimer();
    void spMoved();
    void imgDepthsMouseDown(QMouseEvent* event);
    void imgDepthsMouseMove(QMouseEvent* event);
    void imgDepthsMouseUp(QMouseEvent* event);
    void btRaiseTerrainClick();
    void btLowerTerrainClick();
    void AlterTerrainClick(QAction* sender);
    void btSetToDepthClick();
    void btSelectAllTerrainClick();
    void btResetTerrainClick();
    void btTranslateClick();
    void btReverseZClick();
    void btReverseEWClick();
    void btReverseNSClick();
    void btRotateRightClick();
    void miReverseHeightsDepthsClick();
    void btExportSelectionClick();
    void meCreateXYZFileClick();
    void meDecimateFileClick();
    void btImportVectorClick();

    SplashWindow* splashForm() const;
    Prompt& prompt() { return prompt_; }
    geo::RasterHeader& header() { return header_; }
    geo::ImportLocation& location() { return location_; }
    AboutDialog* aboutBox() const;
    OptionsDialog* optionsForm() const;
    DataReductionDialog* dataReduction() const;
    HelpWindow* helpWindow() const;
    VectorImportDialog* importVectorForm() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildLayout();
    void buildMenus();
    void formCreate();
    void formShow();
    void prepareLogFolders();
    void showPreview(const std::vector<geo::PreviewLine>& lines);
    // Shows pnESRI with the header record's values for a grid of rows x columns.
    void showHeaderPanel(int rows, int columns);
    void showScale(float maximum, float minimum);
    void releaseSplash();
    // Allocates and touches the memory of the next picture (the grid's size) ahead of time.
    void preparePictureMemory();
    // The export frame (the paint box's painting) and the edit region drawn into the picture.
    void drawExportRange(QPainter& painter);
    void drawEditRegion(int markSize, bool fill);
    void drawVertexMarks(QPainter& painter, const geo::CellPolygon& points, int markSize);
    void paintEditRegion();
    void saveSelection(bool writeXYZ);
    // Enables the commands that replace or edit the grid unless a file is being written,
    // and Set depth, Reset and the depth edit only while an edit region is drawn.
    void updateCommandStates();
    friend class FileWriting;

    Prompt& prompt_;
    geo::RasterHeader& header_;
    geo::ImportLocation& location_;
    QPointer<SplashWindow> splash_;
    QPointer<AboutDialog> aboutBox_;
    QPointer<OptionsDialog> optionsForm_;
    QPointer<DataReductionDialog> dataReduction_;
    QPointer<HelpWindow> helpWindow_;
    QPointer<VectorImportDialog> importVectorForm_;
    // The edit region as last drawn into the picture: drawn again when the picture is
    // stretched anew to another size, until the next regeneration.
    struct DrawnRegion {
        bool active = false;
        geo::CellPolygon points;
        bool fill = false;
        int markSize = 0;
    } drawnRegion_;
    QPoint rightDragTo_;          // the pointer during a right drag, for its rubber band
    bool rightDragShown_ = false;
    int fileWrites_ = 0;          // files being written (the writer lets events run)
    bool shownOnce_ = false;
    QImage bitmapBuffer_;  // the last picture's cells, drawn into again when the size fits
};

// The start-up grid, looked for in the working directory.
inline constexpr const char* kStartupFile = "GB-IRL.csv";

}  // namespace geoui
