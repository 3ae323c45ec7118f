/*
 * Shows the message boxes, file dialogs and small questions put to the user, and builds filter
 * lists for file dialogs. Both file name methods end in runFileDialog, which turns a bar-separated
 * filter into Qt's form and repeats the dialog until it has a usable name or a cancel. A cancel
 * travels in the return value: empty text, -1, false or SaveChoice::cancel. The filter builders
 * walk the file format table, and the order of their entries decides what a 1-based filter index
 * selects.
 */
#include "prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

#include "channelDialog.h"
#include "dataSetFiles.h"
#include "fileFormats.h"

namespace geoui {

namespace {

QString boxTitle() { return QApplication::applicationName(); }

// The index counts from 1: with "A (*.a);;B (*.b)", 2 gives "B (*.b)", while 0 or 3 falls back to
// the first entry.
QString selectedFilterOf(const QString& qtFilter, int index) {
    const QStringList parts = qtFilter.split(QStringLiteral(";;"));
    if (index >= 1 && index <= parts.size()) return parts[index - 1];
    return parts.isEmpty() ? QString() : parts.first();
}

QString runFileDialog(QWidget* parent, FileDialogOptions& options, bool save) {
    QFileDialog dialog(parent, options.caption, options.directory);
    QCheckBox* check = nullptr;
    if (!options.checkBoxText.isEmpty()) {
        // Qt's own dialog, which takes a control of ours below its file list.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // The cast gives null if the dialog's layout is not a grid; the dialog then runs without
        // the box and checkBoxChecked keeps its value.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            check = new QCheckBox(options.checkBoxText, &dialog);
            check->setObjectName(options.checkBoxName);
            check->setChecked(options.checkBoxChecked);
            // rowCount() is one past the last row, so the box gets a new row, and the span of -1
            // stretches it to the right edge.
            grid->addWidget(check, grid->rowCount(), 0, 1, -1);
        }
    }
    const QString filter = qtFileFilter(options.filter);
    dialog.setNameFilter(filter);
    // The selected filter has to be one of the strings just set, so it is cut from the converted
    // text rather than from options.filter.
    dialog.selectNameFilter(selectedFilterOf(filter, options.filterIndex));
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(options.defaultSuffix);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.promptOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // The same dialog object is run again after the warning, so the user can correct the choice or
    // cancel.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted) return {};
        const QStringList files = dialog.selectedFiles();
        if (files.isEmpty()) return {};
        // A save goes into a folder that exists; the dialog itself would take any name.
        const QFileInfo chosen(files.first());
        if (check) options.checkBoxChecked = check->isChecked();
        if (!save || chosen.absoluteDir().exists()) return files.first();
        QMessageBox::warning(&dialog, boxTitle(),
                             QStringLiteral("The folder %1 does not exist.")
                                 .arg(QDir::toNativeSeparators(chosen.absolutePath())),
                             QMessageBox::Ok);
    }
}

}  // namespace

// Reads name and pattern pairs: "Grids|*.asc;*.txt|All|*.*" becomes "Grids (*.asc *.txt);;All
// (*)". A last part without a partner is dropped, and so is a pair with an empty name, which moves
// later entries down one filter index.
QString qtFileFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) continue;
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // "*.*" means every file; here it would want a dot in the name.
        QStringList each = patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (QString& pattern : each)
            if (pattern == QStringLiteral("*.*")) pattern = QStringLiteral("*");
        patterns = each.join(QLatin1Char(' '));
        out << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

void QtPrompt::information(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, boxTitle(), text, QMessageBox::Ok);
}

void QtPrompt::error(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, boxTitle(), text, QMessageBox::Ok);
}

