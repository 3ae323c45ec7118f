/*
 * Parses the opening lines of an ESRI ASCII grid in a fixed order: column count, row count, x, y,
 * then either one cell size or a dx and dy pair, with cellvalue and NODATA_value lines optional
 * after that. Each line is checked for its key and a numeric value before anything is stored from
 * it, and the first mismatch ends the parse with false. The fields are reset first so that nothing
 * but the position carries over from an earlier data set, and headerRows grows with each accepted
 * line.
 */
#include "rasterHeader.h"

#include <cmath>

#include "textReader.h"
#include "numberText.h"

namespace geo {

void RasterHeader::clear() {
    ncols = 1;
    nrows = 1;
    cellsize = 1.0;
    dx = 1.0;
    dy = 1.0;
    exactPositions = false;
    cellvalue = 1.0f;
    nodataValue = defaultNodata();
    nodataText = "-3e+038";
    headerRows = 0;
    isEsri = false;
}

namespace {

// A key that occurs twice in the line is refused just like one that is missing.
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
    // Only the line count is taken back here; fields parsed before the mismatch keep their new
    // values, so a caller that must preserve its header parses into a copy.
    auto fail = [this] {
        headerRows = 0;
        return false;
    };

    std::string_view line = text.readLine();
    if (!hasKey(line, "ncols") || !isNumeric(valueOf(line, "ncols"), format)) return fail();
    ncols = textToInt(valueOf(line, "ncols"));
    ++headerRows;

    line = text.readLine();
    if (!hasKey(line, "nrows") || !isNumeric(valueOf(line, "nrows"), format)) return fail();
    nrows = textToInt(valueOf(line, "nrows"));
    ++headerRows;

    line = text.readLine();
    {
        // When the corner key is absent the centre key is assumed, and the check below then
        // decides for both spellings.
        const std::string_view key = hasKey(line, "xllcorner") ? "xllcorner" : "xllcenter";
        if (!hasKey(line, key) || !isNumeric(valueOf(line, key), format)) return fail();
        easting = static_cast<float>(textToFloat(valueOf(line, key), format));
        ++headerRows;
    }

    line = text.readLine();
    {
        const std::string_view key = hasKey(line, "yllcorner") ? "yllcorner" : "yllcenter";
        if (!hasKey(line, key) || !isNumeric(valueOf(line, key), format)) return fail();
        northing = static_cast<float>(textToFloat(valueOf(line, key), format));
        ++headerRows;
    }

    line = text.readLine();
    if (hasKey(line, "cellsize")) {
        if (!isNumeric(valueOf(line, "cellsize"), format)) return fail();
        cellsize = dx = dy = static_cast<float>(textToFloat(valueOf(line, "cellsize"), format));
        ++headerRows;
    } else if (hasKey(line, "dx")) {
        if (!isNumeric(valueOf(line, "dx"), format)) return fail();
        dx = static_cast<float>(textToFloat(valueOf(line, "dx"), format));
        ++headerRows;
        line = text.readLine();
        if (!hasKey(line, "dy") || !isNumeric(valueOf(line, "dy"), format)) return fail();
        dy = static_cast<float>(textToFloat(valueOf(line, "dy"), format));
        ++headerRows;
        // With separate steps the single cell size becomes the diagonal of a cell: dx 3 and dy 4
        // give 5.
        cellsize = static_cast<float>(std::hypot(static_cast<double>(dx), static_cast<double>(dy)));
    } else {
        return fail();
    }

    cellvalue = 1.0f;
    line = text.readLine();
    if (hasKey(line, "cellvalue")) {
        if (!isNumeric(valueOf(line, "cellvalue"), format)) return fail();
        cellvalue = static_cast<float>(textToFloat(valueOf(line, "cellvalue"), format));
        ++headerRows;
        // Reads on only when cellvalue was present; otherwise the line in hand is still to be
        // tested for the no-data key.
        line = text.readLine();
    }

    nodataValue = defaultNodata();
    nodataText = "-3e+038";
    if (hasKey(line, "NODATA_value")) {
        const std::string_view value = valueOf(line, "NODATA_value");
        if (!isNumeric(value, format)) return fail();
        nodataText = std::string(value);
        nodataValue = static_cast<float>(textToFloat(value, format));
        // Pulling a huge marker 10 % towards zero leaves room for rounding when values are
        // compared with it: -3e38 becomes about -2.7e38, while -9999 stays as it is.
        if (std::fabs(nodataValue) > static_cast<float>(kBigNodata))
            nodataValue = static_cast<float>(static_cast<double>(nodataValue) * 0.9);
        ++headerRows;
    }
    // Without a no-data line the reader has already gone past the first data line, so headerRows,
    // not the reader's position, tells where the values start.
    isEsri = true;
    return true;
}

}  // namespace geo
