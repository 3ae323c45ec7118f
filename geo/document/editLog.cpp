/*
 * Turns an edit log into JSON text and back, and loads the source a log names so that its steps
 * can be replayed on the same grid. A source is described when its data set is loaded: the files
 * with size and hash, the load or import choices, the grid's size and place. Writing puts each
 * step into one line of JSON and splices the lines after the source; reading takes the same keys
 * back and throws a Refusal that names the faulty spot. A replay runs in this order: read the log,
 * load the source, which checks the files first, then apply the steps. Writer and reader share no
 * table of keys, so a key changed in one must be changed in the other.
 */
#include "editLog.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <nlohmann/json.hpp>

#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>
#include <system_error>

#include "atomicFileWriter.h"
#include "errors.h"
#include "fileChecks.h"
#include "filePaths.h"
#include "programVersion.h"
#include "userMessages.h"
#include "utm.h"

namespace geo {

namespace {

using Json = nlohmann::ordered_json;

// The two words are part of the file format: readSource compares against the same texts and
// refuses anything else.
const char* kindName(EditLogSource::Kind kind) {
    return kind == EditLogSource::Kind::raster ? "raster" : "vector import";
}

// Writes the vertices as whole [column, row] pairs, the form readRegion takes back. This is the
// exact region; the map positions beside it are rounded.
Json regionJson(const CellPolygon& region) {
    Json cells = Json::array();
    for (const CellPoint& p : region) cells.push_back(Json::array({p.X, p.Y}));
    return cells;
}

// A position to 12 significant digits: the log is read by people, who need no binary
// noise in the last places (49.933332706, not 49.933332705999995).
double readable(double v) {
    // Rounding happens in the text form, and reading that back gives the double nearest to the 12
    // digits. A northing of 5530123.4567891 becomes 5530123.45679, so seven digits before the
    // point leave five after it. Sign, digits, point and exponent together stay well below 32
    // characters.
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 12).ptr;
    double back = v;
    std::from_chars(buf, end, back);
    return back;
}

// Map positions of the region's vertices: its cell corners, column X and row Y counted
// from the north-western corner, so that [0, rows] is the grid's southern edge.
Json regionMapJson(const CellPolygon& region, const EditLogSource& source, int rows) {
    Json map = Json::array();
    for (const CellPoint& p : region) {
        // Rows count southward while northings grow northward, hence rows - Y. With northing 5000,
        // dy 10 and 100 rows, Y = 0 gives 6000, the northern edge, and Y = 100 gives 5000, the
        // southern one. Without a place the corner itself is written with its row negated, so that
        // y still falls towards the south.
        if (source.georeferenced)
            map.push_back(Json::array({readable(source.easting + p.X * source.dx),
                                       readable(source.northing + (rows - p.Y) * source.dy)}));
        else
            map.push_back(Json::array({p.X, -p.Y}));
    }
    return map;
}

// A step's values written into its JSON object.
class JsonFieldsOut final : public StepFieldsOut {
public:
    explicit JsonFieldsOut(Json& j) : j_(j) {}
    void number(std::string_view key, double value) override { j_[std::string(key)] = value; }
    void whole(std::string_view key, std::int64_t value) override { j_[std::string(key)] = value; }
    void text(std::string_view key, std::string_view value) override { j_[std::string(key)] = std::string(value); }
    void flag(std::string_view key, bool value) override { j_[std::string(key)] = value; }
    void points(std::string_view key, const std::vector<std::pair<double, double>>& value) override {
        Json list = Json::array();
        for (const auto& [x, y] : value) list.push_back(Json::array({x, y}));
        j_[std::string(key)] = list;
    }
    // Builds a list of objects by handing the caller a writer for one item at a time. The writer
    // refers to a local item that is moved into the list right after the call, so the callback
    // must not keep it.
    void objects(std::string_view key, std::size_t count,
                 const std::function<void(std::size_t, StepFieldsOut&)>& each) override {
        Json list = Json::array();
        for (std::size_t n = 0; n < count; ++n) {
            Json item = Json::object();
            JsonFieldsOut fields(item);
            each(n, fields);
            list.push_back(std::move(item));
        }
        j_[std::string(key)] = std::move(list);
    }

private:
    // Refers to the caller's object and fills it in place; that object must outlive the writer.
    Json& j_;
};

// Puts one step into an object whose keys keep the order of insertion: the operation first, then
// its values, then the region if it has one. rows is the height of the grid the step is applied
// to, before the step changes it, since the map positions are counted from that grid's southern
// edge.
Json stepObject(const GridEdit& step, const EditLogSource& source, int rows) {
    Json j;
    j["op"] = std::string(operationName(step));
    JsonFieldsOut fields(j);
    writeStepFields(step, fields);
    if (const CellPolygon* region = regionOf(step)) {
        j["region"] = regionJson(*region);
        // For the reader of the log only: readStep takes the region from the cell pairs and never
        // looks at these positions.
        j["region_map"] = regionMapJson(*region, source, rows);
    }
    return j;
}

// The counterpart of readSource. The kind decides whether a "load" or an "import" section follows,
// and the reader demands the one that belongs to the kind.
Json sourceObject(const EditLogSource& s) {
    Json j;
    j["kind"] = kindName(s.kind);
    Json files = Json::array();
    for (const SourceFile& f : s.files)
        files.push_back(Json{{"path", f.path}, {"size", f.fingerprint.size}, {"sha256", f.fingerprint.sha256}});
    j["files"] = files;
    if (s.kind == EditLogSource::Kind::raster) {
        j["load"] = Json{{"max_depth", s.limits.maxDepth},
                         {"max_height", s.limits.maxHeight},
                         {"band", s.choice.band},
                         {"subdataset", s.choice.subdataset},
                         {"depth_positive", s.choice.fileHoldsDepths}};
    } else {
        const VectorImportSettings& v = s.vector;
        Json import;
        import["type"] = v.shapefile ? "shapefile" : "xyz";
        import["target_length"] = v.targetLength;
        if (v.shapefile) {
            import["heights_from_points"] = v.field == -2;
            // A field of -2 means that the heights come from the points, and is written as the
            // flag above instead of a number. The reader accepts field numbers from 0 only, and
            // asks for field and name just when the flag is false.
            if (v.field != -2) {
                import["field"] = v.field;
                import["field_name"] = v.fieldName;
            }
        } else {
            import["skip_rows"] = v.skipRows;
            import["columns"] = v.xyzOrder ? "xyz" : "zxy";
        }
        import["flip"] = v.flip;
        j["import"] = import;
    }
    j["zone"] = s.zone;
    j["degrees"] = s.degrees;
    j["decimal_separator"] = std::string(1, s.numbers.decimalSeparator);
    j["grid"] = Json{{"rows", s.rows}, {"columns", s.columns}};
    // A grid without a place gets an explicit null: the reader accepts null but refuses a log that
    // lacks the key.
    if (s.georeferenced)
        j["georeference"] = Json{{"easting", s.easting}, {"northing", s.northing}, {"dx", s.dx}, {"dy", s.dy}};
    else
        j["georeference"] = nullptr;
    return j;
}

// --- Reading ---------------------------------------------------------------------------

[[noreturn]] void malformed(const std::string& what) { throw Refusal(std::string(kMsgEditLogMalformed) + what); }

// Gives a reference into the object, valid only while that object lives, so no temporary may be
// passed. The test for an object comes first, since a lookup in a list or number would merely
// report the key as absent.
const Json& member(const Json& object, const char* key, const std::string& where) {
    if (!object.is_object()) malformed(where + " is not a JSON object");
    const auto it = object.find(key);
    if (it == object.end()) malformed(where + " has no \"" + key + "\"");
    return *it;
}

std::string text(const Json& object, const char* key, const std::string& where) {
    const Json& v = member(object, key, where);
    if (!v.is_string()) malformed(where + "." + key + " is not a text");
    return v.get<std::string>();
}

double number(const Json& object, const char* key, const std::string& where) {
    const Json& v = member(object, key, where);
    // The test for a number has to come before the conversion, which would throw the JSON
    // library's own exception on a text or a list.
    if (!v.is_number() || !std::isfinite(v.get<double>())) malformed(where + "." + key + " is not a number");
    return v.get<double>();
}

// Takes a whole number within [low, high]; high must not be negative. A value written with a
// fraction or exponent, even 3.0, counts as a floating-point number and is refused.
std::int64_t whole(const Json& v, const std::string& where, std::int64_t low, std::int64_t high) {
    if (!v.is_number_integer()) malformed(where + " is not a whole number");
    // The parser stores numbers without a minus sign as unsigned. Those above the signed 64-bit
    // maximum would turn negative in the conversion below and could slip under high, so they are
    // compared unsigned first.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(high))
        malformed(where + " is out of range");
    const auto n = v.get<std::int64_t>();
    if (n < low || n > high) malformed(where + " is out of range");
    return n;
}

// The same check for a member, with the key added to the place: rows in source.grid is reported as
// "source.grid.rows is out of range".
std::int64_t whole(const Json& object, const char* key, const std::string& where, std::int64_t low,
                   std::int64_t high) {
    return whole(member(object, key, where), where + "." + key, low, high);
}

bool flag(const Json& object, const char* key, const std::string& where) {
    const Json& v = member(object, key, where);
    if (!v.is_boolean()) malformed(where + "." + key + " is not true or false");
    return v.get<bool>();
}

// Bounds for values that end up in an int. They are checked before the narrowing cast, so that
// 4294967297 is refused instead of becoming 1.
constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kIntMin = std::numeric_limits<std::int32_t>::min();

CellPolygon readRegion(const Json& step, const std::string& where) {
    const Json& cells = member(step, "region", where);
    if (!cells.is_array()) malformed(where + ".region is not a list of [column, row] pairs");
    CellPolygon region;
    region.reserve(cells.size());
    for (std::size_t k = 0; k < cells.size(); ++k) {
        // Places nest from the outside in: the first vertex of the third step is named
        // steps[2].region[0], both counted from 0.
        const std::string at = where + ".region[" + std::to_string(k) + "]";
        const Json& p = cells[k];
        if (!p.is_array() || p.size() != 2) malformed(at + " is not a [column, row] pair");
        region.push_back({static_cast<std::int32_t>(whole(p[0], at, kIntMin, kIntMax)),
                          static_cast<std::int32_t>(whole(p[1], at, kIntMin, kIntMax))});
    }
    return region;
}

// A step's values read from its JSON object, every fault named with where it is.
class JsonFieldsIn final : public StepFieldsIn {
public:
    JsonFieldsIn(const Json& j, const std::string& where) : j_(j), where_(where) {}
    // The geo:: is needed here and in the methods below: the member of the same name hides the
    // free function. The key is copied into a string because a string_view need not end in a zero
    // character.
    double number(std::string_view key) const override { return geo::number(j_, std::string(key).c_str(), where_); }
    std::int64_t whole(std::string_view key, std::int64_t low, std::int64_t high) const override {
        return geo::whole(j_, std::string(key).c_str(), where_, low, high);
    }
    std::string text(std::string_view key) const override { return geo::text(j_, std::string(key).c_str(), where_); }
    bool flag(std::string_view key) const override { return geo::flag(j_, std::string(key).c_str(), where_); }
    std::vector<std::pair<double, double>> points(std::string_view key) const override {
        const std::string k(key);
        const Json& list = member(j_, k.c_str(), where_);
        if (!list.is_array()) malformed(where_ + "." + k + " is not a list of [x, y] pairs");
        std::vector<std::pair<double, double>> out;
        out.reserve(list.size());
        for (std::size_t n = 0; n < list.size(); ++n) {
            const Json& p = list[n];
            const std::string at = where_ + "." + k + "[" + std::to_string(n) + "]";
            // Type and size are tested before the numbers are fetched, and the order of the
            // conditions matters: p[0] and p[1] may be used only once p is known to be a list of
            // two.
            if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number() ||
                !std::isfinite(p[0].get<double>()) || !std::isfinite(p[1].get<double>()))
                malformed(at + " is not an [x, y] pair");
            out.emplace_back(p[0].get<double>(), p[1].get<double>());
        }
        return out;
    }
    // Calls back once for each item, in list order, and returns their count; an empty list gives 0
    // and no call. The reader passed on refers to locals of this loop, so the callback must not
    // keep it.
    std::size_t objects(std::string_view key,
                        const std::function<void(std::size_t, const StepFieldsIn&)>& each) const override {
        const std::string k(key);
        const Json& list = member(j_, k.c_str(), where_);
        if (!list.is_array()) malformed(where_ + "." + k + " is not a list");
        for (std::size_t n = 0; n < list.size(); ++n) {
            const std::string at = where_ + "." + k + "[" + std::to_string(n) + "]";
            if (!list[n].is_object()) malformed(at + " is not an object");
            const JsonFieldsIn fields(list[n], at);
            each(n, fields);
        }
        return list.size();
    }
    // Tells presence only: a key whose value is null counts as there, and reading it then fails on
    // its type.
    bool has(std::string_view key) const override { return j_.is_object() && j_.contains(std::string(key)); }
    // The reason is appended to the place without a separator, so it has to bring its own leading
    // space or point.
    [[noreturn]] void refuse(std::string_view why) const override { malformed(where_ + std::string(why)); }

private:
    const Json& j_;
    // A reference as well: the text naming the place must live as long as the reader.
    const std::string& where_;
};

