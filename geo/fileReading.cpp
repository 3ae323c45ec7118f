/*
 * Probes text rasters for their shape and writes a rectangular part of a grid back out as text.
 * Counting and splitting both go through forEachField, so a field count agrees with the fields
 * splitFields returns for the same line and delimiter. The routines that take a TextReader rewind
 * it first and leave it wherever their reading stopped, so a caller that goes on reading has to
 * rewind it again. The writer checks its range before it opens anything, formats cells straight
 * into the output's buffer, and commits as its last step.
 */
#include "fileReading.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

#include "atomicFileWriter.h"
#include "esriDataUnit.h"
#include "textReader.h"
#include "tolkLib.h"

namespace geo {

// The fields are copied into strings because a view passed to the callback may point into scratch,
// which the next field with doubled quotes overwrites.
std::vector<std::string> splitFields(std::string_view line, char delimiter) {
    std::vector<std::string> fields;
    std::string scratch;
    forEachField(line, delimiter, scratch, [&](std::string_view f) { fields.emplace_back(f); });
    return fields;
}

// An empty line gives 0. With a comma, "1,,3," gives 4: the 1, the empty field between the two
// commas, the 3, and the empty field after the last comma.
int countFields(std::string_view line, char delimiter) {
    int n = 0;
    std::string scratch;
    forEachField(line, delimiter, scratch, [&](std::string_view) { ++n; });
    return n;
}

namespace {

// Hides the bar on every way out of a routine that showed it.
struct HideOnExit {
    // Held by reference, so the progress object has to outlive the guard.
    Progress& p;
    ~HideOnExit() { p.hide(); }
};

}  // namespace

// Codes above 127 pass, so accented text counts as text here; tab (9), LF and CR pass too. An
// empty text gives true.
bool TMyFileReader::isFileAscii(const std::string& filename) {
    TextReader sr(filename);
    const std::string_view text = sr.text();
    // 2000 characters of the decoded text; a shorter file is judged by its text alone.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size() && chars < 2000; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80) continue;  // continuation byte of a UTF-8 character
        ++chars;
        if (c < 9) return false;
    }
    return true;
}

// CR LF, a lone CR and a lone LF each end a line, and each comes out as CR LF. With n of 0 or less
// the result is empty, though the file must still open.
std::string TMyFileReader::getNLinesFromFile(const std::string& filename, int n) {
    std::ifstream in(filename, std::ios::binary);
    if (!in) throw std::system_error(errno ? errno : EIO, std::generic_category(), "Cannot open file \"" + filename + "\"");
    std::string out;
    // Read in blocks until n lines are complete or the file ends.
    std::vector<char> buf(1 << 16);
    int lines = 0;
    std::string current;
    // Lives outside the read loop so that a CR as the last byte of one block and its LF as the
    // first byte of the next still make a single line end.
    bool pendingCR = false;
    auto endLine = [&] {
        out += current;
        out += "\r\n";
        current.clear();
        ++lines;
    };
    while (lines < n && in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (in.bad()) throw std::system_error(EIO, std::generic_category(), "Cannot read file \"" + filename + "\"");
        for (std::size_t i = 0; i < got && lines < n; ++i) {
            const char c = buf[i];
            if (pendingCR) {
                pendingCR = false;
                if (c == '\n') continue;
            }
            if (c == '\r') {
                endLine();
                pendingCR = true;
            } else if (c == '\n') {
                endLine();
            } else {
                current.push_back(c);
            }
        }
        if (got == 0) break;
    }
    // A last line without a line break still counts and gets its CR LF. After a closing line break
    // current is empty, so no extra line appears.
    if (lines < n && !current.empty()) endLine();
    return out;
}

int TMyFileReader::getLineCount(TextReader& sr, Progress& progress) {
    progress.setColour(clLime);
    progress.setPosition(0);
    progress.setMaximum(50);
    progress.show();
    HideOnExit guard{progress};
    sr.rewind();
    int count = 0;
    bool first = true;
    std::string_view line;
    while (!sr.endOfStream()) {
        // The first pass is left out because count is still 0 there, and 0 % 100 would step the
        // bar before a line was read.
        if (!first && count % 100 == 0) {
            progress.stepIt();
            progress.yield();
        }
        first = false;
        sr.readLine(line);
        if (!line.empty()) ++count;
    }
    return count;
}

