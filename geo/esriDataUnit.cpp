/*
 * Reads the header of an ESRI ASCII grid from a text reader, taking its lines in a fixed order and
 * refusing at the first that does not fit. The reader is rewound and the fields reset before the
 * first line is taken. Accepted lines are counted in nHeaderRows, and IsESRI turns true only once
 * the whole header has passed.
 */
#include "esriDataUnit.h"

#include <cmath>

#include "textReader.h"
#include "tolkLib.h"

namespace geo {

void TESRIData::clear() {
    ncols = 1;
    nrows = 1;
    cellsize = 1.0f;
    dx = 1.0f;
    dy = 1.0f;
    cellvalue = 1.0f;
    dNodata = defaultNodata();
    sNodata = "-3e+038";
    nHeaderRows = 0;
    IsESRI = false;
}

namespace {

// The key must occur exactly once, in either case; a line that repeats it does not match.
bool hasKey(std::string_view line, std::string_view key) { return countOccurrencesNoCase(key, line) == 1; }

// The line without its first key-length characters, trimmed: a key preceded by blanks
// therefore leaves part of itself in the value, and the value is not numeric.
std::string_view valueOf(std::string_view line, std::string_view key) {
    return trimmed(line.size() > key.size() ? line.substr(key.size()) : std::string_view{});
}

}  // namespace

bool TESRIData::readHeader(TextReader& sr) {
    nHeaderRows = 0;
    sr.rewind();
    clear();
    // Accepted lines may already be counted when a later one fails, so the count goes back to
    // zero. IsESRI is still false from clear().
    auto fail = [this] {
        nHeaderRows = 0;
        return false;
    };

    std::string_view line = sr.readLine();
    if (!hasKey(line, "ncols") || !isNumeric(valueOf(line, "ncols"))) return fail();
    ncols = textToInt(valueOf(line, "ncols"));
    ++nHeaderRows;

    line = sr.readLine();
    if (!hasKey(line, "nrows") || !isNumeric(valueOf(line, "nrows"))) return fail();
    nrows = textToInt(valueOf(line, "nrows"));
    ++nHeaderRows;

    line = sr.readLine();
    {
        // A line with neither key falls to "xllcenter" and is refused by the next check.
        const std::string_view key = hasKey(line, "xllcorner") ? "xllcorner" : "xllcenter";
        if (!hasKey(line, key) || !isNumeric(valueOf(line, key))) return fail();
        easting = static_cast<float>(textToFloat(valueOf(line, key)));
        ++nHeaderRows;
    }

    line = sr.readLine();
    {
        const std::string_view key = hasKey(line, "yllcorner") ? "yllcorner" : "yllcenter";
        if (!hasKey(line, key) || !isNumeric(valueOf(line, key))) return fail();
        northing = static_cast<float>(textToFloat(valueOf(line, key)));
        ++nHeaderRows;
    }

    line = sr.readLine();
    if (hasKey(line, "cellsize")) {
        if (!isNumeric(valueOf(line, "cellsize"))) return fail();
        cellsize = dx = dy = static_cast<float>(textToFloat(valueOf(line, "cellsize")));
        ++nHeaderRows;
    } else if (hasKey(line, "dx")) {
        if (!isNumeric(valueOf(line, "dx"))) return fail();
        dx = static_cast<float>(textToFloat(valueOf(line, "dx")));
        ++nHeaderRows;
        line = sr.readLine();
        if (!hasKey(line, "dy") || !isNumeric(valueOf(line, "dy"))) return fail();
        dy = static_cast<float>(textToFloat(valueOf(line, "dy")));
        ++nHeaderRows;
        // With separate spacings cellsize becomes the cell's diagonal: dx 3 and dy 4 give 5.
        cellsize = static_cast<float>(std::hypot(static_cast<double>(dx), static_cast<double>(dy)));
    } else {
        return fail();
    }

    cellvalue = 1.0f;
    line = sr.readLine();
    // This line is optional. Without it the line already read is tested for NODATA_value instead,
    // and if it is not that either it stays out of nHeaderRows.
    if (hasKey(line, "cellvalue")) {
        if (!isNumeric(valueOf(line, "cellvalue"))) return fail();
        cellvalue = static_cast<float>(textToFloat(valueOf(line, "cellvalue")));
        ++nHeaderRows;
        line = sr.readLine();
    }

    dNodata = defaultNodata();
    sNodata = "-3e+038";
    if (hasKey(line, "NODATA_value")) {
        const std::string_view value = valueOf(line, "NODATA_value");
        if (!isNumeric(value)) return fail();
        sNodata = std::string(value);
        dNodata = static_cast<float>(textToFloat(value));
        // Only magnitudes above a million are drawn a tenth towards zero: -9999 stays, -3e38
        // becomes about -2.7e38. sNodata keeps the text as written.
        if (std::fabs(dNodata) > 1000000.0f) dNodata = static_cast<float>(static_cast<double>(dNodata) * 0.9);
        ++nHeaderRows;
    }
    IsESRI = true;
    return true;
}

}  // namespace geo
