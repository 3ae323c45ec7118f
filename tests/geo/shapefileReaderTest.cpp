/*
 * Checks how contours, heights and attribute values are read from shapefiles, and which messages
 * and errors come out when shapes or files are unusable. Most tests write a small shapefile with
 * shapelib into a scratch folder, then hand its base name, without an extension, to the reader.
 * Heights come either from a table field or from the z of the points, and both ways are tested.
 * Damage is done to files that were first written whole and closed, by patching, shortening,
 * replacing or removing them. Skipped shapes show up in the collected messages, while unreadable
 * files must throw.
 */
#include <gtest/gtest.h>

#include <shapefil.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "shapefileReader.h"
#include "numberText.h"

using namespace geo;
namespace fs = std::filesystem;

namespace {

const std::string kVectorData = std::string(DF_TEST_DATA_DIR) + "/vector/";
// Compared word for word with the collected message, so a change of wording in the reader has to
// be made here too.
const std::string kZDiffers = "The z coordinates of the points in this shapefile differ, output may be incorrect";

// z is always handed to shapelib, but a type without z, such as SHPT_ARC, does not store it in the
// file.
struct Vertex {
    double x, y, z;
};
using Part = std::vector<Vertex>;
using Shape = std::vector<Part>;  // no parts: a shape without vertices

struct Field {
    std::string name;
    DBFFieldType type;
    int width, decimals;
};
struct Raw {
    std::string text;  // written as it stands into a numeric field
};
// Kept apart from an empty string because shapelib marks a null numeric field with asterisks,
// which the reader must also take as no number.
struct Null {};
using Value = std::variant<double, std::string, Raw, Null>;

// A scratch folder of its own for each test.
class ShapefileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time apart, and the test name
        // separates the tests within one process.
        dir_ = fs::temp_directory_path() / ("df-shp-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes base.shp/.shx through shapelib, and base.dbf when fields are given.
    std::string write(const std::string& name, int shpType, const std::vector<Shape>& shapes,
                      const std::vector<Field>& fields = {}, const std::vector<std::vector<Value>>& records = {}) {
        // The extensions are appended to the whole name, so a dot inside the name survives.
        const std::string base = (dir_ / name).string();
        // Creates the .shp and the .shx together and replaces existing ones, so a test can write
        // the same name again.
        SHPHandle shp = SHPCreate((base + ".shp").c_str(), shpType);
        for (const Shape& s : shapes) {
            std::vector<int> starts;
            std::vector<double> x, y, z;
            for (const Part& p : s) {
                // Noted before the part's vertices are added, so it is the index of its first
                // vertex: two parts of two vertices give starts 0 and 2.
                starts.push_back(static_cast<int>(x.size()));
                for (const Vertex& v : p) {
                    x.push_back(v.x);
                    y.push_back(v.y);
                    z.push_back(v.z);
                }
            }
            // A shape without parts is written as a null shape. It still takes its place in the
            // file, so record r of the table goes on belonging to shape r.
            SHPObject* o = s.empty()
                               ? SHPCreateSimpleObject(SHPT_NULL, 0, nullptr, nullptr, nullptr)
                               : SHPCreateObject(shpType, -1, static_cast<int>(starts.size()), starts.data(), nullptr,
                                                 static_cast<int>(x.size()), x.data(), y.data(), z.data(), nullptr);
            // -1 appends the shape at the end of the file.
            SHPWriteObject(shp, -1, o);
            SHPDestroyObject(o);
        }
        // Closing writes the final headers, so it has to come before anything reads the files.
        SHPClose(shp);
        if (!fields.empty()) {
            DBFHandle dbf = DBFCreate((base + ".dbf").c_str());
            for (const Field& f : fields) DBFAddField(dbf, f.name.c_str(), f.type, f.width, f.decimals);
            // There may be fewer records than shapes, which leaves the last shapes without
            // attributes. Each record needs a value for each field, as the lookup below is
            // unchecked.
            for (int r = 0; r < static_cast<int>(records.size()); ++r)
                for (int f = 0; f < static_cast<int>(fields.size()); ++f) {
                    const Value& v = records[static_cast<std::size_t>(r)][static_cast<std::size_t>(f)];
                    // The variant holds one alternative at a time, so just one of these four
                    // writes happens.
                    if (auto d = std::get_if<double>(&v)) DBFWriteDoubleAttribute(dbf, r, f, *d);
                    if (auto s = std::get_if<std::string>(&v)) DBFWriteStringAttribute(dbf, r, f, s->c_str());
                    if (auto raw = std::get_if<Raw>(&v))
                        DBFWriteAttributeDirectly(dbf, r, f, const_cast<char*>(raw->text.c_str()));
                    if (std::holds_alternative<Null>(v)) DBFWriteNULLAttribute(dbf, r, f);
                }
            DBFClose(dbf);
        }
        return base;
    }

    fs::path dir_;
};

// Tests refer to these by position: NAME is 0, DEPTH 1 and ID 2. Records written with this list
// need three values in that order.
const std::vector<Field> kFields = {{"NAME", FTString, 12, 0}, {"DEPTH", FTDouble, 10, 2}, {"ID", FTInteger, 6, 0}};

// Three vertices with a rise at the end: line(0, 5) gives (0,5), (1,5), (2,6).
Shape line(double x0, double y, double z = 0) { return {{{x0, y, z}, {x0 + 1, y, z}, {x0 + 2, y + 1, z}}}; }

}  // namespace