GridEdit readStep(const Json& step, const std::string& where) {
    const std::string op = text(step, "op", where);
    const JsonFieldsIn fields(step, where);
    GridEdit edit = readStepFields(op, fields);
    // The edit made from the operation shows whether its kind has a region at all. Only then is
    // "region" demanded, so a step without one needs no such key.
    if (regionOf(edit)) edit = withRegion(std::move(edit), readRegion(step, where));
    return edit;
}

// Rebuilds the source from the log, refusing the first fault it meets. The kind is read first
// because it settles how many files there must be and which section is read.
EditLogSource readSource(const Json& j) {
    const std::string where = "source";
    EditLogSource s;
    const std::string kind = text(j, "kind", where);
    if (kind == "raster")
        s.kind = EditLogSource::Kind::raster;
    else if (kind == "vector import")
        s.kind = EditLogSource::Kind::vectorImport;
    else
        malformed("source.kind \"" + kind + "\" is neither \"raster\" nor \"vector import\"");

    const Json& files = member(j, "files", where);
    if (!files.is_array() || files.empty()) malformed("source.files is not a list of files");
    for (std::size_t k = 0; k < files.size(); ++k) {
        const std::string at = "source.files[" + std::to_string(k) + "]";
        SourceFile f;
        f.path = text(files[k], "path", at);
        f.fingerprint.size =
            static_cast<std::uint64_t>(whole(files[k], "size", at, 0, std::numeric_limits<std::int64_t>::max()));
        f.fingerprint.sha256 = text(files[k], "sha256", at);
        // Only lower-case digits pass. The text is later compared with a freshly computed
        // fingerprint.
        if (f.fingerprint.sha256.size() != 64 ||
            f.fingerprint.sha256.find_first_not_of("0123456789abcdef") != std::string::npos)
            malformed(at + ".sha256 is not 64 hexadecimal digits");
        s.files.push_back(std::move(f));
    }

    if (s.kind == EditLogSource::Kind::raster) {
        if (s.files.size() != 1) malformed("source.files of a raster source is not one file");
        const Json& load = member(j, "load", where);
        s.limits.maxDepth = number(load, "max_depth", "source.load");
        s.limits.maxHeight = number(load, "max_height", "source.load");
        // Added within version 1: a log written before them read a text grid, whose load
        // takes the defaults.
        if (load.contains("band")) s.choice.band = static_cast<int>(whole(load, "band", "source.load", 1, kIntMax));
        if (load.contains("subdataset")) s.choice.subdataset = text(load, "subdataset", "source.load");
        if (load.contains("depth_positive")) s.choice.fileHoldsDepths = flag(load, "depth_positive", "source.load");
    } else {
        const Json& import = member(j, "import", where);
        VectorImportSettings& v = s.vector;
        const std::string type = text(import, "type", "source.import");
        if (type != "shapefile" && type != "xyz") malformed("source.import.type is neither \"shapefile\" nor \"xyz\"");
        v.shapefile = type == "shapefile";
        // A shapefile import lists .shp, .shx and .dbf, in the order vectorSource writes them; an
        // xyz import has its one file.
        if (s.files.size() != (v.shapefile ? 3u : 1u))
            malformed("source.files of a " + type + " import is not " + (v.shapefile ? "three files" : "one file"));
        // The path as logged, which loadSource replaces by the one it is given before anything is
        // opened.
        v.path = s.files[0].path;
        v.targetLength = static_cast<int>(whole(import, "target_length", "source.import", 0, kIntMax));
        if (v.shapefile) {
            if (flag(import, "heights_from_points", "source.import")) {
                v.field = -2;
            } else {
                v.field = static_cast<int>(whole(import, "field", "source.import", 0, kIntMax));
                v.fieldName = text(import, "field_name", "source.import");
            }
        } else {
            v.skipRows = static_cast<int>(whole(import, "skip_rows", "source.import", 0, kIntMax));
            const std::string columns = text(import, "columns", "source.import");
            if (columns != "xyz" && columns != "zxy") malformed("source.import.columns is neither \"xyz\" nor \"zxy\"");
            v.xyzOrder = columns == "xyz";
        }
        v.flip = flag(import, "flip", "source.import");
    }
    s.zone = text(j, "zone", where);
    // A zone that is not one would replay without the re-gridding the log was made with.
    if (!s.zone.empty() && !Utm::isValidZone(s.zone)) malformed("source.zone \"" + shownText(s.zone) + "\" is not a UTM zone");
    s.degrees = flag(j, "degrees", where);
    const std::string separator = text(j, "decimal_separator", where);
    if (separator != "." && separator != ",") malformed("source.decimal_separator is neither \".\" nor \",\"");
    // The check above leaves exactly one character, so taking the first loses nothing.
    s.numbers.decimalSeparator = separator[0];
    const Json& grid = member(j, "grid", where);
    // Zero rows and columns are allowed, as describeGrid records them for an empty grid.
    s.rows = static_cast<int>(whole(grid, "rows", "source.grid", 0, kIntMax));
    s.columns = static_cast<int>(whole(grid, "columns", "source.grid", 0, kIntMax));
    const Json& place = member(j, "georeference", where);
    if (!place.is_null()) {
        s.georeferenced = true;
        s.easting = number(place, "easting", "source.georeference");
        s.northing = number(place, "northing", "source.georeference");
        s.dx = number(place, "dx", "source.georeference");
        s.dy = number(place, "dy", "source.georeference");
    }
    return s;
}

