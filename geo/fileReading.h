#pragma once
// Probing raster text files before a load, the field-splitting rule of data lines, and
// the coloured preview of a file's first lines.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "baseTypes.h"
#include "progress.h"

namespace geo {

class TESRIData;
class TextReader;

// One line of the file preview with its colour (header lines red, data lines
// alternating black and grey).
struct TPreviewLine {
    std::string text;
    TColor colour = 0;
    friend bool operator==(const TPreviewLine&, const TPreviewLine&) = default;
};

inline constexpr TColor clPreviewHeader = rgb(255, 0, 0);
inline constexpr TColor clPreviewEven = rgb(0, 0, 0);
inline constexpr TColor clPreviewOdd = rgb(128, 128, 128);
inline constexpr TColor clLime = rgb(0, 255, 0);
inline constexpr TColor clBlue = rgb(0, 0, 255);

// Calls f(field) for each field of a data line split by the delimiter: leading blanks
// and control characters are skipped; a field in double quotes runs to its closing
// quote ("" standing for one quote); otherwise a field runs to the delimiter or the next
// blank or control character; runs of blanks always separate fields, so a blank or tab
// delimiter never makes empty fields; two commas in a row make an empty field, and a
// delimiter ending the line adds one empty field. A NUL ends the line.
// `scratch` holds the text of quoted fields with doubled quotes.
template <class F>
void forEachField(std::string_view line, char delimiter, std::string& scratch, F&& f) {
    const char* p = line.data();
    const char* end = p + line.size();
    auto isSkip = [](char c) { return static_cast<unsigned char>(c) >= 1 && static_cast<unsigned char>(c) <= 32; };
    auto isStop = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    if (const void* nul = std::char_traits<char>::find(p, line.size(), '\0')) end = static_cast<const char*>(nul);
    while (p < end && isSkip(*p)) ++p;
    while (p < end) {
        if (*p == '"') {
            ++p;
            const char* start = p;
            bool escaped = false;
            while (p < end) {
                if (*p == '"') {
                    if (p + 1 < end && p[1] == '"') {
                        escaped = true;
                        p += 2;
                        continue;
                    }
                    break;
                }
                ++p;
            }
            std::string_view raw(start, static_cast<std::size_t>(p - start));
            if (p < end) ++p;  // closing quote
            if (escaped) {
                scratch.clear();
                for (std::size_t i = 0; i < raw.size(); ++i) {
                    scratch.push_back(raw[i]);
                    if (raw[i] == '"') ++i;
                }
                f(std::string_view(scratch));
            } else {
                f(raw);
            }
        } else {
            const char* start = p;
            while (p < end && *p != delimiter && !isStop(*p)) ++p;
            f(std::string_view(start, static_cast<std::size_t>(p - start)));
        }
        while (p < end && isSkip(*p)) ++p;
        if (p < end && *p == delimiter) {
            ++p;
            // Only a delimiter that is the line's last character adds an empty field;
            // "1,2, " holds two.
            if (p == end) f(std::string_view{});
            while (p < end && isSkip(*p)) ++p;
        }
    }
}

// The fields of a line as strings.
std::vector<std::string> splitFields(std::string_view line, char delimiter);
// The number of fields of a line, without building them.
int countFields(std::string_view line, char delimiter);

struct TMyFileReader {
    // True when none of the first 2000 characters of the file's text has a code below 9.
    static bool isFileAscii(const std::string& filename);
    // The first n lines of the file, each followed by CR LF, bytes as they are.
    static std::string getNLinesFromFile(const std::string& filename, int n);
    // The number of non-empty lines.
    static int getLineCount(TextReader& sr, Progress& progress = noProgress());
    // Lines after the header, fields per line and the delimiter of a bare matrix. The
    // delimiter is the candidate (",", ";", " ", tab) that occurs most often in the first
    // data line, the earlier one on a tie; the field count is the number of fields that
    // line splits into with it.
    static void getLineAndFieldCounts(TextReader& sr, int iHeaderRows, Progress& progress,
                                      int& iTotalLinesAfterHeader, int& iFieldsPerLine, char& cDelimiter);
    // The first lines of the file for the preview box: one fewer than the range's rows,
    // at most 50.
    static std::vector<TPreviewLine> fillRichEdit(TextReader& sr, const TRect& exportRange, int iHeaderRows);

    // Writes columns Left..Right of rows Bottom..Top (all included) of data: as xyz points
    // (x,y,value a line), or as a grid, the ESRI form with its six-line header when
    // ESRIData.IsESRI (values separated by blanks, no data "-3e+038"; this also resets the
    // record's no-data value and text to those), otherwise separated by ";" with "n" for
    // no data. Values are written rounded to tenths, in the user's number format; lines
    // are separated by CR LF with none after the last. Positions: with an ESRI header
    // easting + c * dx and northing + (R - 1 - r) * dy (R rows of data; dx and dy are the
    // cell size for square cells), otherwise c and -r. The ESRI header gives "cellsize"
    // when dx equals dy, else "dx" and "dy" lines. The grid form leaves out rows and
    // columns beyond data.
    // No rows in data: nothing is written and no file is made. The file is written beside
    // saveFileName and put in its place when complete: on failure (std::system_error)
    // an existing file stays as it was. A range below 0, or an xyz range beyond data,
    // throws std::out_of_range before anything is written.
    static void writeSelectionToFile(const std::string& saveFileName, const TRect& range, bool writeXYZ,
                                     Progress& progress, TESRIData& ESRIData, const TSingleMatrix& data);
};

}  // namespace geo
