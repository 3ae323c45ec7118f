#pragma once
// The fixed texts the editor and the CLI show the user, defined once. Texts that carry
// values (a line number, a field, a size) are formed where the fault is found; the ones
// here are shown as they are, by the core's checks and by both programs.

#include <string>

namespace geo {

// --- Loading a raster file ------------------------------------------------------------
inline constexpr const char* kMsgFileNotParsed = "File could not be parsed, check formatting";
inline constexpr const char* kMsgZeroDimension =
    "There was a problem loading the file, one or both dimensions are zero length";

// --- Editing ---------------------------------------------------------------------------
inline constexpr const char* kMsgEnterValidDepth = "Enter a valid depth in the box";

// --- Export checks, in the order the export commands make them ----------------------
inline constexpr const char* kMsgNoDataForExport = "Not data available for export";
inline constexpr const char* kMsgCheckImportLimits = "Check entries for max import height and depth";
inline constexpr const char* kMsgCheckXEntries = "Check entries for data subset x range";
inline constexpr const char* kMsgCheckYEntries = "Check entries for data subset y range";
inline constexpr const char* kMsgCheckXRange = "Check x data subset range";
inline constexpr const char* kMsgCheckYRange = "Check y data subset range";
inline constexpr const char* kMsgCheckXOrder = "Check ordering of x data subset range";
inline constexpr const char* kMsgCheckYOrder = "Check ordering of y data subset range";

// --- The file an export writes ----------------------------------------------------------
inline constexpr const char* kMsgInvalidFileName = "Invalid filename, name may contain reserved characters";
inline constexpr const char* kMsgFileInUse = "File is in use, unable to save";
// Every command that writes refuses a read-only file, whoever may still be able to replace it.
inline constexpr const char* kMsgFileReadOnly = "File is read-only, unable to save";
inline constexpr const char* kMsgCannotWrite = "Unable to open file for writing";

// --- The data reduction factor ------------------------------------------------------------
inline constexpr const char* kMsgFactorTooSmall = "Decimation factor must be greater than 1";
inline constexpr const char* kMsgFactorNotANumber = "Could not parse text in field as number";

// --- The vector import ---------------------------------------------------------------------
inline constexpr const char* kMsgTargetLengthNotWhole = "Integer value required for target x or y length";
inline constexpr const char* kMsgXyzNotText = "Could not open, the file contains non-ascii characters";
inline constexpr const char* kMsgNoNumericFields =
    "Database contains no numerical fields, getting height data from points may be possible";
inline constexpr const char* kMsgShapefileZDiffers =
    "The z coordinates of the points in this shapefile differ, output may be incorrect";
// "Shapefile database file BASE.dbf not found".
inline std::string msgShapefileTableNotFound(const std::string& baseName) {
    return "Shapefile database file " + baseName + ".dbf not found";
}

// --- The edit log ---------------------------------------------------------------------------
// Followed by what is wrong: "The edit log is malformed: steps[2].op ...".
inline constexpr const char* kMsgEditLogMalformed = "The edit log is malformed: ";
inline std::string msgEditLogTooNew(long long version, int readable) {
    return "The edit log is of format version " + std::to_string(version) + ", newer than this program reads (" +
           std::to_string(readable) + "): replay it with a newer Depthforge";
}
// A replay of a raster's band, grid or sign without the reader of GDAL's formats.
inline constexpr const char* kMsgEditLogNeedsGdal =
    "The edit log's source is a raster read with a band, grid or sign of its own, which only the reader of GDAL's "
    "formats loads";
// A replay on a file other than the one the log was made on.
inline std::string msgNotTheSourceFile(const std::string& path, const std::string& sourceName) {
    return path + " is not the file the edit log was made on (" + sourceName +
           "): its size or SHA-256 checksum differs";
}
inline std::string msgSourceGridDiffers(int rows, int columns, int logRows, int logColumns) {
    return "The source file gives a grid of " + std::to_string(rows) + " x " + std::to_string(columns) +
           " cells, the edit log was made on one of " + std::to_string(logRows) + " x " + std::to_string(logColumns);
}

}  // namespace geo
