// depthforge: the editor for bathymetry grids.

#include <QApplication>

#include "prompt.h"
#include "startup.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    geoui::QtPrompt prompt;
    geoui::Editor program(prompt);
    program.show();
    return app.exec();
}
