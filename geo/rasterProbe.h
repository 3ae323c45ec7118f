#pragma once
// Probing raster text files before a load: the plain-text test, line and field counts,
// the delimiter of a bare matrix, and the coloured preview of a file's first lines.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "baseTypes.h"
#include "fieldSplitting.h"
#include "progress.h"

namespace geo {

class TextReader;

// One line of the file preview with its colour (header lines red, data lines
// alternating black and grey).
struct PreviewLine {
    std::string text;
    Colour colour = 0;
    friend bool operator==(const PreviewLine&, const PreviewLine&) = default;
};

inline constexpr Colour clPreviewHeader = rgb(255, 0, 0);
inline constexpr Colour clPreviewEven = rgb(0, 0, 0);
inline constexpr Colour clPreviewOdd = rgb(128, 128, 128);
inline constexpr Colour clLime = rgb(0, 255, 0);
inline constexpr Colour clBlue = rgb(0, 0, 255);

// True when none of the first 2000 characters of the file's text has a code below 9.
bool isPlainTextFile(const std::string& filename);
// The first n lines of the file, each followed by CR LF, bytes as they are.
std::string firstLinesOfFile(const std::string& filename, int n);
// The number of non-empty lines.
int countNonEmptyLines(TextReader& sr, Progress& progress = noProgress());
// Lines after the header, fields per line and the delimiter of a bare matrix. The
// delimiter is the candidate (",", ";", " ", tab) that occurs most often in the first
// data line, the earlier one on a tie; the field count is the number of fields that
// line splits into with it.
void scanMatrixLayout(TextReader& sr, int headerRows, Progress& progress, int& dataLines, int& fieldsPerLine,
                      char& delimiter);
// The first lines of the file for the preview box: one fewer than the range's rows,
// at most 50.
std::vector<PreviewLine> previewLines(TextReader& sr, const CellRange& exportRange, int headerRows);

}  // namespace geo