TEST_F(ShapefileTest, HeightsFromAFieldAndTheFieldList) {
    const std::string base =
        write("three", SHPT_ARC, {line(0, 0), line(0, 5), line(0, 9)}, kFields,
              {{std::string("shore"), 5.0, 1.0}, {std::string(""), 10.0, 2.0}, {std::string("deep"), 15.5, 3.0}});
    // The indices count all fields, text ones included, so the first numeric field here is 1 and
    // can be passed on to readContours as it is.
    EXPECT_EQ(ShapefileReader::numericFieldIndices(base), (std::vector<int>{1, 2}));
    // The empty NAME of the second record is left out of the list, and DEPTH, stored with two
    // decimals, appears as 5 and not 5.00.
    EXPECT_EQ(ShapefileReader::fieldSummaries(base, NumberFormat{}),
              (std::vector<std::string>{"NAME   shore,deep...", "DEPTH   5,10,15.5...", "ID   1,2,3..."}));
    // Numbers are shown in the user's format.
    EXPECT_EQ(ShapefileReader::fieldSummaries(base, NumberFormat{','})[1], "DEPTH   5,10,15,5...");
    CollectedMessages messages;
    // The second argument is the field giving the heights, here DEPTH; the third, when true, takes
    // them from the points instead, and the field index then plays no part.
    const ContourList contours = ShapefileReader::readContours(base, 1, false, messages);
    ASSERT_EQ(contours.size(), 3u);
    EXPECT_EQ(contours[0].z, 5);
    EXPECT_EQ(contours[2].z, 15.5);
    ASSERT_EQ(contours[1].points.size(), 3u);
    EXPECT_EQ(contours[1].points[2].x, 2);
    EXPECT_EQ(contours[1].points[2].y, 6);
    EXPECT_TRUE(messages.texts.empty());

    // A field whose values are all empty gives its name and three spaces.
    const std::string empty = write("empty", SHPT_ARC, {line(0, 0)}, {{"NOTE", FTString, 8, 0}}, {{std::string("")}});
    EXPECT_EQ(ShapefileReader::fieldSummaries(empty, NumberFormat{}), (std::vector<std::string>{"NOTE   "}));
}

