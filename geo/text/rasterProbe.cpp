#include "rasterProbe.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

#include "lineEnds.h"
#include "rasterHeader.h"
#include "textReader.h"
#include "numberText.h"

namespace geo {

bool isPlainTextFile(const std::string& filename) { return isPlainText(TextReader(filename)); }

bool isPlainText(const TextReader& reader) {
    const std::string_view text = reader.text();
    // Characters of the decoded text; a shorter file is judged by its text alone.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size() && chars < kPlainTextProbe; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80) continue;  // continuation byte of a UTF-8 character
        ++chars;
        if (c < 9) return false;
    }
    return true;
}

std::string firstLinesOfFile(const std::string& filename, int n) {
    std::ifstream in(filename, std::ios::binary);
    if (!in)
        throw std::system_error(errno ? errno : EIO, std::generic_category(), "Cannot open file \"" + filename + "\"");
    // The file is read in blocks until n lines are complete or it ends, and cut into lines
    // by the rule of lineEnds.h. A CR at the end of what was read waits for the next block,
    // which may begin with its LF.
    std::string text, out;
    LineEndFinder ends;
    std::size_t pos = 0;
    int lines = 0;
    bool atEnd = false;
    std::vector<char> buf(1 << 16);
    while (lines < n) {
        const std::size_t stop = ends.stopOf(text, pos);
        const bool complete = stop < text.size() && (stop + 1 < text.size() || text[stop] == '\n' || atEnd);
        if (complete) {
            out.append(text, pos, stop - pos);
            out += "\r\n";
            ++lines;
            pos = afterLineBreak(text, stop);
            continue;
        }
        if (atEnd) {
            // The last line has no break; an empty one is no line.
            if (pos < text.size()) {
                out.append(text, pos, std::string::npos);
                out += "\r\n";
            }
            break;
        }
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (in.bad()) throw std::system_error(EIO, std::generic_category(), "Cannot read file \"" + filename + "\"");
        text.append(buf.data(), got);
        atEnd = got == 0;
    }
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
        if (!first && count % 100 == 0) progress.report(count, 0);
        first = false;
        text.readLine(line);
        if (!line.empty()) ++count;
    }
    return count;
}

RasterLayout scanMatrixLayout(TextReader& text, int headerRows, Progress& progress, NumberFormat format) {
    RasterLayout layout;
    layout.headerRows = headerRows;
    layout.rows = countNonEmptyLines(text, progress) - headerRows;
    text.rewind();
    std::string_view t;
    for (int i = 0; i < headerRows + 1; ++i) t = text.readLine();
    if (headerRows < 0) t = {};
    t = trimmed(t);

    layout.delimiter = ',';
    int best = countOccurrences(",", t) + 1;
    for (char candidate : {';', ' ', '\t'}) {
        const int n = countOccurrences(std::string_view(&candidate, 1), t) + 1;
        if (n > best) {
            best = n;
            layout.delimiter = candidate;
        }
    }
    // "1,5;2,5" holds more commas than semicolons, yet it is a row of two values.
    if (format.readsComma() && countOccurrences(";", t) > 0) layout.delimiter = ';';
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
    if (n <= 0) return lines;
    lines.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::string_view line = text.readLine();
        using Kind = PreviewLine::Kind;
        const Kind kind = i < headerRows ? Kind::header : (i % 2 == 0 ? Kind::evenData : Kind::oddData);
        lines.push_back({std::string(line), kind});
    }
    return lines;
}

}  // namespace geo
