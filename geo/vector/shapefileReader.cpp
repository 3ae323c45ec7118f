/*
 * Turns shapefiles and their attribute tables into contours, field lists and columns of numbers
 * through shapelib. Before shapelib opens anything, small helpers read the raw headers and compare
 * the declared counts with the file sizes; ShpFile and AttributeTable then hold the open handles
 * and close them in their destructors. The ShapefileReader functions are stateless: each call
 * opens what it needs afresh. In readContours, shape k takes its height from record k of the
 * table, so the two files are matched by position alone.
 */
#include "shapefileReader.h"

#include <fast_float/fast_float.h>
#include <shapefil.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include "numberText.h"
#include "userMessages.h"

namespace geo {

namespace {

// shapelib reports a failure twice: by what it returns, and as a text to its error hook,
// which by default prints it. Its texts are not ours to show (they run over lines and
// carry its own terms): the hook keeps quiet, and our messages come from our own checks.
void quietly(const char*) {}

// Starts from shapelib's defaults so that its file and memory routines stay in place, and replaces
// the error hook alone.
SAHooks quietHooks() {
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.Error = quietly;
    return hooks;
}

// The file as shapelib finds it: the name given, or with its extension in upper case.
std::string existingSpelling(const std::string& base, const std::string& extension) {
    std::string upper = extension;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::error_code ec;
    // The upper-case name is taken when it exists and the given one does not. With neither present
    // the given spelling comes back, so the later "cannot be opened" error names the file as the
    // caller wrote it. The error_code overloads keep a failed lookup from throwing here.
    if (!std::filesystem::exists(base + extension, ec) && std::filesystem::exists(base + upper, ec))
        return base + upper;
    return base + extension;
}

// The first bytes of a file (fewer when it is shorter) and its size; std::system_error
// naming `what` when it cannot be opened.
struct FileStart {
    std::string bytes;
    std::uint64_t size = 0;
};
FileStart readStart(const std::string& path, std::size_t n, const std::string& what) {
    // Cleared first, so that a value left by some earlier call is not reported as the reason this
    // file fails to open.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (!in || ec) {
        // The stream itself carries no reason, so the cause is taken from errno, then from the
        // failed size query, and ENOENT stands in when neither gives one.
        const int err = errno ? errno : (ec ? ec.value() : ENOENT);
        throw std::system_error(err, std::generic_category(), what + " cannot be opened");
    }
    FileStart start;
    start.size = size;
    start.bytes.resize(n);
    in.read(start.bytes.data(), static_cast<std::streamsize>(n));
    // Cut to what was really read: callers recognise a file too short for its header by the length
    // of bytes.
    start.bytes.resize(static_cast<std::size_t>(in.gcount()));
    return start;
}

// The caller must make sure that at + 4 bytes are present, as the indexing is unchecked. The cast
// to unsigned char keeps bytes from 0x80 up from being sign-extended over the bits already
// gathered.
std::uint32_t bigEndian32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(b[at + k]);
    return v;
}
// Walks from the last byte to the first, so the highest byte is shifted furthest: the two bytes 2C
// 01 give 0x012C = 300. n may be at most 4 for the result to fit.
std::uint32_t littleEndian(const std::string& b, std::size_t at, std::size_t n) {
    std::uint32_t v = 0;
    for (std::size_t k = n; k-- > 0;) v = v << 8 | static_cast<unsigned char>(b[at + k]);
    return v;
}

// The header of a .shp or .shx: 100 bytes that begin with the file code 9994.
constexpr std::size_t kMainHeader = 100;
// The length test comes first because bigEndian32 would otherwise read past the end of a short or
// empty file.
bool isMainHeader(const FileStart& f) { return f.bytes.size() == kMainHeader && bigEndian32(f.bytes, 0) == 9994; }

// The counts a damaged file declares are checked against its size before shapelib takes
// memory for them (it would reserve arrays and read buffers for every shape or record
// claimed).
void checkShapeFiles(const std::string& base) {
    const std::string shpName = existingSpelling(base, ".shp"), shxName = existingSpelling(base, ".shx");
    const FileStart shp = readStart(shpName, kMainHeader, "Shapefile " + base + ".shp");
    const FileStart shx = readStart(shxName, kMainHeader, "Shapefile " + base + ".shp (with its .shx)");
    if (!isMainHeader(shp))
        throw ShapefileError("The shapefile " + shpName + " cannot be read: it has no shapefile header");
    if (!isMainHeader(shx))
        throw ShapefileError("The shapefile " + shpName + " cannot be read: its index " + shxName +
                             " has no shapefile header");
    // The index's length, in 16-bit words, counts its header and 8 bytes a shape.
    const std::uint64_t declared = std::uint64_t{bigEndian32(shx.bytes, 24) & 0x7FFFFFFFu} * 2;
    // An index of 3 shapes declares 62 words, so 124 bytes: 100 of header and 3 * 8. If the file
    // has just 116 bytes it is refused, and the message works back to (124 - 100) / 8 = 3 shapes.
    // A file longer than declared passes. The comparison with kMainHeader in the message keeps the
    // unsigned subtraction from wrapping when the declared length is below the header's.
    if (declared > shx.size)
        throw ShapefileError("The shapefile " + shpName + " cannot be read: its index " + shxName + " declares " +
                             std::to_string(declared > kMainHeader ? (declared - kMainHeader) / 8 : 0) +
                             " shapes, more than its " + std::to_string(shx.size) + " bytes hold");
}