void TMyFileReader::getLineAndFieldCounts(TextReader& sr, int iHeaderRows, Progress& progress,
                                          int& iTotalLinesAfterHeader, int& iFieldsPerLine, char& cDelimiter) {
    iTotalLinesAfterHeader = getLineCount(sr, progress) - iHeaderRows;
    // getLineCount has read to the end, so the header has to be read again from the start. The
    // loop keeps the last line it reads, which with 2 header rows is the third.
    sr.rewind();
    std::string_view t;
    for (int i = 0; i < iHeaderRows + 1; ++i) t = sr.readLine();
    if (iHeaderRows < 0) t = {};
    t = trimmed(t);

    cDelimiter = ',';
    // One more than the occurrences is the number of columns a delimiter would give. "1;2;3"
    // scores 1 for the comma and 3 for the semicolon, so the semicolon wins; "1, 2, 3" scores 3
    // for comma and blank alike, and the strict comparison keeps the comma.
    int best = countOccurrences(",", t) + 1;
    for (char candidate : {';', ' ', '\t'}) {
        const int n = countOccurrences(std::string_view(&candidate, 1), t) + 1;
        if (n > best) {
            best = n;
            cDelimiter = candidate;
        }
    }
    // Counting delimiter characters one by one takes aligned columns ("1   2   3") for
    // many empty fields and wraps the values into the wrong rows: count real fields.
    iFieldsPerLine = t.empty() ? 1 : countFields(t, cDelimiter);
}

std::vector<TPreviewLine> TMyFileReader::fillRichEdit(TextReader& sr, const TRect& exportRange, int iHeaderRows) {
    sr.rewind();
    std::vector<TPreviewLine> lines;
    int n = exportRange.Top - exportRange.Bottom;
    if (n > 50) n = 50;
    if (n <= 0) return lines;
    lines.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::string_view line = sr.readLine();
        // Odd and even count from the top of the file, not from the first data line: with one
        // header row the first data line has i = 1 and takes the odd colour.
        const TColor colour = i < iHeaderRows ? clPreviewHeader : (i % 2 == 0 ? clPreviewEven : clPreviewOdd);
        lines.push_back({std::string(line), colour});
    }
    return lines;
}

}  // namespace geo