std::string fileName(const std::string& path) { return fromPath(toPath(path).filename()); }

}  // namespace

// --- Making a source ----------------------------------------------------------------

void describeGrid(EditLogSource& source, const DataSet& loaded) {
    source.rows = loaded.grid.matrix.rows();
    // An empty grid counts as 0 by 0 whatever its column count says. loadSource applies the same
    // rule, so the two sizes can be compared.
    source.columns = loaded.grid.matrix.rows() > 0 ? loaded.grid.matrix.cols() : 0;
    const RasterHeader& h = loaded.header;
    source.georeferenced = h.isEsri;
    // Without a place the header's numbers are not copied. Fixed values, origin 0 and cell size 1,
    // stand in the source instead.
    source.easting = h.isEsri ? h.easting : 0;
    source.northing = h.isEsri ? h.northing : 0;
    source.dx = h.isEsri ? h.dx : 1;
    source.dy = h.isEsri ? h.dy : 1;
}

// Records what a later loadSource needs to repeat this load: limits, band choice, zone, degrees
// and number format. The file is read again for its fingerprint, so it must still be the one that
// was loaded.
EditLogSource rasterSource(const std::string& path, const RasterLoadOptions& options, const RasterChoice& choice,
                           const LocationChoice& location, const DataSet& loaded, Progress& progress) {
    EditLogSource s;
    s.kind = EditLogSource::Kind::raster;
    s.files.push_back({path, fingerprintFile(path, progress)});
    s.limits = options.limits;
    s.choice = choice;
    s.zone = location.zoneText();
    s.degrees = location.positionsInDegrees;
    s.numbers = options.numbers;
    describeGrid(s, loaded);
    return s;
}

