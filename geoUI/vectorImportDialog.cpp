/*
 * Turns a shapefile or an xyz text file into a depth grid, previews it and holds it until the
 * caller takes it. Both open handlers read the target length, keep an ImportRun alive while the
 * file is chosen and rasterised, and pass the raster to showImport(), which fills DEM and the
 * georeference. An ImportProgress links the running work to the dialog: it carries the meshing
 * counts to the timer, and a cancel request goes back through it. setChoosers() must come before
 * an import, and showEvent() empties the dialog for a new showing.
 */
#include "vectorImportDialog.h"

#include <spdlog/spdlog.h>

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <cstdint>
#include <memory>
#include <new>

#include "dataSetFiles.h"
#include "command.h"
#include "depthImage.h"
#include "errors.h"
#include "fieldChooserDialog.h"
#include "importLocation.h"
#include "numberFormat.h"
#include "prompt.h"
#include "qtProgress.h"
#include "shapefileReader.h"
#include "rasterProbe.h"
#include "rasterisation.h"
#include "numberText.h"
#include "userMessages.h"
#include "xyzFormatDialog.h"

namespace geoui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A file name as the core opens it: the file system's own encoding.
std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Makes a widget or timer from the constructor arguments after the name, then gives it that object
// name.
template <class W, class... Args>
W* named(const char* name, Args&&... args) {
    auto* w = new W(std::forward<Args>(args)...);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The chosen path without its last extension.
QString withoutExtension(const QString& path) {
    // Only the last suffix goes: "coast.v2.shp" loses four characters, the suffix and its dot, and
    // becomes "coast.v2".
    const QString suffix = QFileInfo(path).suffix();
    return suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The preview

ImportPreview::ImportPreview(QWidget* parent) : QWidget(parent) {}

// A null image is allowed and leaves only the grey background.
void ImportPreview::setPicture(QImage picture) {
    picture_ = std::move(picture);
    update();
}

// The longer side of the picture fills the widget and the shorter one follows in proportion: 400 x
// 200 in a preview of 700 x 700 is drawn 700 x 350, from the top left corner.
QRect ImportPreview::pictureRect() const {
    if (picture_.isNull()) return {};
    const double w = picture_.width(), h = picture_.height();
    if (w > h) return QRect(0, 0, width(), geo::safeRound(height() * h / w, 0));
    return QRect(0, 0, geo::safeRound(width() * w / h, 0), height());
}

void ImportPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(128, 128, 128));
    // Cells stay crisp squares: no smoothing.
    if (!picture_.isNull()) p.drawImage(pictureRect(), picture_);
}

// ---------------------------------------------------------------------------------------
// The progress of one import on the dialog's bar and line, which stay shown for the whole
// run. The meshing's counts go to the dialog, whose timer shows them once a second; the
// bar stays as it was meanwhile.

class ImportProgress : public QtProgress {
public:
    explicit ImportProgress(VectorImportDialog& form)
        : QtProgress(form.pbar, form.lbInfo, Look{std::nullopt, false, false}), form_(form) {}

    // The step's name comes with its first report only; later reports have an empty text and are
    // known as meshing by the name the base class still holds. So (0, 5000, kStepMeshing) sets
    // pointsToMesh to 5000, and a following (1200, 5000) sets only meshedPoints. The base class is
    // still called, with 0 of 0 in place of the counts.
    void report(std::int64_t done, std::int64_t total, std::string_view text = {}) override {
        const bool meshingStarts = text == geo::kStepMeshing;
        if (meshingStarts) form_.pointsToMesh = static_cast<int>(total);
        if (meshingStarts || (text.empty() && this->text() == geo::kStepMeshing)) {
            form_.meshedPoints = static_cast<int>(done);
            QtProgress::report(0, 0, text);
            return;
        }
        QtProgress::report(done, total, text);
    }

private:
    VectorImportDialog& form_;
};