namespace geo {

namespace {

constexpr std::string_view kLineBreak = "\r\n";

// Position texts, one per column or row of the range: computed once, not per cell.
template <class F>
std::vector<std::string> positionTexts(int first, int last, F&& text) {
    std::vector<std::string> out;
    // A reversed range would make the size negative, which as std::size_t is a huge reservation;
    // it is held at 0 instead.
    out.reserve(static_cast<std::size_t>(std::max(0, last - first + 1)));
    for (int i = first; i <= last; ++i) out.push_back(text(i));
    return out;
}

}  // namespace

void TMyFileReader::writeSelectionToFile(const std::string& saveFileName, const TRect& range, bool writeXYZ,
                                         Progress& progress, TESRIData& ESRIData, const TSingleMatrix& data) {
    if (data.rows() == 0) return;
    const int R = data.rows();
    const int C = data.cols();
    if (range.Left < 0 || range.Bottom < 0)
        throw std::out_of_range("Range check error: export range starts below 0");
    // The xyz branch indexes rows and columns without clipping, so a range beyond the grid must
    // stop here. The grid branch clips in its loops and needs no such check.
    if (writeXYZ && range.Top >= range.Bottom && range.Right >= range.Left && (range.Top >= R || range.Right >= C))
        throw std::out_of_range("Range check error: export range beyond the grid");

    progress.setMaximum(range.Top - range.Bottom + 1);
    progress.setColour(clBlue);
    progress.setPosition(0);
    progress.setStep(50);
    progress.show();
    HideOnExit guard{progress};

    // Opened after the range checks, so a refused range never touches the target.
    TAtomicFileWriter out(saveFileName);
    const bool esri = ESRIData.IsESRI;
    // Positions step by the header's column and row steps: equal to its cell size for
    // square cells, and the true steps of a grid re-gridded from degrees, whose cell size
    // is their diagonal.
    const double stepX = ESRIData.dx, stepY = ESRIData.dy;
    constexpr std::size_t kCellRoom = 40;  // one value as tenthToText writes it, with room to spare
    auto afterRow = [&](int r) {
        // One step moves the bar by the 50 set above, hence one step per 50 rows.
        if (r % 50 == 0) {
            progress.stepIt();
            progress.yield();
        }
    };

    if (writeXYZ) {
        const double easting = ESRIData.easting, northing = ESRIData.northing;
        const std::vector<std::string> xs = positionTexts(range.Left, range.Right, [&](int c) {
            return esri ? floatToText(easting + c * stepX) : intToText(c);
        });
        const std::vector<std::string> ys = positionTexts(range.Bottom, range.Top, [&](int r) {
            // Row 0 is the northernmost. With R = 100 and dy = 10, row 0 lies 990 above northing
            // and row 99 on it.
            return esri ? floatToText(northing + (R - 1 - r) * stepY) : intToText(-static_cast<std::int64_t>(r));
        });
        bool first = true;
        for (int r = range.Bottom; r <= range.Top; ++r) {
            const std::string& y = ys[static_cast<std::size_t>(r - range.Bottom)];
            const float* row = data.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(C);
            for (int c = range.Left; c <= range.Right; ++c) {
                const std::string& x = xs[static_cast<std::size_t>(c - range.Left)];
                // The 4 covers the line break and the two commas; the pointer is written through
                // unchecked, so this sum must cover whatever is added to a point.
                char* p = out.room(x.size() + y.size() + kCellRoom + 4);
                char* const start = p;
                if (!first) {
                    std::memcpy(p, kLineBreak.data(), 2);
                    p += 2;
                }
                first = false;
                std::memcpy(p, x.data(), x.size());
                p += x.size();
                *p++ = ',';
                std::memcpy(p, y.data(), y.size());
                p += y.size();
                *p++ = ',';
                const float v = row[c];
                if (std::isnan(v))
                    *p++ = 'n';
                else
                    p += tenthToText(v, p);
                out.advance(static_cast<std::size_t>(p - start));
            }
            afterRow(r);
        }
    } else {
        std::string_view noData = "n";
        char separator = ';';
        if (esri) {
            ESRIData.dNodata = TESRIData::defaultNodata();
            ESRIData.sNodata = "-3e+038";
            noData = "-3e+038";
            separator = ' ';
            std::string head;
            head += "ncols        " + intToText(range.Right - range.Left + 1) + "\r\n";
            head += "nrows        " + intToText(range.Top - range.Bottom + 1) + "\r\n";
            head += "xllcorner    " + floatToText(ESRIData.easting + range.Left * stepX) + "\r\n";
            // The corner belongs to the last row written. With R = 100, Top = 79 and dy = 10 it
            // lies (100 - 1 - 79) * 10 = 200 above northing.
            head += "yllcorner    " + floatToText(ESRIData.northing + (R - 1 - range.Top) * stepY) + "\r\n";
            if (ESRIData.dx == ESRIData.dy) {
                head += "cellsize     " + floatToText(stepX) + "\r\n";
            } else {
                head += "dx           " + floatToText(stepX) + "\r\n";
                head += "dy           " + floatToText(stepY) + "\r\n";
            }
            head += "NODATA_value " + ESRIData.sNodata + "\r\n";
            out.write(head);
        }
        const int lastCol = std::min(range.Right, C - 1);
        for (int r = range.Bottom; r <= range.Top && r < R; ++r) {
            if (r != range.Bottom) out.write(kLineBreak);
            const float* row = data.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(C);
            for (int c = range.Left; c <= lastCol; ++c) {
                char* p = out.room(kCellRoom + 1);
                char* const start = p;
                if (c != range.Left) *p++ = separator;
                const float v = row[c];
                if (std::isnan(v)) {
                    std::memcpy(p, noData.data(), noData.size());
                    p += noData.size();
                } else {
                    p += tenthToText(v, p);
                }
                out.advance(static_cast<std::size_t>(p - start));
            }
            afterRow(r);
        }
    }
    // Reached only when the rows are all written; an exception before this leaves the target as it
    // was.
    out.commit();
}

}  // namespace geo
