// depthforge-cli grid, run as the real program.
#include <gtest/gtest.h>

#include <shapefil.h>

#include "cliFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using clitest::CliRun;
using clitest::lines;
using clitest::readAll;

namespace {

const std::string kVectorData = std::string(DF_TEST_DATA_DIR) + "/vector/";

// The header value of an ESRI grid text, e.g. "ncols".
std::string headerValue(const std::string& grid, const std::string& key) {
    for (const std::string& l : lines(grid)) {
        std::istringstream in(l);
        std::string k, v;
        in >> k >> v;
        if (k == key) return v;
    }
    return "";
}

class CliVector : public clitest::CliFixture {
protected:
    // Three lines at heights 5, 10, 15 in the field DEPTH, after a character field.
    std::string shapefile(const std::string& name) const {
        const std::string base = file(name);
        SHPHandle shp = SHPCreate((base + ".shp").c_str(), SHPT_ARC);
        DBFHandle dbf = DBFCreate((base + ".dbf").c_str());
        DBFAddField(dbf, "NAME", FTString, 10, 0);
        DBFAddField(dbf, "DEPTH", FTDouble, 10, 2);
        const double heights[] = {5, 10, 15};
        for (int k = 0; k < 3; ++k) {
            const double x[] = {0, 500, 1000}, y[] = {k * 300.0, k * 300.0 + 50, k * 300.0};
            SHPObject* o = SHPCreateSimpleObject(SHPT_ARC, 3, x, y, nullptr);
            SHPWriteObject(shp, -1, o);
            SHPDestroyObject(o);
            DBFWriteStringAttribute(dbf, k, 0, "c");
            DBFWriteDoubleAttribute(dbf, k, 1, heights[k]);
        }
        SHPClose(shp);
        DBFClose(dbf);
        return base;
    }
};

// Heights rise northwards from 10 to 20 over 8000 m by 4000 m.
const std::string kRamp = "0 0 10\n8000 0 10\n0 4000 20\n8000 4000 20\n";

}  // namespace

TEST_F(CliVector, XyzCloudToAnEsriGridOfDepths) {
    const std::string in = write("ramp.xyz", kRamp);
    const CliRun r = run("grid '" + in + "' '" + file("out.asc") + "' --target 80 --decimals exact");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string grid = readAll(file("out.asc"));
    // 80 nodes across 8000 m and the same step northwards; each node is its cell's centre,
    // so the corner lies half a step south-west of the data.
    const double step = 8000.0 / 79;
    EXPECT_EQ(headerValue(grid, "ncols"), "80");
    const int nrows = std::stoi(headerValue(grid, "nrows"));
    EXPECT_NEAR((nrows - 1) * step, 4000, step / 2);
    const double xll = std::stod(headerValue(grid, "xllcorner")), yll = std::stod(headerValue(grid, "yllcorner"));
    const double cellsize = std::stod(headerValue(grid, "cellsize"));
    EXPECT_NEAR(cellsize, step, 1e-4);
    EXPECT_NEAR(xll, -step / 2, 1e-4);
    EXPECT_NEAR(yll, -step / 2, 1e-4);
    const std::vector<std::string> rows = lines(grid);
    ASSERT_EQ(rows.size(), 6u + nrows);
    // Every row holds the ramp's depth at the centre the header gives it, to within the
    // half step a corner moves to its node (the south row is exactly -10, the north -20).
    for (int row = 0; row < nrows; ++row) {
        const double y = yll + (nrows - 1 - row + 0.5) * cellsize;
        const double want = -(10 + 10 * y / 4000);
        EXPECT_NEAR(std::stod(rows[6 + row]), want, 10 * step / 2 / 4000 + 1e-5) << "row " << row;
    }
    EXPECT_EQ(rows[6].substr(0, 4), "-20 ");
    EXPECT_EQ(rows.back().substr(0, 4), "-10 ");

    // Columns z x y, heights flipped, written as points at the cells' centres: the data's
    // corner is a point of its own.
    const std::string zxy = write("ramp.zxy", "10 0 0\n10 8000 0\n20 0 4000\n20 8000 4000\n");
    const CliRun p =
        run("grid '" + zxy + "' '" + file("out.xyz") + "' --target 80 --zxy --flip --xyz --cell-centres");
    ASSERT_EQ(p.code, 0) << p.err;
    const std::vector<std::string> points = lines(readAll(file("out.xyz")));
    EXPECT_EQ(points.size(), 80u * nrows);
    const auto corner = std::find_if(points.begin(), points.end(), [](const std::string& line) {
        double x = 0, y = 0, z = 0;
        return std::sscanf(line.c_str(), "%lf,%lf,%lf", &x, &y, &z) == 3 && std::fabs(x) < 1e-3 &&
               std::fabs(y) < 1e-3 && z == 10;
    });
    EXPECT_NE(corner, points.end());
}