TEST_F(ShapefileTest, HeightsFromThePointsAndTheWarningOnce) {
    // Two parts become one contour.
    const Shape twoParts = {{{0, 0, 10}, {1, 0, 10}}, {{5, 5, 10}, {6, 6, 10}}};
    // No table is written here, so reading heights from the points must work without a .dbf.
    const std::string same = write("same", SHPT_ARCZ, {twoParts, line(0, 3, 20)});
    CollectedMessages quiet;
    const ContourList c = ShapefileReader::readContours(same, 0, true, quiet);
    ASSERT_EQ(c.size(), 2u);
    // The 2 + 2 vertices of both parts end up in one point list.
    EXPECT_EQ(c[0].points.size(), 4u);
    EXPECT_EQ(c[0].z, 10);
    EXPECT_EQ(c[1].z, 20);
    EXPECT_TRUE(quiet.texts.empty());

    // The first and last z are equal, so comparing just the ends of the line would miss the 5 in
    // the middle.
    const Shape odd = {{{0, 0, 10}, {1, 0, 5}, {2, 0, 10}}};
    const Shape odder = {{{0, 1, 30}, {1, 1, 31}}};
    const std::string differs = write("differs", SHPT_ARCZ, {line(0, 0, 7), odd, odder});
    CollectedMessages once;
    // Differing heights do not drop a shape: all three come back, and two offending shapes still
    // give one message.
    EXPECT_EQ(ShapefileReader::readContours(differs, 0, true, once).size(), 3u);
    EXPECT_EQ(once.texts, std::vector<std::string>{kZDiffers});

    // A file without z gives heights of 0, without a message.
    const std::string flat = write("flat", SHPT_ARC, {line(0, 0)});
    CollectedMessages none;
    EXPECT_EQ(ShapefileReader::readContours(flat, 0, true, none)[0].z, 0);
    EXPECT_TRUE(none.texts.empty());
}

TEST_F(ShapefileTest, SkippedShapesAreCounted) {
    // Shape 2 has no vertices; the table holds records for the first three shapes only.
    const std::string base =
        write("gaps", SHPT_ARC, {line(0, 0), {}, line(0, 2), line(0, 3), line(0, 4)}, kFields,
              {{std::string("a"), 1.0, 1.0}, {std::string("b"), 2.0, 2.0}, {std::string("c"), 3.0, 3.0}});
    CollectedMessages messages;
    const ContourList c = ShapefileReader::readContours(base, 1, false, messages);
    ASSERT_EQ(c.size(), 2u);
    // The second contour kept is shape 3 and has the height of record 3, so a skipped shape must
    // not shift the records.
    EXPECT_EQ(c[1].z, 3);
    // The total is the sum of the reasons, 1 + 2 = 3, and a reason that did not occur is not
    // mentioned.
    EXPECT_EQ(messages.texts, std::vector<std::string>{
                                  "Skipped 3 shapes: 1 without vertices, 2 without a record in the attribute table"});
    CollectedMessages fromPoints;
    // Without the table the missing records no longer matter: 5 shapes less the empty one leave 4.
    // A single reason gives the short wording, in the singular.
    EXPECT_EQ(ShapefileReader::readContours(base, 0, true, fromPoints).size(), 4u);
    EXPECT_EQ(fromPoints.texts, std::vector<std::string>{"Skipped 1 shape without vertices"});

    // Empty and null heights are no heights: those shapes are left out, never laid at 0.
    const std::string blanks = write(
        "blanks", SHPT_ARC, {line(0, 0), line(0, 2), line(0, 3)}, kFields,
        {{std::string("a"), Raw{"          "}, 1.0}, {std::string("b"), 2.0, 2.0}, {std::string("c"), Null{}, 3.0}});
    CollectedMessages noHeight;
    const ContourList kept = ShapefileReader::readContours(blanks, 1, false, noHeight);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].z, 2);
    // The field of spaces and the null field fall under the same reason.
    EXPECT_EQ(noHeight.texts, std::vector<std::string>{"Skipped 2 shapes without a height in the attribute table"});
}

