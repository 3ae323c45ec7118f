#include "mainWindow.h"

#include <spdlog/spdlog.h>

#include <QAbstractButton>
#include <QAction>
#include <QCursor>
#include <QDir>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>

#include "aboutDialog.h"
#include "command.h"
#include "cursorReadout.h"
#include "dataReductionDialog.h"
#include "depthImage.h"
#include "depthViews.h"
#include "errorLog.h"
#include "rasterHeader.h"
#include "gridExport.h"
#include "rasterProbe.h"
#include "helpWindow.h"
#include "vectorImportDialog.h"
#include "importLocation.h"
#include "optionsDialog.h"
#include "prompt.h"
#include "qtProgress.h"
#include "rasterLoader.h"
#include "splashWindow.h"
#include "numberText.h"
#include "fileChecks.h"
#include "programVersion.h"
#include "vectorImport.h"

namespace geoui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
QString intText(std::int64_t n) { return q(geo::intToText(n)); }

// A file name as the core opens it: the file system's own encoding.
std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QFrame* makePanel(const char* name, QWidget* parent) {
    auto* p = new QFrame(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setFrameShape(QFrame::StyledPanel);
    return p;
}

template <class W, class... Args>
W* named(const char* name, Args&&... args) {
    auto* w = new W(std::forward<Args>(args)...);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QLineEdit* digitsEdit(const char* name, const QString& text, QWidget* parent) {
    auto* e = named<QLineEdit>(name, text, parent);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

// The 40 x 40 sample pictures beside the selection captions.
QPixmap yellowFramePicture() {
    QPixmap pm(40, 40);
    pm.fill(QColor(70, 110, 200));
    QPainter p(&pm);
    p.setPen(QPen(QColor(255, 255, 0), 3));
    p.drawRect(QRectF(6.5, 6.5, 27, 27));
    return pm;
}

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
    path.closeSubpath();
    p.setBrush(QBrush(orange, Qt::FDiagPattern));
    p.setPen(QPen(orange, 2));
    p.drawPath(path);
    return pm;
}

double limitFromEdit(const QLineEdit* edit) {
    const std::string text = edit->text().toStdString();
    return geo::isNumeric(text) ? geo::textToFloat(text) : 12000.0;
}

const QColor kYellow(255, 255, 0);
const QColor kOrange(255, 165, 0);

// A drag counts only when it moved more than 3 pixels in both directions.
bool movedBeyondClick(QPoint from, QPoint to) {
    return std::abs(from.x() - to.x()) > 3 && std::abs(from.y() - to.y()) > 3;
}

std::uint32_t systemMillisecondTick() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int roundedRatio(double value, double of, double to) { return geo::safeRound(value / of * to, 0); }

}  // namespace

// While a file is written the writer lets events run: the commands that replace or edit
// the grid are disabled meanwhile (the writer works on its own copy of the values, but
// shares the header record and the progress bar with a load or an import).
class FileWriting {
public:
    explicit FileWriting(MainWindow& form) : form_(&form) {
        ++form_->fileWrites_;
        form_->updateCommandStates();
    }
    ~FileWriting() {
        if (!form_) return;
        --form_->fileWrites_;
        form_->updateCommandStates();
    }
    FileWriting(const FileWriting&) = delete;
    FileWriting& operator=(const FileWriting&) = delete;

private:
    QPointer<MainWindow> form_;
};

MainWindow::MainWindow(Prompt& prompt, geo::RasterHeader& header, geo::ImportLocation& location, SplashWindow* splash,
                     QWidget* parent)
    : QMainWindow(parent), prompt_(prompt), header_(header), location_(location), splash_(splash) {
    millisecondTick = systemMillisecondTick;
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Depthforge"));
    buildLayout();
    buildMenus();
    resize(1190, 855);
    formCreate();
}

MainWindow::~MainWindow() {
    for (QLabel* l : depthLabels) delete l;
    depthLabels.clear();
}

SplashWindow* MainWindow::splashForm() const { return splash_; }
AboutDialog* MainWindow::aboutBox() const { return aboutBox_; }
OptionsDialog* MainWindow::optionsForm() const { return optionsForm_; }
DataReductionDialog* MainWindow::dataReduction() const { return dataReduction_; }
HelpWindow* MainWindow::helpWindow() const { return helpWindow_; }
VectorImportDialog* MainWindow::importVectorForm() const { return importVectorForm_; }

void MainWindow::setImportDialog(VectorImportDialog* importVector) { importVectorForm_ = importVector; }

void MainWindow::setDialogs(AboutDialog* about, OptionsDialog* options, DataReductionDialog* dataReduction) {
    aboutBox_ = about;
    optionsForm_ = options;
    dataReduction_ = dataReduction;
}

// ---------------------------------------------------------------------------------------
// Layout

void MainWindow::buildLayout() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Workspace"));
    central->setAutoFillBackground(true);
    QPalette workspace = central->palette();
    workspace.setColor(QPalette::Window, QColor(0xAB, 0xAB, 0xAB));
    central->setPalette(workspace);
    setCentralWidget(central);

    spMain = named<QSplitter>("spMain", Qt::Horizontal, central);
    spMain->setHandleWidth(10);
    spMain->setChildrenCollapsible(false);
    // The image is regenerated when a column splitter is released, not while it moves.
    spMain->setOpaqueResize(false);
    auto* centralLayout = new QHBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->addWidget(spMain);

    // Left column: five sections with splitters, and the progress bar at the bottom.
    pnLeft = makePanel("pnLeft", spMain);
    pnLeft->setFrameShape(QFrame::NoFrame);
    spLeftSections = named<QSplitter>("spLeftSections", Qt::Vertical, pnLeft);
    spLeftSections->setHandleWidth(3);
    spLeftSections->setChildrenCollapsible(false);
    spLeftSections->setStyleSheet(QStringLiteral("QSplitter#spLeftSections::handle { background: black; }"));
    pbFileReadProgress = named<QProgressBar>("pbFileReadProgress", pnLeft);
    pbFileReadProgress->setFixedHeight(23);
    pbFileReadProgress->setTextVisible(false);
    pbFileReadProgress->hide();
    auto* leftLayout = new QVBoxLayout(pnLeft);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    leftLayout->addWidget(spLeftSections, 1);
    leftLayout->addWidget(pbFileReadProgress);

    // Import section.
    pnImport = makePanel("pnImport", spLeftSections);
    btOpenFile = named<QPushButton>("btOpenFile", QStringLiteral("Import raster file"), pnImport);
    btImportVector = named<QPushButton>("btImportVector", QStringLiteral("Import vector file"), pnImport);
    btImportVector->setDefault(true);
    {
        auto* l = new QHBoxLayout(pnImport);
        l->setContentsMargins(12, 8, 12, 8);
        l->addWidget(btOpenFile, 0, Qt::AlignTop);
        l->addWidget(btImportVector, 0, Qt::AlignTop);
    }

    // Size and import limits.
    pnInfo = makePanel("pnInfo", spLeftSections);
    lbFieldsPerLine = named<QLabel>("lbFieldsPerLine", QStringLiteral("x fields: "), pnInfo);
    lbTotLines = named<QLabel>("lbTotLines", QStringLiteral("y lines: "), pnInfo);
    lbMaxImportHeight = named<QLabel>("lbMaxImportHeight", QStringLiteral("Max import height"), pnInfo);
    edMaxImportHeight = digitsEdit("edMaxImportHeight", QStringLiteral("12000"), pnInfo);
    lbMaxImportDepth = named<QLabel>("lbMaxImportDepth", QStringLiteral("Max import depth"), pnInfo);
    edMaxImportDepth = digitsEdit("edMaxImportDepth", QStringLiteral("12000"), pnInfo);
    lbMaxImportHeight->setBuddy(edMaxImportHeight);
    lbMaxImportDepth->setBuddy(edMaxImportDepth);
    {
        auto* l = new QGridLayout(pnInfo);
        l->setContentsMargins(12, 6, 12, 6);
        l->addWidget(lbFieldsPerLine, 0, 0);
        l->addWidget(lbTotLines, 0, 1);
        l->addWidget(lbMaxImportHeight, 1, 0);
        l->addWidget(edMaxImportHeight, 1, 1);
        l->addWidget(lbMaxImportDepth, 2, 0);
        l->addWidget(edMaxImportDepth, 2, 1);
        l->setRowStretch(3, 1);
    }

    // Export range.
    pnExport = makePanel("pnExport", spLeftSections);
    lbDataSubset = named<QLabel>("lbDataSubset",
                                 QStringLiteral("Data subset range for export (left drag to select yellow region)"), pnExport);
    lbDataSubset->setWordWrap(true);
    imgYellow = named<QLabel>("imgYellow", pnExport);
    imgYellow->setPixmap(yellowFramePicture());
    imgYellow->setFixedSize(40, 40);
    lbX0 = named<QLabel>("lbX0", QStringLiteral("x:"), pnExport);
    edSubx0 = digitsEdit("edSubx0", QStringLiteral("0"), pnExport);
    lbXTo = named<QLabel>("lbXTo", QStringLiteral("to"), pnExport);
    edSubx1 = digitsEdit("edSubx1", QStringLiteral("0"), pnExport);
    lbY0 = named<QLabel>("lbY0", QStringLiteral("y:"), pnExport);
    edSuby0 = digitsEdit("edSuby0", QStringLiteral("0"), pnExport);
    lbYTo = named<QLabel>("lbYTo", QStringLiteral("to"), pnExport);
    edSuby1 = digitsEdit("edSuby1", QStringLiteral("0"), pnExport);
    btResetRange = named<QPushButton>("btResetRange", QStringLiteral("Reset range"), pnExport);
    btExportSelection = named<QPushButton>("btExportSelection", QStringLiteral("Export current selection"), pnExport);
    {
        auto* l = new QGridLayout(pnExport);
        l->setContentsMargins(12, 6, 12, 6);
        l->addWidget(lbDataSubset, 0, 0, 1, 4);
        l->addWidget(imgYellow, 0, 4, 2, 1, Qt::AlignRight | Qt::AlignTop);
        l->addWidget(lbX0, 1, 0);
        l->addWidget(edSubx0, 1, 1);
        l->addWidget(lbXTo, 1, 2);
        l->addWidget(edSubx1, 1, 3);
        l->addWidget(lbY0, 2, 0);
        l->addWidget(edSuby0, 2, 1);
        l->addWidget(lbYTo, 2, 2);
        l->addWidget(edSuby1, 2, 3);
        l->addWidget(btResetRange, 3, 0, 1, 2);
        l->addWidget(btExportSelection, 3, 2, 1, 3);
        l->setColumnStretch(1, 1);
        l->setColumnStretch(3, 1);
        l->setRowStretch(4, 1);
    }

    // Terrain editing.
    pnEdit = makePanel("pnEdit", spLeftSections);
    btTranslate = named<QPushButton>("btTranslate", QStringLiteral("Translate"), pnEdit);
    gbTerrain = named<QGroupBox>(
        "gbTerrain", QStringLiteral("Alter terrain height (click vertices or right drag to select orange region)"), pnEdit);
    imgOrange = named<QLabel>("imgOrange", gbTerrain);
    imgOrange->setPixmap(orangeRegionPicture());
    imgOrange->setFixedSize(40, 40);
    btRaiseTerrain = named<QPushButton>("btRaiseTerrain", QStringLiteral("Raise"), gbTerrain);
    btLowerTerrain = named<QPushButton>("btLowerTerrain", QStringLiteral("Lower"), gbTerrain);
    btSelectAllTerrain = named<QPushButton>("btSelectAllTerrain", QStringLiteral("Select all"), gbTerrain);
    btResetTerrain = named<QPushButton>("btResetTerrain", QStringLiteral("Reset"), gbTerrain);
    btSetToDepth = named<QPushButton>("btSetToDepth", QStringLiteral("Set depth:"), gbTerrain);
    edHeight = named<QLineEdit>("edHeight", QStringLiteral("0"), gbTerrain);
    // Usable only while an edit region is drawn.
    btSetToDepth->setEnabled(false);
    btResetTerrain->setEnabled(false);
    edHeight->setEnabled(false);
    {
        auto* g = new QGridLayout(gbTerrain);
        g->addWidget(imgOrange, 0, 0, 2, 1, Qt::AlignTop);
        g->addWidget(btRaiseTerrain, 0, 1);
        g->addWidget(btLowerTerrain, 0, 2);
        g->addWidget(btSelectAllTerrain, 1, 1);
        g->addWidget(btResetTerrain, 1, 2);
        g->addWidget(btSetToDepth, 2, 1);
        g->addWidget(edHeight, 2, 2);
        auto* l = new QVBoxLayout(pnEdit);
        l->setContentsMargins(12, 6, 12, 6);
        l->addWidget(btTranslate, 0, Qt::AlignLeft);
        l->addWidget(gbTerrain);
        l->addStretch(1);
    }

    // The ESRI header.
    pnESRI = makePanel("pnESRI", spLeftSections);
    lbNcols = named<QLabel>("lbNcols", pnESRI);
    lbNRows = named<QLabel>("lbNRows", pnESRI);
    lbCellsize = named<QLabel>("lbCellsize", pnESRI);
    lbEasting = named<QLabel>("lbEasting", pnESRI);
    lbNorthing = named<QLabel>("lbNorthing", pnESRI);
    {
        auto* l = new QGridLayout(pnESRI);
        l->setContentsMargins(12, 6, 12, 6);
        l->addWidget(lbNcols, 0, 0);
        l->addWidget(lbNRows, 1, 0);
        l->addWidget(lbCellsize, 2, 0);
        l->addWidget(lbEasting, 0, 1);
        l->addWidget(lbNorthing, 1, 1);
        l->setRowStretch(3, 1);
    }

    for (int i = 0; i < spLeftSections->count(); ++i) spLeftSections->setStretchFactor(i, i == 4 ? 1 : 0);
    spLeftSections->setSizes({70, 88, 154, 187, 300});
    spLeftFirst = spLeftSections->handle(1);
    spLeftSecond = spLeftSections->handle(2);
    spLeftThird = spLeftSections->handle(3);
    spLeftFourth = spLeftSections->handle(4);
    spLeftFirst->setObjectName(QStringLiteral("spLeftFirst"));
    spLeftSecond->setObjectName(QStringLiteral("spLeftSecond"));
    spLeftThird->setObjectName(QStringLiteral("spLeftThird"));
    spLeftFourth->setObjectName(QStringLiteral("spLeftFourth"));

    // Middle column.
    pnMiddle = named<PictureColumn>("pnMiddle", spMain);
    lbMousePosDepth = named<QLabel>("lbMousePosDepth", QStringLiteral(" "), pnMiddle);
    imgDepths = named<DepthImageView>("imgDepths", pnMiddle);
    imgDepths->hide();
    PaintBox = named<PictureOverlay>("PaintBox", pnMiddle);
    PaintBox->hide();
    spMiddleVertical = named<QFrame>("spMiddleVertical", pnMiddle);
    spMiddleVertical->setAutoFillBackground(true);
    {
        QPalette black = spMiddleVertical->palette();
        black.setColor(QPalette::Window, Qt::black);
        spMiddleVertical->setPalette(black);
    }
    pnMiddleBottom = named<QWidget>("pnMiddleBottom", pnMiddle);
    imgDepthScale = named<DepthScaleView>("imgDepthScale", pnMiddleBottom);
    imgDepthScale->setGeometry(6, 10, 501, 40);
    pnMiddle->setParts(lbMousePosDepth, imgDepths, PaintBox, spMiddleVertical, pnMiddleBottom);

    // Right column: the file preview.
    pnRight = makePanel("pnRight", spMain);
    reFilePreview = named<QTextEdit>("reFilePreview", pnRight);
    reFilePreview->setReadOnly(true);
    reFilePreview->setLineWrapMode(QTextEdit::NoWrap);
    reFilePreview->setAcceptRichText(true);
    {
        QFont f = reFilePreview->font();
        f.setPixelSize(11);
        reFilePreview->setFont(f);
        QPalette p = reFilePreview->palette();
        p.setColor(QPalette::Text, Qt::black);
        reFilePreview->setPalette(p);
        auto* l = new QVBoxLayout(pnRight);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(reFilePreview);
    }

    spMain->setStretchFactor(0, 0);
    spMain->setStretchFactor(1, 1);
    spMain->setStretchFactor(2, 0);
    spMain->setSizes({410, 1190 - 410 - 267 - 20, 267});
    spLeft = spMain->handle(1);
    spRight = spMain->handle(2);
    spLeft->setObjectName(QStringLiteral("spLeft"));
    spRight->setObjectName(QStringLiteral("spRight"));
    connect(spMain, &QSplitter::splitterMoved, this, [this] { spMoved(); });

    // Enter presses the default button, as in a dialog; a button that has the focus
    // takes Enter itself.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* s = new QShortcut(key, this);
        connect(s, &QShortcut::activated, this, [this] {
            auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            QAbstractButton* button = focused && isAncestorOf(focused) ? focused : btImportVector;
            if (button->isEnabled()) button->click();
        });
    }
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this] { FormHelp(); });

    tmStartupRedraw = named<QTimer>("tmStartupRedraw", this);
    tmStartupRedraw->setSingleShot(true);
    tmStartupRedraw->setInterval(200);
    connect(tmStartupRedraw, &QTimer::timeout, this, [this] { tmStartupRedrawTimer(); });

    connect(btOpenFile, &QPushButton::clicked, this, [this] { btOpenFileClick(); });
    connect(btResetRange, &QPushButton::clicked, this, [this] { btResetRangeClick(); });
    connect(imgDepths, &DepthImageView::mouseDown, this, [this](QMouseEvent* e) { imgDepthsMouseDown(e); });
    connect(imgDepths, &DepthImageView::mouseMove, this, [this](QMouseEvent* e) { imgDepthsMouseMove(e); });
    connect(imgDepths, &DepthImageView::mouseUp, this, [this](QMouseEvent* e) { imgDepthsMouseUp(e); });
    connect(PaintBox, &PictureOverlay::mouseDown, this, [this](QMouseEvent* e) { imgDepthsMouseDown(e); });
    connect(PaintBox, &PictureOverlay::mouseMove, this, [this](QMouseEvent* e) { imgDepthsMouseMove(e); });
    connect(PaintBox, &PictureOverlay::mouseUp, this, [this](QMouseEvent* e) { imgDepthsMouseUp(e); });
    PaintBox->onPaint = [this](QPainter& p) { drawExportRange(p); };
    // The right button draws the edit region; no context menu may take its clicks.
    imgDepths->setContextMenuPolicy(Qt::PreventContextMenu);
    PaintBox->setContextMenuPolicy(Qt::PreventContextMenu);
    connect(imgDepths, &DepthImageView::pictureStretched, this, [this] { paintEditRegion(); });

    connect(btImportVector, &QPushButton::clicked, this, [this] { btImportVectorClick(); });
    connect(btExportSelection, &QPushButton::clicked, this, [this] { btExportSelectionClick(); });
    connect(btRaiseTerrain, &QPushButton::clicked, this, [this] { btRaiseTerrainClick(); });
    connect(btLowerTerrain, &QPushButton::clicked, this, [this] { btLowerTerrainClick(); });
    connect(btSetToDepth, &QPushButton::clicked, this, [this] { btSetToDepthClick(); });
    connect(btSelectAllTerrain, &QPushButton::clicked, this, [this] { btSelectAllTerrainClick(); });
    connect(btResetTerrain, &QPushButton::clicked, this, [this] { btResetTerrainClick(); });
    connect(btTranslate, &QPushButton::clicked, this, [this] { btTranslateClick(); });

    statusBar()->setObjectName(QStringLiteral("StatusBar"));
}

