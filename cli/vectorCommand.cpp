#include "vectorCommand.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include "cliSupport.h"
#include "gridExport.h"
#include "rasterProbe.h"
#include "rasterLoader.h"
#include "shapefileReader.h"
#include "numberText.h"
#include "vectorImport.h"

namespace cli {

namespace {

// Prints each message as a warning, one behind: when the import is abandoned after a
// message (a field that is not a number), that message is the command's error instead.
class ImportMessages : public geo::Messages {
public:
    ~ImportMessages() override { flush(); }
    void information(const std::string& text) override {
        flush();
        pending_ = text;
        hasPending_ = true;
    }
    void flush() {
        if (hasPending_) std::cerr << "warning: " << pending_ << '\n';
        hasPending_ = false;
    }
    std::string takeLast() {
        const bool had = hasPending_;
        hasPending_ = false;
        return had ? pending_ : "The import was abandoned";
    }

private:
    std::string pending_;
    bool hasPending_ = false;
};

bool isShapefilePath(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".shp";
}

// The field chooser's answer: the named numeric field, or the first numeric one.
int chooseField(const std::string& baseName, const std::string& name) {
    const std::vector<int> numeric = geo::ShapefileReader::numericFieldIndices(baseName);
    if (name.empty()) {
        if (numeric.empty())
            // The editor's words; --z-from-points is the "from points" choice they point to.
            throw CommandError("Database contains no numerical fields, getting height data from points may be possible");
        return numeric.front();
    }
    const geo::AttributeTable table(baseName + ".dbf");
    const int field = table.fieldIndex(name);
    if (field < 0) throw CommandError("The attribute table " + baseName + ".dbf has no field " + name);
    if (std::find(numeric.begin(), numeric.end(), field) == numeric.end())
        throw CommandError("The field " + name + " of " + baseName + ".dbf is not numeric");
    return field;
}

}  // namespace

int runGrid(const GridVectorOptions& o) {
    if (!geo::isWholeNumber(o.target)) throw CommandError("Integer value required for target x or y length");
    const int target = geo::textToInt(o.target);
    geo::importedLocation.setZoneFromText(o.zone);
    geo::importedLocation.positionsInDegrees = o.degrees;

    ImportMessages messages;
    geo::TWrappedBool cancel;
    geo::TWrappedInt meshed, meshTotal;
    geo::Extents extents;
    geo::DoubleMatrix raster;
    {
        TerminalProgress progress("Gridding");
        if (isShapefilePath(o.vector)) {
            const std::string base = o.vector.substr(0, o.vector.size() - 4);
            if (!geo::shapefileTableExists(base)) throw CommandError(geo::msgShapefileTableNotFound(base));
            const int field = o.zFromPoints ? -2 : chooseField(base, o.field);
            raster = geo::shapefileToDEM(base, field, target, o.zFromPoints, 1, extents, cancel, meshed, meshTotal,
                                         progress, messages);
        } else {
            if (!geo::isPlainTextFile(o.vector))
                throw CommandError("Could not open, the file contains non-ascii characters");
            raster = geo::xyzFileToDEM(o.vector, target, o.skipRows, !o.zxy, 1, extents, cancel, meshed, meshTotal,
                                       progress, messages);
        }
    }
    if (cancel.b) throw CommandError(messages.takeLast());

    geo::ImportedGrid imported = geo::finishImport(raster, extents, target);
    raster.clear();
    if (o.flip) geo::scaleMatrix(imported.DEM, -1);
    geo::EditableGrid grid;
    geo::RasterHeader header;
    // A grid without data is taken over and written all the same, with the editor's warning.
    geo::takeOverImport(imported, grid.matrix, header, messages);
    messages.flush();

    TerminalProgress writing("Writing");
    if (const std::string message =
            geo::saveSelection(o.out, geo::resetExportRange(grid.matrix), o.xyz, grid, header, writing);
        !message.empty())
        throw CommandError(message);
    return 0;
}

}  // namespace cli
