/*
 * Builds the main window's static interface: three columns in a splitter, the status bar, the
 * menus, two pop-up menus, a start-up timer and the undo history dock. buildMainWindowWidgets
 * makes the splitter first, then runs one builder for each area, and the builders write the
 * pointers others need into one shared MainWindowWidgets. Qt's parent-child tree owns the objects;
 * the struct only points at them. Creation order matters, because splitters place their children
 * in that order and later code addresses them by index. No signal is connected here, so behaviour
 * is attached by whoever receives the struct.
 */
#include "mainWindowWidgets.h"

#include <QAction>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QUndoView>
#include <QVBoxLayout>

#include <tuple>

#include <algorithm>
#include <utility>

#include "depthViews.h"

namespace geoui {

namespace {

// Creates a widget or other QObject with the given constructor arguments and names it in one step.
// The object belongs to the parent among those arguments; a caller that passes no parent must hand
// the object to an owner itself, as buildLeftColumn does with its inner splitter through
// setWidget. The name is read as Latin-1, so keep it to plain ASCII.
template <class W, class... Args>
W* named(const char* name, Args&&... args) {
    auto* w = new W(std::forward<Args>(args)...);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// When the parent is a QSplitter, creating the panel is enough to insert it: the splitter adopts a
// new child widget as its next section. That is why no addWidget call for the panels appears in
// the column builders.
QFrame* makePanel(const char* name, QWidget* parent) {
    auto* p = named<QFrame>(name, parent);
    p->setFrameShape(QFrame::StyledPanel);
    return p;
}

// An edit that lets the user type digits only, with no sign, decimal point or spaces. The pattern
// also accepts an empty text and sets no limit on length, so code reading the value must handle a
// failed or overflowing conversion. The validator checks typing, not text set by the program. It
// is a child of the edit and is deleted with it.
QLineEdit* digitsEdit(const char* name, const QString& text, QWidget* parent) {
    auto* e = named<QLineEdit>(name, text, parent);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

// The menu owns the action it adds. An "&" in the caption marks the letter that picks the entry
// from the keyboard, so two entries of one menu should not share a letter.
QAction* namedAction(QMenu* menu, const char* name, const QString& caption) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// The 40 x 40 sample pictures beside the selection captions.
QPixmap yellowFramePicture() {
    QPixmap pm(40, 40);
    pm.fill(QColor(70, 110, 200));
    QPainter p(&pm);
    p.setPen(QPen(QColor(255, 255, 0), 3));
    // The 3 pixel pen is centred on the rectangle's edge, and the half-pixel coordinates put its
    // sides on whole pixels: the left side covers 6.5 - 1.5 = 5 to 8, the right side 33.5 - 1.5 =
    // 32 to 35. That leaves an equal margin of 5 pixels all round in the 40 pixel picture.
    p.drawRect(QRectF(6.5, 6.5, 27, 27));
    return pm;
}

// Draws a closed, hatched quadrilateral. The diagonal pattern brush paints only its lines, so the
// blue ground stays visible between them; a solid brush would hide it.
QPixmap orangeRegionPicture() {
    QPixmap pm(40, 40);
    pm.fill(QColor(70, 110, 200));
    QPainter p(&pm);
    const QColor orange(255, 165, 0);
    QPainterPath path;
    path.moveTo(6, 30);
    path.lineTo(14, 6);
    path.lineTo(34, 12);
    path.lineTo(30, 34);
    // Joins the last point (30, 34) back to the first (6, 30). Without it the fill would still
    // close, but the outline would lack its fourth side.
    path.closeSubpath();
    p.setBrush(QBrush(orange, Qt::FDiagPattern));
    p.setPen(QPen(orange, 2));
    p.drawPath(path);
    return pm;
}

// Builds five panels stacked in a vertical splitter, which sits in a scroll area, with the
// progress bar beneath. The panels get indexes 0 to 4 in the order they are created: import, size,
// export, edit, header. The stretch factors, sizes and handle names at the end rely on that order,
// so a panel added or moved means changing all three.
void buildLeftColumn(MainWindowWidgets& ui, QWidget* parent) {
    auto* column = makePanel("pnLeft", parent);
    column->setFrameShape(QFrame::NoFrame);
    // Created without a parent; the scroll area takes ownership in setWidget below.
    auto* sections = named<QSplitter>("spLeftSections", Qt::Vertical);
    sections->setHandleWidth(3);
    sections->setChildrenCollapsible(false);
    // The selector matches the object name given above, so renaming the splitter without changing
    // this text would lose the black handles.
    sections->setStyleSheet(QStringLiteral("QSplitter#spLeftSections::handle { background: black; }"));
    ui.progressBar = named<QProgressBar>("pbFileReadProgress", column);
    ui.progressBar->setFixedHeight(23);
    ui.progressBar->setTextVisible(false);
    ui.progressBar->hide();
    // Narrower or lower than its sections need, the column scrolls rather than clipping
    // them or taking the picture's room.
    auto* scroller = named<QScrollArea>("sbLeftColumn", column);
    scroller->setFrameShape(QFrame::NoFrame);
    // Lets the sections fill the viewport when there is room, while never shrinking them below
    // their minimum size; below that the scroll bars appear. Without it the sections would keep
    // their own size and leave the column partly empty.
    scroller->setWidgetResizable(true);
    scroller->setWidget(sections);
    // The splitter around the columns does not let children collapse, so this is the narrowest the
    // user can drag the column.
    column->setMinimumWidth(kLeftColumnMinimumWidth);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    columnLayout->addWidget(scroller, 1);
    // Placed outside the scroll area, so it stays in sight however far the sections are scrolled.
    // While hidden it takes no height.
    columnLayout->addWidget(ui.progressBar);

    // Import.
    auto* importPanel = makePanel("pnImport", sections);
    ui.openRasterButton = named<QPushButton>("btOpenFile", QStringLiteral("Import raster file"), importPanel);
    ui.importVectorButton = named<QPushButton>("btImportVector", QStringLiteral("Import vector file"), importPanel);
    // Enter presses a default button only inside a QDialog; in a main window this affects just how
    // the button is drawn.
    ui.importVectorButton->setDefault(true);
    {
        auto* l = new QHBoxLayout(importPanel);
        l->setContentsMargins(12, 8, 12, 8);
        l->addWidget(ui.openRasterButton, 0, Qt::AlignTop);
        l->addWidget(ui.importVectorButton, 0, Qt::AlignTop);
    }

    // Size and import limits.
    auto* sizePanel = makePanel("pnInfo", sections);
    ui.columnCountLabel = named<QLabel>("lbFieldsPerLine", QStringLiteral("x fields: "), sizePanel);
    ui.rowCountLabel = named<QLabel>("lbTotLines", QStringLiteral("y lines: "), sizePanel);
    auto* maxHeightLabel = named<QLabel>("lbMaxImportHeight", QStringLiteral("Max import height"), sizePanel);
    ui.maxImportHeightEdit = digitsEdit("edMaxImportHeight", QStringLiteral("12000"), sizePanel);
    auto* maxDepthLabel = named<QLabel>("lbMaxImportDepth", QStringLiteral("Max import depth"), sizePanel);
    ui.maxImportDepthEdit = digitsEdit("edMaxImportDepth", QStringLiteral("12000"), sizePanel);
    // The captions contain no "&", so the buddies add no shortcut key; they tie each caption to
    // its field for accessibility tools.
    maxHeightLabel->setBuddy(ui.maxImportHeightEdit);
    maxDepthLabel->setBuddy(ui.maxImportDepthEdit);
    {
        auto* l = new QGridLayout(sizePanel);
        l->setContentsMargins(12, 6, 12, 6);
        l->addWidget(ui.columnCountLabel, 0, 0);
        l->addWidget(ui.rowCountLabel, 0, 1);
        l->addWidget(maxHeightLabel, 1, 0);
        l->addWidget(ui.maxImportHeightEdit, 1, 1);
        l->addWidget(maxDepthLabel, 2, 0);
        l->addWidget(ui.maxImportDepthEdit, 2, 1);
        // The empty row 3 takes the spare height, which keeps the filled rows together at the top
        // when the panel is made taller. The export and header panels do the same with their rows
        // 4 and 5.
        l->setRowStretch(3, 1);
    }

    // Export range.
    auto* exportPanel = makePanel("pnExport", sections);
    auto* exportCaption =
        named<QLabel>("lbDataSubset",
                      QStringLiteral("Data subset range for export (left drag to select yellow region)"), exportPanel);
    exportCaption->setWordWrap(true);
    auto* frameSample = named<QLabel>("imgYellow", exportPanel);
    frameSample->setPixmap(yellowFramePicture());
    frameSample->setFixedSize(40, 40);
    auto* xLabel = named<QLabel>("lbX0", QStringLiteral("x:"), exportPanel);
    // The four range edits hold 0 until a range is shown in them. They accept digits only, but
    // nothing here keeps the first value at or below the last, or inside the grid; that has to be
    // checked when the range is used.
    ui.firstColumnEdit = digitsEdit("edSubx0", QStringLiteral("0"), exportPanel);
    auto* xToLabel = named<QLabel>("lbXTo", QStringLiteral("to"), exportPanel);
    ui.lastColumnEdit = digitsEdit("edSubx1", QStringLiteral("0"), exportPanel);
    auto* yLabel = named<QLabel>("lbY0", QStringLiteral("y:"), exportPanel);
    ui.firstRowEdit = digitsEdit("edSuby0", QStringLiteral("0"), exportPanel);
    auto* yToLabel = named<QLabel>("lbYTo", QStringLiteral("to"), exportPanel);
    ui.lastRowEdit = digitsEdit("edSuby1", QStringLiteral("0"), exportPanel);
    ui.resetRangeButton = named<QPushButton>("btResetRange", QStringLiteral("Reset range"), exportPanel);
    ui.exportButton = named<QPushButton>("btExportSelection", QStringLiteral("Export current selection"), exportPanel);
    {
        auto* l = new QGridLayout(exportPanel);
        l->setContentsMargins(12, 6, 12, 6);
        l->addWidget(exportCaption, 0, 0, 1, 4);
        // The sample picture has column 4 to itself and spans the caption's row and the x row,
        // while the caption spans columns 0 to 3. The export button further down spans columns 2
        // to 4 and so reaches under the picture's column.
        l->addWidget(frameSample, 0, 4, 2, 1, Qt::AlignRight | Qt::AlignTop);
        l->addWidget(xLabel, 1, 0);
        l->addWidget(ui.firstColumnEdit, 1, 1);
        l->addWidget(xToLabel, 1, 2);
        l->addWidget(ui.lastColumnEdit, 1, 3);
        l->addWidget(yLabel, 2, 0);
        l->addWidget(ui.firstRowEdit, 2, 1);
        l->addWidget(yToLabel, 2, 2);
        l->addWidget(ui.lastRowEdit, 2, 3);
        l->addWidget(ui.resetRangeButton, 3, 0, 1, 2);
        l->addWidget(ui.exportButton, 3, 2, 1, 3);
        // Columns 1 and 3 hold the "from" and "to" edits; equal factors make them share extra
        // width evenly while the short labels keep theirs.
        l->setColumnStretch(1, 1);
        l->setColumnStretch(3, 1);
        l->setRowStretch(4, 1);
    }

    // Terrain editing.
    auto* editPanel = makePanel("pnEdit", sections);
    ui.translateButton = named<QPushButton>("btTranslate", QStringLiteral("Translate"), editPanel);
    auto* terrain = named<QGroupBox>(
        "gbTerrain", QStringLiteral("Alter terrain height (click vertices or right drag to select orange region)"),
        editPanel);
    auto* regionSample = named<QLabel>("imgOrange", terrain);
    regionSample->setPixmap(orangeRegionPicture());
    regionSample->setFixedSize(40, 40);
    ui.raiseButton = named<QPushButton>("btRaiseTerrain", QStringLiteral("Raise"), terrain);
    ui.lowerButton = named<QPushButton>("btLowerTerrain", QStringLiteral("Lower"), terrain);
    // Left out of the disabling below, because selecting everything does not need a region to
    // exist already.
    ui.selectAllButton = named<QPushButton>("btSelectAllTerrain", QStringLiteral("Select all"), terrain);
    ui.resetEditsButton = named<QPushButton>("btResetTerrain", QStringLiteral("Reset"), terrain);
    ui.setDepthButton = named<QPushButton>("btSetToDepth", QStringLiteral("Set depth:"), terrain);
    // A plain edit without the digits validator, so a sign and decimals can be typed, as can any
    // other text. The code that reads it must parse it and deal with text that is not a number.
    ui.depthEdit = named<QLineEdit>("edHeight", QStringLiteral("0"), terrain);
    // Usable only while an edit region is drawn.
    ui.raiseButton->setEnabled(false);
    ui.lowerButton->setEnabled(false);
    ui.setDepthButton->setEnabled(false);
    ui.resetEditsButton->setEnabled(false);
    ui.depthEdit->setEnabled(false);
    {
        auto* g = new QGridLayout(terrain);
        g->addWidget(regionSample, 0, 0, 2, 1, Qt::AlignTop);
        g->addWidget(ui.raiseButton, 0, 1);
        g->addWidget(ui.lowerButton, 0, 2);
        g->addWidget(ui.selectAllButton, 1, 1);
        g->addWidget(ui.resetEditsButton, 1, 2);
        g->addWidget(ui.setDepthButton, 2, 1);
        g->addWidget(ui.depthEdit, 2, 2);
        auto* l = new QVBoxLayout(editPanel);
        l->setContentsMargins(12, 6, 12, 6);
        l->addWidget(ui.translateButton, 0, Qt::AlignLeft);
        l->addWidget(terrain);
        l->addStretch(1);
    }

    // The ESRI header.
    ui.headerPanel = makePanel("pnESRI", sections);
    ui.headerRowsLabel = named<QLabel>("lbNcols", ui.headerPanel);
    ui.headerColumnsLabel = named<QLabel>("lbNRows", ui.headerPanel);
    ui.cellSizeLabel = named<QLabel>("lbCellsize", ui.headerPanel);
    ui.eastingLabel = named<QLabel>("lbEasting", ui.headerPanel);
    ui.northingLabel = named<QLabel>("lbNorthing", ui.headerPanel);
    ui.farCornerLabel = named<QLabel>("lbFarCorner", ui.headerPanel);
    ui.extentLabel = named<QLabel>("lbExtent", ui.headerPanel);
    ui.coordinateSystemLabel = named<QLabel>("lbCoordinateSystem", ui.headerPanel);
    // An unwrapped label demands the width of its whole text as its minimum, so a long coordinate
    // system name would widen all the sections and bring up the horizontal scroll bar.
    ui.coordinateSystemLabel->setWordWrap(true);
    {
        auto* l = new QGridLayout(ui.headerPanel);
        l->setContentsMargins(12, 6, 12, 6);
        l->addWidget(ui.headerRowsLabel, 0, 0);
        l->addWidget(ui.headerColumnsLabel, 1, 0);
        l->addWidget(ui.cellSizeLabel, 2, 0);
        l->addWidget(ui.eastingLabel, 0, 1);
        l->addWidget(ui.northingLabel, 1, 1);
        l->addWidget(ui.farCornerLabel, 2, 1);
        l->addWidget(ui.extentLabel, 3, 0, 1, 2);
        l->addWidget(ui.coordinateSystemLabel, 4, 0, 1, 2);
        l->setRowStretch(5, 1);
    }

    // Only index 4, the header panel, has a stretch factor, so extra height goes to it while the
    // four panels above keep theirs.
    for (int i = 0; i < sections->count(); ++i) sections->setStretchFactor(i, i == 4 ? 1 : 0);
    sections->setSizes({70, 88, 154, 187, 300});
    const char* handleNames[] = {"spLeftFirst", "spLeftSecond", "spLeftThird", "spLeftFourth"};
    // A splitter's handle(i) lies before widget i, and handle(0) is always hidden. Five panels
    // therefore have the visible handles 1 to 4, named here from i = 0 to 3. With fewer panels
    // handle() would return null and this line would crash.
    for (int i = 0; i < 4; ++i) sections->handle(i + 1)->setObjectName(QString::fromLatin1(handleNames[i]));
}

// Creates the picture, its overlay, scroll bars, readout and depth scale, then hands them to the
// PictureColumn through setParts; no layout is installed here. Picture and overlay start hidden,
// so both must be shown once there is something to draw.
void buildMiddleColumn(MainWindowWidgets& ui, QWidget* parent) {
    ui.pictureColumn = named<PictureColumn>("pnMiddle", parent);
    ui.readoutLabel = named<ElidingLabel>("lbMousePosDepth", ui.pictureColumn);
    ui.readoutLabel->setText(QStringLiteral(" "));
    ui.depthImage = named<DepthImageView>("imgDepths", ui.pictureColumn);
    ui.depthImage->hide();
    // A sibling of the picture, not its child. Qt stacks a newer sibling above an older one, so
    // creating the overlay after the image puts it on top.
    ui.overlay = named<PictureOverlay>("PaintBox", ui.pictureColumn);
    ui.overlay->hide();
    auto* line = named<QFrame>("spMiddleVertical", ui.pictureColumn);
    // A widget paints its palette's Window colour only with this switched on; without it the black
    // set below would not show.
    line->setAutoFillBackground(true);
    {
        QPalette black = line->palette();
        black.setColor(QPalette::Window, Qt::black);
        line->setPalette(black);
    }
    ui.horizontalScrollBar = named<QScrollBar>("sbDepthsHorizontal", Qt::Horizontal, ui.pictureColumn);
    ui.verticalScrollBar = named<QScrollBar>("sbDepthsVertical", Qt::Vertical, ui.pictureColumn);
    ui.scalePanel = named<QWidget>("pnMiddleBottom", ui.pictureColumn);
    // A child of the bottom panel, unlike the other parts, so it moves and hides together with
    // that panel.
    ui.depthScale = named<DepthScaleView>("imgDepthScale", ui.scalePanel);
    PictureColumn::Parts parts;
    parts.readout = ui.readoutLabel;
    parts.image = ui.depthImage;
    parts.overlay = ui.overlay;
    parts.line = line;
    parts.bottom = ui.scalePanel;
    parts.scale = ui.depthScale;
    parts.horizontalBar = ui.horizontalScrollBar;
    parts.verticalBar = ui.verticalScrollBar;
    ui.pictureColumn->setParts(parts);
    // The right button draws the edit region; no context menu may take its clicks.
    ui.depthImage->setContextMenuPolicy(Qt::PreventContextMenu);
    ui.overlay->setContextMenuPolicy(Qt::PreventContextMenu);
}

// The right column holds the read-only file preview. Lines are not wrapped, so one line of the
// file stays one line on screen and long ones scroll sideways.
void buildRightColumn(MainWindowWidgets& ui, QWidget* parent) {
    auto* column = makePanel("pnRight", parent);
    column->setMinimumWidth(kRightColumnMinimumWidth);
    ui.filePreview = named<QTextEdit>("reFilePreview", column);
    ui.filePreview->setReadOnly(true);
    ui.filePreview->setLineWrapMode(QTextEdit::NoWrap);
    ui.filePreview->setAcceptRichText(true);
    QFont f = ui.filePreview->font();
    // A size in pixels, unlike one in points, does not follow the screen's font resolution.
    f.setPixelSize(11);
    ui.filePreview->setFont(f);
    QPalette p = ui.filePreview->palette();
    p.setColor(QPalette::Text, Qt::black);
    ui.filePreview->setPalette(p);
    auto* l = new QVBoxLayout(column);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(ui.filePreview);
}

// Fills the menu bar and the two pop-up menus. Keep each shortcut unique in the window: when two
// enabled actions share one, Qt reports it as ambiguous and triggers neither.
void buildMenus(MainWindowWidgets& ui, QMainWindow& window) {
    ui.menuBar = window.menuBar();
    ui.menuBar->setObjectName(QStringLiteral("MainMenu1"));

    ui.fileMenu = ui.menuBar->addMenu(QStringLiteral("&File"));
    ui.fileMenu->setObjectName(QStringLiteral("File1"));
    ui.fileMenu->menuAction()->setStatusTip(QStringLiteral("File related commands"));
    ui.fileMenu->menuAction()->setToolTip(QStringLiteral("File related commands"));
    ui.openRasterAction = namedAction(ui.fileMenu, "FileOpen1", QStringLiteral("&Open raster"));
    ui.openRasterAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    ui.openRasterAction->setToolTip(QStringLiteral("Open"));
    ui.openRasterAction->setStatusTip(QStringLiteral("Open a raster file"));
    ui.recentFilesMenu = ui.fileMenu->addMenu(QStringLiteral("Recent &files"));
    ui.recentFilesMenu->setObjectName(QStringLiteral("miRecentFiles"));
    ui.fileMenu->addSeparator();
    ui.saveAction = namedAction(ui.fileMenu, "miSave", QStringLiteral("&Save"));
    ui.saveAction->setShortcut(QKeySequence::Save);
    ui.saveAction->setStatusTip(QStringLiteral("Save the grid with its edits"));
    ui.saveAsAction = namedAction(ui.fileMenu, "miSaveAs", QStringLiteral("Save &as..."));
    // The keys are written out rather than taken from QKeySequence's standard set, so they do not
    // depend on the platform's own choice for this command.
    ui.saveAsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    ui.saveAsAction->setStatusTip(QStringLiteral("Save the grid with its edits to another file"));
    ui.saveEditLogAction = namedAction(ui.fileMenu, "miSaveEditLog", QStringLiteral("Save edit &log..."));
    ui.saveEditLogAction->setStatusTip(QStringLiteral("Save the steps taken since the file was opened, to replay them"));
    ui.fileMenu->addSeparator();
    ui.exitAction = namedAction(ui.fileMenu, "FileExit1", QStringLiteral("E&xit"));
    ui.exitAction->setToolTip(QStringLiteral("Exit"));
    ui.exitAction->setStatusTip(QStringLiteral("Exit application"));

    ui.editMenu = ui.menuBar->addMenu(QStringLiteral("&Edit"));
    ui.editMenu->setObjectName(QStringLiteral("Edit1"));
    ui.undoAction = namedAction(ui.editMenu, "miUndo", QStringLiteral("&Undo"));
    ui.undoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    ui.redoAction = namedAction(ui.editMenu, "miRedo", QStringLiteral("&Redo"));
    ui.redoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    // There is nothing to undo or redo at the start; both stay grey until the history enables
    // them.
    ui.undoAction->setEnabled(false);
    ui.redoAction->setEnabled(false);
    ui.editMenu->addSeparator();
    ui.undoHistoryAction = namedAction(ui.editMenu, "miUndoHistory", QStringLiteral("Undo &history"));
    ui.undoHistoryAction->setCheckable(true);

    // View: the zoom of the picture and what it shows.
    ui.viewMenu = ui.menuBar->addMenu(QStringLiteral("&View"));
    ui.viewMenu->setObjectName(QStringLiteral("View1"));
    ui.zoomInAction = namedAction(ui.viewMenu, "miZoomIn", QStringLiteral("Zoom &in"));
    // The first sequence is the one the menu shows. The equals key is included because on many
    // keyboards plus is the same key with Shift. These are bare keys, but Qt offers a key press to
    // the focused widget first, so plus or minus typed in a line edit enters a character instead
    // of zooming.
    ui.zoomInAction->setShortcuts({QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal), QKeySequence::ZoomIn});
    ui.zoomOutAction = namedAction(ui.viewMenu, "miZoomOut", QStringLiteral("Zoom &out"));
    ui.zoomOutAction->setShortcuts({QKeySequence(Qt::Key_Minus), QKeySequence::ZoomOut});
    ui.zoomFitAction = namedAction(ui.viewMenu, "miZoomFit", QStringLiteral("&Fit"));
    ui.zoomFitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    ui.zoomFitAction->setStatusTip(QStringLiteral("Show the whole grid"));
    ui.zoomOneToOneAction = namedAction(ui.viewMenu, "miZoomOneToOne", QStringLiteral("&1:1"));
    ui.zoomOneToOneAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    ui.zoomOneToOneAction->setStatusTip(QStringLiteral("One screen pixel a cell"));
    ui.viewMenu->addSeparator();
    ui.shadedReliefAction = namedAction(ui.viewMenu, "miShadedRelief", QStringLiteral("&Shaded relief"));
    ui.shadedReliefAction->setCheckable(true);
    ui.shadedReliefAction->setStatusTip(QStringLiteral("Light the terrain from the sun"));
    ui.shadingOptionsAction = namedAction(ui.viewMenu, "miShadingOptions", QStringLiteral("S&un and exaggeration..."));
    ui.viewMenu->addSeparator();
    ui.colourRangeMenu = ui.viewMenu->addMenu(QStringLiteral("&Colour range"));
    ui.colourRangeMenu->setObjectName(QStringLiteral("miColourRange"));
    // An action group is exclusive unless told otherwise, so checking one range unchecks the
    // others and a click cannot uncheck the current one. None is checked here, so the initial
    // choice has to be set afterwards.
    auto* ranges = new QActionGroup(ui.colourRangeMenu);
    // Each row gives the object name, caption, data and status tip. The literals all deduce to
    // const char*, which gives the rows one common tuple type; a row with another type or number
    // of entries would not compile.
    for (const auto& [name, caption, data, tip] :
         {std::tuple{"miRangeSpecified", "&Standard (0 m to the deepest and highest)", "specified",
                     "Water from 0 m to the greatest depth, land from 0 m to the greatest height"},
          std::tuple{"miRangeData", "&Data minimum to maximum", "data",
                     "Stretch the colours from the shallowest or highest value to the deepest"},
          std::tuple{"miRangePercentiles", "Data &2 % to 98 %", "2,98%",
                     "Stretch the colours over the middle 96 % of the values; outliers take the end colours"},
          std::tuple{"miRangeView", "Cells in &view", "view", "Stretch the colours over the cells in view as you zoom and pan"},
          std::tuple{"miRangeTyped", "&Typed range...", "", "Stretch the colours between two depths you type"}}) {
        QAction* a = namedAction(ui.colourRangeMenu, name, QString::fromUtf8(caption));
        a->setCheckable(true);
        // The data identifies the choice independently of the caption, so a caption can be
        // reworded or translated without touching the code that acts on it.
        a->setData(QString::fromLatin1(data));
        a->setStatusTip(QString::fromUtf8(tip));
        ranges->addAction(a);
        ui.colourRangeActions.append(a);
    }
    ui.paletteMenu = ui.viewMenu->addMenu(QStringLiteral("&Palette"));
    ui.paletteMenu->setObjectName(QStringLiteral("miPalette"));
    auto* palettes = new QActionGroup(ui.paletteMenu);
    // Works as the colour range table does, without status tips: an exclusive group with nothing
    // checked yet, and the choice stored as the action's data. The list keeps the order of the
    // menu.
    for (const auto& [name, caption, data] :
         {std::tuple{"miPaletteSpecified", "&Standard blue and green", "specified"},
          std::tuple{"miPaletteOcean", "&Ocean (light shallows, dark deeps)", "ocean"},
          std::tuple{"miPaletteTopoBathy", "&Topo-bathy (sea and land split at 0 m)", "topo-bathy"},
          std::tuple{"miPaletteGrey", "&Grey", "grey"}}) {
        QAction* a = namedAction(ui.paletteMenu, name, QString::fromUtf8(caption));
        a->setCheckable(true);
        a->setData(QString::fromLatin1(data));
        palettes->addAction(a);
        ui.paletteActions.append(a);
    }
    ui.viewMenu->addSeparator();
    ui.isobathsAction = namedAction(ui.viewMenu, "miIsobaths", QStringLiteral("&Isobaths"));
    ui.isobathsAction->setCheckable(true);
    ui.isobathsAction->setStatusTip(QStringLiteral("Draw depth contours over the picture"));
    ui.isobathOptionsAction = namedAction(ui.viewMenu, "miIsobathOptions", QStringLiteral("Isobath &depths..."));

    ui.toolsMenu = ui.menuBar->addMenu(QStringLiteral("&Tools"));
    ui.toolsMenu->setObjectName(QStringLiteral("Tools1"));
    ui.saveXyzAction = namedAction(ui.toolsMenu, "meCreateXYZFile", QStringLiteral("Save &xyz file"));
    ui.saveReducedAction =
        namedAction(ui.toolsMenu, "meDecimateFile", QStringLiteral("Save &reduced version of current file"));
    ui.reverseHeightsAction =
        namedAction(ui.toolsMenu, "miReverseHeightsDepths", QStringLiteral("Reverse heights/depths"));
    ui.toolsMenu->addSeparator();
    ui.fillHolesAction = namedAction(ui.toolsMenu, "miFillHoles", QStringLiteral("&Fill holes in the edit region"));
    ui.fillHolesAction->setStatusTip(
        QStringLiteral("Fill the patches without data that data encloses; gaps open to the border stay open"));
    ui.fillSmallHolesAction =
        namedAction(ui.toolsMenu, "miFillSmallHoles", QStringLiteral("Fill holes &up to a size..."));
    ui.fillSmallHolesAction->setStatusTip(QStringLiteral("Fill only the holes of at most the cells you type"));
    ui.smoothAction = namedAction(ui.toolsMenu, "miSmooth", QStringLiteral("&Smooth the edit region..."));
    ui.smoothAction->setStatusTip(QStringLiteral("Each cell takes the mean of the cells around it"));
    ui.smoothShoalSafeAction =
        namedAction(ui.toolsMenu, "miSmoothShoalSafe", QStringLiteral("Smooth, never &deeper (shoal-safe)..."));
    ui.smoothShoalSafeAction->setStatusTip(
        QStringLiteral("Each cell takes the mean of the cells around it where that is shallower"));
    // For neighbouring depths of 100 m and 60 m the ratio in the status tip is 40 / 160 = 0.25;
    // equal depths give 0.
    ui.limitRx0Action = namedAction(ui.toolsMenu, "miLimitRx0", QStringLiteral("&Limit slopes (rx0)..."));
    ui.limitRx0Action->setStatusTip(
        QStringLiteral("Bring |h1 - h2| / (h1 + h2) of neighbouring wet cells to at most a limit, as ocean models ask"));
    ui.toolsMenu->addSeparator();
    ui.optionsAction = namedAction(ui.toolsMenu, "miOptions", QStringLiteral("Options"));

    ui.helpMenu = ui.menuBar->addMenu(QStringLiteral("&Help"));
    ui.helpMenu->setObjectName(QStringLiteral("Help1"));
    ui.aboutAction = namedAction(ui.helpMenu, "HelpAbout1", QStringLiteral("&About..."));
    ui.helpAction = namedAction(ui.helpMenu, "miHelp", QStringLiteral("&Help"));
    ui.helpAction->setToolTip(QStringLiteral("Help topics"));
    ui.helpAction->setStatusTip(QStringLiteral("Help topics"));
    // Menus hide their actions' tool tips unless told to show them, and a submenu does not inherit
    // the setting, so Recent files is listed beside its parent. An action without a tool tip of
    // its own shows its caption.
    for (QMenu* m : {ui.fileMenu, ui.recentFilesMenu, ui.editMenu, ui.viewMenu, ui.toolsMenu, ui.helpMenu})
        m->setToolTipsVisible(true);

    // A pop-up outside the menu bar, owned by the window. Its reverse entry is a separate action
    // from the one in the Tools menu, so enabling, disabling or connecting one leaves the other as
    // it was.
    ui.translateMenu = named<QMenu>("puTranslate", &window);
    ui.reverseHeightsItem = namedAction(ui.translateMenu, "btReverseZ", QStringLiteral("Reverse heights and depths"));
    ui.mirrorEastWestItem = namedAction(ui.translateMenu, "btReverseEW", QStringLiteral("Reverse East and West"));
    ui.mirrorNorthSouthItem = namedAction(ui.translateMenu, "btReverseNS", QStringLiteral("Reverse North and South"));
    ui.rotateClockwiseItem = namedAction(ui.translateMenu, "btRotateRight", QStringLiteral("Rotate clockwise"));

    // One menu of amounts serves both Raise and Lower. For 10 the loop makes the caption "10 m",
    // the name miAlter10 and the number 10 as data, so the metres can be read from the action
    // without parsing its caption.
    ui.alterTerrainMenu = named<QMenu>("puAlterTerrain", &window);
    for (int metres : {1, 10, 100, 1000}) {
        QAction* a = ui.alterTerrainMenu->addAction(QStringLiteral("%1 m").arg(metres));
        a->setObjectName(QStringLiteral("miAlter%1").arg(metres));
        a->setData(metres);
    }
}

// Adds five labels from left to right: cell, position, latitude and longitude, depth, zoom. As
// permanent widgets they sit at the right end and are not covered by temporary messages such as
// the menus' status tips.
void buildStatusBar(MainWindowWidgets& ui, QMainWindow& window) {
    ui.statusBar = window.statusBar();
    ui.statusBar->setObjectName(QStringLiteral("StatusBar"));
    // The pairs hold the addresses of the struct's fields, so the assignment through label fills
    // the struct itself. All five fields must have the same pointer type for the list to compile.
    for (auto [label, name] :
         {std::pair{&ui.statusCell, "lbStatusCell"}, std::pair{&ui.statusPosition, "lbStatusPosition"},
          std::pair{&ui.statusLatLong, "lbStatusLatLong"}, std::pair{&ui.statusDepth, "lbStatusDepth"},
          std::pair{&ui.statusZoom, "lbStatusZoom"}}) {
        // Parts that do not fit a narrow window are shortened, never cut off unseen.
        *label = named<ElidingLabel>(name, ui.statusBar);
        ui.statusBar->addPermanentWidget(*label);
    }
}

}  // namespace

// Call this once for a window, after the application object exists. The columns must be built
// before their stretch factors, sizes and handles are touched, since those go by index.
// MainWindowCommands holds the returned struct by reference, so the caller must keep it alive as
// long as the commands.
MainWindowWidgets buildMainWindowWidgets(QMainWindow& window) {
    MainWindowWidgets ui;
    auto* central = new QWidget(&window);
    central->setObjectName(QStringLiteral("Workspace"));
    central->setAutoFillBackground(true);
    QPalette workspace = central->palette();
    workspace.setColor(QPalette::Window, QColor(0xAB, 0xAB, 0xAB));
    central->setPalette(workspace);
    window.setCentralWidget(central);

    ui.columns = named<QSplitter>("spMain", Qt::Horizontal, central);
    ui.columns->setHandleWidth(10);
    // Stops the user from dragging a column shut; each one stops at its minimum width.
    ui.columns->setChildrenCollapsible(false);
    // The picture is redrawn when a column splitter is released, not while it moves.
    ui.columns->setOpaqueResize(false);
    auto* centralLayout = new QHBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->addWidget(ui.columns);

    buildLeftColumn(ui, ui.columns);
    buildMiddleColumn(ui, ui.columns);
    buildRightColumn(ui, ui.columns);

    // Only the middle column stretches, so widening the window enlarges the picture and leaves the
    // side columns as they are.
    ui.columns->setStretchFactor(0, 0);
    ui.columns->setStretchFactor(1, 1);
    ui.columns->setStretchFactor(2, 0);
    // The left column as designed, or as wide as its sections need when that is more: it
    // scrolls only in a window too small for it.
    const int left =
        std::max(410, ui.columns->widget(0)->findChild<QScrollArea*>()->widget()->minimumSizeHint().width());
    // The widths share out 1190 pixels, 20 of them for the two 10 pixel handles. With left at 410
    // the picture gets 1190 - 410 - 267 - 20 = 493; a left column of 450 leaves it 453. If the
    // splitter's real width differs, Qt distributes the difference in proportion. The left width
    // is measured once, with the texts the widgets have at this point.
    ui.columns->setSizes({left, 1190 - left - 267 - 20, 267});
    // Handle 1 lies between the left and middle columns, handle 2 between the middle and right
    // ones; handle 0 is never visible.
    ui.leftColumnHandle = ui.columns->handle(1);
    ui.rightColumnHandle = ui.columns->handle(2);
    ui.leftColumnHandle->setObjectName(QStringLiteral("spLeft"));
    ui.rightColumnHandle->setObjectName(QStringLiteral("spRight"));

    ui.firstImageTimer = named<QTimer>("tmStartupRedraw", &window);
    // The timer is only set up here. Once started it fires a single time after 200 ms, and
    // starting it again while it runs begins the wait anew.
    ui.firstImageTimer->setSingleShot(true);
    ui.firstImageTimer->setInterval(200);

    buildStatusBar(ui, window);
    buildMenus(ui, window);

    ui.undoHistoryDock = named<QDockWidget>("dkUndoHistory", QStringLiteral("Undo history"), &window);
    // The list has no undo stack yet and stays empty until it is given one.
    ui.undoHistoryList = named<QUndoView>("lvUndoHistory", ui.undoHistoryDock);
    ui.undoHistoryDock->setWidget(ui.undoHistoryList);
    // Docking before hiding gives the dock its place, so showing it later opens it at the right
    // edge instead of as a loose window. Its object name also matters to QMainWindow, which uses
    // it to recognise docks when saving and restoring a layout.
    window.addDockWidget(Qt::RightDockWidgetArea, ui.undoHistoryDock);
    ui.undoHistoryDock->hide();
    return ui;
}

}  // namespace geoui
