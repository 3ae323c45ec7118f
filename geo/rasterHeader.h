#pragma once
// The raster header record of the data set on screen, and its ESRI ASCII grid parser.

#include <cstdint>
#include <string>

namespace geo {

class TextReader;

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

    // Every field to its initial value except easting and northing, which keep theirs.
    void clear();

    // True when the reader begins with a valid ESRI header; then headerRows counts its
    // lines and isEsri is set. Rewinds the reader first and leaves it where it stopped.
    // An integer field that is not a whole number throws ConvertError.
    bool readHeader(TextReader& sr);
};

}  // namespace geo
