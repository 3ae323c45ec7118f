// depthforge: the editor for bathymetry grids.

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>

#include "programVersion.h"
#include "prompt.h"
#include "startup.h"

int main(int argc, char** argv) {
    // Where a package or a script asks what is installed: no window, no display needed.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        QCoreApplication core(argc, argv);
        std::printf("depthforge %s\nHelp file: %s\n", geo::programVersion().c_str(),
                    geoui::helpFileFor(QCoreApplication::applicationDirPath()).toLocal8Bit().constData());
        return 0;
    }
    QApplication app(argc, argv);
    geoui::QtPrompt prompt;
    geoui::Editor program(prompt);
    program.show();
    return app.exec();
}