void MainWindow::buildMenus() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

    File1 = MainMenu1->addMenu(QStringLiteral("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    File1->menuAction()->setStatusTip(QStringLiteral("File related commands"));
    File1->menuAction()->setToolTip(QStringLiteral("File related commands"));
    FileOpen1 = File1->addAction(QStringLiteral("&Open raster"));
    FileOpen1->setObjectName(QStringLiteral("FileOpen1"));
    FileOpen1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    FileOpen1->setToolTip(QStringLiteral("Open"));
    FileOpen1->setStatusTip(QStringLiteral("Open a raster file"));
    File1->addSeparator();
    FileExit1 = File1->addAction(QStringLiteral("E&xit"));
    FileExit1->setObjectName(QStringLiteral("FileExit1"));
    FileExit1->setToolTip(QStringLiteral("Exit"));
    FileExit1->setStatusTip(QStringLiteral("Exit application"));

    Tools1 = MainMenu1->addMenu(QStringLiteral("&Tools"));
    Tools1->setObjectName(QStringLiteral("Tools1"));
    meCreateXYZFile = Tools1->addAction(QStringLiteral("Save &xyz file"));
    meCreateXYZFile->setObjectName(QStringLiteral("meCreateXYZFile"));
    meDecimateFile = Tools1->addAction(QStringLiteral("Save &reduced version of current file"));
    meDecimateFile->setObjectName(QStringLiteral("meDecimateFile"));
    miReverseHeightsDepths = Tools1->addAction(QStringLiteral("Reverse heights/depths"));
    miReverseHeightsDepths->setObjectName(QStringLiteral("miReverseHeightsDepths"));
    miOptions = Tools1->addAction(QStringLiteral("Options"));
    miOptions->setObjectName(QStringLiteral("miOptions"));

    Help1 = MainMenu1->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    HelpAbout1 = Help1->addAction(QStringLiteral("&About..."));
    HelpAbout1->setObjectName(QStringLiteral("HelpAbout1"));
    miHelp = Help1->addAction(QStringLiteral("&Help"));
    miHelp->setObjectName(QStringLiteral("miHelp"));
    miHelp->setToolTip(QStringLiteral("Help topics"));
    miHelp->setStatusTip(QStringLiteral("Help topics"));
    for (QMenu* m : {File1, Tools1, Help1}) m->setToolTipsVisible(true);

    connect(FileOpen1, &QAction::triggered, this, [this] { btOpenFileClick(); });
    connect(FileExit1, &QAction::triggered, this, [this] { FileExit1Execute(); });
    connect(miOptions, &QAction::triggered, this, [this] { btOptionsClick(); });
    connect(HelpAbout1, &QAction::triggered, this, [this] { HelpAbout1Execute(); });
    connect(miHelp, &QAction::triggered, this, [this] { HelpClick(); });
    connect(meCreateXYZFile, &QAction::triggered, this, [this] { meCreateXYZFileClick(); });
    connect(meDecimateFile, &QAction::triggered, this, [this] { meDecimateFileClick(); });
    connect(miReverseHeightsDepths, &QAction::triggered, this, [this] { miReverseHeightsDepthsClick(); });

    puTranslate = new QMenu(this);
    puTranslate->setObjectName(QStringLiteral("puTranslate"));
    for (const auto& [name, caption] : {std::pair{"btReverseZ", "Reverse heights and depths"},
                                        std::pair{"btReverseEW", "Reverse East and West"},
                                        std::pair{"btReverseNS", "Reverse North and South"},
                                        std::pair{"btRotateRight", "Rotate clockwise"}}) {
        QAction* a = puTranslate->addAction(QString::fromLatin1(caption));
        a->setObjectName(QString::fromLatin1(name));
    }
    const std::pair<const char*, void (MainWindow::*)()> translations[] = {
        {"btReverseZ", &MainWindow::btReverseZClick},
        {"btReverseEW", &MainWindow::btReverseEWClick},
        {"btReverseNS", &MainWindow::btReverseNSClick},
        {"btRotateRight", &MainWindow::btRotateRightClick},
    };
    for (const auto& [name, handler] : translations) {
        QAction* a = puTranslate->findChild<QAction*>(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, handler = handler] { (this->*handler)(); });
    }
    puAlterTerrain = new QMenu(this);
    puAlterTerrain->setObjectName(QStringLiteral("puAlterTerrain"));
    for (int metres : {1, 10, 100, 1000}) {
        QAction* a = puAlterTerrain->addAction(QStringLiteral("%1 m").arg(metres));
        a->setObjectName(QStringLiteral("miAlter%1").arg(metres));
        a->setData(metres);
    }
    connect(puAlterTerrain, &QMenu::triggered, this, [this](QAction* a) { AlterTerrainClick(a); });
}

