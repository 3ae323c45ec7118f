/*
 * Reads contour lines and their heights from a shapefile through shapelib, and turns shapelib's
 * failures into C++ exceptions. Small owning structs and the attribute table close what they open,
 * so an exception partway through a read leaks nothing. The ShapefileReader functions take a base
 * name without extension and open the .shp or .dbf themselves on each call. Heights come either
 * from an attribute column, matched to shapes by position, or from the first vertex of each shape.
 * The hook's text is kept per thread and must be cleared before a shapelib call whose failure will
 * quote it.
 */
#include "shapefileReader.h"

#include <fast_float/fast_float.h>
#include <shapefil.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <limits>
#include <system_error>

#include "numberText.h"
#include "userMessages.h"

namespace geo {

namespace {

// shapelib reports its failures through a hook; keep the last text for our own error.
thread_local std::string gLastShapelibError;

void captureError(const char* message) {
    // A null message becomes empty text, since a std::string cannot be assigned from a null
    // pointer.
    gLastShapelibError = message ? message : "";
    // Advice about a configuration option of shapelib's own tools means nothing here.
    const std::size_t advice = gLastShapelibError.find(" Set SHAPE_RESTORE_SHX");
    if (advice != std::string::npos) gLastShapelibError.erase(advice);
}

// Starts from shapelib's default hooks, so file access stays as usual and only the error report is
// redirected.
SAHooks capturingHooks() {
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.Error = captureError;
    return hooks;
}

// Gives a ready suffix such as ": text", or nothing, so callers can append it without testing.
std::string lastError() { return gLastShapelibError.empty() ? std::string() : ": " + gLastShapelibError; }

[[noreturn]] void throwCannotOpen(const std::string& what, const std::string& path) {
    // A file can be refused without a system call failing, for example for a bad header; errno is
    // then still 0, which would read as success, so ENOENT stands in. The openers set errno to 0
    // first so that an older failure is not reported here.
    const int err = errno ? errno : ENOENT;
    throw std::system_error(err, std::generic_category(), what + " " + path + " cannot be opened" + lastError());
}

struct ShpFile {
    SHPHandle h = nullptr;
    explicit ShpFile(const std::string& base) {
        gLastShapelibError.clear();
        errno = 0;
        SAHooks hooks = capturingHooks();
        // With its extension, so that shapelib does not take a dot in the name for one.
        h = SHPOpenLL((base + ".shp").c_str(), "rb", &hooks);
        if (!h) throwCannotOpen("Shapefile", base + ".shp (with its .shx)");
    }
    // A constructor that throws never leads to its destructor, so h is not null here.
    ~ShpFile() { SHPClose(h); }
    ShpFile(const ShpFile&) = delete;
    ShpFile& operator=(const ShpFile&) = delete;
};

struct ShapeObject {
    SHPObject* o;
    // The pointer is null after a failed read, and the throw in readContours still runs this
    // destructor.
    ~ShapeObject() {
        if (o) SHPDestroyObject(o);
    }
};

// Accepts a number only if it fills the whole text: "12.5" passes, "12.5m" stops at the m and
// fails. The leading plus is dropped because from_chars does not take one. The isfinite test turns
// away "nan" and "inf", which from_chars does accept.
bool parseNumber(std::string_view t, double& v) {
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    const auto res = fast_float::from_chars(t.data(), t.data() + t.size(), v);
    return !t.empty() && res.ec == std::errc() && res.ptr == t.data() + t.size() && std::isfinite(v);
}

}  // namespace

// --- AttributeTable --------------------------------------------------------------------------

AttributeTable::AttributeTable(const std::string& path) : path_(path) {
    gLastShapelibError.clear();
    errno = 0;
    SAHooks hooks = capturingHooks();
    handle_ = DBFOpenLL(path.c_str(), "rb", &hooks);
    if (!handle_) throwCannotOpen("Attribute table", path);
}

AttributeTable::~AttributeTable() { DBFClose(static_cast<DBFHandle>(handle_)); }

int AttributeTable::fieldCount() const { return DBFGetFieldCount(static_cast<DBFHandle>(handle_)); }
int AttributeTable::recordCount() const { return DBFGetRecordCount(static_cast<DBFHandle>(handle_)); }

// Record 0 is passed to check only as a placeholder, as it is accepted even when the table has no
// records.
std::string AttributeTable::fieldName(int field) const {
    check(0, field);
    char name[XBASE_FLDNAME_LEN_READ + 1] = {};
    DBFGetFieldInfo(static_cast<DBFHandle>(handle_), field, name, nullptr, nullptr);
    return name;
}

bool AttributeTable::isNumericField(int field) const {
    check(0, field);
    const DBFFieldType t = DBFGetFieldInfo(static_cast<DBFHandle>(handle_), field, nullptr, nullptr, nullptr);
    return t == FTInteger || t == FTDouble;
}

// Compares without regard to case and returns the first match, or -1 when no field has the name.
int AttributeTable::fieldIndex(const std::string& name) const {
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    for (int f = 0; f < fieldCount(); ++f)
        if (lower(fieldName(f)) == lower(name)) return f;
    return -1;
}

void AttributeTable::check(int record, int field) const {
    if (field < 0 || field >= fieldCount())
        throw std::out_of_range("Range check error: field " + std::to_string(field) + " of " + path_);
    // Record 0 passes even in an empty table, so field-only queries can use this check; text and
    // number must therefore test the record count again before reading.
    if (record < 0 || (record > 0 && record >= recordCount()))
        throw std::out_of_range("Range check error: record " + std::to_string(record) + " of " + path_);
}

std::string AttributeTable::text(int record, int field, NumberFormat format) const {
    check(record, field);
    auto* h = static_cast<DBFHandle>(handle_);
    // Past check, the first condition holds only for record 0 of an empty table, which reads as
    // empty text like a null cell.
    if (record >= recordCount() || DBFIsAttributeNULL(h, record, field)) return {};
    const char* raw = DBFReadStringAttribute(h, record, field);
    std::string t(trimmed(raw ? raw : ""));
    double v = 0;
    // A numeric field whose text does not parse is returned as it stands rather than raising an
    // error, unlike in number.
    if (isNumericField(field) && parseNumber(t, v)) return floatToText(v, format);
    return t;
}

// Null and blank cells give NaN, which readContours takes as a missing height; text that is not a
// number throws instead.
double AttributeTable::number(int record, int field) const {
    check(record, field);
    if (record >= recordCount())
        throw std::out_of_range("Range check error: record " + std::to_string(record) + " of " + path_);
    auto* h = static_cast<DBFHandle>(handle_);
    if (DBFIsAttributeNULL(h, record, field)) return std::numeric_limits<double>::quiet_NaN();
    const char* raw = DBFReadStringAttribute(h, record, field);
    // This view points into a buffer that shapelib reuses on the next attribute read, so it must
    // be used up before then.
    const std::string_view t = trimmed(raw ? raw : "");
    if (t.empty()) return std::numeric_limits<double>::quiet_NaN();
    double v = 0;
    // Attribute tables write numbers with a point whatever the user's locale.
    if (!parseNumber(t, v))
        throw ConvertError("'" + shownText(t) + "' in record " + std::to_string(record + 1) + " of field " +
                               shownText(fieldName(field)) + " of " + path_ + " is not a valid floating point value",
                           std::string(t));
    return v;
}

// --- ShapefileReader -------------------------------------------------------------------

std::vector<std::string> ShapefileReader::fieldSummaries(const std::string& filename, NumberFormat format) {
    const AttributeTable table(filename + ".dbf");
    std::vector<std::string> lines;
    const int records = std::min(table.recordCount(), 21);
    for (int f = 0; f < table.fieldCount(); ++f) {
        std::string line = table.fieldName(f) + "   ";
        for (int r = 0; r < records; ++r) {
            const std::string v = table.text(r, f, format);
            if (!v.empty()) line += v + ",";
        }
        // The name is followed by blanks, so a trailing comma can only come from a value: 10 and
        // 20 in ELEV give "ELEV   10,20...", while a field without values keeps just its name and
        // blanks.
        if (line.back() == ',') {
            line.pop_back();
            line += "...";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<int> ShapefileReader::numericFieldIndices(const std::string& filename) {
    const AttributeTable table(filename + ".dbf");
    std::vector<int> out;
    for (int f = 0; f < table.fieldCount(); ++f)
        if (table.isNumericField(f)) out.push_back(f);
    return out;
}

// The index in the result is the record number, so empty cells stay in place as NaN; dropping them
// would shift later heights onto the wrong shapes.
std::vector<double> ShapefileReader::fieldValues(const std::string& filename, int fieldNumber) {
    const AttributeTable table(filename + ".dbf");
    std::vector<double> out(static_cast<std::size_t>(table.recordCount()));
    for (int r = 0; r < table.recordCount(); ++r) out[static_cast<std::size_t>(r)] = table.number(r, fieldNumber);
    return out;
}

ContourList ShapefileReader::readContours(const std::string& filename, int fieldNumber, bool getZFromPoints,
                                          Messages& messages) {
    const ShpFile shp(filename);
    int nShapes = 0;
    SHPGetInfo(shp.h, &nShapes, nullptr, nullptr, nullptr);
    std::vector<double> heights;
    if (!getZFromPoints) heights = fieldValues(filename, fieldNumber);

    ContourList out;
    // A negative count cast to size_t would ask for a huge reservation.
    out.reserve(static_cast<std::size_t>(std::max(nShapes, 0)));
    bool warned = false;
    int withoutVertices = 0, withoutRecord = 0, withoutHeight = 0;
    for (int k = 0; k < nShapes; ++k) {
        gLastShapelibError.clear();
        const ShapeObject shape{SHPReadObject(shp.h, k)};
        if (!shape.o)
            throw ShapefileError("Shape " + std::to_string(k + 1) + " of " + filename +
                                 ".shp cannot be read: the file is truncated or damaged" + lastError());
        const SHPObject& o = *shape.o;
        // This test comes first because padfZ[0] below needs at least one vertex. Each skipped
        // shape is counted under one reason only, so the counts add up to the total.
        if (o.nVertices <= 0) {
            ++withoutVertices;
            continue;
        }
        if (!getZFromPoints && static_cast<std::size_t>(k) >= heights.size()) {
            ++withoutRecord;
            continue;
        }
        // An empty height is no height: read as 0 it would lay a false contour at sea level.
        if (!getZFromPoints && std::isnan(heights[static_cast<std::size_t>(k)])) {
            ++withoutHeight;
            continue;
        }
        const double z = getZFromPoints ? o.padfZ[0] : heights[static_cast<std::size_t>(k)];
        Contour contour(z);
        contour.points.reserve(static_cast<std::size_t>(o.nVertices));
        for (int v = 0; v < o.nVertices; ++v) {
            contour.points.push_back({o.padfX[v], o.padfY[v]});
            // Written as a negated equality so that a NaN height also counts as different. The
            // flag limits the message to one per file, however many vertices differ.
            if (getZFromPoints && !warned && !(o.padfZ[v] == z)) {
                messages.information(kMsgShapefileZDiffers);
                warned = true;
            }
        }
        out.push_back(std::move(contour));
    }
    const std::pair<int, const char*> skipped[] = {{withoutVertices, " without vertices"},
                                                   {withoutRecord, " without a record in the attribute table"},
                                                   {withoutHeight, " without a height in the attribute table"}};
    int total = 0, kinds = 0;
    std::string detail;
    for (const auto& [n, why] : skipped) {
        if (n == 0) continue;
        total += n;
        detail += (kinds++ ? ", " : "") + std::to_string(n) + why;
    }
    // A single reason reads "Skipped 1 shape without vertices". With two shapes lacking vertices
    // and one lacking a height, the other branch gives "Skipped 3 shapes: 2 without vertices, 1
    // without a height in the attribute table"; its total is at least 2, so the plural always
    // fits.
    if (kinds == 1) {
        for (const auto& [n, why] : skipped)
            if (n > 0)
                messages.information("Skipped " + (n == 1 ? std::string("1 shape") : std::to_string(n) + " shapes") +
                                     why);
    } else if (kinds > 1) {
        messages.information("Skipped " + std::to_string(total) + " shapes: " + detail);
    }
    return out;
}

}  // namespace geo
