#pragma once
// The field rule of data lines: how a line of a raster or xyz text splits into fields.

#include <string>
#include <string_view>
#include <vector>

namespace geo {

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

// The delimiter of an xyz text's fields, judged by its first data line: a semicolon
// where that line holds one (the xyz files we write with decimal commas), else a comma
// (blanks separate fields either way).
inline char xyzFieldDelimiter(std::string_view firstDataLine) {
    return firstDataLine.find(';') != std::string_view::npos ? ';' : ',';
}
// The number of fields of a line, without building them.
int countFields(std::string_view line, char delimiter);

}  // namespace geo