// ---------------------------------------------------------------------------------------
// Creation and first showing

void MainWindow::prepareLogFolders() {
    namespace fs = std::filesystem;
    const std::string folder = geo::localAppDataFolder() + "/Vantor Ltd/";
    std::error_code ec;
    if (!fs::is_directory(folder, ec) && !fs::create_directories(folder, ec)) {
        prompt_.information(this, QStringLiteral("Temp directory add failed with error : ") + intText(ec.value()));
    }
    const std::string logs = folder + "Logs/";
    if (!fs::is_directory(logs, ec) && !fs::create_directories(logs, ec)) {
        prompt_.information(this, QStringLiteral("Logs directory create at ") + q(logs) +
                                      QStringLiteral(" failed. Error logging will not function and may cause "
                                                     "further unhandled errors. Error : ") +
                                      intText(ec.value()));
        return;
    }
    try {
        startErrorLog(logs);
    } catch (const std::exception& e) {
        spdlog::error("The error log could not be started in {}: {}", logs, e.what());
    }
}

void MainWindow::formCreate() {
    prepareLogFolders();
    LogScope scope("MainWindow.FormCreate");
    spdlog::info("Depthforge {}", geo::programVersion());

    // Both number readers take the user's decimal separator now.
    const QString point = QLocale::system().decimalPoint();
    geo::setUserDecimalSeparator(point.size() == 1 && point[0].unicode() < 128 ? point[0].toLatin1() : '.');
    geo::textToFloat("0.0", true);
    geo::isNumeric("0.0", true);

    helpFile = QCoreApplication::applicationDirPath() + QStringLiteral("/Vantor help.html");

    bool loaded = false;
    {
        DisabledInScope disabled(this);
        loaded = runCommand(this, prompt_, "Loading the start-up grid", [this] {
            if (splash_) {
                QtProgress progress(splash_->pbLoading);
                loadRasterFile(QString::fromLatin1(kStartupFile), progress);
            } else {
                QtProgress progress(pbFileReadProgress);
                loadRasterFile(QString::fromLatin1(kStartupFile), progress);
            }
        });
    }
    // A failed load ends the creation here, so the header panel stays as it was.
    if (!loaded) return;
    pnESRI->hide();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        formShow();
    }
}