TEST_F(CliVector, ShapefileHeightsFromAFieldOrThePoints) {
    const std::string base = shapefile("lines");
    const CliRun byDefault = run("grid '" + base + ".shp' '" + file("a.asc") + "' --target 50");
    ASSERT_EQ(byDefault.code, 0) << byDefault.err;
    const CliRun named = run("grid '" + base + ".shp' '" + file("b.asc") + "' --target 50 --field depth");
    ASSERT_EQ(named.code, 0) << named.err;
    EXPECT_EQ(readAll(file("a.asc")), readAll(file("b.asc")));
    EXPECT_EQ(headerValue(readAll(file("a.asc")), "ncols"), "50");
    // Upper-case names, common in older data sets, are found as shapelib finds them.
    for (const char* ext : {"shp", "shx", "dbf"}) {
        std::string upperExt = ext;
        std::transform(upperExt.begin(), upperExt.end(), upperExt.begin(), ::toupper);
        fs::copy_file(base + "." + ext, file("OLD." + upperExt));
    }
    const CliRun upper = run("grid '" + file("OLD.SHP") + "' '" + file("u.asc") + "' --target 50 --field DEPTH");
    ASSERT_EQ(upper.code, 0) << upper.err;
    EXPECT_EQ(readAll(file("u.asc")), readAll(file("a.asc")));

    struct Case {
        const char* args;
        const char* error;
    };
    const Case cases[] = {
        {"--field NAME", "error: The field NAME of BASE.dbf is not numeric\n"},
        {"--field NOPE", "error: The attribute table BASE.dbf has no field NOPE\n"},
    };
    for (const Case& c : cases) {
        const CliRun r = run("grid '" + base + ".shp' '" + file("c.asc") + "' " + c.args);
        EXPECT_EQ(r.code, 1) << c.args;
        std::string expected = c.error;
        expected.replace(expected.find("BASE"), 4, base);
        EXPECT_EQ(r.err, expected);
    }
    EXPECT_EQ(run("grid '" + base + ".shp' x.asc --field DEPTH --z-from-points").code, 2);

    // A table without numeric fields: the editor's words.
    const std::string textOnly = file("textonly");
    fs::copy_file(base + ".shp", textOnly + ".shp");
    fs::copy_file(base + ".shx", textOnly + ".shx");
    DBFHandle dbf = DBFCreate((textOnly + ".dbf").c_str());
    DBFAddField(dbf, "NAME", FTString, 10, 0);
    for (int k = 0; k < 3; ++k) DBFWriteStringAttribute(dbf, k, 0, "c");
    DBFClose(dbf);
    const CliRun noNumbers = run("grid '" + textOnly + ".shp' '" + file("t.asc") + "'");
    EXPECT_EQ(noNumbers.code, 1);
    EXPECT_EQ(noNumbers.err,
              "error: Database contains no numerical fields, getting height data from points may be possible\n");

    const CliRun z = run("grid '" + kVectorData + "luxembourg_elev_c20m_3d.shp' '" + file("lux.asc") + "' --z-from-points");
    ASSERT_EQ(z.code, 0) << z.err;
    EXPECT_EQ(headerValue(readAll(file("lux.asc")), "ncols"), "800");

    fs::remove(base + ".dbf");
    const CliRun noTable = run("grid '" + base + ".shp' '" + file("d.asc") + "' --z-from-points");
    EXPECT_EQ(noTable.code, 1);
    EXPECT_EQ(noTable.err, "error: Shapefile database file " + base + ".dbf not found\n");
    fs::remove(base + ".shx");
    write("lines.dbf", "");
    const CliRun noIndex = run("grid '" + base + ".shp' '" + file("d.asc") + "' --z-from-points");
    EXPECT_EQ(noIndex.code, 1);
    EXPECT_NE(noIndex.err.find(".shx) cannot be opened"), std::string::npos) << noIndex.err;
    EXPECT_EQ(noIndex.err.find("SHAPE_RESTORE_SHX"), std::string::npos) << noIndex.err;
}