// ---------------------------------------------------------------------------------------
// One import, from the start of the progress display to its end on every way out: the
// controls that must not act under a running import are disabled meanwhile.

class ImportRun {
public:
    // The extents text and the focused widget are noted before the body runs, because disabling
    // the controls moves the focus.
    explicit ImportRun(VectorImportDialog& form)
        : form_(form), savedExtents_(form.lbExtents->text()), focus_(form.focusWidget()) {
        form_.importing_ = true;
        for (QWidget* w : guarded()) w->setEnabled(false);
        form_.lbInfo->clear();
        form_.lbInfo->show();
        form_.pbar->setValue(0);
        form_.pbar->show();
        form_.btCancelImport->show();
        // Zeroed before the timer starts: a tick that comes before the meshing finds zeros and
        // shows nothing.
        form_.meshedPoints = form_.pointsToMesh = 0;
        form_.ttMeshProgress->start();
        progress_ = std::make_unique<ImportProgress>(form_);
        // A plain pointer to an object this run owns, so it is valid only during the run; the
        // dialog's cancel paths test it for null.
        form_.progress_ = progress_.get();
    }
    // Runs on an early return and on an exception as well, so the handlers need no clean-up of
    // their own. The dialog's pointer is cleared first, before the progress object it points to is
    // destroyed.
    ~ImportRun() {
        form_.progress_ = nullptr;
        form_.ttMeshProgress->stop();
        form_.lbInfo->hide();
        form_.pbar->hide();
        form_.btCancelImport->hide();
        // A cancelled or failed import leaves the extents line with the grid it describes.
        if (!finished_) form_.lbExtents->setText(savedExtents_);
        // Must come before the focus is set, since a disabled widget does not accept it.
        for (QWidget* w : guarded()) w->setEnabled(true);
        // Disabling the focused button passed the focus on to Cancel, where Enter would
        // throw the import away: after a new grid Enter means OK, else focus goes back.
        if (finished_)
            form_.btOK->setFocus();
        else if (focus_)
            focus_->setFocus();
        form_.importing_ = false;
    }
    // A copy would put the controls back a second time, while the import still runs.
    ImportRun(const ImportRun&) = delete;
    ImportRun& operator=(const ImportRun&) = delete;

    QtProgress& progress() { return *progress_; }
    // Called once the user's choices are made, so the old extents do not stand beside a grid in
    // the making.
    void clearExtents() { form_.lbExtents->clear(); }
    // To be called last, when the new grid is in place; without it the destructor treats the run
    // as cancelled or failed.
    void finished() { finished_ = true; }

private:
    // One list for disabling and enabling, so that the two cannot differ. The Cancel button is not
    // in it: the dialog can be closed during an import, and done() then stops the work.
    std::array<QWidget*, 5> guarded() const {
        return {form_.btOpenSHP, form_.btOpenXYZ, form_.edNXY, form_.btFlipZ, form_.btOK};
    }

    VectorImportDialog& form_;
    QString savedExtents_;
    std::unique_ptr<ImportProgress> progress_;
    // Becomes null if the widget is deleted during the run, so the destructor does not touch a
    // dead one.
    QPointer<QWidget> focus_;
    bool finished_ = false;
};

// ---------------------------------------------------------------------------------------
// The dialog