void checkTable(const std::string& path) {
    // The last four characters are taken as the extension, dot included, so that existingSpelling
    // can try it in upper case; a path of four characters or fewer is used whole.
    const std::string name = path.size() > 4 ? existingSpelling(path.substr(0, path.size() - 4), path.substr(path.size() - 4)) : path;
    const FileStart dbf = readStart(name, 32, "Attribute table " + path);
    if (dbf.bytes.size() < 32)
        throw ShapefileError("The attribute table " + name + " cannot be read: it has no table header");
    const std::uint64_t records = littleEndian(dbf.bytes, 4, 4);
    const std::uint64_t headerLength = littleEndian(dbf.bytes, 8, 2), recordLength = littleEndian(dbf.bytes, 10, 2);
    // A record length of 0 has to be refused here: the product below would be 0 for any number of
    // records, and the size check would let every count through.
    if (headerLength < 32 || recordLength == 0)
        throw ShapefileError("The attribute table " + name + " cannot be read: its header is damaged");
    // A 97-byte header with 10 records of 20 bytes needs 297 bytes; a file of 296 is refused. The
    // operands are 64-bit: 32-bit records times a 16-bit length cannot overflow them.
    if (headerLength + records * recordLength > dbf.size)
        throw ShapefileError("The attribute table " + name + " cannot be read: it declares " +
                             std::to_string(records) + " records of " + std::to_string(recordLength) +
                             " bytes, more than its " + std::to_string(dbf.size) + " bytes hold");
}

// Owns an open .shp/.shx pair for one scope. When the constructor throws, the destructor does not
// run, so SHPClose gets a handle that was really opened. Copying is deleted because two owners
// would close the same handle twice.
struct ShpFile {
    SHPHandle h = nullptr;
    explicit ShpFile(const std::string& base) {
        checkShapeFiles(base);
        SAHooks hooks = quietHooks();
        // With its extension, so that shapelib does not take a dot in the name for one.
        h = SHPOpenLL((base + ".shp").c_str(), "rb", &hooks);
        if (!h) throw ShapefileError("The shapefile " + base + ".shp cannot be read: it or its .shx is damaged");
    }
    ~ShpFile() { SHPClose(h); }
    ShpFile(const ShpFile&) = delete;
    ShpFile& operator=(const ShpFile&) = delete;
};

// Frees one shape at the end of its scope, so each way out of the loop in readContours, whether
// continue or an exception, releases it.
struct ShapeObject {
    SHPObject* o;
    ~ShapeObject() {
        if (o) SHPDestroyObject(o);
    }
};

// True when the whole text is one finite number. from_chars takes no leading plus, so one is
// removed first; "+12.5" gives 12.5, while "12abc" fails as text is left over, and "nan" or "inf"
// fails the finite test. v is meaningful only when the result is true.
bool parseNumber(std::string_view t, double& v) {
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    const auto res = fast_float::from_chars(t.data(), t.data() + t.size(), v);
    return !t.empty() && res.ec == std::errc() && res.ptr == t.data() + t.size() && std::isfinite(v);
}

}  // namespace

// --- AttributeTable --------------------------------------------------------------------------

AttributeTable::AttributeTable(const std::string& path) : path_(path) {
    // Must come before DBFOpenLL, which would otherwise act on counts that nobody has compared
    // with the file's size.
    checkTable(path);
    SAHooks hooks = quietHooks();
    handle_ = DBFOpenLL(path.c_str(), "rb", &hooks);
    if (!handle_) throw ShapefileError("The attribute table " + path + " cannot be read: it is damaged");
}

// The handle is kept as void* in the class, so the header can be included without shapelib's; each
// use here casts it back.
AttributeTable::~AttributeTable() { DBFClose(static_cast<DBFHandle>(handle_)); }

int AttributeTable::fieldCount() const { return DBFGetFieldCount(static_cast<DBFHandle>(handle_)); }
int AttributeTable::recordCount() const { return DBFGetRecordCount(static_cast<DBFHandle>(handle_)); }

