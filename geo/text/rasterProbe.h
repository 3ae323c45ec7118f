#pragma once
// Probing raster text files before a load: the plain-text test, line and field counts,
// the delimiter of a bare matrix, and the preview of a file's first lines.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "baseTypes.h"
#include "fieldSplitting.h"
#include "progress.h"
#include "rasterHeader.h"

namespace geo {

class TextReader;

// One line of the file preview and what it holds; the window colours them (header lines
// red, data lines alternating black and grey).
struct PreviewLine {
    enum class Kind { header, evenData, oddData };
    std::string text;
    Kind kind = Kind::header;
    friend bool operator==(const PreviewLine&, const PreviewLine&) = default;
};

// True when none of the first kPlainTextProbe characters of the file's text has a code
// below 9.
inline constexpr std::size_t kPlainTextProbe = 2000;
bool isPlainTextFile(const std::string& filename);
// The same test on a text already open, so that a pipe is read only once.
bool isPlainText(const TextReader& text);
// The first n lines of the file, each followed by CR LF, bytes as they are.
std::string firstLinesOfFile(const std::string& filename, int n);
// The number of non-empty lines. A checkpoint every 100 lines reports (lines, 0): the
// total is not known.
int countNonEmptyLines(TextReader& text, Progress& progress = noProgress());
// Rows (lines after the header), columns (fields per line) and the delimiter of a bare
// matrix with headerRows header lines. The delimiter is the candidate (",", ";", " ",
// tab) that occurs most often in the first data line, the earlier one on a tie; the
// field count is the number of fields that line splits into with it. In a number format
// with decimal commas a line holding a semicolon is split at semicolons, whatever the
// count of its commas: they are decimal marks, as our own semicolon grids write them.
RasterLayout scanMatrixLayout(TextReader& text, int headerRows, Progress& progress = noProgress(),
                              NumberFormat format = {});
// The first lines of the file for the preview box: one fewer than the range's rows,
// at most 50. Line i (from 0) is a header line below headerRows, else even or odd data
// by i.
std::vector<PreviewLine> previewLines(TextReader& text, const CellRange& exportRange, int headerRows);

}  // namespace geo
