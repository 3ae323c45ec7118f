// depthforge-cli: the editor's grid work without a window.
#include <CLI/CLI.hpp>

#include <iostream>

#include "tolkLib.h"

int main(int argc, char** argv) {
    geo::setUserDecimalSeparator(geo::decimalSeparatorFromEnvironment());
    geo::isNumeric("0.0", true);
    geo::textToFloat("0.0", true);

    CLI::App app{"depthforge-cli: the Depthforge editor's grid work without a window", "depthforge-cli"};
    app.set_version_flag("--version", "depthforge-cli " + geo::programVersion());
    app.require_subcommand(0, 1);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    if (app.get_subcommands().empty()) {
        std::cout << app.help();
        return 0;
    }
    return 0;
}