void MainWindow::formShow() {
    if (importVectorForm_) {
        importVectorForm_->clLandStart = geo::clLandStart;
        importVectorForm_->clLandEnd = geo::clLandEnd;
        importVectorForm_->clWaterStart = geo::clWaterStart;
        importVectorForm_->clWaterEnd = geo::clWaterEnd;
    }
    imgDepths->show();
    tmStartupRedraw->start();
    // Fresh memory costs more to touch than to colour: make the first picture's memory
    // ready while the window waits for its first image.
    QTimer::singleShot(0, this, [this] { preparePictureMemory(); });
}

void MainWindow::preparePictureMemory() {
    const QSize size(grid.matrix.cols(), grid.matrix.rows());
    if (size.isEmpty() || bitmapBuffer_.size() == size) return;
    bitmapBuffer_ = newCellPicture(size.width(), size.height());
    if (!bitmapBuffer_.isNull()) bitmapBuffer_.fill(0u);
}

void MainWindow::tmStartupRedrawTimer() {
    tmStartupRedraw->stop();
    runCommand(this, prompt_, "tmStartupRedrawTimer", [this] { spMoved(); });
    // The splash window never outlives the first image, even when it failed.
    releaseSplash();
}

void MainWindow::spMoved() {
    runCommand(this, prompt_, "spMoved", [this] {
        imgDepths->clearPicture();
        regenerateImage(false, false, 0);
    });
}

