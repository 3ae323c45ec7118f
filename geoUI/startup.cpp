#include "startup.h"

#include <spdlog/spdlog.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressBar>

#include <filesystem>
#include <system_error>

#include "aboutDialog.h"
#include "dataReductionDialog.h"
#include "editorSettings.h"
#include "errorLog.h"
#include "fieldChooserDialog.h"
#include "fileChecks.h"
#include "mainWindow.h"
#include "numberFormat.h"
#include "numberText.h"
#include "optionsDialog.h"
#include "programVersion.h"
#include "prompt.h"
#include "qtProgress.h"
#include "splashWindow.h"
#include "vectorImportDialog.h"
#include "xyzFormatDialog.h"

namespace geoui {

namespace {

QString intText(std::int64_t n) { return QString::fromStdString(geo::intToText(n)); }

// The log folder "<local app data>/Vantor Ltd/Logs/" (each failure to make a folder is
// reported, start-up goes on), and the error log in it.
void startLogging(Prompt& prompt, QWidget* parent) {
    namespace fs = std::filesystem;
    const std::string folder = geo::localAppDataFolder() + "/Vantor Ltd/";
    std::error_code ec;
    if (!fs::is_directory(folder, ec) && !fs::create_directories(folder, ec)) {
        prompt.information(parent, QStringLiteral("Temp directory add failed with error : ") + intText(ec.value()));
    }
    const std::string logs = folder + "Logs/";
    if (!fs::is_directory(logs, ec) && !fs::create_directories(logs, ec)) {
        prompt.information(parent, QStringLiteral("Logs directory create at ") + QString::fromStdString(logs) +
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

// The main window's creation steps.
void prepareMainWindow(MainWindow& window, Prompt& prompt, SplashWindow& splash, const QString& fileToOpen) {
    startLogging(prompt, &window);
    LogScope scope("Main window creation");
    spdlog::info("Depthforge {}", geo::programVersion());
    // Numbers are read and written in the user's format, the system locale's.
    spdlog::info("Decimal separator '{}'", systemNumberFormat().decimalSeparator);
    window.setHelpFile(helpFileFor(QCoreApplication::applicationDirPath()));
    window.applySettings();
    QtProgress progress(splash.progressBar(), nullptr, fileLook());
    if (window.offerToRestoreSession(progress)) return;
    if (!fileToOpen.isEmpty()) {
        window.loadStartFile(fileToOpen, progress);
        return;
    }
    for (const QString& recent : EditorSettings().recentFiles()) {
        if (!QFileInfo(recent).isFile()) continue;
        spdlog::info("Starting on the most recent file {}", recent.toStdString());
        window.loadStartFile(recent, progress);
        return;
    }
    window.loadStartupGrid(QString::fromLatin1(kStartupFile), progress);
}

}  // namespace

QString helpFileFor(const QString& programFolder) {
    const QString name = QStringLiteral("Vantor help.html");
    const QString beside = QDir(programFolder).filePath(name);
    // DF_INSTALLED_HELP: the help file's folder relative to the installed program's.
    const QString installed = QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral(DF_INSTALLED_HELP) + '/' + name));
    if (QFileInfo::exists(beside) || !QFileInfo::exists(installed)) return beside;
    return installed;
}

Editor::Editor(Prompt& prompt, const QString& fileToOpen) {
    auto* splash = new SplashWindow();
    splash_ = splash;
    splash->show();
    // Painted at once: the event loop does not run until the start-up grid is loaded.
    splash->repaint();
    QApplication::processEvents();

    // The application title. Not the display name: Qt would add that to every window's
    // title ("About — Depthforge") where the dialogs have captions of their own.
    QApplication::setApplicationName(QStringLiteral("Depthforge"));

    mainWindow_ = std::make_unique<MainWindow>(prompt, splash);
    MainWindow* main = mainWindow_.get();
    prepareMainWindow(*main, prompt, *splash, fileToOpen);

    geo::LocationChoice& location = main->location();
    about_ = new AboutDialog(main);
    vectorImport_ = new VectorImportDialog(prompt, location, main);
    fieldChooser_ = new FieldChooserDialog(main);
    xyzFormat_ = new XyzFormatDialog(main);
    dataReduction_ = new DataReductionDialog(prompt, main);
    options_ = new OptionsDialog(location, main->exportDecimals(), main);
    vectorImport_->setChoosers(fieldChooser_, xyzFormat_);
    main->setDialogs(about_, options_, dataReduction_, vectorImport_);
}

Editor::~Editor() {
    mainWindow_.reset();
    // Freed with the first picture; still here only when the window was never shown.
    delete splash_.data();
}

SplashWindow* Editor::splashWindow() const { return splash_; }

void Editor::show(bool maximized) {
    mainWindow_->restoreLayout();
    if (maximized && EditorSettings().windowGeometry().isEmpty())
        mainWindow_->showMaximized();
    else
        mainWindow_->show();
}

}  // namespace geoui