bool QtPrompt::confirm(QWidget* parent, const QString& text) {
    return QMessageBox::question(parent, boxTitle(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
           QMessageBox::Yes;
}

SaveChoice QtPrompt::askSaveChanges(QWidget* parent, const QString& text) {
    switch (QMessageBox::question(parent, boxTitle(), text,
                                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save)) {
        case QMessageBox::Save:
            return SaveChoice::save;
        case QMessageBox::Discard:
            return SaveChoice::discard;
        // Closing the box counts as Cancel, so unsaved changes are discarded just when the user
        // picks Discard.
        default:
            return SaveChoice::cancel;
    }
}

QString QtPrompt::openFileName(QWidget* parent, FileDialogOptions& options) {
    return runFileDialog(parent, options, false);
}

QString QtPrompt::saveFileName(QWidget* parent, const FileDialogOptions& options) {
    // runFileDialog writes the check box state into its options; the copy takes that write, so a
    // save does not report the state to its caller.
    FileDialogOptions own = options;
    return runFileDialog(parent, own, true);
}

// The dialog returns text, which is looked up again in the list: with items A, B, A, picking the
// last gives 0. Entries need distinct texts for the index to be exact.
int QtPrompt::chooseItem(QWidget* parent, const QString& text, const QStringList& items) {
    bool ok = false;
    const QString chosen = QInputDialog::getItem(parent, boxTitle(), text, items, 0, false, &ok);
    return ok ? static_cast<int>(items.indexOf(chosen)) : -1;
}

// The request is replaced only after OK; any other result leaves the caller's values as they were.
bool QtPrompt::askChannel(QWidget* parent, ChannelRequest& request, bool drawnAvailable) {
    ChannelDialog dialog(*this, parent);
    dialog.setRequest(request, drawnAvailable);
    if (dialog.exec() != mrOk) return false;
    request = dialog.request();
    return true;
}

// Both a cancel and OK on an empty line satisfy isEmpty(), so that test alone does not tell them
// apart.
QString QtPrompt::askText(QWidget* parent, const QString& text, const QString& initial) {
    bool ok = false;
    const QString typed = QInputDialog::getText(parent, boxTitle(), text, QLineEdit::Normal, initial, &ok);
    return ok ? typed : QString();
}

namespace {

bool inThisBuild(const geo::FileFormat& f) { return !f.needsGdal || geo::gdalFormatsAvailable(); }

QString joined(const std::vector<std::string>& entries) {
    QStringList parts;
    for (const std::string& e : entries) parts << QString::fromStdString(e);
    return parts.join(QLatin1Char('|'));
}

}  // namespace

QString gridOpenFilter() {
    std::vector<std::string> entries{std::string(geo::kAllFilesFilter)};
    for (const geo::FileFormat& f : geo::fileFormats())
        if (f.role == geo::FormatRole::grid && f.reads && inThisBuild(f)) entries.push_back(geo::filterEntry(f));
    return joined(entries);
}

// ownEnding must not be null. The lookup takes a file name, so ".asc" is passed as "grid.asc". A
// format found there leads the list; otherwise the all-files entry comes first. The loop adds only
// writable grid formats that need GDAL.
QString gridSaveFilter(const char* ownEnding) {
    std::vector<std::string> entries;
    if (const geo::FileFormat* own = geo::formatOfEnding(geo::FormatRole::grid, std::string("grid") + ownEnding))
        entries.push_back(geo::filterEntry(*own));
    entries.emplace_back(geo::kAllFilesFilter);
    for (const geo::FileFormat& f : geo::fileFormats())
        if (f.role == geo::FormatRole::grid && f.writes && f.needsGdal && inThisBuild(f))
            entries.push_back(geo::filterEntry(f));
    return joined(entries);
}

QString fileFilter(const char* ending) {
    std::vector<std::string> entries;
    // The comparison is exact, case included. Once one format has matched, the entries.empty()
    // test keeps later ones with the same ending out; an unknown ending leaves the all-files entry
    // alone.
    for (const geo::FileFormat& f : geo::fileFormats())
        for (std::string_view e : f.endings)
            if (e == ending && entries.empty()) entries.push_back(geo::filterEntry(f));
    entries.emplace_back(geo::kAllFilesFilter);
    return joined(entries);
}

}  // namespace geoui