void MainWindow::releaseSplash() {
    if (!splash_) return;
    splash_->hide();
    delete splash_.data();
    splash_ = nullptr;
    // The overlay waits for the splash to go, also when the first image failed.
    PaintBox->show();
}

// ---------------------------------------------------------------------------------------
// Loading

void MainWindow::loadRasterFile(const QString& fileName, geo::Progress& progress) {
    const std::string path = localPath(fileName);
    if (!geo::isPlainTextFile(path)) {
        if (prompt_.confirm(this, QStringLiteral("File is probably not ascii, abort loading file?"))) return;
    }
    geo::RasterLoadOptions options;
    options.maxDepth = limitFromEdit(edMaxImportDepth);
    options.maxHeight = limitFromEdit(edMaxImportHeight);
    reFilePreview->show();

    QtProgress countProgress(pbFileReadProgress);
    PromptMessages messages(prompt_, this);
    spdlog::info("Loading raster file {}", path);
    const geo::RasterLoadResult result =
        geo::loadRasterFile(path, options, grid, header_, location_, countProgress, progress, messages);

    if (result.esri)
        showHeaderPanel(result.rows, result.columns);
    else
        pnESRI->hide();
    exportRange = result.exportRange;
    showRangeFields();
    showPreview(result.preview);
    spdlog::info("Loaded {} rows x {} columns", grid.matrix.rows(), grid.matrix.cols());
}

void MainWindow::showHeaderPanel(int rows, int columns) {
    pnESRI->show();
    lbNcols->setText(QStringLiteral("Rows:      ") + intText(rows));
    lbNRows->setText(QStringLiteral("Columns:   ") + intText(columns));
    lbEasting->setText(QStringLiteral("Easting:  ") + intText(geo::safeRound(header_.easting, 0)) +
                       QStringLiteral(" m"));
    lbNorthing->setText(QStringLiteral("Northing: ") + intText(geo::safeRound(header_.northing, 0)) +
                        QStringLiteral(" m"));
    lbCellsize->setText(QStringLiteral("Cell size: ") + q(geo::floatToText(geo::roundToTenth(header_.cellsize))) +
                        QStringLiteral(" m"));
}

void MainWindow::showPreview(const std::vector<geo::PreviewLine>& lines) {
    reFilePreview->clear();
    QTextCursor cursor(reFilePreview->document());
    cursor.beginEditBlock();
    bool first = true;
    for (const geo::PreviewLine& line : lines) {
        if (!first) cursor.insertBlock();
        first = false;
        QTextCharFormat format;
        format.setForeground(QColor(geo::redOf(line.colour), geo::greenOf(line.colour), geo::blueOf(line.colour)));
        // A row of a big grid is tens of thousands of characters; laying out all of them
        // would stall the window for no visible gain in a column this narrow.
        constexpr std::size_t kShownCharacters = 2000;
        QString text = QString::fromLocal8Bit(line.text.data(),
                                              static_cast<qsizetype>(std::min(line.text.size(), kShownCharacters)));
        if (line.text.size() > kShownCharacters) text += QChar(0x2026);
        cursor.insertText(text, format);
    }
    cursor.endEditBlock();
    reFilePreview->moveCursor(QTextCursor::Start);
}

void MainWindow::resetExportRange() { exportRange = geo::resetExportRange(grid.matrix); }

void MainWindow::showRangeFields() {
    const int rows = grid.matrix.rows();
    lbFieldsPerLine->setText(rows == 0
                                 ? QStringLiteral("x fields: 0  ")
                                 : QStringLiteral("x fields: ") + intText(grid.matrix.cols()) + QStringLiteral(" "));
    lbTotLines->setText(QStringLiteral("y lines: ") + intText(rows) + QStringLiteral(" "));
    edSubx0->setText(intText(exportRange.firstColumn));
    edSubx1->setText(intText(exportRange.lastColumn));
    edSuby0->setText(intText(exportRange.firstRow));
    edSuby1->setText(intText(exportRange.lastRow));
}

void MainWindow::btOpenFileClick() {
    runCommand(this, prompt_, "btOpenFileClick", [this] {
        if (isWritingFile()) return;
        FileDialogOptions options;
        options.caption = QStringLiteral("Open");
        options.directory = openDialogFolder;
        options.filter = QStringLiteral("All files|*.*|CSV files|*.csv");
        options.filterIndex = 1;
        const QString file = prompt_.openFileName(this, options);
        if (file.isEmpty()) return;
        openDialogFolder = QFileInfo(file).absolutePath();
        DisabledInScope button(btOpenFile);
        DisabledInScope window(this);
        QtProgress progress(pbFileReadProgress);
        loadRasterFile(file, progress);
        showRangeFields();
        reFilePreview->show();
        redrawImage();
    });
}

void MainWindow::btResetRangeClick() {
    resetExportRange();
    showRangeFields();
    PaintBox->update();
}

// ---------------------------------------------------------------------------------------
// The image

