#include "rasterHeader.h"

#include <algorithm>
#include <limits>
#include <type_traits>
#include <cmath>
#include <string>
#include <tuple>

#include "errors.h"
#include "textReader.h"
#include "numberText.h"

namespace geo {

void RasterHeader::clear() {
    ncols = 1;
    nrows = 1;
    cellsize = 1.0;
    dx = 1.0;
    dy = 1.0;
    cellvalue = 1.0f;
    nodataValue = defaultNodata();
    nodataText = "-3e+038";
    headerRows = 0;
    isEsri = false;
}

namespace {

bool hasKey(std::string_view line, std::string_view key) { return countOccurrencesNoCase(key, line) == 1; }

// The line without its first key-length characters, trimmed: a key preceded by blanks
// therefore leaves part of itself in the value, and the value is not numeric.
std::string_view valueOf(std::string_view line, std::string_view key) {
    return trimmed(line.size() > key.size() ? line.substr(key.size()) : std::string_view{});
}

}  // namespace

bool RasterHeader::readHeader(TextReader& text, NumberFormat format) {
    headerRows = 0;
    text.rewind();
    clear();
    bool startsAsHeader = false;  // the first line has the key ncols
    int lineNumber = 0;
    std::string_view line;
    auto next = [&] {
        line = text.readLine();
        ++lineNumber;
    };
    // Not an ESRI header. A text that begins as one says where and why it is not.
    auto fail = [&](const std::string& why) {
        headerRows = 0;
        if (startsAsHeader)
            throw Error("The ESRI header is not valid at line " + intToText(lineNumber) + ", '" +
                        shownText(trimmed(line)) + "': " + why);
        return false;
    };
    auto numeric = [&](std::string_view key) { return hasKey(line, key) && isNumeric(valueOf(line, key), format); };
    // A position or factor as a text header gives it, in double precision: a UTM
    // northing such as 9110771.408552948 keeps its centimetres (a float would move it by
    // up to half a metre at every save). It must lie within what a float holds, as the
    // header's values always have.
    auto finite = [&](std::string_view key, auto& out) {
        const double v = textToFloat(valueOf(line, key), format);
        out = static_cast<std::remove_reference_t<decltype(out)>>(v);
        return std::isfinite(v) && std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max());
    };
    const std::string withinFloats = " must be a number between -3.4E38 and 3.4E38";

    next();
    startsAsHeader = hasKey(line, "ncols");
    if (!numeric("ncols")) return fail("ncols and a whole number belong here");
    ncols = textToInt(valueOf(line, "ncols"));
    ++headerRows;

    next();
    if (!numeric("nrows")) return fail("nrows and a whole number belong here");
    nrows = textToInt(valueOf(line, "nrows"));
    ++headerRows;

    // xllcenter and yllcenter give the south-west cell's centre: the corner is half a step
    // west and south of it, once the steps are known.
    bool centreKey[2] = {false, false};
    int axis = 0;
    for (auto [corner, centre, value] : {std::tuple{"xllcorner", "xllcenter", &easting},
                                         std::tuple{"yllcorner", "yllcenter", &northing}}) {
        next();
        const std::string_view key = hasKey(line, corner) ? corner : centre;
        centreKey[axis++] = key == centre;
        if (!numeric(key))
            return fail(std::string(corner) + " or " + centre + " and a number belong here");
        if (!finite(key, *value)) return fail(std::string(key) + withinFloats);
        ++headerRows;
    }

    // Steps of zero, below zero or beyond a float would put every cell in one place or
    // nowhere: no such file is read (nor written).
    auto step = [&](std::string_view key, double& out) {
        return finite(key, out) && out > 0 && static_cast<float>(out) > 0;
    };
    const std::string aboveZero = " must be a number above 0 and below 3.4E38";
    next();
    if (hasKey(line, "cellsize")) {
        if (!numeric("cellsize")) return fail("cellsize needs a number");
        if (!step("cellsize", cellsize)) return fail("the cell size" + aboveZero);
        dx = dy = cellsize;
        ++headerRows;
    } else if (hasKey(line, "dx")) {
        if (!numeric("dx")) return fail("dx needs a number");
        if (!step("dx", dx)) return fail("dx" + aboveZero);
        ++headerRows;
        next();
        if (!numeric("dy")) return fail("dy and a number belong here");
        if (!step("dy", dy)) return fail("dy" + aboveZero);
        ++headerRows;
        cellsize = std::hypot(dx, dy);
        if (!std::isfinite(static_cast<float>(cellsize))) return fail("dx and dy" + aboveZero);
    } else {
        return fail("cellsize, or dx and dy, and a number belong here");
    }

    if (centreKey[0]) easting = static_cast<float>(easting - dx / 2);
    if (centreKey[1]) northing = static_cast<float>(northing - dy / 2);
    if (!std::isfinite(static_cast<float>(easting)) || !std::isfinite(static_cast<float>(northing)))
        return fail("the corner half a cell from xllcenter or yllcenter" + withinFloats);

    cellvalue = 1.0f;
    next();
    if (hasKey(line, "cellvalue")) {
        if (!numeric("cellvalue")) return fail("cellvalue needs a number");
        if (!finite("cellvalue", cellvalue)) return fail("cellvalue" + withinFloats);
        ++headerRows;
        next();
    }

    nodataValue = defaultNodata();
    nodataText = "-3e+038";
    if (hasKey(line, "NODATA_value")) {
        const std::string_view value = valueOf(line, "NODATA_value");
        if (!isNumeric(value, format)) return fail("NODATA_value needs a number");
        nodataText = std::string(value);
        nodataValue = static_cast<float>(textToFloat(value, format));
        if (std::fabs(nodataValue) > static_cast<float>(kBigNodata))
            nodataValue = static_cast<float>(static_cast<double>(nodataValue) * 0.9);
        ++headerRows;
    }
    // The far edges too must be positions a float holds, or a part of the grid written out
    // would carry a corner no header can hold.
    const double east = easting + static_cast<double>(std::max(ncols, 0)) * dx;
    const double north = northing + static_cast<double>(std::max(nrows, 0)) * dy;
    if (!std::isfinite(static_cast<float>(east)) || !std::isfinite(static_cast<float>(north))) {
        headerRows = 0;
        throw Error("The ESRI header is not valid: a grid of " + intToText(nrows) + " rows and " + intToText(ncols) +
                    " columns of these steps from its corner reaches beyond 3.4E38");
    }
    isEsri = true;
    return true;
}

}  // namespace geo
