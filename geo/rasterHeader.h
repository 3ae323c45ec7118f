#pragma once
// The raster header record of the data set on screen, and its ESRI ASCII grid parser.

#include <cstdint>
#include <string>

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
    float easting = 0.0f;   // x of the western column
    float northing = 0.0f;  // y of the southern row
    float cellsize = 1.0f;
    float dx = 1.0f;
    float dy = 1.0f;
    float cellvalue = 1.0f;  // factor applied to every value of an ESRI file
    float nodataValue = defaultNodata();
    std::string nodataText = "-3e+038";
    std::int32_t headerRows = 0;
    bool isEsri = false;

    static float defaultNodata() { return static_cast<float>(-3e38); }
    // A no-data value of more than this size stands for every value beyond it: the header
    // keeps 90 % of it, and a load takes larger values as no data too.
    static constexpr double kBigNodata = 1000000.0;

    // Every field to its initial value except easting and northing, which keep theirs.
    void clear();

    // True when the reader begins with a valid ESRI header, its numbers in the given
    // format; then headerRows counts its lines and isEsri is set. Rewinds the reader
    // first and leaves it where it stopped. An integer field that is not a whole number
    // throws ConvertError. Positions, steps and the factor must hold as floats, the steps
    // above 0, and so must the grid's far edges; otherwise the header is not valid.
    // When the text begins as a header (the first line has the key ncols) but is not a
    // valid one, *problem (where given) says at which line and why.
    bool readHeader(TextReader& text, NumberFormat format, std::string* problem = nullptr);
};

}  // namespace geo
