#include "fileReading.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "textReader.h"
#include "tolkLib.h"

namespace geo {

std::vector<std::string> splitFields(std::string_view line, char delimiter) {
    std::vector<std::string> fields;
    std::string scratch;
    forEachField(line, delimiter, scratch, [&](std::string_view f) { fields.emplace_back(f); });
    return fields;
}

int countFields(std::string_view line, char delimiter) {
    int n = 0;
    std::string scratch;
    forEachField(line, delimiter, scratch, [&](std::string_view) { ++n; });
    return n;
}

namespace {

// Hides the bar on every way out of a routine that showed it.
struct HideOnExit {
    Progress& p;
    ~HideOnExit() { p.hide(); }
};

}  // namespace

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

std::string TMyFileReader::getNLinesFromFile(const std::string& filename, int n) {
    std::ifstream in(filename, std::ios::binary);
    if (!in) throw std::system_error(errno ? errno : EIO, std::generic_category(), "Cannot open file \"" + filename + "\"");
    std::string out;
    // Read in blocks until n lines are complete or the file ends.
    std::vector<char> buf(1 << 16);
    int lines = 0;
    std::string current;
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
    sr.rewind();
    std::string_view t;
    for (int i = 0; i < iHeaderRows + 1; ++i) t = sr.readLine();
    if (iHeaderRows < 0) t = {};
    t = trimmed(t);

    cDelimiter = ',';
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
        const TColor colour = i < iHeaderRows ? clPreviewHeader : (i % 2 == 0 ? clPreviewEven : clPreviewOdd);
        lines.push_back({std::string(line), colour});
    }
    return lines;
}

}  // namespace geo
