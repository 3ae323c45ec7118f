#pragma once
// What every depthforge-cli command shares: the raster load with its common options,
// warnings and errors on standard error, progress on a terminal, numbers as text.

#include <stdexcept>
#include <string>
#include <vector>

#include "editableGrid.h"
#include "rasterHeader.h"
#include "importLocation.h"
#include "messages.h"
#include "progress.h"
#include "rasterLoader.h"

namespace cli {

// A failure of the command: printed as "error: TEXT", exit code 1.
struct CommandError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The options of every command that loads a raster FILE, as typed.
struct RasterOptions {
    std::string file;
    std::string maxDepth = "12000";   // the editor's edit text: a non-number means 12000
    std::string maxHeight = "12000";
    std::string zone;                 // as typed in the Options dialog; invalid: no zone
    bool degrees = false;             // header positions and steps are degrees
    bool force = false;               // load a file that does not look like plain text
};

// Prints each message as "warning: TEXT" when it arises and keeps it.
class WarningPrinter : public geo::Messages {
public:
    void information(const std::string& text) override;
    std::vector<std::string> texts;
};

// Progress as one line on standard error, only when that is a terminal.
class TerminalProgress : public geo::Progress {
public:
    explicit TerminalProgress(std::string label);
    ~TerminalProgress() override;
    void setMaximum(int m) override { max_ = m; }
    void setPosition(int p) override { pos_ = p; }
    void setStep(int s) override { step_ = s; }
    void stepIt() override;
    void stepBy(int n) override;
    void show() override;
    void hide() override;
    void yield() override;

private:
    void draw();
    std::string label_;
    bool enabled_ = false;
    bool shown_ = false;
    int max_ = 100, pos_ = 0, step_ = 10, drawn_ = -1;
};

// The data set of one command run: the grid, the program's header record and the
// import location (the program's one instance).
struct DataSet {
    geo::EditableGrid grid;
    geo::RasterHeader header;
    geo::ImportLocation& location = geo::importedLocation;
    geo::RasterLoadResult load;
};

// The editor's "Import raster file" on the options: the plain-text test (an error
// unless forced), the zone and degrees choice, then the load. Warnings are printed as
// they arise and collected in `warnings`.
void loadRaster(const RasterOptions& options, DataSet& data, WarningPrinter& warnings);

// A number of the user's format read as the editor reads its limit edits: the value when
// it is numeric, otherwise the fallback.
double limitValue(const std::string& text, double fallback);

// The shortest text that reads back as the same float, in the user's number format.
std::string floatText(float v);

}  // namespace cli
