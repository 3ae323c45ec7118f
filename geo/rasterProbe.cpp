/*
 * Examines a raster text before it is loaded: whether it looks like text, what its first lines
 * are, how many rows and columns it holds and which delimiter separates them. The counting and
 * preview functions share the caller's reader and rewind it themselves, so they can be called in
 * any order, but each leaves the position changed. The two that take a file name open the file on
 * their own.
 */
#include "rasterProbe.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

#include "atomicFileWriter.h"
#include "rasterHeader.h"
#include "textReader.h"
#include "numberText.h"

namespace geo {

bool isPlainTextFile(const std::string& filename) {
    TextReader sr(filename);
    const std::string_view text = sr.text();
    // 2000 characters of the decoded text; a shorter file is judged by its text alone.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size() && chars < 2000; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80) continue;  // continuation byte of a UTF-8 character
        ++chars;
        // Tab, line feed and carriage return have codes 9, 10 and 13 and pass; an empty file
        // passes too.
        if (c < 9) return false;
    }
    return true;
}

std::string firstLinesOfFile(const std::string& filename, int n) {
    std::ifstream in(filename, std::ios::binary);
    if (!in)
        throw std::system_error(errno ? errno : EIO, std::generic_category(), "Cannot open file \"" + filename + "\"");
    std::string out;
    // Read in blocks until n lines are complete or the file ends.
    std::vector<char> buf(1 << 16);
    int lines = 0;
    std::string current;
    // Kept outside the block loop so that a CR at the end of one block and an LF at the start of
    // the next still count as one line break.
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
    // A last line without a line break is returned as well, and gains a CR LF like the others.
    if (lines < n && !current.empty()) endLine();
    return out;
}

int countNonEmptyLines(TextReader& text, Progress& progress) {
    ProgressScope scope(progress);
    progress.report(0, 0);
    text.rewind();
    int count = 0;
    bool first = true;
    std::string_view line;
    while (!text.endOfStream()) {
        // The first turn is left out because zero has just been reported above.
        if (!first && count % 100 == 0) progress.report(count, 0);
        first = false;
        text.readLine(line);
        if (!line.empty()) ++count;
    }
    return count;
}

RasterLayout scanMatrixLayout(TextReader& text, int headerRows, Progress& progress) {
    RasterLayout layout;
    layout.headerRows = headerRows;
    // Blank lines are not counted, so trailing ones add no rows; the header lines are assumed to
    // be non-empty when they are subtracted.
    layout.rows = countNonEmptyLines(text, progress) - headerRows;
    text.rewind();
    std::string_view t;
    // Reads one line past the header, so t ends up as the first data line.
    for (int i = 0; i < headerRows + 1; ++i) t = text.readLine();
    if (headerRows < 0) t = {};
    t = trimmed(t);

    layout.delimiter = ',';
    int best = countOccurrences(",", t) + 1;
    for (char candidate : {';', ' ', '\t'}) {
        const int n = countOccurrences(std::string_view(&candidate, 1), t) + 1;
        // Only a strictly higher count wins, which keeps the comma for "1, 2, 3": two commas and
        // two blanks both give 3.
        if (n > best) {
            best = n;
            layout.delimiter = candidate;
        }
    }
    // Counting delimiter characters one by one takes aligned columns ("1   2   3") for
    // many empty fields and wraps the values into the wrong rows: count real fields.
    layout.columns = t.empty() ? 1 : countFields(t, layout.delimiter);
    return layout;
}

std::vector<PreviewLine> previewLines(TextReader& text, const CellRange& exportRange, int headerRows) {
    text.rewind();
    std::vector<PreviewLine> lines;
    int n = exportRange.lastRow - exportRange.firstRow;
    if (n > 50) n = 50;
    // An empty grid has last row -1 and first row 0, so n is -1 here; returning now also keeps a
    // negative number out of the unsigned size below.
    if (n <= 0) return lines;
    lines.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::string_view line = text.readLine();
        using Kind = PreviewLine::Kind;
        // Parity runs from the top of the file, not from the first data line: after 6 header lines
        // the data begins even, after 5 it begins odd.
        const Kind kind = i < headerRows ? Kind::header : (i % 2 == 0 ? Kind::evenData : Kind::oddData);
        lines.push_back({std::string(line), kind});
    }
    return lines;
}

}  // namespace geo
