// depthforge: the editor for bathymetry grids. `depthforge [FILE]` starts on FILE.

#include <spdlog/spdlog.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "dataSetFiles.h"
#include "editLog.h"
#include "mainWindow.h"
#include "programVersion.h"
#include "prompt.h"
#include "startup.h"

int main(int argc, char** argv) {
    // Rasters of the format libraries are read in a process of this program, so that a
    // library crashing on a damaged file leaves the editor and its data set as they were;
    // what those libraries print goes to our log.
    if (const std::optional<int> readerExit = geo::startRasterReading(
            argc, argv, [](const std::string& text) { spdlog::warn("Format library: {}", text); }))
        return *readerExit;
    // Where a package or a script asks what is installed: no window, no display needed.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        QCoreApplication core(argc, argv);
        std::printf("depthforge %s\nHelp file: %s\n", geo::programVersion().c_str(),
                    geoui::helpFileFor(QCoreApplication::applicationDirPath()).toLocal8Bit().constData());
        return 0;
    }
    QApplication app(argc, argv);
    // Qt has taken its own options out; the first argument left names the file.
    const QStringList arguments = QApplication::arguments();
    QString fileToOpen;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (!arguments[i].startsWith(QLatin1Char('-'))) {
            fileToOpen = arguments[i];
            break;
        }
    geoui::QtPrompt prompt;
    geoui::Editor program(prompt, fileToOpen);
    program.show();
    // The tests' stand-in for a user at the mouse: the steps of an edit log applied to
    // the data set on screen as the commands apply them, so that a real process can be
    // ended part-way through a session.
    const QByteArray steps = qgetenv("DEPTHFORGE_TEST_STEPS");
    if (!steps.isEmpty()) {
        QTimer::singleShot(0, &program.mainWindow(), [&program, path = QFile::decodeName(steps)] {
            try {
                program.mainWindow().applyEdits(geo::readEditLogFile(QFile::encodeName(path).toStdString()).steps);
            } catch (const std::exception& e) {
                spdlog::error("The test steps of {} were not applied: {}", path.toStdString(), e.what());
            }
        });
    }
    return app.exec();
}