EditLogSource vectorSource(const VectorImportSettings& settings, const LocationChoice& location, NumberFormat numbers,
                           const DataSet& loaded, Progress& progress) {
    EditLogSource s;
    s.kind = EditLogSource::Kind::vectorImport;
    s.vector = settings;
    // The main file comes first, its fingerprint left blank until the loop below. sourceFilePaths
    // relies on this position and gives the companions their names from it.
    s.files.push_back({settings.path, {}});
    if (settings.shapefile) {
        // The attribute table may be spelt in capitals beside a lower-case .shp.
        const std::filesystem::path shp = toPath(settings.path);
        for (const char* ext : {".shx", ".dbf"}) {
            std::filesystem::path sibling = std::filesystem::path(shp).replace_extension(ext);
            std::error_code ec;
            // The form with an error code does not throw: a failed lookup counts as not found. If
            // neither spelling turns up, the lower-case name stays in the list.
            if (!std::filesystem::exists(sibling, ec)) {
                std::string upper = ext;
                for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                const std::filesystem::path other = std::filesystem::path(shp).replace_extension(upper);
                if (std::filesystem::exists(other, ec)) sibling = other;
            }
#ifdef _WIN32
            // Windows finds either spelling under the other: the log names the one on disk,
            // as a system that tells them apart will look for it.
            WIN32_FIND_DATAA found;
            if (HANDLE h = FindFirstFileA(fromPath(sibling).c_str(), &found); h != INVALID_HANDLE_VALUE) {
                // The search returns a bare file name without its folder, so only the last part of
                // the path is replaced.
                sibling.replace_filename(toPath(found.cFileName));
                FindClose(h);
            }
#endif
            s.files.push_back({fromPath(sibling), {}});
        }
    }
    // Done in one pass once the names are settled, so that each hash belongs to the path that is
    // logged.
    for (SourceFile& f : s.files) f.fingerprint = fingerprintFile(f.path, progress);
    s.zone = location.zoneText();
    s.degrees = location.positionsInDegrees;
    s.numbers = numbers;
    describeGrid(s, loaded);
    return s;
}