void MainWindow::regenerateImage(bool drawRegion, bool fillRegion, int markSize) {
    drawnRegion_.active = false;
    QImage bitmap;
    std::optional<QtProgress> splashProgress;
    if (splash_) {
        splash_->lbLoading->setText(QStringLiteral("Generating image"));
        splash_->pbLoading->show();
        splash_->raise();
        splashProgress.emplace(splash_->pbLoading);
        // Events run while the first image is drawn; commands must not replace or edit the
        // grid under it, so the user's input waits until it is done.
        splashProgress->setExcludeUserInput(true);
    }
    const geo::RenderResult result = geo::renderDepthImage(
        grid.matrix, geo::DepthColours{},
        [this, &bitmap](int width, int height) {
            // The new picture goes into the last one's memory when it fits: a big picture's
            // fresh memory costs more to touch than to colour.
            imgDepths->releaseBitmap();
            bitmap = std::move(bitmapBuffer_);
            if (bitmap.size() != QSize(width, height) || !bitmap.isDetached()) bitmap = newCellPicture(width, height);
            if (bitmap.isNull()) throw std::bad_alloc();
            auto* pixels = reinterpret_cast<std::uint32_t*>(bitmap.bits());
            bitmapBuffer_ = bitmap;  // shared from here on: no copy is made of what is drawn
            return pixels;
        },
        splashProgress ? &*splashProgress : nullptr);
    if (result.outcome == geo::RenderOutcome::drawn) showScale(result.maximum, result.minimum);
    releaseSplash();
    showDepthBitmap(bitmap);
    PaintBox->setGeometry(imgDepths->geometry());
    if (drawRegion) drawEditRegion(markSize, fillRegion);
    updateCommandStates();
    PaintBox->raise();
    PaintBox->update();
}

void MainWindow::showScale(float maximum, float minimum) {
    const geo::DepthScale scale =
        geo::renderDepthScale(maximum, minimum, imgDepthScale->width(), imgDepthScale->height(), geo::DepthColours{});
    const QImage view(reinterpret_cast<const uchar*>(scale.pixels.data()), scale.width, scale.height,
                      static_cast<qsizetype>(scale.width) * 4, QImage::Format_RGBA8888);
    imgDepthScale->setScale(view.copy());
    for (QLabel* l : depthLabels) delete l;
    depthLabels.clear();
    const QPoint origin = imgDepthScale->geometry().topLeft();
    for (const geo::ScaleLabel& s : scale.labels) {
        auto* label = new QLabel(q(s.text), pnMiddleBottom);
        label->setObjectName(QStringLiteral("depthLabel%1").arg(depthLabels.size()));
        label->move(origin.x() + s.x, origin.y() + scale.height + 10);
        label->adjustSize();
        label->show();
        depthLabels.push_back(label);
    }
}

void MainWindow::redrawImage() {
    regenerateImage(false, false, 0);
    imgDepths->show();
}

void MainWindow::showDepthBitmap(const QImage& bitmap) {
    if (bitmap.width() == 0 || bitmap.height() == 0) return;
    imgDepths->clearPicture();
    pnMiddle->setPictureSize(bitmap.size());
    imgDepths->setBitmap(bitmap);
}

void MainWindow::showCursorReadout(int x, int y) {
    const auto text =
        geo::cursorReadoutText(x, y, imgDepths->width(), imgDepths->height(), grid.matrix, header_, location_);
    if (text) lbMousePosDepth->setText(q(*text));
}

// ---------------------------------------------------------------------------------------
// Selection with the mouse

geo::CellRange MainWindow::dragToGridRange(int x, int y, QPoint start) const {
    const double W = imgDepths->width(), H = imgDepths->height();
    const double C = grid.matrix.cols(), R = grid.matrix.rows();
    geo::CellRange r;
    r.firstColumn = roundedRatio(std::min(x, start.x()), W, C);
    r.lastColumn = roundedRatio(std::max(x, start.x()), W, C);
    r.firstRow = roundedRatio(std::min(y, start.y()), H, R);
    r.lastRow = roundedRatio(std::max(y, start.y()), H, R);
    return r;
}

geo::CellPolygon MainWindow::editRegionToGrid() const {
    const double W = imgDepths->width(), H = imgDepths->height();
    const double C = grid.matrix.cols(), R = grid.matrix.rows();
    geo::CellPolygon cells;
    cells.reserve(polygonPoints.size());
    for (const geo::CellPoint& p : polygonPoints) cells.push_back({roundedRatio(p.X, W, C), roundedRatio(p.Y, H, R)});
    return cells;
}

void MainWindow::setEditRegionRect(int x1, int y1, int x2, int y2) {
    const int left = std::min(x1, x2), right = std::max(x1, x2);
    const int top = std::min(y1, y2), bottom = std::max(y1, y2);
    polygonPoints = {{left, top}, {left, bottom}, {right, bottom}, {right, top}, {left, top}};
}

void MainWindow::resetEditRegion() {
    setEditRegionRect(0, 0, imgDepths->width(), imgDepths->height());
    // A polygon being clicked is over: the next right click starts a new one.
    bMousePolygonPoints = false;
}

void MainWindow::imgDepthsMouseDown(QMouseEvent* event) {
    if (grid.matrix.rows() == 0) return;
    const QPoint p = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    runCommand(this, prompt_, "imgDepthsMouseDown", [&] {
        if (button == Qt::LeftButton) {
            mousePos = p;
            myMouseBtn = geo::TMyMouseBtn::kLeft;
            // The region is gone, but its drawing stays until the next regeneration.
            polygonPoints.clear();
            bMousePolygonPoints = false;
        } else if (button == Qt::RightButton) {
            const std::uint32_t t = millisecondTick();
            // Unsigned difference: right across the wrap of the counter.
            if (static_cast<std::uint32_t>(t - mouseClickTime) < 500) {
                mouseClickTime = t;
                if (bMousePolygonPoints) {
                    bMousePolygonPoints = false;
                    if (!polygonPoints.empty()) polygonPoints.push_back(polygonPoints.front());
                    regenerateImage(true, true, 0);
                }
            } else {
                mouseClickTime = t;
                if (!bMousePolygonPoints) {
                    polygonPoints.clear();
                    bMousePolygonPoints = true;
                }
                myMouseBtn = geo::TMyMouseBtn::kRight;
                mousePos = p;
                polygonPoints.push_back({p.x(), p.y()});
                regenerateImage(true, false, 3);
            }
        }
    });
}

void MainWindow::imgDepthsMouseMove(QMouseEvent* event) {
    if (grid.matrix.rows() == 0) return;
    const QPoint p = event->position().toPoint();
    runCommand(this, prompt_, "imgDepthsMouseMove", [&] {
        if (myMouseBtn == geo::TMyMouseBtn::kLeft && movedBeyondClick(mousePos, p)) {
            // Only the frame follows the drag; the range edits follow at the release.
            exportRange = dragToGridRange(p.x(), p.y(), mousePos);
            PaintBox->update();
        } else if (myMouseBtn == geo::TMyMouseBtn::kRight) {
            const bool shown = movedBeyondClick(mousePos, p);
            if (shown || rightDragShown_) {
                rightDragShown_ = shown;
                rightDragTo_ = p;
                PaintBox->update();
            }
        }
        showCursorReadout(p.x(), p.y());
    });
}

