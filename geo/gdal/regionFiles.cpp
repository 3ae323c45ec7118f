/*
 * Lists, reads and writes polygons and lines as vector files through GDAL, and reads them from
 * coordinate text too. A read collects the matching features as owned copies, picks one by number
 * or name, reduces it to plain vertex lists and moves those into the grid's system. The listing
 * functions use the same collection in the same order, so the numbers they show are the ones a
 * read accepts. A region keeps its rings in one flat list without marking holes; the writer works
 * out holes from nesting. Writing goes to a scratch folder, and files reach the target only after
 * the dataset has closed without errors.
 */
#include "regionFiles.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>

#include <ogr_api.h>
#include <ogr_srs_api.h>

#include "coordinateSystems.h"
#include "filePaths.h"
#include "gdalSupport.h"

namespace geo {

using detail::DatasetHandle;
using detail::GdalMessages;
using detail::quoted;
using detail::SpatialReferenceHandle;

namespace {

// Does not return, so code after a check such as `if (!file) fail(...)` can rely on the handle.
// Requests that are turned down, such as an ambiguous choice of feature, throw Refusal by name
// instead.
[[noreturn]] void fail(const std::string& message) { throw RasterFileError(message); }

// The ending with its dot, in lower case: `Area.CSV` gives `.csv`. A name that is nothing but
// `.csv` has no extension for std::filesystem and gives an empty string.
std::string lowerEnding(const std::string& path) {
    std::string ending = fromPath(toPath(path).extension());
    // std::tolower is undefined for negative values, and bytes above 127 can be negative as char,
    // hence the unsigned char parameter.
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ending;
}

// Decides by the ending alone, before the file is opened. Listing and reading both branch on this,
// so a file is treated the same way in each.
bool isCoordinateText(const std::string& path) {
    const std::string ending = lowerEnding(path);
    return ending == ".csv" || ending == ".txt" || ending == ".xy";
}

// A FILE is a file: connection strings and inline documents are not opened.
void requireFile(const std::string& path) {
    // With an error code, is_regular_file returns false where it would otherwise throw, so a path
    // that cannot be examined is reported like a missing one. Folders are refused as well.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(toPath(path), ec)) fail("Cannot open the file " + quoted(path) + ": no such file");
}

// Lets a unique_ptr own an OGR geometry, so that it is freed when fail or a Refusal throws past
// it.
struct GeometryDestroyer {
    void operator()(OGRGeometryH g) const {
        if (g) OGR_G_DestroyGeometry(g);
    }
};
using GeometryHandle = std::unique_ptr<std::remove_pointer_t<OGRGeometryH>, GeometryDestroyer>;
// Destroying a feature also frees the geometry that OGR_F_GetGeometryRef lends out, so a geometry
// that must outlive its feature has to be cloned.
struct FeatureDestroyer {
    void operator()(OGRFeatureH f) const {
        if (f) OGR_F_Destroy(f);
    }
};
using FeatureHandle = std::unique_ptr<std::remove_pointer_t<OGRFeatureH>, FeatureDestroyer>;
// An empty TransformHandle is a normal value here: it means the positions are taken as they are.
struct TransformDestroyer {
    void operator()(OGRCoordinateTransformationH t) const {
        if (t) OCTDestroyCoordinateTransformation(t);
    }
};
using TransformHandle = std::unique_ptr<std::remove_pointer_t<OGRCoordinateTransformationH>, TransformDestroyer>;

// wkbFlatten drops the Z and M variants, so a polygon with heights counts as a polygon. A feature
// may have no geometry at all, which is the null case.
bool isPolygonal(OGRGeometryH g) {
    if (!g) return false;
    const OGRwkbGeometryType t = wkbFlatten(OGR_G_GetGeometryType(g));
    return t == wkbPolygon || t == wkbMultiPolygon || t == wkbCurvePolygon || t == wkbMultiSurface;
}

// The counterpart of isPolygonal for lines, with curved types included because shapeFeatures turns
// them into vertices.
bool isLinear(OGRGeometryH g) {
    if (!g) return false;
    const OGRwkbGeometryType t = wkbFlatten(OGR_G_GetGeometryType(g));
    return t == wkbLineString || t == wkbMultiLineString || t == wkbCircularString || t == wkbCompoundCurve ||
           t == wkbMultiCurve;
}

// One polygon (or line) feature of the file, with what names it.
struct ShapeFeature {
    std::string layer;
    std::string name;  // its name attribute, where it has one
    // A clone owned here, since the feature it came from is destroyed when the loop moves on.
    GeometryHandle geometry;
    SpatialReferenceHandle srs;  // the layer's
};

// Index of the layer's name attribute, or -1 where there is none. The feature's name then stays
// empty, and it can be chosen by its number or its layer's name.
int nameField(OGRFeatureDefnH definition) {
    for (const char* candidate : {"name", "Name", "NAME"}) {
        const int at = OGR_FD_GetFieldIndex(definition, candidate);
        if (at >= 0) return at;
    }
    return -1;
}

// Selects both which features shapeFeatures keeps and what it converts them to.
enum class Shape { polygon, line };

// Collects the features of one kind from all layers, in file order. Features of other kinds are
// skipped and take no number: a point followed by two polygons gives polygons 1 and 2. An empty
// result is no error here; chooseFeature refuses it.
std::vector<ShapeFeature> shapeFeatures(const std::string& path, Shape shape) {
    requireFile(path);
    detail::startGdal();
    GdalMessages messages;
    DatasetHandle file(GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (!file) fail(messages.withDetail("Cannot read the file " + quoted(path) + " as vector data"));
    std::vector<ShapeFeature> found;
    for (int l = 0, layers = GDALDatasetGetLayerCount(file.get()); l < layers; ++l) {
        OGRLayerH layer = GDALDatasetGetLayer(file.get(), l);
        // Borrowed from the dataset, which closes when this function returns, so each feature gets
        // its own clone below. It is null for a layer without a system.
        OGRSpatialReferenceH srs = OGR_L_GetSpatialRef(layer);
        const int named = nameField(OGR_L_GetLayerDefn(layer));
        OGR_L_ResetReading(layer);
        // reset fetches the next feature before it destroys the current one, and the loop ends at
        // the null that marks the end of the layer.
        for (FeatureHandle f(OGR_L_GetNextFeature(layer)); f; f.reset(OGR_L_GetNextFeature(layer))) {
            OGRGeometryH g = OGR_F_GetGeometryRef(f.get());
            if (shape == Shape::polygon ? !isPolygonal(g) : !isLinear(g)) continue;
            ShapeFeature p;
            p.layer = OGR_L_GetName(layer);
            if (named >= 0 && OGR_F_IsFieldSetAndNotNull(f.get(), named))
                p.name = OGR_F_GetFieldAsString(f.get(), named);
            // Curves as vertices; a multi-line whose parts meet end to end as one line.
            p.geometry.reset(shape == Shape::polygon ? OGR_G_ForceToMultiPolygon(OGR_G_Clone(g))
                                                     : OGR_G_ForceToLineString(OGR_G_Clone(g)));
            // The forced conversions above take over the clone they are given and return what is
            // to be owned, so nothing else has to be freed.
            if (srs) p.srs.reset(OSRClone(srs));
            found.push_back(std::move(p));
        }
    }
    return found;
}

std::vector<ShapeFeature> polygonFeatures(const std::string& path) { return shapeFeatures(path, Shape::polygon); }

// For example `2: parcels "North"`, or `2: parcels` where the feature has no name. The leading
// number counts from 1, as chooseFeature expects.
std::string label(std::size_t number, const ShapeFeature& p) {
    return std::to_string(number) + ": " + p.layer + (p.name.empty() ? "" : " \"" + p.name + "\"");
}

std::string readText(const std::string& path) {
    requireFile(path);
    std::ifstream in(toPath(path), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    // A failed open leaves `in` failed without end of file and is refused here. An empty file sets
    // the fail bit of `content` only and gives an empty string.
    if (!in && !in.eof()) fail("Cannot read the file " + quoted(path));
    return content.str();
}

// The file's system to the grid's: a transform, or none where the positions are taken as
// they are (no system on one side). Both sides in the axis order of GIS files: x east.
TransformHandle transformToGrid(OGRSpatialReferenceH from, const CoordinateSystem& gridCrs, const std::string& path) {
    if (!from) return {};
    if (!gridCrs.known()) {
        // Projected positions are assumed to share the grid's plane, but degrees cannot be, so
        // only a geographic system is refused.
        if (OSRIsGeographic(from))
            throw Refusal("The file " + quoted(path) +
                          " is in longitude and latitude, but the grid has no coordinate system to place it in");
        return {};
    }
    // A clone, because the axis order set below would otherwise change the caller's object.
    SpatialReferenceHandle source(OSRClone(from));
    SpatialReferenceHandle target = detail::spatialReferenceOf(gridCrs);
    if (!target) return {};
    OSRSetAxisMappingStrategy(source.get(), OAMS_TRADITIONAL_GIS_ORDER);
    OSRSetAxisMappingStrategy(target.get(), OAMS_TRADITIONAL_GIS_ORDER);
    // Compared only once both have the same axis order, so a difference in that setting does not
    // count. Equal systems need no transform, and their positions stay exactly as read.
    if (OSRIsSame(source.get(), target.get())) return {};
    GdalMessages messages;
    TransformHandle t(OCTNewCoordinateTransformation(source.get(), target.get()));
    if (!t)
        fail(messages.withDetail("The file " + quoted(path) + " cannot be transformed to the grid's system"));
    return t;
}

// Works on any list of positions, so readLineFile passes its open line through it too. An empty
// transform leaves the list unchanged.
void transformRing(MapRing& ring, OGRCoordinateTransformationH t, const std::string& path) {
    if (!t || ring.empty()) return;
    std::vector<double> x(ring.size()), y(ring.size());
    for (std::size_t i = 0; i < ring.size(); ++i) {
        x[i] = ring[i].x;
        y[i] = ring[i].y;
    }
    // One flag per vertex is checked besides the return value, so a single vertex that cannot be
    // placed refuses the whole ring. The ring is overwritten only after that check, never in part.
    std::vector<int> ok(ring.size(), 0);
    if (!OCTTransformEx(t, static_cast<int>(ring.size()), x.data(), y.data(), nullptr, ok.data()) ||
        std::find(ok.begin(), ok.end(), 0) != ok.end())
        throw Refusal("A vertex in " + quoted(path) + " cannot be placed in the grid's system");
    for (std::size_t i = 0; i < ring.size(); ++i) ring[i] = {x[i], y[i]};
}

// Takes a multi-polygon and puts the outer rings and holes of all its parts into one list. Which
// ring is a hole is not recorded; writeRegionFile finds it again from the nesting.
MapRegion ringsOfGeometry(OGRGeometryH multi) {
    MapRegion region;
    for (int p = 0, parts = OGR_G_GetGeometryCount(multi); p < parts; ++p) {
        OGRGeometryH polygon = OGR_G_GetGeometryRef(multi, p);
        for (int r = 0, rings = OGR_G_GetGeometryCount(polygon); r < rings; ++r) {
            OGRGeometryH ring = OGR_G_GetGeometryRef(polygon, r);
            MapRing out;
            for (int i = 0, n = OGR_G_GetPointCount(ring); i < n; ++i) out.push_back({OGR_G_GetX(ring, i), OGR_G_GetY(ring, i)});
            // Fewer than 3 points enclose no area. A closed ring repeats its first vertex, which
            // is kept, so a triangle arrives as 4 points.
            if (out.size() >= 3) region.rings.push_back(std::move(out));
        }
    }
    return region;
}

// Crossing rule on map positions, for which ring lies inside which when writing.
bool insideRing(const MapRing& ring, const Point2& p) {
    bool inside = false;
    for (std::size_t k = 0, l = ring.size() - 1; k < ring.size(); l = k++) {
        const Point2 a = ring[k], b = ring[l];
        // The first test holds only for an edge with one end above p.y and the other not, so the
        // division is never by zero and a vertex at p's height is not counted twice. For the
        // square (0,0), (4,0), (4,4), (0,4) and p = (1,2), only the edge at x = 4 lies to the
        // right: one crossing, so inside.
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y)) inside = !inside;
    }
    return inside;
}

// Null for any other ending, which writeRegionFile reports before it creates anything.
const char* driverFor(const std::string& path) {
    const std::string ending = lowerEnding(path);
    if (ending == ".geojson" || ending == ".json") return "GeoJSON";
    if (ending == ".shp") return "ESRI Shapefile";
    if (ending == ".gpkg") return "GPKG";
    return nullptr;
}

// The feature `feature` names among those found (its number from 1, or its name
// attribute, or its layer's name where it has none); the one there is where it is empty.
// Refusal saying what to choose otherwise.
std::size_t chooseFeature(const std::vector<ShapeFeature>& found, const std::string& feature,
                          const std::string& path, const std::string& what) {
    if (found.empty()) throw Refusal("The file " + quoted(path) + " holds no " + what);
    std::size_t chosen = 0;

    const std::string_view wanted = trimmed(feature);
    if (wanted.empty()) {
        if (found.size() > 1) {
            std::string list;
            // Shows at most ten labels, so 12 features give ten of them and then the dots.
            for (std::size_t k = 0; k < found.size() && k < 10; ++k) list += (k ? ", " : "") + label(k + 1, found[k]);
            if (found.size() > 10) list += ", ...";
            throw Refusal("The file " + quoted(path) + " holds " + std::to_string(found.size()) +
                          " " + what + "s: choose one by number or name (" + list + ")");
        }
    } else {
        bool matched = false;
        int number = 0;
        const auto [end, ec] = std::from_chars(wanted.data(), wanted.data() + wanted.size(), number);
        // The whole text must be a number in range, so `2b` is not taken as 2. Numbers go before
        // names: with five features, `3` is the third even if another is named `3`, while `2020`
        // is out of range and is looked up as a name.
        if (ec == std::errc() && end == wanted.data() + wanted.size() && number >= 1 && static_cast<std::size_t>(number) <= found.size()) {
            chosen = static_cast<std::size_t>(number) - 1;
            matched = true;
        }
        // The first match wins where names repeat; the later ones can still be reached by number.
        // The layer's name counts only for features without a name of their own.
        for (std::size_t k = 0; !matched && k < found.size(); ++k)
            if (found[k].name == wanted || (found[k].name.empty() && found[k].layer == wanted)) {
                chosen = k;
                matched = true;
            }
        if (!matched)
            throw Refusal("The file " + quoted(path) + " holds no " + what + " \"" + shownText(wanted) + "\" (1 to " +
                          std::to_string(found.size()) + ", or a name)");
    }
    return chosen;
}

}  // namespace

// Coordinate text counts as one polygon labelled with the file name; its content is not parsed
// here.
std::vector<std::string> polygonsInFile(const std::string& path) {
    if (isCoordinateText(path)) {
        requireFile(path);
        return {"1: " + fromPath(toPath(path).filename())};
    }
    std::vector<std::string> labels;
    const std::vector<ShapeFeature> found = polygonFeatures(path);
    for (std::size_t k = 0; k < found.size(); ++k) labels.push_back(label(k + 1, found[k]));
    return labels;
}

// Coordinate text holds a single region, so `feature` is not looked at for it. Its system, if any,
// comes from coordinateSystemBeside, as the text itself is only parsed for positions.
MapRegion readRegionFile(const std::string& path, const std::string& feature, const CoordinateSystem& gridCrs,
                         NumberFormat format) {
    if (isCoordinateText(path)) {
        MapRegion region = parseRegionCsv(readText(path), format);
        const CoordinateSystem own = coordinateSystemBeside(path);
        if (own.known()) {
            SpatialReferenceHandle srs = detail::spatialReferenceOf(own);
            TransformHandle t = transformToGrid(static_cast<OGRSpatialReferenceH>(srs.get()), gridCrs, path);
            for (MapRing& ring : region.rings) transformRing(ring, t.get(), path);
        }
        return region;
    }
    std::vector<ShapeFeature> found = polygonFeatures(path);
    ShapeFeature& p = found[chooseFeature(found, feature, path, "polygon")];
    MapRegion region = ringsOfGeometry(p.geometry.get());
    // Possible although a polygon was chosen, because ringsOfGeometry drops rings that are too
    // short.
    if (region.empty()) throw Refusal("The polygon chosen in " + quoted(path) + " has no ring of 3 vertices");
    TransformHandle t = transformToGrid(static_cast<OGRSpatialReferenceH>(p.srs.get()), gridCrs, path);
    for (MapRing& ring : region.rings) transformRing(ring, t.get(), path);
    return region;
}

std::vector<std::string> linesInFile(const std::string& path) {
    if (isCoordinateText(path)) {
        requireFile(path);
        return {"1: " + fromPath(toPath(path).filename())};
    }
    std::vector<std::string> labels;
    const std::vector<ShapeFeature> found = shapeFeatures(path, Shape::line);
    for (std::size_t k = 0; k < found.size(); ++k) labels.push_back(label(k + 1, found[k]));
    return labels;
}

// Follows the same path as readRegionFile, but the result is one open line, so a feature in
// several separate parts is refused.
std::vector<Point2> readLineFile(const std::string& path, const std::string& feature, const CoordinateSystem& gridCrs,
                                 NumberFormat format) {
    MapRing line;
    TransformHandle t;
    SpatialReferenceHandle own;
    if (isCoordinateText(path)) {
        line = parseLineCsv(readText(path), format);
        const CoordinateSystem beside = coordinateSystemBeside(path);
        if (beside.known()) own = detail::spatialReferenceOf(beside);
        t = transformToGrid(static_cast<OGRSpatialReferenceH>(own.get()), gridCrs, path);
    } else {
        std::vector<ShapeFeature> found = shapeFeatures(path, Shape::line);
        const ShapeFeature& p = found[chooseFeature(found, feature, path, "line")];
        OGRGeometryH g = p.geometry.get();
        // The forced conversion has already joined parts that meet: (0,0)-(1,0) and (1,0)-(2,0)
        // arrive as one line of 3 vertices. What is still a collection here either has a single
        // part, which is used, or has gaps or no parts.
        if (wkbFlatten(OGR_G_GetGeometryType(g)) != wkbLineString) {
            const int parts = OGR_G_GetGeometryCount(g);
            if (parts != 1)
                throw Refusal("The line chosen in " + quoted(path) + " has " + std::to_string(parts) +
                              " parts that do not meet end to end: a centreline is one line");
            // Borrowed from the geometry that `found` owns, so it must not be freed here and is
            // valid only inside this block.
            g = OGR_G_GetGeometryRef(g, 0);
        }
        for (int i = 0, n = OGR_G_GetPointCount(g); i < n; ++i) line.push_back({OGR_G_GetX(g, i), OGR_G_GetY(g, i)});
        if (line.size() < 2) throw Refusal("The line chosen in " + quoted(path) + " has fewer than 2 vertices");
        t = transformToGrid(static_cast<OGRSpatialReferenceH>(p.srs.get()), gridCrs, path);
    }
    transformRing(line, t.get(), path);
    return line;
}

void writeRegionFile(const MapRegion& region, const CoordinateSystem& crs, const std::string& path) {
    const char* driverName = driverFor(path);
    if (!driverName) fail("Cannot write " + quoted(path) + ": a region is saved as .geojson, .shp or .gpkg");
    if (region.empty()) fail("Cannot write " + quoted(path) + ": there is no region");
    // GeoJSON without a system means longitude and latitude to every reader: positions of
    // a grid without one would come back in the wrong place.
    if (std::string_view(driverName) == "GeoJSON" && !crs.known())
        throw Refusal("The grid has no coordinate system, and GeoJSON positions without one are longitude and "
                      "latitude: save the region as a shapefile or a GeoPackage");
    detail::startGdal();
    GdalMessages messages;
    GDALDriverH driver = GDALGetDriverByName(driverName);
    if (!driver) fail("Cannot write " + quoted(path) + ": GDAL has no " + driverName + " driver");

    // Holes are the rings inside an odd number of others; each goes into the outer ring
    // that holds it most closely.
    const std::size_t n = region.rings.size();
    // Number of other rings around each ring. With an outer ring A, a hole B in it and an island C
    // in B, the depths are 0, 1 and 2: A and C become polygons of their own and B a hole of A.
    // Only a ring's first vertex is tested, which stands for the whole ring as long as rings do
    // not cross.
    std::vector<int> depth(n, 0);
    // Index of the outer ring a hole belongs to; n, which is no valid index, means none.
    std::vector<std::size_t> holder(n, n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            if (i != j && !region.rings[i].empty() && insideRing(region.rings[j], region.rings[i].front())) ++depth[i];
    for (std::size_t i = 0; i < n; ++i) {
        if (depth[i] % 2 == 0) continue;
        // The closest ring around a hole is the one that lies exactly one level less deep.
        for (std::size_t j = 0; j < n; ++j)
            if (i != j && depth[j] == depth[i] - 1 && insideRing(region.rings[j], region.rings[i].front())) holder[i] = j;
    }
    GeometryHandle multi(OGR_G_CreateGeometry(wkbMultiPolygon));
    auto ringGeometry = [](const MapRing& ring) {
        OGRGeometryH g = OGR_G_CreateGeometry(wkbLinearRing);
        for (const Point2& p : ring) OGR_G_AddPoint_2D(g, p.x, p.y);
        // Adds the first vertex at the end if the ring is open; a ring read in closed is not
        // closed twice.
        OGR_G_CloseRings(g);
        return g;
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (depth[i] % 2 == 1) continue;
        OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
        // The outer ring must go in first, since OGR takes a polygon's first ring as its exterior.
        // The Directly calls hand over ownership, which is why these geometries are raw pointers.
        OGR_G_AddGeometryDirectly(polygon, ringGeometry(region.rings[i]));
        for (std::size_t h = 0; h < n; ++h)
            if (holder[h] == i) OGR_G_AddGeometryDirectly(polygon, ringGeometry(region.rings[h]));
        OGR_G_AddGeometryDirectly(multi.get(), polygon);
    }

    namespace fs = std::filesystem;
    const fs::path target = toPath(path);
    const std::string fileName = fromPath(target.filename());
    if (fileName.empty()) fail("Cannot write " + quoted(path) + ": the name has no file name");
    // GeoPackage writes through SQLite, which needs a real file.
    const detail::ScratchFolder scratch(std::string_view(driverName) != "GPKG");
    {
        DatasetHandle out(GDALCreate(driver, scratch.file(fileName).c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        if (!out) fail(messages.withDetail("Cannot write " + quoted(path)));
        const SpatialReferenceHandle srs = crs.known() ? detail::spatialReferenceOf(crs) : SpatialReferenceHandle();
        // The region's positions have x east. Without this, a system defined with latitude first
        // would have its coordinates taken in the wrong order.
        if (srs) OSRSetAxisMappingStrategy(srs.get(), OAMS_TRADITIONAL_GIS_ORDER);
        const std::string layerName = fromPath(fs::path(target.filename()).stem());
        OGRLayerH layer = GDALDatasetCreateLayer(out.get(), layerName.c_str(), static_cast<OGRSpatialReferenceH>(srs.get()),
                                                 wkbMultiPolygon, nullptr);
        if (!layer) fail(messages.withDetail("Cannot write " + quoted(path)));
        OGRFieldDefnH name = OGR_Fld_Create("name", OFTString);
        // The layer keeps its own copy of the field definition, so it is destroyed before the
        // result is checked and is freed on both paths.
        const bool field = OGR_L_CreateField(layer, name, TRUE) == OGRERR_NONE;
        OGR_Fld_Destroy(name);
        if (!field) fail(messages.withDetail("Cannot write " + quoted(path)));
        FeatureHandle feature(OGR_F_Create(OGR_L_GetLayerDefn(layer)));
        OGR_F_SetFieldString(feature.get(), 0, "edit region");
        // Copies the geometry, so `multi` remains the owner. All rings go into one feature, so
        // reading the file back needs no choice among polygons.
        OGR_F_SetGeometry(feature.get(), multi.get());
        if (OGR_L_CreateFeature(layer, feature.get()) != OGRERR_NONE) fail(messages.withDetail("Cannot write " + quoted(path)));
        // The feature is built on the layer's definition, so it goes before the dataset closes.
        feature.reset();
        out.reset();  // closing writes the rest
        // Errors from the final write give no return value here, so the collected messages are
        // checked after closing and before any file is put in place.
        if (messages.failed()) fail(messages.withDetail("Cannot write " + quoted(path)));
    }
    // Files beside the main one (.shx, .dbf, .prj) first, the main file last.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    for (const std::string& file : scratch.files())
        if (file != fileName) detail::putInPlace(scratch.file(file), fromPath(folder / toPath(file)));
    detail::putInPlace(scratch.file(fileName), path);
}

}  // namespace geo
