#pragma once
// A coordinate reference system as a data set carries it: its WKT and, where known, its
// EPSG code. Plain text here; reading, identifying and converting it is the work of the
// optional GDAL/PROJ component (geo/gdal).

#include <optional>
#include <string>

namespace geo {

struct CoordinateSystem {
    std::string wkt;          // WKT2 (2019) on one line; empty when unknown
    std::optional<int> epsg;  // the EPSG code that identifies it, where one does

    bool known() const { return !wkt.empty() || epsg.has_value(); }
    friend bool operator==(const CoordinateSystem&, const CoordinateSystem&) = default;
};

}  // namespace geo