VectorImportDialog::VectorImportDialog(Prompt& prompt, const geo::LocationChoice& location, QWidget* parent)
    : ModalDialog(parent), numberFormat(systemNumberFormat()), prompt_(prompt), location_(location) {
    setObjectName(QStringLiteral("importVectorForm"));
    setWindowTitle(QStringLiteral("Import vector file"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);

    btOpenSHP = named<QPushButton>("btOpenSHP", QStringLiteral("Open .shp file"), this);
    btOpenXYZ = named<QPushButton>("btOpenXYZ", QStringLiteral("Open .xyz file"), this);
    lbNXY = named<QLabel>("lbNXY", QStringLiteral("Target x or y length"), this);
    edNXY = named<QLineEdit>("edNXY", QString::number(geo::kDefaultTargetLength), this);
    lbNXY->setBuddy(edNXY);
    btFlipZ = named<QPushButton>("btFlipZ", QStringLiteral("Reverse heights and depths"), this);
    lbInfo = named<QLabel>("lbInfo", this);
    pbar = named<QProgressBar>("pbar", this);
    pbar->setTextVisible(false);
    btCancelImport = named<QPushButton>("btCancelImport", QStringLiteral("Cancel import"), this);
    btOK = named<QPushButton>("btOK", QStringLiteral("OK"), this);
    btOK->setDefault(true);
    btCancel = named<QPushButton>("btCancel", QStringLiteral("Cancel"), this);
    pb = named<ImportPreview>("pb", this);
    lbExtents = named<QLabel>("lbExtents", QStringLiteral("   "), this);
    ttMeshProgress = named<QTimer>("ttMeshProgress", this);
    ttMeshProgress->setInterval(1000);

    // The progress display keeps its place while hidden, so nothing else moves.
    for (QWidget* w : {static_cast<QWidget*>(lbInfo), static_cast<QWidget*>(pbar),
                       static_cast<QWidget*>(btCancelImport)}) {
        QSizePolicy sp = w->sizePolicy();
        sp.setRetainSizeWhenHidden(true);
        w->setSizePolicy(sp);
        w->hide();
    }

    // Laid out as designed: a 195-pixel column of controls left of the 700 x 700 preview.
    for (QPushButton* b : {btOpenSHP, btOpenXYZ, btFlipZ, btCancelImport}) b->setFixedSize(195, 25);
    btOK->setFixedSize(96, 25);
    btCancel->setFixedSize(93, 25);
    pbar->setFixedSize(195, 17);
    edNXY->setFixedWidth(75);
    lbInfo->setFixedWidth(195);
    lbInfo->setWordWrap(true);
    pb->setMinimumSize(700, 700);
    pb->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* leftColumn = new QWidget(this);
    leftColumn->setFixedWidth(195);
    auto* left = new QVBoxLayout(leftColumn);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    left->addWidget(btOpenSHP);
    left->addSpacing(23);
    left->addWidget(btOpenXYZ);
    left->addSpacing(17);
    auto* target = new QHBoxLayout;
    target->addWidget(lbNXY);
    target->addStretch(1);
    target->addWidget(edNXY);
    left->addLayout(target);
    left->addSpacing(52);
    left->addWidget(btFlipZ);
    left->addStretch(1);
    left->addWidget(lbInfo);
    left->addSpacing(28);
    left->addWidget(pbar);
    left->addSpacing(28);
    left->addWidget(btCancelImport);
    left->addSpacing(39);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(7);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    buttons->addStretch(1);
    left->addLayout(buttons);

    auto* right = new QVBoxLayout;
    right->setSpacing(16);
    right->addWidget(pb, 1);
    right->addWidget(lbExtents);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 24, 50, 24);
    layout->setSpacing(28);
    layout->addWidget(leftColumn);
    layout->addLayout(right, 1);
    // The width is the sum of margins, control column, gap and preview: 24 + 195 + 28 + 700 + 50 =
    // 997. In height, 24 + 700 + 16 + 24 leaves 13 pixels for the extents line.
    resize(997, 777);

    connect(btOpenSHP, &QPushButton::clicked, this, [this] { btOpenSHPClick(); });
    connect(btOpenXYZ, &QPushButton::clicked, this, [this] { btOpenXYZClick(); });
    connect(btFlipZ, &QPushButton::clicked, this, [this] { btFlipZClick(); });
    // An import runs inside a click handler, which returns only when the work has ended, so this
    // click and the timer's ticks arrive only if events are processed meanwhile.
    connect(btCancelImport, &QPushButton::clicked, this, [this] { btCancelImportClick(); });
    connect(btOK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(ttMeshProgress, &QTimer::timeout, this, [this] { ttMeshProgressTimer(); });
}

VectorImportDialog::~VectorImportDialog() = default;

// Until this is called both imports end without a grid: chooseHeightField() returns -1 and the xyz
// handler returns before reading any points.
void VectorImportDialog::setChoosers(FieldChooserDialog* fieldChooser, XyzFormatDialog* xyzChooser) {
    fieldChooser_ = fieldChooser;
    xyzChooser_ = xyzChooser;
}

void VectorImportDialog::showEvent(QShowEvent* event) {
    ModalDialog::showEvent(event);
    // A spontaneous event comes from the window system, as when a minimised window is restored;
    // the grid must survive that.
    if (event->spontaneous()) return;
    DEM = {};
    regridded_ = false;
    // The extents line describes the grid the dialog holds: none yet.
    lbExtents->setText(QStringLiteral("   "));
    settings_ = {};
    drawPreview();
}

// Closing the dialog during an import comes through here, so it cancels the work too.
void VectorImportDialog::done(int result) {
    // The work stops at its next checkpoint; the dialog's grid stays as it was.
    if (importing_ && progress_) progress_->cancel();
    ModalDialog::done(result);
}

// Hands the grid over by moving it, so a second call gives empty depths. The extents text is read
// from the label, which is blank for part of an import, so call this only when none is running.
geo::ImportedGrid VectorImportDialog::takeImported() {
    geo::ImportedGrid g;
    g.depths = std::move(DEM);
    // A moved-from matrix need not be empty; this makes it so.
    DEM = {};
    g.georeference.easting = easting;
    g.georeference.northing = northing;
    g.georeference.cellsize = cellsize;
    g.extentsText = lbExtents->text().toStdString();
    g.regridded = regridded_;
    g.regriddedHeader = regriddedHeader_;
    g.crs = crs_;
    return g;
}

// Throws a Refusal for text such as "2.5" or "abc". The check comes before the conversion, so
// textToInt sees only whole numbers.
int VectorImportDialog::readTargetLength() const {
    const std::string text = edNXY->text().toStdString();
    if (!geo::isWholeNumber(text, numberFormat)) throw geo::Refusal(geo::kMsgTargetLengthNotWhole);
    const int targetLength = geo::textToInt(text);
    // Refused before any file is chosen: no grid can be made with fewer than 2 cells a side.
    geo::Rasterisation::checkTargetLength(targetLength);
    return targetLength;
}

// Returns an empty string when the user cancels, and then the remembered folder stays as it was.
QString VectorImportDialog::chooseInputFile(const QString& filter) {
    FileDialogOptions options;
    options.caption = QStringLiteral("Open");
    options.directory = openDialogFolder;
    options.filter = filter;
    options.filterIndex = 1;
    const QString file = prompt_.openFileName(this, options);
    // The next open starts in the folder of the file chosen now.
    if (!file.isEmpty()) openDialogFolder = QFileInfo(file).absolutePath();
    return file;
}

void VectorImportDialog::btOpenSHPClick() {
    runCommand(this, prompt_, "btOpenSHPClick", [this] {
        if (importing_) return;
        const int targetLength = readTargetLength();
        // Made after the target length is read, so a refused length leaves the controls alone, and
        // before the file dialog, so each return below puts them back.
        ImportRun run(*this);
        const QString file = chooseInputFile(fileFilter(".shp"));
        if (file.isEmpty()) return;
        const QString baseName = withoutExtension(file);
        // Checked before the field chooser opens, because the fields offered come from that table.
        if (!geo::shapefileTableExists(localPath(baseName)))
            throw geo::Refusal(geo::msgShapefileTableNotFound(baseName.toStdString()));
        // Zero or more is a field of the table, -1 means give up and -2 means heights from the
        // points themselves; the last is passed on to the rasteriser as a flag.
        const int field = chooseHeightField(baseName);
        if (field == -1) return;
        run.clearExtents();
        spdlog::info("Importing shapefile {} (field {}, target length {})", localPath(baseName), field, targetLength);
        PromptMessages messages(prompt_, this);
        // The shapefile's .prj gives the grid's coordinate system.
        const geo::CoordinateSystem crs = geo::coordinateSystemBesideFile(localPath(file), messages);
        const geo::ImportRaster raster =
            geo::rasteriseShapefile(localPath(baseName), field, targetLength, field == -2, run.progress(), messages);
        // The raster of a cancelled run is dropped before showImport(), so the earlier grid, its
        // settings and its preview stay.
        if (run.progress().cancelled()) {
            spdlog::info("Vector import cancelled");
            return;
        }
        showImport(raster, targetLength, crs, messages);
        // Set only after showImport() has returned, so a failure in finishImport() leaves the
        // settings of the earlier grid. Starting from a fresh object also drops a flip made on
        // that grid.
        settings_ = geo::VectorImportSettings{};
        settings_.shapefile = true;
        settings_.path = localPath(file);
        settings_.targetLength = targetLength;
        settings_.field = field;
        // With -2 there is no field whose name could be looked up.
        if (field >= 0) settings_.fieldName = geo::AttributeTable(localPath(baseName) + ".dbf").fieldName(field);
        run.finished();
    });
}

void VectorImportDialog::btOpenXYZClick() {
    runCommand(this, prompt_, "btOpenXYZClick", [this] {
        if (importing_) return;
        const int targetLength = readTargetLength();
        ImportRun run(*this);
        const QString file = chooseInputFile(fileFilter(".xyz"));
        if (file.isEmpty()) return;
        const std::string path = localPath(file);
        if (!geo::isPlainTextFile(path)) throw geo::Refusal(geo::kMsgXyzNotText);
        if (!xyzChooser_) return;
        // The first 15 lines are shown so that the user can see how many rows to ignore and in
        // which order the columns stand.
        xyzChooser_->setFileStart(geo::firstLinesOfFile(path, 15));
        if (xyzChooser_->exec() == mrCancel) return;
        run.clearExtents();
        spdlog::info("Importing xyz file {} (ignore {} rows, {}, target length {})", path, xyzChooser_->ignoreRows(),
                     xyzChooser_->xyzOrder() ? "xyz" : "zxy", targetLength);
        PromptMessages messages(prompt_, this);
        const geo::CoordinateSystem crs = geo::coordinateSystemBesideFile(path, messages);
        const geo::ImportRaster raster = geo::rasteriseXyzFile(path, targetLength, xyzChooser_->ignoreRows(),
                                                           xyzChooser_->xyzOrder(), numberFormat, run.progress(),
                                                           messages);
        if (run.progress().cancelled()) {
            spdlog::info("Vector import cancelled");
            return;
        }
        showImport(raster, targetLength, crs, messages);
        // As for a shapefile, a fresh object first; what an xyz import does not use keeps its
        // default.
        settings_ = geo::VectorImportSettings{};
        settings_.path = path;
        settings_.targetLength = targetLength;
        settings_.skipRows = xyzChooser_->ignoreRows();
        settings_.xyzOrder = xyzChooser_->xyzOrder();
        run.finished();
    });
}

// finishImport() works into a local result, and the grid, its georeference and the extents line
// are replaced only after it returns. If it throws, they still describe the earlier grid.
void VectorImportDialog::showImport(const geo::ImportRaster& raster, int targetLength,
                                    const geo::CoordinateSystem& crs, geo::Messages& messages) {
    applied_ = geo::locationForFile(location_, crs);
    geo::ImportLocation request(applied_.choice);
    geo::ImportedGrid imported = geo::finishImport(raster, targetLength, request, numberFormat, crs, messages);
    lbExtents->setText(q(imported.extentsText));
    easting = imported.georeference.easting;
    northing = imported.georeference.northing;
    cellsize = imported.georeference.cellsize;
    DEM = std::move(imported.depths);
    regridded_ = imported.regridded;
    regriddedHeader_ = imported.regriddedHeader;
    crs_ = imported.crs;
    spdlog::info("Vector import done: {} rows x {} columns", DEM.rows(), DEM.cols());
    drawPreview();
}

int VectorImportDialog::chooseHeightField(const QString& baseName) {
    if (!fieldChooser_) return -1;
    FieldChooserDialog& chooser = *fieldChooser_;
    const std::string base = localPath(baseName);
    const std::vector<std::string> names = geo::ShapefileReader::fieldSummaries(base, numberFormat);
    const std::vector<int> numeric = geo::ShapefileReader::numericFieldIndices(base);
    QStringList numericNames;
    // Only numeric fields are offered, so a row of the chooser is not a field number: with numeric
    // fields 1, 4 and 5, row 1 stands for field 4.
    for (int k : numeric) numericNames << q(names.at(static_cast<std::size_t>(k)));
    chooser.showFields(numericNames);
    const int result = chooser.exec();
    if (result == mrOk) {
        const int row = chooser.chosenRow();
        // OK without a chosen row counts as giving up.
        if (row < 0 || row >= static_cast<int>(numeric.size())) return -1;
        return numeric[static_cast<std::size_t>(row)];
    }
    if (result == mrHeightsFromPoints) return -2;
    return -1;
}

// This only asks for the stop; the open handler finds cancelled() set once the rasteriser returns.
// Outside an import progress_ is null and nothing happens.
void VectorImportDialog::btCancelImportClick() {
    if (progress_) progress_->cancel();
}

void VectorImportDialog::btFlipZClick() {
    if (importing_) return;
    geo::scaleMatrix(DEM, -1);
    // The setting is toggled, so two reversals cancel out as they do in the grid. Without a grid
    // nothing was reversed and nothing is noted.
    if (DEM.rows() > 0) settings_.flip = !settings_.flip;
    drawPreview();
}

void VectorImportDialog::ttMeshProgressTimer() {
    // Both counts are zero until the meshing reports, and the second test also guards the division
    // below.
    if (meshedPoints == 0 || pointsToMesh == 0) return;
    // In thousandths of the bar: 1200 of 5000 points gives 240. The product is taken as a double,
    // because 3,000,000 points times 1000 would overflow an int.
    const int position = geo::safeRound(static_cast<double>(meshedPoints) * 1000 / pointsToMesh, 0);
    const QString text = QStringLiteral("Meshing point ") + QString::number(meshedPoints) + QStringLiteral(" of ") +
                         QString::number(pointsToMesh);
    // Through the import's progress display too, so that its next checkpoint shows the
    // same values rather than its own.
    if (progress_) progress_->setBar(position, 1000);
    pbar->setRange(0, 1000);
    pbar->setValue(position);
    lbInfo->setText(text);
}

// An empty grid passes a null image on, which clears the preview.
void VectorImportDialog::drawPreview() {
    QImage bitmap;
    if (DEM.rows() > 0 && DEM.cols() > 0) {
        const geo::DepthColours colours{clLandStart, clLandEnd, clWaterStart, clWaterEnd};
        // The renderer asks for its pixel memory through this callback, which makes the image at
        // the size it is told. Four bytes a pixel leave no padding between rows, so the buffer can
        // be used as one run of 32-bit values.
        geo::renderDepthImage(DEM, colours, [&bitmap](int width, int height) {
            bitmap = QImage(width, height, QImage::Format_RGBX8888);
            // QImage reports failed memory by being null; the exception keeps the renderer from
            // writing through a null pointer.
            if (bitmap.isNull()) throw std::bad_alloc();
            return reinterpret_cast<std::uint32_t*>(bitmap.bits());
        });
    }
    pb->setPicture(bitmap);
}

}  // namespace geoui
