#pragma once
// The main window's controls, built in one place: the three columns, the menus and the
// pop-up menus. Each member's comment gives the control's objectName, which is fixed
// (tests and readers find controls by it); the member says what the control is. Nothing
// here is connected to a command: the window wires the controls to its pieces.

#include <QList>

class QAction;
class QDockWidget;
class QFrame;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QSplitter;
class QSplitterHandle;
class QStatusBar;
class QTextEdit;
class QTimer;
class QUndoView;
class QWidget;

namespace geoui {

class DepthImageView;
class DepthScaleView;
class PictureColumn;
class PictureOverlay;

struct MainWindowWidgets {
    // The three columns and the splitters between them; releasing one redraws the picture.
    QSplitter* columns = nullptr;                  // spMain
    QSplitterHandle* leftColumnHandle = nullptr;   // spLeft
    QSplitterHandle* rightColumnHandle = nullptr;  // spRight

    // Left column: import, size and import limits, export range, terrain editing, the
    // ESRI header, and the progress bar of file work at the bottom.
    QPushButton* openRasterButton = nullptr;    // btOpenFile
    QPushButton* importVectorButton = nullptr;  // btImportVector, the default button
    QLabel* columnCountLabel = nullptr;         // lbFieldsPerLine
    QLabel* rowCountLabel = nullptr;            // lbTotLines
    QLineEdit* maxImportHeightEdit = nullptr;   // edMaxImportHeight
    QLineEdit* maxImportDepthEdit = nullptr;    // edMaxImportDepth
    QLineEdit* firstColumnEdit = nullptr;       // edSubx0
    QLineEdit* lastColumnEdit = nullptr;        // edSubx1
    QLineEdit* firstRowEdit = nullptr;          // edSuby0 (the northern row)
    QLineEdit* lastRowEdit = nullptr;           // edSuby1
    QPushButton* resetRangeButton = nullptr;    // btResetRange
    QPushButton* exportButton = nullptr;        // btExportSelection
    QPushButton* translateButton = nullptr;     // btTranslate
    QPushButton* raiseButton = nullptr;         // btRaiseTerrain
    QPushButton* lowerButton = nullptr;         // btLowerTerrain
    QPushButton* selectAllButton = nullptr;     // btSelectAllTerrain
    QPushButton* resetEditsButton = nullptr;    // btResetTerrain
    QPushButton* setDepthButton = nullptr;      // btSetToDepth
    QLineEdit* depthEdit = nullptr;             // edHeight
    QFrame* headerPanel = nullptr;              // pnESRI
    QLabel* headerRowsLabel = nullptr;          // lbNcols (it shows the rows)
    QLabel* headerColumnsLabel = nullptr;       // lbNRows (it shows the columns)
    QLabel* cellSizeLabel = nullptr;            // lbCellsize
    QLabel* eastingLabel = nullptr;             // lbEasting
    QLabel* northingLabel = nullptr;            // lbNorthing
    QLabel* farCornerLabel = nullptr;           // lbFarCorner: the north-east corner
    QLabel* extentLabel = nullptr;              // lbExtent: width x height
    QLabel* coordinateSystemLabel = nullptr;    // lbCoordinateSystem
    QProgressBar* progressBar = nullptr;        // pbFileReadProgress

    // Middle column: the read-out line, the picture with its overlay and, zoomed, its
    // scroll bars, and the scale.
    PictureColumn* pictureColumn = nullptr;     // pnMiddle
    QLabel* readoutLabel = nullptr;             // lbMousePosDepth
    DepthImageView* depthImage = nullptr;       // imgDepths
    PictureOverlay* overlay = nullptr;          // PaintBox
    QScrollBar* horizontalScrollBar = nullptr;  // sbDepthsHorizontal
    QScrollBar* verticalScrollBar = nullptr;    // sbDepthsVertical
    QWidget* scalePanel = nullptr;              // pnMiddleBottom, also the scale labels' parent
    DepthScaleView* depthScale = nullptr;       // imgDepthScale

    // Right column.
    QTextEdit* filePreview = nullptr;  // reFilePreview