TEST_F(ShapefileTest, BadFilesAndValues) {
    const std::string base = write("bad", SHPT_ARC, {line(0, 0), line(0, 1)}, kFields,
                                   {{std::string("a"), Raw{"12abc"}, 1.0}, {Null{}, Null{}, 2.0}});
    // A numeric field holding text names the text; an empty one is no height (NaN).
    try {
        // The message counts records from 1, while the field index passed here counts from 0. One
        // bad value makes the whole call throw.
        ShapefileReader::fieldValues(base, 1);
        ADD_FAILURE() << "text in a numeric field was read";
    } catch (const ConvertError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "'12abc' in record 1 of field DEPTH of " + base + ".dbf is not a valid floating point value");
    }
    // The bad text in DEPTH does not hinder reading ID from the same records.
    const std::vector<double> ids = ShapefileReader::fieldValues(base, 2);
    EXPECT_EQ(ids, (std::vector<double>{1, 2}));
    {
        // Closed before the files are removed: Windows removes no file held open.
        const AttributeTable table(base + ".dbf");
        // Record and field count from 0 here, so this is the null DEPTH of the second record. NaN
        // is unequal even to itself, hence isnan.
        EXPECT_TRUE(std::isnan(table.number(1, 1)));
        // Field names are matched without regard to case.
        EXPECT_EQ(table.fieldIndex("depth"), 1);
        EXPECT_EQ(table.fieldIndex("nope"), -1);
    }
    // The fields are 0 to 2, so 3 is the first index out of range.
    EXPECT_THROW(ShapefileReader::fieldValues(base, 3), std::out_of_range);

    // Missing .shx or .dbf: a file error naming the file.
    CollectedMessages m;
    fs::remove(base + ".shx");
    // The index file is needed even when the heights come from the points.
    EXPECT_THROW(ShapefileReader::readContours(base, 0, true, m), std::system_error);
    fs::remove(base + ".dbf");
    try {
        ShapefileReader::fieldSummaries(base, NumberFormat{});
        ADD_FAILURE() << "a missing table was read";
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find(base + ".dbf cannot be opened"), std::string::npos) << e.what();
    }

    // A .shp cut short: the shape that cannot be read is named, nothing is returned.
    const std::string cut = write("cut", SHPT_ARC, {line(0, 0), line(0, 1), line(0, 2)});
    // Each of these shapes takes 104 bytes: an 8-byte record header and 96 bytes of content.
    // Cutting 40 bytes therefore damages the third alone, while the index still lists all three.
    fs::resize_file(cut + ".shp", fs::file_size(cut + ".shp") - 40);
    try {
        ShapefileReader::readContours(cut, 0, true, m);
        ADD_FAILURE() << "a truncated file was read";
    } catch (const ShapefileError& e) {
        // rfind with position 0 can match only at the start, so this tests for a prefix and lets
        // more detail follow.
        EXPECT_EQ(std::string(e.what()).rfind(
                      "Shape 3 of " + cut + ".shp cannot be read: the file is truncated or damaged", 0),
                  0u)
            << e.what();
    }
    // A name with a dot in it is not cut at the dot.
    const std::string dotted = write("contours.v2", SHPT_ARC, {line(0, 0)});
    EXPECT_EQ(ShapefileReader::readContours(dotted, 0, true, m).size(), 1u);
}

// Uses no fixture, as it reads a sample from the test data folder and writes nothing.
TEST(ShapefileSample, ContoursWithHeightsInTheirPoints) {
    CollectedMessages messages;
    const ContourList c = ShapefileReader::readContours(kVectorData + "luxembourg_elev_c20m_3d", 0, true, messages);
    // Has to be an ASSERT, because c[0] is read further down.
    ASSERT_EQ(c.size(), 537u);
    std::size_t vertices = 0;
    for (const Contour& contour : c) vertices += contour.points.size();
    // The total catches parts or points lost inside a contour, which the number of contours would
    // not show.
    EXPECT_EQ(vertices, 10087u);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(std::fmod(c[0].z, 20.0), 0.0);
}