// --- Text ------------------------------------------------------------------------------

std::string editStepJson(const GridEdit& step, const EditLogSource& source, int rows) {
    // An indent of -1 gives a single line, which editLogText relies on to list one step a line.
    // Text that is not valid UTF-8 is written with replacement characters, where the default would
    // throw.
    return stepObject(step, source, rows).dump(-1, ' ', false, Json::error_handler_t::replace);
}


std::string editLogText(const EditLogSource& source, const std::vector<std::string>& stepsJson) {
    // The views point into the caller's strings, which outlive this call.
    return editLogText(source, std::vector<std::string_view>(stepsJson.begin(), stepsJson.end()));
}

std::string editLogText(const EditLogSource& source, const std::vector<std::string_view>& stepsJson) {
    Json head;
    head["format"] = kEditLogFormatName;
    head["version"] = kEditLogVersion;
    head["program"] = "Depthforge " + programVersion();
    head["source"] = sourceObject(source);
    // The steps are spliced in as written, one a line, so that a log reads as a list.
    // A path in another encoding than UTF-8 (Latin-1) is written with replacement
    // characters: a replay never opens the path written in a log.
    std::string text = head.dump(2, ' ', false, Json::error_handler_t::replace);
    // The closing brace and the line break before it are taken off so that "steps" can follow as
    // the last member. The head must therefore be complete at this point.
    text.pop_back();  // the closing brace
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    // The journal writes the log after every step: one allocation for the whole text.
    std::size_t length = text.size() + 32;
    // Six characters is the longest separator: comma, line break, four spaces. The 32 above cover
    // the opening of the list (14) and its end (7).
    for (std::string_view step : stepsJson) length += step.size() + 6;
    text.reserve(length);
    text += ",\n  \"steps\": [";
    for (std::size_t k = 0; k < stepsJson.size(); ++k) {
        text += k == 0 ? "\n    " : ",\n    ";
        text += stepsJson[k];
    }
    // With no steps the bracket closes on the same line, as "steps": [].
    text += stepsJson.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return text;
}

