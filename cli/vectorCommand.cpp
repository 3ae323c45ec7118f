#include "vectorCommand.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include "cliSupport.h"
#include "atomicFileWriter.h"
#include "dataSetFiles.h"
#include "errors.h"
#include "gridExport.h"
#include "rasterProbe.h"
#include "rasterLoader.h"
#include "shapefileReader.h"
#include "textReader.h"
#include "numberText.h"
#include "userMessages.h"
#include "vectorImport.h"

namespace cli {

namespace {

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
            throw CommandError(geo::kMsgNoNumericFields);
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
    const geo::NumberFormat f = o.common.numbers;
    const int target = o.target;
    geo::DataSet data;
    geo::LocationChoice choice;
    choice.setZoneFromText(o.zone);
    choice.positionsInDegrees = o.degrees;

    WarningPrinter messages(o.common.quiet);
    geo::VectorImportSettings settings;
    settings.shapefile = isShapefilePath(o.vector);
    // Standard input is read through a file of its own; a .prj is looked for only
    // beside a named file.
    settings.path = settings.shapefile ? o.vector : readablePath(o.vector);
    settings.targetLength = target;
    settings.skipRows = o.skipRows;
    settings.xyzOrder = !o.zxy;
    settings.flip = o.flip;
    if (settings.shapefile) {
        const std::string base = o.vector.substr(0, o.vector.size() - 4);
        // The shapefile itself first: a missing x.shp is not a missing x.dbf.
        geo::ShapefileReader::checkShapefile(base);
        if (!geo::shapefileTableExists(base)) throw geo::Refusal(geo::msgShapefileTableNotFound(base));
        settings.field = o.zFromPoints ? -2 : chooseField(base, o.field);
    }
    const geo::CoordinateSystem crs =
        geo::isStandardStream(o.vector) ? geo::CoordinateSystem{} : geo::coordinateSystemBesideFile(o.vector, messages);
    // The file's own system wins over --degrees: said and refused before any work.
    const geo::AppliedLocation applied = geo::locationForFile(choice, crs);
    if (!applied.note.empty()) throw CommandError(degreesRefusal(o.vector, applied.note));
    data.location = applied.choice;
    geo::ImportedGrid imported;
    {
        TerminalProgress progress("Gridding", o.common.quiet);
        geo::ImportLocation location(applied.choice);
        imported = geo::importVectorData(settings, location, f, crs, progress, messages);
    }
    // A grid without data is taken over and written all the same, with the editor's warning.
    geo::takeOverImport(imported, data.grid.matrix, data.header, messages);

    TerminalProgress writing("Writing", o.common.quiet);
    geo::saveDataSetRange(o.out.file, geo::wholeGridRange(data.grid.matrix), o.xyz, o.out.save, data.grid,
                          data.header, f, writing, messages);
    return 0;
}

}  // namespace cli