// A damaged file is refused in our words, one line naming the file, before shapelib takes
// memory for the shapes or records its header claims; shapelib prints nothing.
TEST_F(ShapefileTest, DamagedFilesAreRefusedInOurWords) {
    // Patches bytes of a file in place.
    auto patch = [](const std::string& path, std::size_t at, std::string bytes) {
        // Opening with both in and out keeps the existing content; binary and out alone would
        // empty the file.
        std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(static_cast<std::streamoff>(at));
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    // Each case pairs a way to damage a freshly written file with the reader call that must refuse
    // it. The message need only be the start of what follows the base name.
    struct Case {
        const char* name;
        std::function<void(const std::string& base)> damage;
        std::function<void(const std::string& base)> read;
        std::string message;  // after the base name
    };
    CollectedMessages m;
    // Takes heights from field 1, so the table is read as well and damage to the .dbf is noticed.
    const auto contours = [&](const std::string& base) { ShapefileReader::readContours(base, 1, false, m); };
    const auto summaries = [&](const std::string& base) { ShapefileReader::fieldSummaries(base, NumberFormat{}); };
    // The .dbf stores its record count from byte 4, low byte first: 00 C2 EB 0B is 0x0BEBC200, or
    // 200000000. Strings with zero bytes are built with an explicit length, since a plain literal
    // would end at the first zero. The .shx length at byte 24 is stored high byte first.
    const std::vector<Case> cases = {
        {"a table claiming 200 million records",
         [&](const std::string& b) { patch(b + ".dbf", 4, std::string("\x00\xC2\xEB\x0B", 4)); }, summaries,
         ".dbf cannot be read: it declares 200000000 records of "},
        {"a table whose record length is 0",
         [&](const std::string& b) { patch(b + ".dbf", 10, std::string("\0\0", 2)); }, contours,
         ".dbf cannot be read: its header is damaged"},
        {"an index claiming more shapes than it holds",
         [&](const std::string& b) { patch(b + ".shx", 24, "\x7F\xFF\xFF\xFF"); }, contours,
         ".shp cannot be read: its index "},
        {"a .shp that is not a shapefile",
         [&](const std::string& b) { std::ofstream(b + ".shp", std::ios::binary) << "ncols 4\nnrows 3\n"; }, contours,
         ".shp cannot be read: it has no shapefile header"},
        {"an empty index", [&](const std::string& b) { std::ofstream(b + ".shx", std::ios::binary); }, contours,
         ".shp cannot be read: its index "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, so the damage of one case does not carry over into the next.
        const std::string base = write("damaged", SHPT_ARC, {line(0, 0), line(0, 1)}, kFields,
                                       {{std::string("a"), 1.0, 1.0}, {std::string("b"), 2.0, 2.0}});
        c.damage(base);
        ::testing::internal::CaptureStderr();
        // Stderr is captured from just before this point, so output from writing and damaging the
        // files is not counted against the reader.
        try {
            c.read(base);
            ADD_FAILURE() << "read";
        } catch (const ShapefileError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(base + c.message), std::string::npos) << what;
            EXPECT_EQ(what.find('\n'), std::string::npos) << what;
            // The limit includes the path of the scratch folder, so a much longer temporary path
            // could exceed it.
            EXPECT_LT(what.size(), 300u) << what;
        }
        // Fetching the text also ends the capture, which has to happen in each round because
        // googletest allows one stderr capture at a time.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
    // The shapefile is named first when it is missing, then its index.
    const std::string base = write("parts", SHPT_ARC, {line(0, 0)}, kFields, {{std::string("a"), 1.0, 1.0}});
    fs::remove(base + ".shx");
    fs::remove(base + ".shp");
    // In the first round both files are gone and the .shp is reported. The end of that round
    // writes them again and removes just the .shx, which gives the second message.
    for (const std::string& missing : {base + ".shp cannot be opened: No such file or directory",
                                       base + ".shp (with its .shx) cannot be opened: No such file or directory"}) {
        try {
            ShapefileReader::checkShapefile(base);
            ADD_FAILURE() << "checked";
        } catch (const std::system_error& e) {
            // The whole text is compared, including the system's own wording for a missing file.
            EXPECT_EQ(std::string(e.what()), "Shapefile " + missing);
        }
        write("parts", SHPT_ARC, {line(0, 0)});
        fs::remove(base + ".shx");
    }
}