std::string editLogText(const EditLog& log) {
    std::vector<std::string> steps;
    steps.reserve(log.steps.size());
    int rows = log.source.rows, columns = log.source.columns;
    for (const GridEdit& step : log.steps) {
        steps.push_back(editStepJson(step, log.source, rows));
        // The size is advanced only after the step is written, because its map positions belong to
        // the grid before it. A step that changes the number of rows thus moves the southern edge
        // for the steps after it, not for itself.
        sizeAfterStep(step, rows, columns);
    }
    return editLogText(log.source, steps);
}

// Format and version are checked before the source and steps, so a log from a later version is
// refused as too new and not for some key unknown here. A fault anywhere throws; no partly read
// log is returned.
EditLog parseEditLog(std::string_view bytes) {
    Json j;
    try {
        j = Json::parse(bytes.begin(), bytes.end());
    } catch (const nlohmann::json::parse_error& e) {
        // Our words, not the JSON library's: where the text stops being JSON.
        malformed("it is not JSON (it goes wrong at byte " + std::to_string(e.byte) + ")");
    } catch (const nlohmann::json::exception&) {
        // Syntax errors are caught above, by the more derived type, which has to come first. What
        // is left is a number such as 1e999, which fits no double.
        malformed("it holds a number too large for any value of a log");
    }
    if (!j.is_object()) malformed("it is not a JSON object");
    const auto format = j.find("format");
    if (format == j.end() || !format->is_string() || format->get<std::string>() != kEditLogFormatName)
        malformed(std::string("\"format\" is not \"") + kEditLogFormatName + "\"");
    // The upper bound is wide on purpose of the next check: a version far above ours should reach
    // the message about newer logs, not "out of range".
    const std::int64_t version = whole(j, "version", "the log", 1, std::numeric_limits<std::int64_t>::max());
    if (version > kEditLogVersion) throw Refusal(msgEditLogTooNew(version, kEditLogVersion));

    EditLog log;
    log.source = readSource(member(j, "source", "the log"));
    const Json& steps = member(j, "steps", "the log");
    if (!steps.is_array()) malformed("\"steps\" is not a list");
    log.steps.reserve(steps.size());
    // The text naming the place is a temporary that lives until the end of this statement, long
    // enough for the reader in readStep that refers to it.
    for (std::size_t k = 0; k < steps.size(); ++k)
        log.steps.push_back(readStep(steps[k], "steps[" + std::to_string(k) + "]"));
    return log;
}