std::string AttributeTable::fieldName(int field) const {
    // Record 0 passes check even in a table without records, so the fields of an empty table can
    // still be listed.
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

// Both names are lowered before comparing, so "Elev" finds "ELEV"; when several fields match, the
// lowest index wins.
int AttributeTable::fieldIndex(const std::string& name) const {
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    for (int f = 0; f < fieldCount(); ++f)
        if (lower(fieldName(f)) == lower(name)) return f;
    return -1;
}

// Throws std::out_of_range for a bad field or record. Record 0 is let through for an empty table
// because the field queries pass it as a placeholder; text and number therefore compare the record
// with recordCount() again before they read.
void AttributeTable::check(int record, int field) const {
    if (field < 0 || field >= fieldCount())
        throw std::out_of_range("Range check error: field " + std::to_string(field) + " of " + path_);
    if (record < 0 || (record > 0 && record >= recordCount()))
        throw std::out_of_range("Range check error: record " + std::to_string(record) + " of " + path_);
}

std::string AttributeTable::text(int record, int field, NumberFormat format) const {
    check(record, field);
    auto* h = static_cast<DBFHandle>(handle_);
    if (record >= recordCount() || DBFIsAttributeNULL(h, record, field)) return {};
    const char* raw = DBFReadStringAttribute(h, record, field);
    std::string t(trimmed(raw ? raw : ""));
    double v = 0;
    // A numeric field whose text does not parse falls through and is returned as trimmed text, so
    // a summary can show it where number() would throw.
    if (isNumericField(field) && parseNumber(t, v)) return floatToText(v, format);
    return t;
}

double AttributeTable::number(int record, int field) const {
    check(record, field);
    if (record >= recordCount())
        throw std::out_of_range("Range check error: record " + std::to_string(record) + " of " + path_);
    auto* h = static_cast<DBFHandle>(handle_);
    if (DBFIsAttributeNULL(h, record, field)) return std::numeric_limits<double>::quiet_NaN();
    const char* raw = DBFReadStringAttribute(h, record, field);
    // This is a view into shapelib's own buffer, which the next attribute read may overwrite, so
    // it has to be used up before another value is fetched.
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
        // A comma at the end means at least one value was added, since a line without values ends
        // in the three spaces. Values 10, empty and 20 of a field ELEV build "ELEV   10,20," and
        // end as "ELEV   10,20...".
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

// Empty values arrive as NaN and keep their place, so index r stays record r. A single text that
// is not a number ends the whole call with ConvertError. A wrong fieldNumber is noticed when the
// first record is read, so a table without records returns an empty vector for it.
std::vector<double> ShapefileReader::fieldValues(const std::string& filename, int fieldNumber) {
    const AttributeTable table(filename + ".dbf");
    std::vector<double> out(static_cast<std::size_t>(table.recordCount()));
    for (int r = 0; r < table.recordCount(); ++r) out[static_cast<std::size_t>(r)] = table.number(r, fieldNumber);
    return out;
}

void ShapefileReader::checkShapefile(const std::string& baseName) { checkShapeFiles(baseName); }

ContourList ShapefileReader::readContours(const std::string& filename, int fieldNumber, bool getZFromPoints,
                                          Messages& messages) {
    // Opened before the table, so a missing or damaged .shp or .shx is reported ahead of any
    // trouble with the .dbf.
    const ShpFile shp(filename);
    int nShapes = 0;
    SHPGetInfo(shp.h, &nShapes, nullptr, nullptr, nullptr);
    std::vector<double> heights;
    // With heights from the points the .dbf is not opened at all, so it may be missing.
    if (!getZFromPoints) heights = fieldValues(filename, fieldNumber);

    ContourList out;
    out.reserve(static_cast<std::size_t>(std::max(nShapes, 0)));
    bool warned = false;
    int withoutVertices = 0, withoutRecord = 0, withoutHeight = 0;
    for (int k = 0; k < nShapes; ++k) {
        const ShapeObject shape{SHPReadObject(shp.h, k)};
        if (!shape.o)
            throw ShapefileError("Shape " + std::to_string(k + 1) + " of " + filename +
                                 ".shp cannot be read: the file is truncated or damaged");
        const SHPObject& o = *shape.o;
        // Tested before anything else: padfZ[0] below needs at least one vertex, and a shape that
        // also lacks a record is counted once, under this reason.
        if (o.nVertices <= 0) {
            ++withoutVertices;
            continue;
        }
        // The table may hold fewer records than there are shapes; this bound has to be checked
        // before heights is indexed with k.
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
            // Written as a negated equality so that a NaN z counts as different too. The flag is
            // shared by all shapes, which limits the message to one per call.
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
        // Reasons that did not occur are left out. With 2 shapes without vertices and 1 without a
        // height, total is 3, kinds is 2, and the message reads "Skipped 3 shapes: 2 without
        // vertices, 1 without a height in the attribute table".
        if (n == 0) continue;
        total += n;
        detail += (kinds++ ? ", " : "") + std::to_string(n) + why;
    }
    // A single reason needs no total and gets a plain sentence, such as "Skipped 1 shape without
    // vertices". Two or more reasons mean at least two shapes, so the other branch can use the
    // plural without a test.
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