    // Menus.
    QMenuBar* menuBar = nullptr;              // MainMenu1
    QMenu* fileMenu = nullptr;                // File1
    QMenu* viewMenu = nullptr;                // View1
    QMenu* toolsMenu = nullptr;               // Tools1
    QMenu* helpMenu = nullptr;                // Help1
    QAction* openRasterAction = nullptr;      // FileOpen1
    QMenu* recentFilesMenu = nullptr;         // miRecentFiles: miRecentFile1 ... miRecentFile8, data() the path
    QAction* saveAction = nullptr;            // miSave
    QAction* saveAsAction = nullptr;          // miSaveAs
    QAction* saveEditLogAction = nullptr;     // miSaveEditLog
    QAction* exitAction = nullptr;            // FileExit1
    QMenu* editMenu = nullptr;                // Edit1
    QAction* undoAction = nullptr;            // miUndo
    QAction* redoAction = nullptr;            // miRedo
    QAction* undoHistoryAction = nullptr;     // miUndoHistory: shows or hides the history list
    QAction* saveXyzAction = nullptr;         // meCreateXYZFile
    QAction* saveReducedAction = nullptr;     // meDecimateFile
    QAction* reverseHeightsAction = nullptr;  // miReverseHeightsDepths
    QAction* fillHolesAction = nullptr;       // miFillHoles
    QAction* fillSmallHolesAction = nullptr;  // miFillSmallHoles
    QAction* smoothAction = nullptr;          // miSmooth
    QAction* smoothShoalSafeAction = nullptr; // miSmoothShoalSafe
    QAction* limitRx0Action = nullptr;        // miLimitRx0
    QAction* optionsAction = nullptr;         // miOptions
    QAction* aboutAction = nullptr;           // HelpAbout1
    QAction* helpAction = nullptr;            // miHelp
    QAction* zoomInAction = nullptr;          // miZoomIn
    QAction* zoomOutAction = nullptr;         // miZoomOut
    QAction* zoomFitAction = nullptr;         // miZoomFit
    QAction* zoomOneToOneAction = nullptr;    // miZoomOneToOne
    QAction* shadedReliefAction = nullptr;    // miShadedRelief, checkable
    QAction* shadingOptionsAction = nullptr;  // miShadingOptions
    // View > Colour range and View > Palette: checkable, one of each checked. The range
    // actions' data() is the range's command-line text ("" for the typed one), the
    // palettes' their name.
    QMenu* colourRangeMenu = nullptr;         // miColourRange
    QList<QAction*> colourRangeActions;       // miRangeSpecified, miRangeData, miRangePercentiles, miRangeView, miRangeTyped
    QMenu* paletteMenu = nullptr;             // miPalette
    QList<QAction*> paletteActions;           // miPaletteSpecified, miPaletteOcean, miPaletteTopoBathy, miPaletteGrey
    QAction* isobathsAction = nullptr;        // miIsobaths, checkable: the contour overlay
    QAction* isobathOptionsAction = nullptr;  // miIsobathOptions: the interval or listed depths

    // Pop-up menus of the Translate, Raise and Lower buttons.
    QMenu* translateMenu = nullptr;           // puTranslate
    QAction* reverseHeightsItem = nullptr;    // btReverseZ
    QAction* mirrorEastWestItem = nullptr;    // btReverseEW
    QAction* mirrorNorthSouthItem = nullptr;  // btReverseNS
    QAction* rotateClockwiseItem = nullptr;   // btRotateRight
    QMenu* alterTerrainMenu = nullptr;        // puAlterTerrain: miAlter1 ... miAlter1000, data() the metres

    // The status bar: the read-out of the cell under the pointer and the zoom, each a
    // permanent widget of its own, left to right. More parts are added as permanent
    // widgets after these.
    QStatusBar* statusBar = nullptr;   // StatusBar
    QLabel* statusCell = nullptr;      // lbStatusCell: "Column 12, row 34"
    QLabel* statusPosition = nullptr;  // lbStatusPosition: x and y, with an ESRI header
    QLabel* statusLatLong = nullptr;   // lbStatusLatLong: latitude and longitude, with a UTM zone
    QLabel* statusDepth = nullptr;     // lbStatusDepth: the depth or height
    QLabel* statusZoom = nullptr;      // lbStatusZoom

    // The undo history list, in a dock on the right, hidden until asked for.
    QDockWidget* undoHistoryDock = nullptr;  // dkUndoHistory
    QUndoView* undoHistoryList = nullptr;    // lvUndoHistory

    // Draws the first image 200 ms after the window is first shown.
    QTimer* firstImageTimer = nullptr;  // tmStartupRedraw
};

// The least widths of the side columns: the left one scrolls when its sections need more,
// so that the picture's column keeps its room in a small window.
inline constexpr int kLeftColumnMinimumWidth = 260;
inline constexpr int kRightColumnMinimumWidth = 120;

// Builds every control into the window: central widget, menu bar, pop-up menus, status
// bar and the first-image timer, all owned by the window.
MainWindowWidgets buildMainWindowWidgets(QMainWindow& window);

}  // namespace geoui