EditLog readEditLogFile(const std::string& path) {
    // A log is a few kilobytes: a device that never ends or a file of gigabytes is not one,
    // and is refused before (or, from a pipe, while) it is read.
    requireFileName(path);
    requireBoundedFile(path, kLargestDocumentBytes, ": it is not an edit log");
    // Binary mode keeps the bytes as they are in the file, so that the position named in a syntax
    // error fits it.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::system_error(errno, std::generic_category(), "Cannot read file \"" + path + "\"");
    std::string bytes;
    std::vector<char> chunk(std::size_t{1} << 16);
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        // The last read usually comes up short and sets the end and fail flags; gcount tells how
        // much did arrive, and it is kept before the loop looks at the stream.
        bytes.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
        // Checked after each chunk, so at most 64 KB past the limit are held before the refusal.
        if (bytes.size() > kLargestDocumentBytes)
            throw Refusal("\"" + shownText(path, 200) + "\" is larger than " +
                          std::to_string(kLargestDocumentBytes >> 20) + " MB: it is not an edit log");
    }
    // Reaching the end sets only the end and fail flags, so bad means a true read error.
    if (in.bad()) throw std::system_error(EIO, std::generic_category(), "Cannot read file \"" + path + "\"");
    return parseEditLog(bytes);
}

void writeEditLogFile(const std::string& path, std::string_view text) {
    // The size announced is at least 1, even for an empty text. If the write throws, commit is not
    // reached.
    AtomicFileWriter out(path, std::max<std::size_t>(text.size(), 1));
    out.write(text);
    out.commit();
}

