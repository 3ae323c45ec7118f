#pragma once
// The field rule of forEachField (fileReading.h) in one pass over a line, for the grid
// fill's hot loop: the line is not searched for a NUL first, and plain fields are cut
// without the quote handling. A field that starts with a quote hands the rest of the
// line to forEachField; a NUL ends the line, as the rule says. The fields and their
// order are exactly those of forEachField.

#include <string>
#include <string_view>

#include "fileReading.h"

namespace geo::detail {

template <class F>
void forEachFieldFast(std::string_view line, char delimiter, std::string& scratch, F&& f) {
    const char* p = line.data();
    const char* const end = p + line.size();
    auto isSkip = [](char c) { return static_cast<unsigned char>(c) - 1u < 32u; };  // codes 1 to 32
    while (p < end && isSkip(*p)) ++p;
    while (p < end) {
        if (*p == '"') {
            forEachField(std::string_view(p, static_cast<std::size_t>(end - p)), delimiter, scratch, f);
            return;
        }
        if (*p == '\0') return;  // the rule ends the line at a NUL
        const char* start = p;
        while (p < end && *p != delimiter && static_cast<unsigned char>(*p) > 32) ++p;
        f(std::string_view(start, static_cast<std::size_t>(p - start)));
        while (p < end && isSkip(*p)) ++p;
        if (p < end && *p == delimiter) {
            ++p;
            while (p < end && isSkip(*p)) ++p;
            // A delimiter that ends the line, the NUL included, adds one empty field.
            if (p == end || *p == '\0') {
                f(std::string_view{});
                return;
            }
        }
    }
}

}  // namespace geo::detail
