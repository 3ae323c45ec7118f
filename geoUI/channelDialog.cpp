/*
 * Moves a ChannelRequest into the boxes of a dialog and reads it back out. The constructor builds
 * the controls and fills them through setRequest with a default request, so a centreline source is
 * chosen from the start. A caller can then set its own values, run the dialog and take request()
 * once it ends with mrOk. The three radio buttons hold the choice of source, and followSource
 * enables the input that belongs to it. OK closes without checking the centreline's text, which
 * request() passes on for the caller to judge.
 */
#include "channelDialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "prompt.h"

namespace geoui {

namespace {

// Three decimals are needed for the smallest width, 0.001, to be shown and typed. With keyboard
// tracking off, a number being typed becomes the box's value when editing ends, by Enter or by
// leaving the box, not at each key. The parent owns the box.
QDoubleSpinBox* spinBox(const char* name, double from, double to, const QString& suffix, QWidget* parent) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(from, to);
    box->setDecimals(3);
    box->setSuffix(suffix);
    box->setKeyboardTracking(false);
    return box;
}

}  // namespace

ChannelDialog::ChannelDialog(Prompt& prompt, QWidget* parent) : ModalDialog(parent), prompt_(prompt) {
    setObjectName(QStringLiteral("ChannelForm"));
    setWindowTitle(QStringLiteral("Dredge channel"));
    const QString m = QStringLiteral(" m");
    width_ = spinBox("edChannelWidth", 0.001, 1e6, m, this);
    depth_ = spinBox("edChannelDepth", -1e5, 1e5, m, this);
    slope_ = spinBox("edChannelSlope", 0, 1000, QString(), this);
    slope_->setPrefix(QStringLiteral("1 : "));
    overdepth_ = spinBox("edChannelOverdepth", 0, 1e4, m, this);
    sections_ = spinBox("edChannelSections", 0, 1e7, m, this);
    // The special text stands in for the box's minimum, here 0, which ChannelRequest takes as no
    // cross-sections. Raising the minimum would move the text to another value.
    sections_->setSpecialValueText(QStringLiteral("no sections"));

    auto* design = new QGroupBox(QStringLiteral("Design"), this);
    auto* form = new QFormLayout(design);
    form->addRow(QStringLiteral("Bottom width"), width_);
    form->addRow(QStringLiteral("Design depth (positive down)"), depth_);
    form->addRow(QStringLiteral("Side slope (vertical : horizontal)"), slope_);
    form->addRow(QStringLiteral("Allowed overdepth"), overdepth_);
    form->addRow(QStringLiteral("Cross-sections every"), sections_);

    auto* source = new QGroupBox(QStringLiteral("Centreline"), this);
    auto* grid = new QGridLayout(source);
    drawn_ = new QRadioButton(QStringLiteral("The line clicked on the picture"), source);
    drawn_->setObjectName(QStringLiteral("rbCentrelineDrawn"));
    typed_ = new QRadioButton(QStringLiteral("Typed in map coordinates:"), source);
    typed_->setObjectName(QStringLiteral("rbCentrelineTyped"));
    typedLine_ = new QLineEdit(source);
    typedLine_->setObjectName(QStringLiteral("edCentreline"));
    typedLine_->setPlaceholderText(QStringLiteral("X,Y;X,Y;..."));
    fromFile_ = new QRadioButton(QStringLiteral("A line of a file:"), source);
    fromFile_->setObjectName(QStringLiteral("rbCentrelineFile"));
    file_ = new QLineEdit(source);
    file_->setObjectName(QStringLiteral("edCentrelineFile"));
    file_->setPlaceholderText(QStringLiteral("shapefile, GeoPackage, GeoJSON, KML, ... or a CSV of x,y"));
    browse_ = new QPushButton(QStringLiteral("Browse..."), source);
    browse_->setObjectName(QStringLiteral("btCentrelineBrowse"));
    grid->addWidget(drawn_, 0, 0, 1, 3);
    grid->addWidget(typed_, 1, 0);
    grid->addWidget(typedLine_, 1, 1, 1, 2);
    grid->addWidget(fromFile_, 2, 0);
    grid->addWidget(file_, 2, 1);
    grid->addWidget(browse_, 2, 2);
    grid->setColumnStretch(1, 1);
    // A switch of source emits toggled twice, once for the button left and once for the one
    // chosen. followSource reads the buttons' state instead of the signal's argument, so the order
    // of the two does not matter.
    for (QRadioButton* b : {drawn_, typed_, fromFile_}) connect(b, &QRadioButton::toggled, this, [this] { followSource(); });
    connect(browse_, &QPushButton::clicked, this, [this] { browse(); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { done(mrOk); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(design);
    layout->addWidget(source);
    layout->addWidget(buttons);
    // This has to follow the creation of all the controls it fills. The default request asks for
    // the clicked line, which is not available here, so the dialog starts on the typed source with
    // a width of 20 and sections every 50 m.
    setRequest({}, false);
}

void ChannelDialog::setRequest(const ChannelRequest& request, bool drawnAvailable) {
    width_->setValue(request.design.bottomWidth);
    depth_->setValue(request.design.depth);
    slope_->setValue(request.design.slope);
    overdepth_->setValue(request.design.overdepth);
    sections_->setValue(request.sections);
    typedLine_->setText(request.typed);
    file_->setText(request.file);
    drawn_->setEnabled(drawnAvailable);
    drawn_->setToolTip(drawnAvailable ? QString()
                                      : QStringLiteral("Click the line on the picture first: a right click at each of "
                                                       "its vertices"));
    using C = ChannelRequest::Centreline;
    // Without a line clicked, typing it is the nearest way.
    const C source = !drawnAvailable && request.centreline == C::drawn ? C::typed : request.centreline;
    (source == C::drawn ? drawn_ : source == C::typed ? typed_ : fromFile_)->setChecked(true);
    // setChecked emits nothing when the button was already checked, so the inputs are brought in
    // line here in any case.
    followSource();
}

ChannelRequest ChannelDialog::request() const {
    ChannelRequest r;
    // The file is the fallback: it is taken whenever neither of the other two buttons is checked.
    r.centreline = drawn_->isChecked()   ? ChannelRequest::Centreline::drawn
                   : typed_->isChecked() ? ChannelRequest::Centreline::typed
                                         : ChannelRequest::Centreline::file;
    r.typed = typedLine_->text().trimmed();
    r.file = file_->text().trimmed();
    // The braces fill the design by position: bottom width, depth, slope, overdepth. Two swapped
    // values would still compile.
    r.design = {width_->value(), depth_->value(), slope_->value(), overdepth_->value()};
    r.sections = sections_->value();
    return r;
}

// A disabled edit keeps its text, and request() returns it too; the centreline field tells which
// of the texts counts.
void ChannelDialog::followSource() {
    typedLine_->setEnabled(typed_->isChecked());
    file_->setEnabled(fromFile_->isChecked());
    browse_->setEnabled(fromFile_->isChecked());
}

void ChannelDialog::browse() {
    FileDialogOptions dialog;
    dialog.caption = QStringLiteral("Centreline from file");
    dialog.filter = QStringLiteral(
        "Vector files|*.shp;*.gpkg;*.geojson;*.json;*.kml;*.kmz;*.gml;*.csv;*.txt|All files|*.*");
    const QString file = prompt_.openFileName(this, dialog);
    // An empty name means no file was chosen, and the path already in the edit stays.
    if (!file.isEmpty()) file_->setText(file);
}

}  // namespace geoui