// --- Replaying -------------------------------------------------------------------------

std::vector<std::string> sourceFilePaths(const EditLogSource& source, const std::string& mainPath) {
    std::vector<std::string> paths{mainPath};
    for (std::size_t k = 1; k < source.files.size(); ++k)
        paths.push_back(fromPath(toPath(mainPath).replace_extension(toPath(source.files[k].path).extension())));
    return paths;
}

// Compares the files with the log by position; the source must name at least one file. A file that
// cannot be examined raises a system error, one that differs a Refusal. All sizes are compared
// first, so a wrong size in the last file is found before any file is hashed.
void checkSourceFiles(const EditLogSource& source, const std::string& mainPath, Progress& progress) {
    const std::vector<std::string> paths = sourceFilePaths(source, mainPath);
    for (std::size_t k = 0; k < paths.size(); ++k) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(toPath(paths[k]), ec);
        if (ec) throw std::system_error(ec, "Cannot read file \"" + paths[k] + "\"");
        if (size != source.files[k].fingerprint.size)
            throw Refusal(msgNotTheSourceFile(paths[k], fileName(source.files[k].path)));
    }
    for (std::size_t k = 0; k < paths.size(); ++k)
        if (fingerprintFile(paths[k], progress) != source.files[k].fingerprint)
            throw Refusal(msgNotTheSourceFile(paths[k], fileName(source.files[k].path)));
}

// Checks the files, loads or imports them with the logged choices, and returns the grid the first
// step starts from. The paths in the log serve only for messages and extensions; what is opened
// follows from mainPath.
SourceData loadSource(const EditLogSource& source, const std::string& mainPath, Progress& progress,
                      Messages& messages, const SourceReaders& readers) {
    // Read with the text loader, a band, grid or sign would be passed over in silence.
    if (source.kind == EditLogSource::Kind::raster && !readers.raster && source.choice != RasterChoice{})
        throw Refusal(kMsgEditLogNeedsGdal);
    checkSourceFiles(source, mainPath, progress);
    SourceData made;
    // The log holds the choice as it was applied, the file's own system already weighed.
    LocationChoice applied;
    applied.setZoneFromText(source.zone);
    applied.positionsInDegrees = source.degrees;
    if (source.kind == EditLogSource::Kind::raster) {
        RasterLoadOptions options;
        options.limits = source.limits;
        options.numbers = source.numbers;
        options.location = applied;
        made.load = readers.raster
                        ? readers.raster(mainPath, options, source.choice, made.data, noProgress(), progress, messages)
                        : loadRasterFile(mainPath, options, made.data, noProgress(), progress, messages);
    } else {
        VectorImportSettings settings = source.vector;
        settings.path = mainPath;
        ImportLocation location(applied);
        // Set by hand, since takeOverImport is handed just the matrix and the header.
        made.data.location = applied;
        const ImportedGrid imported = importVectorData(
            settings, location, source.numbers,
            readers.coordinateSystem ? readers.coordinateSystem(mainPath, messages) : CoordinateSystem{}, progress,
            messages);
        // An import without rows returns here with an empty grid, before the size comparison, so
        // the caller has to look at the grid before it replays anything.
        if (imported.depths.rows() == 0) return made;
        takeOverImport(imported, made.data.grid.matrix, made.data.header, messages);
        made.load.exportRange = wholeGridRange(made.data.grid.matrix);
    }
    const int rows = made.data.grid.matrix.rows();
    const int columns = rows > 0 ? made.data.grid.matrix.cols() : 0;
    // Matching files alone do not settle the grid, which also depends on how they are read.
    // Regions are stored as cell positions and would lie on other ground in a grid of another
    // size.
    if (rows != source.rows || columns != source.columns)
        throw Refusal(msgSourceGridDiffers(rows, columns, source.rows, source.columns));
    return made;
}

// Applies the steps in the order of the log, each to the grid the one before it left. If a step
// throws, the earlier ones stay applied: nothing here takes them back.
void replaySteps(const std::vector<GridEdit>& steps, EditableGrid& grid) {
    for (const GridEdit& step : steps) apply(step, grid);
}

}  // namespace geo
