/*
 * Moves data sets, surveys, isobaths and regions between memory and files, choosing between GDAL
 * and the program's own text formats. DF_HAVE_GDAL decides at compile time what is possible:
 * without it, text grids and coordinate CSV files still work and the rest is refused with a
 * message. Loading goes through loadDataSetFile, which asks readsThroughGdal and fills the same
 * DataSet either way; patching reuses it to read each survey before resampling it onto the base
 * grid. The grid savers first settle a raster format, where an empty string means a text grid, and
 * a text grid with a known coordinate system gets a .prj beside it.
 */
#include "dataSetFiles.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

#include <fmt/format.h>

#include "atomicFileWriter.h"
#include "buildFormats.h"
#include "errors.h"
#include "fileChecks.h"
#include "fileFormats.h"
#include "filePaths.h"
#include "gridExport.h"
#include "rasterProbe.h"
#include "userMessages.h"

#if DF_HAVE_GDAL
#include "contours.h"
#include "coordinateSystems.h"
#include "latLongConverter.h"
#include "rasterFiles.h"
#include "gridResampling.h"
#include "regionFiles.h"
#endif

namespace geo {

namespace {

// The cells of a range of the grid, edits included; rows and columns beyond it left out.
[[maybe_unused]] FloatMatrix valuesOfRange(const EditCellMatrix& grid, const CellRange& range) {
    // Only the far ends are clipped. A negative first row or column would read before the matrix,
    // so callers have to rule it out. For a grid of 100 rows, a range of rows 90 to 120 gives 99 -
    // 90 + 1 = 10 rows.
    const int lastRow = std::min(range.lastRow, grid.rows() - 1);
    const int lastColumn = std::min(range.lastColumn, grid.cols() - 1);
    // A range that starts beyond the grid would give a negative size; it becomes 0 and the loops
    // do not run.
    const int rows = std::max(0, lastRow - range.firstRow + 1), cols = std::max(0, lastColumn - range.firstColumn + 1);
    FloatMatrix out(rows, cols);
    for (int r = 0; r < rows; ++r) {
        const EditCell* in = grid.data() + static_cast<std::size_t>(range.firstRow + r) * grid.cols() + range.firstColumn;
        float* o = out.data() + static_cast<std::size_t>(r) * cols;
        for (int c = 0; c < cols; ++c) o[c] = in[c].val();
    }
    return out;
}

#if DF_HAVE_GDAL

// A range of a grid of R rows as a GDAL file places it: its corner and steps, in the
// header's coordinate system; without a header, positions count cells.
GridFileHeader fileHeaderOf(const RasterHeader& header, const CellRange& range, int gridRows, const FloatMatrix& v) {
    GridFileHeader h;
    h.ncols = v.cols();
    h.nrows = v.rows();
    h.georeferenced = header.isEsri;
    if (header.isEsri) {
        h.easting = header.easting + range.firstColumn * header.dx;
        // Uses the rows actually cut out, not range.lastRow, so a clipped range still gets the
        // right corner. With 100 grid rows, firstRow 10 and 20 rows cut, the last row is 29 and
        // the corner lies 70 rows above the grid's own.
        h.northing = header.northing + (gridRows - 1 - (range.firstRow + v.rows() - 1)) * header.dy;
        h.dx = header.dx;
        h.dy = header.dy;
    }
    h.crs = header.crs;
    return h;
}

// The .prj beside an ESRI grid written to path, for a known system.
void writePrjBeside(const std::string& path, const RasterHeader& header, Messages& messages) {
    // A standard stream has no folder to put a second file in, and without an ESRI header or a
    // known system there is nothing to describe.
    if (!header.isEsri || !header.crs.known() || isStandardStream(path)) return;
    std::filesystem::path prj = toPath(path);
    // Compared in lower case, so a grid saved as "x.PRJ" is recognised too; going on would replace
    // the grid just written with the projection text.
    if (lowerAscii(fromPath(prj.extension())) == ".prj") return;  // the grid itself has the name
    prj.replace_extension(".prj");
    std::string text;
    try {
        text = esriPrjText(header.crs);
    } catch (const CoordinateSystemError& e) {
        // The grid is already on disk at this point, so a system that has no ESRI text costs a
        // message and not the save.
        messages.information("No .prj file was written beside " + path + ": " + e.what());
        return;
    }
    AtomicFileWriter out(fromPath(prj));
    out.write(text);
    out.commit();
}

void writeThroughGdal(const std::string& path, const std::string& rasterFormat, const FloatMatrix& values,
                      const GridFileHeader& fileHeader, const GridSaveOptions& options, Progress& progress) {
    ProgressScope scope(progress);
    // The write is a single call with no progress of its own, so the bar shows just its start and
    // its end.
    progress.report(0, 1);
    RasterWriteOptions write;
    write.format = rasterFormat;
    write.fileHoldsDepths = options.fileHoldsDepths;
    writeRasterFile(path, values, fileHeader, write);
    progress.report(1, 1);
}

#endif

}  // namespace

bool gdalFormatsAvailable() {
#if DF_HAVE_GDAL
    return true;
#else
    return false;
#endif
}

// --- Reading ------------------------------------------------------------------------------

namespace {

// This program's own file, for starting it again as the reader; empty where unknown.
std::string thisProgram() {
#ifdef _WIN32
    // Room for the longest path Windows allows. A name that does not fit makes the call return the
    // buffer's size, which the test below treats as a failure rather than using a cut-off path.
    std::wstring name(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0 || n >= name.size()) return {};
    name.resize(n);
    return std::filesystem::path(name).string();
#else
    std::error_code ec;
    // The error_code form keeps this from throwing where /proc does not exist; the caller gets an
    // empty string and sets up no reader process.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.string();
#endif
}

}  // namespace

// A returned value means that this process was started as the raster reader and has done its work;
// the value is what runRasterReader returned. An empty result means the program should carry on as
// usual.
std::optional<int> startRasterReading(int argc, char** argv, std::function<void(const std::string&)> formatLibraryLog) {
#if DF_HAVE_GDAL
    // Tested before the lines below, so a process started as the reader returns without setting up
    // a reader process of its own. The count of 3 is the program name, the marking word and one
    // argument.
    if (argc == 3 && std::string_view(argv[1]) == kRasterReaderArgument) return runRasterReader(argv[2]);
    if (const std::string program = thisProgram(); !program.empty()) useRasterReaderProcess(program);
    setFormatLibraryLog(std::move(formatLibraryLog));
#else
    (void)argc;
    (void)argv;
    (void)formatLibraryLog;
#endif
    return std::nullopt;
}

bool readsThroughGdal(const std::string& path) {
#if DF_HAVE_GDAL
    return rasterReaderFor(path) == RasterReader::gdal;
#else
    (void)path;
    return false;
#endif
}

// Tells formats that need GDAL by their first four bytes, whatever the file is called. A file that
// cannot be opened or is shorter than four bytes passes without a word, so a caller has to check
// readability itself. With GDAL built in it does nothing.
void refuseMissingFormat(const std::string& path) {
#if DF_HAVE_GDAL
    (void)path;
#else
    std::ifstream in(path, std::ios::binary);
    char head[4] = {};
    if (!in.read(head, 4)) return;
    const std::string_view magic(head, 4);
    const char* kind = nullptr;
    // The length is given because these marks contain a NUL: built from the bare literal, "MM\0*"
    // would end after "MM" and never equal four bytes.
    if (magic == std::string_view("II*\0", 4) || magic == std::string_view("MM\0*", 4) ||
        magic == std::string_view("II+\0", 4) || magic == std::string_view("MM\0+", 4))
        kind = "a TIFF file";
    else if (magic.substr(0, 3) == "CDF")
        kind = "a NetCDF file";
    else if (magic == std::string_view("\x89HDF", 4))
        kind = "an HDF5 or NetCDF-4 file";
    if (kind) throw Refusal(msgNeedsGdal("Reading " + path + ", " + kind + ","));
#endif
}

std::vector<std::string> gridsOfFile(const std::string& path) {
    std::vector<std::string> out;
#if DF_HAVE_GDAL
    // The variable's name comes first where there is one, as in "depth: ...", and the entry's full
    // name stands in otherwise. A build without GDAL returns an empty list.
    for (const SubdatasetEntry& e : listSubdatasets(path))
        out.push_back((e.variable.empty() ? e.name : e.variable) + ": " + e.description);
#else
    (void)path;
#endif
    return out;
}

// An unreadable system is reported and then treated as an unknown one, so the load that asked goes
// on.
CoordinateSystem coordinateSystemBesideFile(const std::string& path, Messages& messages) {
#if DF_HAVE_GDAL
    try {
        return coordinateSystemBeside(path);
    } catch (const CoordinateSystemError& e) {
        messages.information(std::string(e.what()) + "; the data set has no coordinate system");
    }
#else
    (void)path;
    (void)messages;
#endif
    return {};
}

#if DF_HAVE_GDAL
namespace {

// A GDAL raster into the data set, with the text load's rules after the read.
RasterLoadResult loadThroughGdal(const std::string& path, const RasterLoadOptions& options, const RasterChoice& choice,
                                 DataSet& data, Progress& progress, Messages& messages) {
    ProgressScope scope(progress);
    progress.report(0, 2);
    // The cells and, below, the header are built in locals and moved into data at the end. An
    // exception from the read or the re-gridding therefore leaves the data set as it was.
    EditCellMatrix cells;
    RasterReadOptions read;
    read.band = choice.band;
    read.subdataset = choice.subdataset;
    read.fileHoldsDepths = choice.fileHoldsDepths;
    read.maxDepth = options.limits.maxDepth;
    read.maxHeight = options.limits.maxHeight;
    const RasterFileContents file = readRasterFile(path, read, cells);
    progress.report(1, 2);

    RasterHeader header = data.header;
    header.clear();
    header.ncols = file.header.ncols;
    header.nrows = file.header.nrows;
    header.easting = file.header.easting;
    header.northing = file.header.northing;
    header.dx = file.header.dx;
    header.dy = file.header.dy;
    header.cellsize = file.header.cellsize();
    // Positions and steps: the ESRI header record, which the writers place cells by
    // (without a geotransform they count cells from the south-west corner).
    header.isEsri = true;
    header.crs = file.header.crs;
    if (file.noDataValue) {
        // The text is made from the double, while nodataValue narrows it to a float, so the two
        // can differ in their last digits.
        header.nodataText = fmt::format("{}", *file.noDataValue);
        header.nodataValue = static_cast<float>(*file.noDataValue);
    }

    // The not-parsed message, as the text load gives it (the reader applied the limits).
    if (!file.anyValue) {
        // A file read whole whose every cell is no data is no fault of its formatting.
        const bool allNoData = std::all_of(cells.cells().begin(), cells.cells().end(),
                                           [](const EditCell& c) { return std::isnan(c.base); });
        // all_of is true for an empty range, so without the size test a raster with no cells would
        // be reported as one full of no data.
        if (allNoData && cells.size() > 0)
            messages.information("Raster file \"" + shownText(path, 200) + "\" holds no data: every cell of band " +
                                 std::to_string(file.band) + " is no data");
        else
            messages.information(kMsgFileNotParsed);
    }

    // The file's own system decides how the user's choice applies, so it has to be in the header
    // before this call.
    const AppliedLocation applied = locationForFile(options.location, header.crs);
    ImportLocation location(applied.choice);
    // Only positions in degrees with a chosen zone are re-gridded; other grids keep the cells as
    // read.
    if (location.hasZone() && location.positionsInDegrees) {
        location.setCornerFromHeader(header);
        FloatMatrix flat = editedValues(cells);
        // Drops the cell matrix before the re-gridding, so that it does not take up memory beside
        // the flat copy and the new grid.
        cells = EditCellMatrix();
        cells = toEditCells(location.regridOntoUtm(flat, header, messages));
    }

    RasterLoadResult result;
    result.locationNote = applied.note;
    // Taken after the re-gridding, so the layout gives the size of the grid in memory, which can
    // differ from the file's.
    result.layout.rows = cells.rows();
    result.layout.columns = cells.rows() > 0 ? cells.cols() : 0;
    result.layout.headerRows = 0;
    result.layout.delimiter = ' ';
    // Stays false although header.isEsri was set above, so neither flag can stand in for the
    // other.
    result.esri = false;
    result.file.format = file.format;
    result.file.formatName = file.formatName;
    result.file.dataType = file.dataType;
    result.file.band = file.band;
    result.file.bandCount = file.bandCount;
    result.file.noDataValue = file.noDataValue;
    result.file.subdataset = file.subdataset;
    result.file.patchSourceCells = file.patchSourceCells;
    result.file.patchSourceNames = file.patchSourceNames;
    // The preview of a file that is not text: what it is.
    auto line = [&](std::string text) { result.preview.push_back({std::move(text), PreviewLine::Kind::header}); };
    line(file.formatName + " (" + file.format + ")");
    line("Band " + std::to_string(file.band) + " of " + std::to_string(file.bandCount) + ", " + file.dataType);
    if (!file.subdataset.empty()) line("Grid " + file.subdataset);
    line(file.noDataValue ? "No data " + fmt::format("{}", *file.noDataValue) : "No no-data value");
    if (header.crs.known()) line(coordinateSystemSummary(header.crs));
    line(choice.fileHoldsDepths ? "Values: depths, positive down" : "Values: elevations, positive up");

    // From here on the data set changes; whatever can refuse the file has to come before this
    // line.
    data.grid.matrix = std::move(cells);
    data.header = std::move(header);
    data.location = applied.choice;
    // Uses the data set's matrix because cells has been moved from.
    result.exportRange = wholeGridRange(data.grid.matrix);
    progress.report(2, 2);
    return result;
}

}  // namespace
#endif

RasterLoadResult loadDataSetFile(const std::string& path, const RasterLoadOptions& options, const RasterChoice& choice,
                                 DataSet& data, Progress& countProgress, Progress& fillProgress, Messages& messages) {
    // The readability check comes before the choice of reader, so both reject an unreadable path
    // in the same way. A GDAL load reports to fillProgress alone; countProgress serves the text
    // load.
    requireReadableFile(path);
#if DF_HAVE_GDAL
    if (readsThroughGdal(path)) return loadThroughGdal(path, options, choice, data, fillProgress, messages);
#endif
    // A text grid is one band of one grid: another choice is a mistake to report.
    if (choice.band != 1)
        throw Error("The file " + path + " is a text grid of one band: there is no band " + std::to_string(choice.band));
    if (!choice.subdataset.empty())
        throw Error("The file " + path + " is a text grid holding one grid: there is no grid \"" + choice.subdataset +
                    "\" to choose");
#if DF_HAVE_GDAL
    // Read before the grid, so that the data set stays whole when the .prj is unreadable,
    // and so that the .prj's own system decides how the user's choice applies.
    const CoordinateSystem prj = coordinateSystemBesideFile(path, messages);
    const AppliedLocation applied = locationForFile(options.location, prj);
    RasterLoadOptions appliedOptions = options;
    appliedOptions.location = applied.choice;
    RasterLoadResult result = loadRasterFile(path, appliedOptions, data, countProgress, fillProgress, messages);
    result.locationNote = applied.note;
    // A grid re-gridded onto UTM is in its zone's system now, not the .prj's degrees.
    if (!data.header.crs.known()) data.header.crs = prj;
    return result;
#else
    // Without GDAL no .prj is read, and the user's location choice goes to the text load as given.
    return loadRasterFile(path, options, data, countProgress, fillProgress, messages);
#endif
}

AppliedLocation locationForFile(const LocationChoice& choice, const CoordinateSystem& crs) {
#if DF_HAVE_GDAL
    if (crs.known()) {
        // A known system that is neither projected nor geographic counts as none, the same kind as
        // a file without a system, but its summary is still passed on.
        const FileSystemKind kind = isProjected(crs)    ? FileSystemKind::projected
                                    : isGeographic(crs) ? FileSystemKind::geographic
                                                        : FileSystemKind::none;
        return applyToFile(choice, kind, coordinateSystemSummary(crs));
    }
#else
    (void)crs;
#endif
    return applyToFile(choice, FileSystemKind::none, {});
}

// Hands out the loaders of this file as callbacks, so that code reading a source through them gets
// the same choice between GDAL and text as a normal load.
SourceReaders sourceReaders() {
    SourceReaders readers;
    readers.raster = loadDataSetFile;
    readers.coordinateSystem = coordinateSystemBesideFile;
    return readers;
}

// --- Writing ------------------------------------------------------------------------------

std::string rasterFormatOfSave(const std::string& path, const GridSaveOptions& options) {
    // A format named in the options wins over the file's ending. An empty result means a text
    // grid, and the savers below branch on that.
    return options.format.empty() ? rasterFormatOfEnding(path) : options.format;
}

namespace {

// Refuses a GDAL format where GDAL is not built; returns the format to write.
std::string gdalFormatOrRefuse(const std::string& path, const GridSaveOptions& options) {
    // An empty format passes in both builds. Without GDAL nothing but the empty format comes back,
    // so a saver there either writes text or has thrown before touching the target.
    const std::string rasterFormat = rasterFormatOfSave(path, options);
#if !DF_HAVE_GDAL
    if (!rasterFormat.empty()) throw Error(msgNeedsGdal("Writing the raster format " + rasterFormat));
#endif
    return rasterFormat;
}

}  // namespace

void saveDataSetRange(const std::string& path, CellRange range, bool writeXyz, const GridSaveOptions& options,
                      const EditableGrid& grid, RasterHeader& header, NumberFormat format, Progress& progress,
                      Messages& messages) {
    // xyz points are text whatever the name: the user asked for points.
    const std::string rasterFormat = writeXyz ? std::string() : gdalFormatOrRefuse(path, options);
    // Stands before both ways of writing, so a source map that the format cannot hold is refused
    // before a file is made. It applies to xyz points too, whose format is empty.
    if (rasterFormat.empty() && options.sourceBand)
        throw Refusal("The source map goes into a second band of a raster GDAL writes (GeoTIFF, ...), which " + path +
                      " is not: write it beside the grid instead");
    if (rasterFormat.empty()) {
        saveSelection(path, range, writeXyz, grid, header, format, progress, options.text);
#if DF_HAVE_GDAL
        // xyz points get no .prj; only the grid form does.
        if (!writeXyz) writePrjBeside(path, header, messages);
#endif
        return;
    }
#if DF_HAVE_GDAL
    checkExportFile(path);
    // valuesOfRange clips only the far ends, so a negative start has to be stopped before it is
    // called.
    if (range.firstColumn < 0 || range.firstRow < 0)
        throw std::out_of_range("Range check error: export range starts below 0");
    const FloatMatrix values = valuesOfRange(grid.matrix, range);
    if (options.sourceBand) {
        // The source map's cells of the range, as the grid's.
        const FloatMatrix& map = *options.sourceBand;
        // Sized by the clipped values and read from the map at the same offset: with firstRow 10
        // and firstColumn 5, sources(0, 0) is map(10, 5). The map must therefore cover the grid's
        // rows and columns.
        FloatMatrix sources(values.rows(), values.cols());
        for (int r = 0; r < values.rows(); ++r)
            for (int c = 0; c < values.cols(); ++c) sources(r, c) = map(range.firstRow + r, range.firstColumn + c);
        RasterWriteOptions write;
        write.format = rasterFormat;
        write.fileHoldsDepths = options.fileHoldsDepths;
        // A pointer to the local matrix, which has to stay alive until writeRasterFile returns.
        write.secondBand = &sources;
        write.secondBandDescription = kPatchSourceBand;
        write.secondBandMetadata = {kPatchSourceNames, options.sourceNames};
        // Repeats the progress steps of writeThroughGdal, which has no way to pass a second band.
        ProgressScope scope(progress);
        progress.report(0, 1);
        writeRasterFile(path, values, fileHeaderOf(header, range, grid.matrix.rows(), values), write);
        progress.report(1, 1);
        return;
    }
    writeThroughGdal(path, rasterFormat, values, fileHeaderOf(header, range, grid.matrix.rows(), values), options,
                     progress);
#else
    (void)messages;
#endif
}

void saveComputedGrid(const std::string& path, const FloatMatrix& values, const GridSaveOptions& options,
                      RasterHeader& header, NumberFormat format, Progress& progress, Messages& messages) {
    const std::string rasterFormat = gdalFormatOrRefuse(path, options);
    if (rasterFormat.empty()) {
        saveGrid(path, values, header, format, progress, options.text);
#if DF_HAVE_GDAL
        writePrjBeside(path, header, messages);
#endif
        return;
    }
#if DF_HAVE_GDAL
    // Checked before the export file, so an empty result is refused without looking at the target.
    if (values.rows() == 0 || values.cols() == 0) throw Refusal(kMsgNoDataForExport);
    checkExportFile(path);
    // The last column and row are included, hence the - 1. With the range starting at row 0 the
    // shift in fileHeaderOf comes to 0, and the corner stays that of the header.
    CellRange whole;
    whole.lastColumn = values.cols() - 1;
    whole.lastRow = values.rows() - 1;
    writeThroughGdal(path, rasterFormat, values, fileHeaderOf(header, whole, values.rows(), values), options,
                     progress);
#else
    (void)messages;
#endif
}

// False means the reduction left nothing to write and no file was made; failures to write are
// thrown.
bool saveDecimatedCopy(const std::string& path, int factor, const GridSaveOptions& options, const EditableGrid& grid,
                       const RasterHeader& header, NumberFormat format, Progress& progress, Messages& messages) {
    const std::string rasterFormat = gdalFormatOrRefuse(path, options);
    if (rasterFormat.empty()) {
        if (!saveDecimated(path, factor, grid, header, format, progress, options.text)) return false;
#if DF_HAVE_GDAL
        // The full grid's header will do here, because the .prj depends only on its isEsri flag
        // and its coordinate system, not on the steps.
        writePrjBeside(path, header, messages);
#endif
        return true;
    }
#if DF_HAVE_GDAL
    const FloatMatrix reduced = decimatedValues(grid, factor);
    if (reduced.rows() == 0) return false;
    // The reduced grid has its own corner and steps, so the file header is built from this one.
    // Passing the reduced row count as the grid's rows keeps fileHeaderOf from shifting the corner
    // a second time.
    const RasterHeader h = decimatedHeader(header, grid.matrix.rows(), reduced.rows(), factor);
    CellRange whole;
    whole.lastColumn = reduced.cols() - 1;
    whole.lastRow = reduced.rows() - 1;
    writeThroughGdal(path, rasterFormat, reduced, fileHeaderOf(h, whole, reduced.rows(), reduced), options, progress);
    return true;
#else
    (void)messages;
    (void)factor;
    (void)grid;
    (void)header;
    (void)format;
    (void)progress;
    return false;
#endif
}

// --- Isobaths ---------------------------------------------------------------------------------

namespace {
const char* const kNoIsobaths = "Isobaths need GDAL's contour generator, which this build lacks";
}

std::vector<ContourLine> traceIsobaths(const float* values, int width, int height, std::ptrdiff_t stride,
                                       const ContourLevels& levels) {
#if DF_HAVE_GDAL
    return traceContours(values, width, height, stride, levels);
#else
    (void)values, (void)width, (void)height, (void)stride, (void)levels;
    throw Error(kNoIsobaths);
#endif
}

ContourFileResult writeIsobathFile(const DataSet& data, const std::string& path, const ContourLevels& levels,
                                   const std::string& formatName, Progress& progress) {
    // The levels and the format are checked before the build is, so a wrong argument gets the same
    // message with or without GDAL.
    checkContourLevels(levels);
    const std::string format = contourFormatFor(formatName, path);
    // An empty format has two causes with different remedies: no name was given and the ending
    // says nothing, or the name given is unknown.
    if (format.empty())
        throw Error(formatName.empty()
                        ? "Cannot tell the format of " + path + " from its ending: give --format (" +
                              formatWordList(FormatRole::isobaths) + ")"
                        : "Unknown isobath format \"" + formatName + "\": use " + formatWordList(FormatRole::isobaths));
    // The shapefile driver makes a folder of a name without the ending.
    if (format == "ESRI Shapefile" && contourFormatFor("", path) != format)
        throw Error("A shapefile's name ends in .shp: " + path);
#if DF_HAVE_GDAL
    const EditCellMatrix& grid = data.grid.matrix;
    GridFileHeader where;
    where.ncols = grid.cols();
    where.nrows = grid.rows();
    where.georeferenced = data.header.isEsri;
    // The same placement as fileHeaderOf, but for the whole grid, so the corner needs no shift and
    // no copy of the values is made.
    if (data.header.isEsri) {
        where.easting = data.header.easting;
        where.northing = data.header.northing;
        where.dx = data.header.dx;
        where.dy = data.header.dy;
    }
    where.crs = data.header.crs;
    return writeContourFile(grid, where, levels, path, format, progress);
#else
    (void)data, (void)progress;
    throw Error(kNoIsobaths);
#endif
}

// --- Patching surveys in ------------------------------------------------------------------

PatchSurvey surveyOnGrid(const std::string& path, const ImportLimits& limits, const RasterChoice& choice,
                         NumberFormat numbers, const DataSet& base, PatchResampling method, Progress& progress,
                         Messages& messages) {
#if DF_HAVE_GDAL
    requireReadableFile(path);
    // The text load would take a file that GDAL does not read, so one that is not plain text is
    // refused here with a message naming the survey.
    if (!readsThroughGdal(path)) {
        refuseMissingFormat(path);
        if (!isPlainTextFile(path))
            throw Refusal("The survey " + path + " is neither a raster GDAL reads nor a text grid");
    }
    PatchSurvey survey;
    survey.label = fromPath(toPath(path).filename());
    // Size and checksum identify the survey by its content; bindSurveyFiles later finds the file
    // by them even if it was renamed or moved.
    const FileFingerprint fingerprint = fingerprintFile(path);
    survey.bytes = fingerprint.size;
    survey.sha256 = fingerprint.sha256;
    DataSet read;
    // No location is set, so a choice made for the base grid is not applied to the survey. It
    // keeps its own system, and the resampling goes from that to the grid's.
    RasterLoadOptions load;
    load.limits = limits;
    load.numbers = numbers;
    // The counting stage gets a silent bar; the caller's bar follows the fill or the GDAL read.
    loadDataSetFile(path, load, choice, read, noProgress(), progress, messages);
    const EditCellMatrix& cells = read.grid.matrix;
    if (cells.rows() == 0) throw Refusal("The survey " + path + " holds no grid");
    if (!read.header.isEsri) throw Refusal("The survey " + path + " has no place (no header or georeference)");
    // Both grids need a real position: without one the cells merely count from a corner, and the
    // survey would land in an arbitrary spot.
    if (!base.header.isEsri) throw Refusal("The grid has no place (no header or georeference): a survey cannot be patched into it");
    const FloatMatrix values = valuesOfRange(cells, wholeGridRange(cells));
    const GridFileHeader from = fileHeaderOf(read.header, wholeGridRange(cells), cells.rows(), values);
    GridFileHeader onto;
    onto.ncols = base.grid.matrix.cols();
    onto.nrows = base.grid.matrix.rows();
    onto.easting = base.header.easting;
    onto.northing = base.header.northing;
    onto.dx = base.header.dx;
    onto.dy = base.header.dy;
    onto.crs = base.header.crs;
    // Shared and constant, so copies of the survey record can refer to one set of resampled values
    // instead of duplicating it.
    survey.resampled = std::make_shared<const SurveyValues>(resampleOntoGrid(values, from, onto, method));
    return survey;
#else
    (void)path, (void)limits, (void)choice, (void)numbers, (void)base, (void)method, (void)progress, (void)messages;
    throw Error("Patching surveys in needs GDAL's warper, which this build lacks");
#endif
}

// Finds each survey's file by size and checksum and computes its resampled values again.
// fingerprints[k] must belong to paths[k], so the two lists have to be equally long and in the
// same order. The patch is taken by value: when a survey is missing, the caller's own copy is not
// left half filled.
PatchSurveys bindSurveyFiles(PatchSurveys patch, const std::vector<std::string>& paths,
                             const std::vector<FileFingerprint>& fingerprints, NumberFormat numbers, const DataSet& base,
                             Progress& progress, Messages& messages) {
    RasterChoice choice;
    choice.fileHoldsDepths = patch.options.surveysHoldDepths;
    for (PatchSurvey& survey : patch.surveys) {
        // The first file that matches is used. Two surveys with the same content may share one
        // file, and files that match no survey are ignored.
        std::size_t k = 0;
        while (k < paths.size() &&
               !(fingerprints[k].size == survey.bytes && fingerprints[k].sha256 == survey.sha256))
            ++k;
        if (k == paths.size())
            throw Refusal("The log's patch needs the survey \"" + shownText(survey.label, 200) + "\" (" +
                          std::to_string(survey.bytes) + " bytes, SHA-256 " + survey.sha256 +
                          "): give that file with --survey; no file given has its size and checksum");
        PatchSurvey made = surveyOnGrid(paths[k], patch.options.surveyLimits, choice, numbers, base,
                                        patch.options.resampling, progress, messages);
        // Only the values are taken over; the label, size and checksum stay as the patch recorded
        // them, even if the file now has another name.
        survey.resampled = std::move(made.resampled);
    }
    return patch;
}

// --- Coordinate systems ---------------------------------------------------------------------

CellAreas cellAreasOf(const RasterHeader& header, int rows) {
    if (!header.isEsri || !header.crs.known()) return planarCellAreas(header, false);
#if DF_HAVE_GDAL
    // On an ellipsoid a cell of fixed degrees shrinks towards the poles, so the areas depend on
    // the row and the row count is needed.
    if (const std::optional<Ellipsoid> e = geographicEllipsoid(header.crs))
        return ellipsoidCellAreas(header, rows, e->semiMajorAxis, e->inverseFlattening, e->name);
    if (isProjected(header.crs)) return planarCellAreas(header, true);
#else
    // Without GDAL the systems this program sets itself: WGS 84 and its UTM zones.
    if (header.crs.epsg == 4326) return ellipsoidCellAreas(header, rows, 6378137.0, 298.257223563, "WGS 84");
    // EPSG numbers the UTM zones of WGS 84 from 32601 to 32660 in the north and from 32701 to
    // 32760 in the south, so 32633 is zone 33 north. 32600 and 32700 are no zones, hence the
    // strict lower bounds.
    if (header.crs.epsg && ((*header.crs.epsg > 32600 && *header.crs.epsg <= 32660) ||
                            (*header.crs.epsg > 32700 && *header.crs.epsg <= 32760)))
        return planarCellAreas(header, true);
#endif
    // The system is known but of neither kind, so the areas are computed as plain products and the
    // description says what they are worth.
    CellAreas areas = planarCellAreas(header, false);
    areas.description = "dx \u00d7 dy in the grid's own units: its coordinate system is neither geographic nor "
                        "projected as far as this program can read it";
    return areas;
}

// An empty result means no mismatch could be shown. An unknown system on either side counts as
// that, so grids without a system can still be used together.
std::string coordinateSystemMismatch(const RasterHeader& first, const RasterHeader& second) {
    if (!first.crs.known() || !second.crs.known() || first.crs == second.crs) return "";
#if DF_HAVE_GDAL
    if (sameCoordinateSystem(first.crs, second.crs)) return "";
#else
    // The first test matters: two systems that both lack a code would compare as equal optionals.
    if (first.crs.epsg && first.crs.epsg == second.crs.epsg) return "";
#endif
    auto name = [](const CoordinateSystem& crs) {
        const std::string summary = coordinateSystemSummary(crs);
        return summary.empty() ? std::string("an unnamed system") : summary;
    };
    return "The grids are in different coordinate systems: " + name(first.crs) + " and " + name(second.crs) +
           "; reproject one onto the other's cells first";
}

std::string coordinateSystemSummary(const CoordinateSystem& crs) {
    if (!crs.known()) return "";
    std::string name;
#if DF_HAVE_GDAL
    name = coordinateSystemName(crs);
#endif
    const std::string code = crs.epsg ? "EPSG:" + std::to_string(*crs.epsg) : "";
    // With both parts the result reads like "WGS 84 / UTM zone 33N (EPSG:32633)", with one of them
    // just that part. Without GDAL the name stays empty, so the code stands alone.
    if (name.empty()) return code.empty() ? "Unnamed coordinate system" : code;
    return code.empty() ? name : name + " (" + code + ")";
}

// The result is empty for an unknown or unprojected system and where no converter can be made, so
// a caller has to test it before calling it.
ToLatLong latLongOfSystem(const CoordinateSystem& crs) {
#if DF_HAVE_GDAL
    if (!crs.known() || !isProjected(crs)) return {};
    try {
        // The returned function holds a share of the converter, which lives as long as the last
        // copy of that function.
        auto converter = std::make_shared<const LatLongConverter>(crs);
        return [converter](const EastNorth& position) { return converter->toLatLong(position); };
    } catch (const CoordinateSystemError&) {
        return {};
    }
#else
    (void)crs;
    return {};
#endif
}

// --- Edit regions -----------------------------------------------------------------------

namespace {

const char* const kNoRegionFiles =
    "Regions and lines from vector files need GDAL, which this build lacks; a CSV of coordinates in the grid's system "
    "works";

[[maybe_unused]] bool isCoordinateCsv(const std::string& path) {
    std::string ending = fromPath(toPath(path).extension());
    // std::tolower is undefined for negative values, which a plain char can have for bytes above
    // 127; hence the step through unsigned char.
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending == ".csv" || ending == ".txt" || ending == ".xy";
}

}  // namespace

std::vector<std::string> polygonsOfRegionFile(const std::string& path) {
#if DF_HAVE_GDAL
    return polygonsInFile(path);
#else
    if (!isCoordinateCsv(path)) throw Error(kNoRegionFiles);
    // A CSV holds one polygon, so the list has a single entry, in the same "number: name" form.
    return {"1: " + fromPath(toPath(path).filename())};
#endif
}

CellPolygon regionFromFile(const std::string& path, const std::string& feature, const DataSet& data,
                           NumberFormat format) {
#if DF_HAVE_GDAL
    const MapRegion region = readRegionFile(path, feature, data.header.crs, format);
#else
    if (!isCoordinateCsv(path)) throw Error(kNoRegionFiles);
    std::ifstream in(toPath(path), std::ios::binary);
    if (!in) throw Error("Cannot open the region file \"" + shownText(path, 300) + "\"");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const MapRegion region = parseRegionCsv(text, format);
    (void)feature;
#endif
    // Both builds meet here with a region in map coordinates. The row count is needed because rows
    // count from the north while the header gives the south-west corner.
    return cellRegionFromMap(region, data.header, data.grid.matrix.rows());
}

std::vector<std::string> linesOfFile(const std::string& path) {
#if DF_HAVE_GDAL
    return linesInFile(path);
#else
    if (!isCoordinateCsv(path)) throw Error(kNoRegionFiles);
    return {"1: " + fromPath(toPath(path).filename())};
#endif
}

std::vector<Point2> lineFromFile(const std::string& path, const std::string& feature, const DataSet& data,
                                 NumberFormat format) {
    // Checked before the file is opened: the points come back in map coordinates, which mean
    // nothing on a grid without a position.
    if (!hasMapPlace(data.header))
        throw Refusal("The grid has no place in map coordinates (no georeferenced header) to lay a line from a file on");
#if DF_HAVE_GDAL
    return readLineFile(path, feature, data.header.crs, format);
#else
    if (!isCoordinateCsv(path)) throw Error(kNoRegionFiles);
    std::ifstream in(toPath(path), std::ios::binary);
    if (!in) throw Error("Cannot open the line file \"" + shownText(path, 300) + "\"");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    (void)feature;
    return parseLineCsv(text, format);
#endif
}

void saveRegionFile(const CellPolygon& region, const DataSet& data, const std::string& path) {
#if DF_HAVE_GDAL
    // The cells are turned into map coordinates below, the reverse of regionFromFile, and that
    // needs the header's corner and steps.
    if (!hasMapPlace(data.header))
        throw Refusal("The grid has no place in map coordinates (no georeferenced header): its region cannot be saved "
                      "as a map file");
    writeRegionFile(mapRegionOfCells(region, data.header, data.grid.matrix.rows()), data.header.crs, path);
#else
    (void)region, (void)data, (void)path;
    throw Error(kNoRegionFiles);
#endif
}

std::pair<std::string, std::string> regionFileAndFeature(const std::string& text) {
    std::error_code ec;
    // Splits at the last colon, so "C:\areas.shp:2" gives the file "C:\areas.shp" and the feature
    // "2".
    const std::size_t colon = text.rfind(':');
    // An existing file whose name contains a colon is taken whole. The error_code form makes a
    // path that cannot be examined count as not existing instead of throwing.
    if (colon == std::string::npos || std::filesystem::exists(toPath(text), ec)) return {text, ""};
    // A drive letter's colon ("C:\dredge.shp") is no feature.
    const std::string feature = text.substr(colon + 1);
    if (feature.find_first_of("/\\") != std::string::npos) return {text, ""};
    return {text.substr(0, colon), feature};
}

}  // namespace geo