void MainWindow::imgDepthsMouseUp(QMouseEvent* event) {
    if (grid.matrix.rows() == 0) return;
    const QPoint p = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    runCommand(this, prompt_, "imgDepthsMouseUp", [&] {
        if (button == Qt::LeftButton && movedBeyondClick(mousePos, p)) {
            exportRange = dragToGridRange(p.x(), p.y(), mousePos);
            showRangeFields();
            PaintBox->update();
        } else if (button == Qt::RightButton && myMouseBtn == geo::TMyMouseBtn::kRight &&
                   movedBeyondClick(mousePos, p)) {
            // A right drag selects the dragged rectangle, in place of the vertex its press added.
            setEditRegionRect(mousePos.x(), mousePos.y(), p.x(), p.y());
            bMousePolygonPoints = false;
            regenerateImage(true, true, 0);
        }
        if (rightDragShown_) {
            rightDragShown_ = false;
            PaintBox->update();
        }
        myMouseBtn = geo::TMyMouseBtn::kNone;
    });
}

void MainWindow::drawExportRange(QPainter& painter) {
    if (grid.matrix.rows() == 0) return;
    const int W = imgDepths->width(), H = imgDepths->height();
    const int C = grid.matrix.cols(), R = grid.matrix.rows();
    // The first cell maps to the picture's left or top edge and the last to its right or
    // bottom edge; a grid of one column or row spans the picture.
    auto edge = [](int index, int count, int size, bool far) {
        if (count <= 1) return far ? size : 0;
        return geo::safeRound(static_cast<double>(size) * index / (count - 1), 0);
    };
    const QPointF from(edge(exportRange.firstColumn, C, W, false), edge(exportRange.firstRow, R, H, false));
    const QPointF to(edge(exportRange.lastColumn, C, W, true), edge(exportRange.lastRow, R, H, true));
    painter.setPen(QPen(kYellow, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(from, to).normalized());
    if (rightDragShown_) {
        painter.setPen(QPen(kOrange, 1, Qt::DashLine));
        painter.drawRect(QRectF(mousePos, rightDragTo_).normalized());
    }
}

void MainWindow::drawEditRegion(int markSize, bool fill) {
    drawnRegion_.active = true;
    drawnRegion_.points = polygonPoints;
    drawnRegion_.fill = fill;
    drawnRegion_.markSize = markSize;
    paintEditRegion();
}

void MainWindow::paintEditRegion() {
    if (!drawnRegion_.active) return;
    QImage& picture = imgDepths->picture();
    if (picture.isNull()) return;
    QPolygon polygon;
    for (const geo::CellPoint& p : drawnRegion_.points) polygon << QPoint(p.X, p.Y);
    QPainter painter(&picture);
    painter.setPen(QPen(kOrange, 1, Qt::DotLine));
    painter.drawPolyline(polygon);
    drawVertexMarks(painter, drawnRegion_.points, drawnRegion_.markSize);
    if (drawnRegion_.fill) {
        painter.setBrush(QBrush(kOrange, Qt::FDiagPattern));
        painter.setPen(QPen(kOrange, 2));
        painter.drawPolygon(polygon);
    }
    painter.end();
    imgDepths->update();
}

void MainWindow::drawVertexMarks(QPainter& painter, const geo::CellPolygon& points, int markSize) {
    if (markSize <= 0) return;
    // Flat ends: each stroke stops short of its end pixel.
    painter.setPen(QPen(kOrange, 2, Qt::SolidLine, Qt::FlatCap));
    for (const geo::CellPoint& p : points) {
        painter.drawLine(QPoint(p.X - markSize, p.Y), QPoint(p.X + markSize, p.Y));
        painter.drawLine(QPoint(p.X, p.Y - markSize), QPoint(p.X, p.Y + markSize));
    }
}

void MainWindow::updateCommandStates() {
    const bool idle = fileWrites_ == 0;
    for (QWidget* w : {static_cast<QWidget*>(btOpenFile), static_cast<QWidget*>(btImportVector),
                       static_cast<QWidget*>(btExportSelection), static_cast<QWidget*>(btTranslate),
                       static_cast<QWidget*>(btRaiseTerrain), static_cast<QWidget*>(btLowerTerrain)})
        w->setEnabled(idle);
    for (QAction* a : {FileOpen1, meCreateXYZFile, meDecimateFile, miReverseHeightsDepths}) a->setEnabled(idle);
    // Set depth and Reset need a drawn edit region.
    btSetToDepth->setEnabled(idle && drawnRegion_.active);
    btResetTerrain->setEnabled(idle && drawnRegion_.active);
    edHeight->setEnabled(drawnRegion_.active);
}

// ---------------------------------------------------------------------------------------
// Terrain commands

void MainWindow::btRaiseTerrainClick() {
    for (QAction* a : puAlterTerrain->actions()) a->setData(std::abs(a->data().toInt()));
    puAlterTerrain->popup(QCursor::pos());
}

void MainWindow::btLowerTerrainClick() {
    for (QAction* a : puAlterTerrain->actions()) a->setData(-std::abs(a->data().toInt()));
    puAlterTerrain->popup(QCursor::pos());
}

void MainWindow::AlterTerrainClick(QAction* sender) {
    if (sender) changeDepth(sender->data().toInt());
}

void MainWindow::changeDepth(double metres) {
    runCommand(this, prompt_, "changeDepth", [&] {
        if (isWritingFile() || grid.matrix.rows() == 0) return;
        grid.depthChange(metres, editRegionToGrid());
        regenerateImage(true, true, 0);
    });
}

void MainWindow::btSetToDepthClick() {
    runCommand(this, prompt_, "btSetToDepthClick", [this] {
        if (isWritingFile() || grid.matrix.rows() == 0) return;
        const std::string text = edHeight->text().toStdString();
        if (!geo::isNumeric(text)) {
            prompt_.information(this, QStringLiteral("Enter a valid depth in the box"));
            return;
        }
        grid.setToDepth(geo::textToFloat(text), editRegionToGrid());
        regenerateImage(true, true, 0);
    });
}

void MainWindow::btSelectAllTerrainClick() {
    runCommand(this, prompt_, "btSelectAllTerrainClick", [this] {
        const int W = imgDepths->width(), H = imgDepths->height();
        polygonPoints = {{0, 0}, {W, 0}, {W, H}, {0, H}, {0, 0}};
        bMousePolygonPoints = false;
        regenerateImage(true, false, 0);
    });
}

void MainWindow::btResetTerrainClick() {
    runCommand(this, prompt_, "btResetTerrainClick", [this] {
        if (isWritingFile() || grid.matrix.rows() == 0) return;
        grid.resetEdits();
        regenerateImage(true, true, 0);
    });
}

void MainWindow::btTranslateClick() { puTranslate->popup(QCursor::pos()); }

void MainWindow::btReverseZClick() {
    runCommand(this, prompt_, "btReverseZClick", [this] {
        if (isWritingFile() || grid.matrix.rows() == 0) return;
        geo::scaleBase(grid.matrix, -1);
        redrawImage();
    });
}

void MainWindow::miReverseHeightsDepthsClick() { btReverseZClick(); }

void MainWindow::btReverseEWClick() {
    runCommand(this, prompt_, "btReverseEWClick", [this] {
        if (isWritingFile() || grid.matrix.rows() == 0) return;
        grid.matrix = geo::mirrorBaseDiff(grid.matrix, 2);
        redrawImage();
    });
}

void MainWindow::btReverseNSClick() {
    runCommand(this, prompt_, "btReverseNSClick", [this] {
        if (isWritingFile() || grid.matrix.rows() == 0) return;
        grid.matrix = geo::mirrorBaseDiff(grid.matrix, 1);
        redrawImage();
    });
}

void MainWindow::btRotateRightClick() {
    runCommand(this, prompt_, "btRotateRightClick", [this] {
        if (isWritingFile() || grid.matrix.rows() == 0) return;
        grid.matrix = geo::rotateClockwise(grid.matrix);
        redrawImage();
        btResetRangeClick();
    });
}

// ---------------------------------------------------------------------------------------
// Export commands

void MainWindow::btExportSelectionClick() { saveSelection(false); }

void MainWindow::meCreateXYZFileClick() { saveSelection(true); }

void MainWindow::saveSelection(bool writeXYZ) {
    runCommand(this, prompt_, writeXYZ ? "meCreateXYZFileClick" : "btExportSelectionClick", [&] {
        if (isWritingFile()) return;
        geo::TExportFields fields;
        fields.edMaxImportDepth = edMaxImportDepth->text().toStdString();
        fields.edMaxImportHeight = edMaxImportHeight->text().toStdString();
        fields.edSubx0 = edSubx0->text().toStdString();
        fields.edSubx1 = edSubx1->text().toStdString();
        fields.edSuby0 = edSuby0->text().toStdString();
        fields.edSuby1 = edSuby1->text().toStdString();
        if (const std::string message = geo::validateExport(grid.matrix, fields); !message.empty()) {
            prompt_.information(this, q(message));
            return;
        }
        // What the edits say is written, whatever was dragged; the frame shows it.
        exportRange = geo::exportRangeFromFields(fields);
        PaintBox->update();

        FileDialogOptions options;
        options.caption = QStringLiteral("Save As");
        options.filter = writeXYZ ? QStringLiteral("XYZ files|*.xyz|All files|*.*|")
                                  : QStringLiteral("CSV files|*.csv|All files|*.*|");
        options.defaultSuffix = writeXYZ ? QStringLiteral("xyz") : QStringLiteral("csv");
        options.promptOverwrite = true;
        const QString file = prompt_.saveFileName(this, options);
        if (file.isEmpty()) return;

        std::string message;
        {
            FileWriting writing(*this);
            QtProgress progress(pbFileReadProgress);
            spdlog::info("Writing {} as {}", file.toStdString(), writeXYZ ? "xyz" : "grid");
            message = geo::saveSelection(localPath(file), exportRange, writeXYZ, grid, header_, progress);
        }
        if (!message.empty()) prompt_.information(this, q(message));
    });
}

void MainWindow::meDecimateFileClick() {
    runCommand(this, prompt_, "meDecimateFileClick", [this] {
        if (isWritingFile() || grid.matrix.rows() == 0 || !dataReduction_) return;
        FileDialogOptions options;
        options.caption = QStringLiteral("Save As");
        options.filter = QStringLiteral("CSV files|*.csv|All files|*.*|");
        options.defaultSuffix = QStringLiteral("csv");
        options.promptOverwrite = true;
        if (dataReduction_->exec() != mrOk) return;
        const QString file = prompt_.saveFileName(this, options);
        if (file.isEmpty()) return;
        const int factor = geo::textToInt(dataReduction_->edDecimateBy->text().toStdString());
        FileWriting writing(*this);
        QtProgress progress(pbFileReadProgress);
        spdlog::info("Writing {} reduced by {}", file.toStdString(), factor);
        geo::saveDecimated(localPath(file), factor, grid, header_, progress);
    });
}

// ---------------------------------------------------------------------------------------
// Vector import

void MainWindow::btImportVectorClick() {
    runCommand(this, prompt_, "btImportVectorClick", [this] {
        if (isWritingFile() || !importVectorForm_) return;
        importVectorForm_->openDialogFolder = openDialogFolder;
        if (importVectorForm_->exec() != mrOk) return;
        geo::ImportedGrid imported = importVectorForm_->takeImported();
        if (imported.DEM.rows() == 0) return;
        // Taken over into copies first: an import without data is reported and the data
        // set on screen, with its edits, stays as it was.
        geo::EditCellMatrix newGrid;
        geo::RasterHeader newHeader = header_;
        PromptMessages messages(prompt_, this);
        if (!geo::takeOverImport(imported, newGrid, newHeader, messages)) return;
        grid.matrix = std::move(newGrid);
        header_ = newHeader;
        spdlog::info("Vector import taken over: {} rows x {} columns", grid.matrix.rows(), grid.matrix.cols());
        reFilePreview->hide();
        // The header panel describes the data set on screen, not the last raster file.
        showHeaderPanel(header_.nrows, header_.ncols);
        resetExportRange();
        showRangeFields();
        redrawImage();
        resetEditRegion();
        openDialogFolder = importVectorForm_->openDialogFolder;
    });
}

// ---------------------------------------------------------------------------------------
// Menus

void MainWindow::FileExit1Execute() { close(); }

void MainWindow::btOptionsClick() {
    runCommand(this, prompt_, "btOptionsClick", [this] {
        if (optionsForm_) optionsForm_->exec();
    });
}

void MainWindow::HelpAbout1Execute() {
    runCommand(this, prompt_, "HelpAbout1Execute", [this] {
        if (aboutBox_) aboutBox_->exec();
    });
}

void MainWindow::HelpClick() {
    runCommand(this, prompt_, "HelpClick", [this] {
        if (!helpWindow_) helpWindow_ = new HelpWindow(this);
        if (!helpWindow_->showContents(helpFile))
            prompt_.information(this, QStringLiteral("The help file ") + QDir::toNativeSeparators(helpFile) +
                                          QStringLiteral(" was not found"));
    });
}

bool MainWindow::FormHelp() {
    HelpClick();
    return true;
}

}  // namespace geoui
