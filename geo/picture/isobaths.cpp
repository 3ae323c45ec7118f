/*
 * Turns the user's choice of isobath levels into checked values and back into text, and resolves
 * the output format from a given name or, without one, from the file's ending.
 */
#include "isobaths.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "errors.h"
#include "fileFormats.h"

namespace geo {

void checkContourLevels(const ContourLevels& levels) {
    if (!levels.levels.empty()) {
        // A list with entries replaces the interval, so an interval of 0 passes beside it.
        for (double d : levels.levels)
            if (!std::isfinite(d)) throw Error("Isobath depths must be numbers");
        return;
    }
    if (!(std::isfinite(levels.interval) && levels.interval > 0.0))
        throw Error("The isobath interval must be a number of metres greater than 0");
}

std::vector<double> parseContourLevels(std::string_view text, NumberFormat format) {
    const char separator = format.readsComma() ? ';' : ',';
    std::set<double> depths;
    std::size_t from = 0;
    while (from <= text.size()) {
        // Without a further separator the field ends at the text's end, and from then passes it
        // and stops the loop. "5,,10" gives "5", an empty field that is skipped, and "10".
        const std::size_t to = std::min(text.find(separator, from), text.size());
        const std::string_view field = trimmed(text.substr(from, to - from));
        if (!field.empty()) depths.insert(textToFloat(field, format));
        from = to + 1;
    }
    return {depths.begin(), depths.end()};
}

std::string contourLevelsText(const std::vector<double>& levels, NumberFormat format) {
    std::string text;
    for (std::size_t k = 0; k < levels.size(); ++k)
        text += (k ? (format.readsComma() ? ";" : ",") : "") + floatToText(levels[k], format);
    return text;
}

std::string contourFormatFor(const std::string& name, const std::string& path) {
    const FileFormat* format = name.empty() ? formatOfEnding(FormatRole::isobaths, path)
                                            : formatNamed(FormatRole::isobaths, name);
    return format ? std::string(format->shortName) : std::string();
}

}  // namespace geo
