#pragma once
// The raster header record of the data set on screen, and its ESRI ASCII grid parser.

#include <cstdint>
#include <string>

#include "coordinateSystem.h"
#include "numberText.h"

namespace geo {

class TextReader;

// How the values of a raster text are laid out, as its header or the probe found it.
struct RasterLayout {
    int rows = 0;        // grid rows: data lines of a bare matrix, nrows of an ESRI header
    int columns = 0;     // fields per line, or ncols
    int headerRows = 0;  // lines before the first value
    char delimiter = ' ';
};

class RasterHeader {
public:
    RasterHeader() { clear(); }

    std::int32_t ncols = 1;
    std::int32_t nrows = 1;
    // Positions and steps, in double precision from every source to every writer: a
    // float would put a UTM northing half a metre off.
    double easting = 0.0;   // x of the western column
    double northing = 0.0;  // y of the southern row
    double cellsize = 1.0;
    double dx = 1.0;
    double dy = 1.0;
    float cellvalue = 1.0f;  // factor applied to every value of an ESRI file
    float nodataValue = defaultNodata();
    std::string nodataText = "-3e+038";
    std::int32_t headerRows = 0;
    bool isEsri = false;
    // The coordinate system of the positions, where a file (a .prj, a GeoTIFF) or the
    // re-gridding onto UTM gave one.
    CoordinateSystem crs;

    static float defaultNodata() { return static_cast<float>(-3e38); }
    // A no-data value of more than this size stands for every value beyond it: the header
    // keeps 90 % of it, and a load takes larger values as no data too.
    static constexpr double kBigNodata = 1000000.0;

    // Every field to its initial value except easting and northing, which keep theirs,
    // and the coordinate system, which the load sets.
    void clear();

    // True when the reader begins with a valid ESRI header, its numbers in the given
    // format; then headerRows counts its lines and isEsri is set. Rewinds the reader
    // first and leaves it where it stopped. An integer field that is not a whole number
    // throws ConvertError. Positions, steps and the factor must hold as floats, the steps
    // above 0, and so must the grid's far edges; otherwise the header is not valid.
    // False for a text that does not begin as a header (no key ncols on its first line).
    // A text that begins as one but is not a valid one throws Error saying at which line
    // and why: it is no matrix either, and its first word is not the fault to report.
    bool readHeader(TextReader& text, NumberFormat format);
};

}  // namespace geo