TEST_F(CliVector, BadInputGetsAMessageAndLeavesTheOutputAlone) {
    const std::string ramp = write("ramp.xyz", kRamp);
    const std::string out = write("out.asc", "the previous file");
    struct Case {
        std::string name;
        std::string args;
        std::string error;
    };
    const std::vector<Case> cases = {

        {"target absurd", "'" + ramp + "' OUT --target 100000000",
         "Target x or y length 100000000 would make a grid of 100000000 x 50000001 nodes, more than the 250000000 an "
         "import can make"},
        {"header not skipped", "'" + kVectorData + "mass_topo_survey.xyz' OUT",
         "Unable to parse input at line 1 field 0, x is not a floating point value"},
        {"all points equal", "'" + write("same.xyz", "1 1 1\n1 1 2\n1 1 3\n") + "' OUT",
         "All points lie at one position: no grid can be made from them"},
        {"no extent in y", "'" + write("flat.xyz", "0 5 1\n3 5 2\n9 5 3\n") + "' OUT",
         "The points have no extent in y (they all lie on one east-west line): no grid can be made from them"},
        {"no points", "'" + write("blank.xyz", "\n\n") + "' OUT", "No points were read from " + file("blank.xyz")},
        {"not text", "'" + write("binary.xyz", std::string("1 2 3\n\x01\x02", 8)) + "' OUT",
         "Could not open, the file contains non-ascii characters"},
    };
    for (const Case& c : cases) {
        std::string args = c.args;
        args.replace(args.find("OUT"), 3, "'" + out + "'");
        const CliRun r = run("grid " + args);
        EXPECT_EQ(r.code, 1) << c.name;
        EXPECT_EQ(r.err, "error: " + c.error + "\n") << c.name;
        EXPECT_EQ(readAll(out), "the previous file") << c.name;
    }

    // A target length that is not a whole number of 2 or more, and a zone without its
    // band, are wrong command lines.
    struct Usage {
        const char* args;
        std::string error;
    };
    for (const Usage& u : {Usage{"--target 0", "--target takes a whole number of 2 or more, not '0'"},
                           Usage{"--target -5", "--target takes a whole number of 2 or more, not '-5'"},
                           Usage{"--target 12.5", "--target takes a whole number of 2 or more, not '12.5'"},
                           Usage{"--target abc", "--target takes a whole number of 2 or more, not 'abc'"},
                           Usage{"--zone 30 --degrees", "--zone: A UTM zone is its number, 1 to 60, followed by its "
                                                        "latitude band, C to X without I and O (for example 30U); "
                                                        "'30' is not one"}}) {
        const CliRun r = run("grid '" + ramp + "' '" + out + "' " + u.args);
        EXPECT_EQ(r.code, 2) << u.args;
        EXPECT_EQ(r.err, "error: " + u.error + "\n") << u.args;
        EXPECT_EQ(readAll(out), "the previous file") << u.args;
    }

    // Reading that stops early is a warning; the grid is made from the points before.
    const std::string cut = write("cut.xyz", kRamp + "1 2 3 4\n5 5 5\n");
    const CliRun r = run("grid '" + cut + "' '" + file("cut.asc") + "' --target 20");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err,
              "warning: Reading stopped at line 5, which does not hold three fields: the 4 points before it were read "
              "and the rest of the file was left out\n");
    EXPECT_EQ(headerValue(readAll(file("cut.asc")), "ncols"), "20");
}

// Positions in degrees are re-gridded onto UTM metres only with both a zone and --degrees.
TEST_F(CliVector, DegreesRegridOntoMetresOnlyWithAZone) {
    const std::string in =
        write("degrees.xyz", "-3.0 50.0 10\n-2.9 50.0 12\n-3.0 50.1 20\n-2.9 50.1 22\n-2.95 50.05 15\n");
    struct Case {
        const char* args;
        double easting, northing;  // the south-west cell's centre
        bool metres;               // the cell size in metres
    };
    // Zone 30's middle longitude is -3; 50 degrees north lie at northing 5538630.70 there
    // (PROJ's cs2cs). The corner written lies half a cell south-west of that centre.
    const Case cases[] = {
        {"", -3, 50, false},
        {"--zone 30U", -3, 50, false},
        {"--degrees", -3, 50, false},
        {"--zone 30U --degrees", 500000, 5538630.70, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun r = run("grid '" + in + "' '" + file("out") + "' --target 20 " + c.args);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::string out = readAll(file("out"));
        const double xll = std::stod(headerValue(out, "xllcorner")), yll = std::stod(headerValue(out, "yllcorner"));
        if (c.metres) {
            EXPECT_NEAR(xll + std::stod(headerValue(out, "dx")) / 2, c.easting, 1);
            EXPECT_NEAR(yll + std::stod(headerValue(out, "dy")) / 2, c.northing, 1);
        } else {
            EXPECT_NEAR(xll + std::stod(headerValue(out, "cellsize")) / 2, c.easting, 1e-6);
            EXPECT_NEAR(yll + std::stod(headerValue(out, "cellsize")) / 2, c.northing, 1e-6);
        }
        if (c.metres) {
            // Hundreds of metres, not a fraction of a degree, and a degree of longitude at
            // 50 degrees north is about cos 50 = 0.64 of one of latitude: the steps differ,
            // so the header gives both rather than one cell size.
            ASSERT_EQ(headerValue(out, "cellsize"), "");
            const double dx = std::stod(headerValue(out, "dx")), dy = std::stod(headerValue(out, "dy"));
            EXPECT_GT(dx, 100);
            EXPECT_NEAR(dx / dy, 0.64, 0.06);
        } else {
            EXPECT_NEAR(std::stod(headerValue(out, "cellsize")), 0.1 / 19, 1e-6);
        }
    }
}
