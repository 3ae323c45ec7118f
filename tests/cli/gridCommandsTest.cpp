// depthforge-cli info, export and decimate, run as the real program.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cliFixture.h"
#include "numberText.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using clitest::CliRun;
using clitest::readAll;

namespace {

// Runs the command-line program on small grids and compares its exit code, standard output,
// standard error and the files it leaves with results worked out by hand. Inputs are mostly
// written into the fixture's scratch folder by write(), which returns the path to quote in the
// arguments, and run() carries out the command line. Many tests are tables: a loop runs every case
// through the same checks, with SCOPED_TRACE naming the case that failed. Exit code 0 covers
// success, even with a warning, 1 a file or value the work cannot be done with, and 2 a wrong
// command line. Later steps in a test often read files that earlier ones wrote, so their order
// matters.
const std::string kGridData = std::string(DF_TEST_DATA_DIR) + "/grid/";

// Adds nothing to the fixture: GoogleTest takes the suite's name from the class, so this keeps
// these tests under a name of their own.
class CliGrid : public clitest::CliFixture {};

// Row 1, column 1 (both counted from 0) has no data, and the exports must write it as -3e+038
// rather than repeat the -9999 given here. The last value shows the rounding of written numbers:
// 12.25 comes out as 12.2.
const std::string kEsri =  // 3 rows, 4 columns
    "ncols 4\nnrows 3\nxllcorner 1000\nyllcorner 2000\ncellsize 10\nNODATA_value -9999\n"
    "1 2 3 4\n"
    "5 -9999 7 8\n"
    "9 10 11 12.25\n";

}  // namespace

TEST_F(CliGrid, InfoJsonHasTheContractKeys) {
    // The header promises 3 x 4 = 12 cells but only 8 values follow, so the last row is filled
    // with zeros. One of the 8 is the no-data mark, which leaves 11 cells for the statistics:
    // seven values with the sum 30, and four zeros.
    const std::string f = write("short.asc",
                                "ncols 4\nnrows 3\nxllcorner 500000.75\nyllcorner 2000\ncellsize 0.1\n"
                                "NODATA_value -9999\n1 2 3 4\n5 -9999 7 8\n");
    const CliRun r = run("info --json '" + f + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    // ordered_json keeps the keys in the order the program wrote them. The plain json type sorts
    // them by name, and the comparison of the key order below would then fail.
    const auto j = nlohmann::ordered_json::parse(r.out);
    std::vector<std::string> keys;
    for (const auto& item : j.items()) keys.push_back(item.key());
    // The first contract's keys in their order, with the file, format, coordinate system,
    // placement and spread beside them.
    EXPECT_EQ(keys, (std::vector<std::string>{"file",         "format",     "format_name", "esri",      "header_rows",
                                              "delimiter",    "ncols",      "nrows",       "easting",   "northing",
                                              "cellsize",     "dx",         "dy",          "cellvalue", "nodata_text",
                                              "nodata_value", "rows",       "cols",        "nodata_cells", "min",
                                              "max",          "mean",       "std_dev",     "data_type", "band",
                                              "band_count",   "subdataset", "crs",         "geotransform", "extent",
                                              "warnings"}));
    EXPECT_EQ(j["file"], f);
    EXPECT_EQ(j["format"], "AAIGrid");
    EXPECT_EQ(j["data_type"], "Float32");
    EXPECT_TRUE(j["crs"].is_null());
    EXPECT_EQ(j["esri"], true);
    EXPECT_EQ(j["header_rows"], 6);
    EXPECT_EQ(j["delimiter"], " ");
    EXPECT_EQ(j["ncols"], 4);
    EXPECT_EQ(j["easting"], 500000.75);
    EXPECT_EQ(j["cellsize"], 0.1);
    EXPECT_EQ(j["nodata_text"], "-9999");
    EXPECT_EQ(j["nodata_value"], -9999);
    EXPECT_EQ(j["rows"], 3);
    EXPECT_EQ(j["cols"], 4);
    EXPECT_EQ(j["nodata_cells"], 1);
    EXPECT_EQ(j["min"], 0);  // the cells the file does not reach are 0
    EXPECT_EQ(j["max"], 8);
    // Statistics of float cells to a float's precision (30 / 11, and the spread about it).
    EXPECT_EQ(j["mean"].get<double>(), 2.7272727);
    EXPECT_EQ(j["std_dev"].get<double>(), 2.7990553);
    // GDAL's geotransform: the north-west corner, the steps, north up.
    const std::vector<double> transform = j["geotransform"];
    ASSERT_EQ(transform.size(), 6u);
    // Exact, because 500000.75 has an exact binary form. The values that involve the step 0.1 have
    // none and are compared with a tolerance.
    EXPECT_EQ(transform[0], 500000.75);
    EXPECT_NEAR(transform[1], 0.1, 1e-8);
    // The file gives the south-west corner, so the northern edge is three rows up: 2000 + 3 x 0.1
    // = 2000.3.
    EXPECT_NEAR(transform[3], 2000.3, 1e-6);
    EXPECT_NEAR(transform[5], -0.1, 1e-8);
    EXPECT_EQ(transform[2], 0);
    // Four columns east of the corner: 500000.75 + 4 x 0.1 = 500001.15.
    EXPECT_NEAR(j["extent"]["xmax"].get<double>(), 500001.15, 1e-6);
    EXPECT_EQ(j["extent"]["ymin"], 2000);
    const std::string warning =
        "The file has 8 values for a grid of 3 rows and 4 columns: the cells without a value are 0";
    EXPECT_EQ(j["warnings"], nlohmann::json::array({warning}));
    // The warning goes to standard error as well as into the JSON, so standard output still parses
    // as one document.
    EXPECT_EQ(r.err, "warning: " + warning + "\n");

    // A grid of nothing but zeros draws the parse warning, yet the command succeeds and still
    // reports a minimum of 0.
    const CliRun empty = run("info --json '" + write("zeros.csv", "0;0;0\n0;0;0\n") + "'");
    ASSERT_EQ(empty.code, 0);
    const auto e = nlohmann::json::parse(empty.out);
    EXPECT_EQ(e["min"], 0);  // zeros are values
    EXPECT_EQ(e["delimiter"], ";");
    EXPECT_EQ(e["warnings"], nlohmann::json::array({"File could not be parsed, check formatting"}));
    EXPECT_EQ(empty.err, "warning: File could not be parsed, check formatting\n");

    // An empty file is no failure either: it gives a grid of 0 columns, whose minimum is null
    // because there is no cell to take it from.
    const CliRun none = run("info --json '" + write("none.csv", "") + "'");
    ASSERT_EQ(none.code, 0);
    EXPECT_TRUE(nlohmann::json::parse(none.out)["min"].is_null());
    EXPECT_EQ(nlohmann::json::parse(none.out)["cols"], 0);
}

// A script's output does not depend on the locale it runs under: a decimal point unless
// --regional-numbers asks for the user's format.
TEST_F(CliGrid, InfoNumbersWithAPointUnlessRegional) {
    // Both files hold the same six numbers with semicolons between the fields, so the comma in the
    // first can only be a decimal mark. Their sum is 11.75, which gives the mean 11.75 / 6 =
    // 1.9583334 in every case below.
    const std::string comma = write("tenths-comma.csv", "1,5;2;3\n4;-4,75;6\n");
    const std::string point = write("tenths-point.csv", "1.5;2;3\n4;-4.75;6\n");
    struct Case {
        const char* name;
        std::string args;
        // Shell text placed before the command, here an assignment that sets the locale for that
        // run alone.
        std::string env;
        std::string values;
    };
    // The first case is the one that guards scripts: a German locale is set, but without the
    // option both reading and writing keep the decimal point.
    const Case cases[] = {
        {"a point, in any locale", "info '" + point + "'", "LC_ALL=de_DE.UTF-8",
         "Values:     min -4.75, max 6, mean 1.9583334, std dev 3.3367171\n"},
        {"the user's decimal comma when asked", "info --regional-numbers '" + comma + "'", "LC_ALL=de_DE.UTF-8",
         "Values:     min -4,75, max 6, mean 1,9583334, std dev 3,3367171\n"},
        {"the user's point when asked", "info --regional-numbers '" + point + "'", "LC_ALL=C",
         "Values:     min -4.75, max 6, mean 1.9583334, std dev 3.3367171\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = run(c.args, c.env);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("Form:       delimited matrix, delimiter \";\""), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Grid:       2 rows, 3 columns, 0 cells without data"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.values), std::string::npos) << r.out;
    }
    // Large positions in plain digits, as the editor writes them.
    const CliRun corner =
        run("info '" + write("utm.asc", "ncols 2\nnrows 1\nxllcorner 500000\nyllcorner 5500000\ncellsize 25\n1 2\n") + "'");
    EXPECT_NE(corner.out.find("Corner:     easting 500000, northing 5500000\n"), std::string::npos) << corner.out;
    EXPECT_NE(corner.out.find("Extent:     x 500000 to 500050, y 5500000 to 5500025\n"), std::string::npos);
    EXPECT_NE(corner.out.find("CRS:        none\n"), std::string::npos);
    // Decimal commas are not numbers without --regional-numbers, whatever the locale.
    const CliRun strict = run("info '" + comma + "'", "LC_ALL=de_DE.UTF-8");
    EXPECT_EQ(strict.code, 1);
    EXPECT_EQ(strict.err, "error: '1,5' at line 1, column 1 is not a valid floating point value\n");
}

TEST_F(CliGrid, LoadOptionsAndBadFiles) {
    struct Case {
        const char* name;
        std::string args;
        int code;
        std::string err;  // a part of standard error
    };
    // The two zero bytes at the end make the file fail the plain-text test although its header and
    // values are complete, so --force can load it without a message.
    const std::string binary =
        write("binary.asc", "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2\n" + std::string(2, '\0'));
    // Building the table also writes the files, so all of them exist before the first command
    // runs; the later cases and the check after the loop reuse deep.csv. The column in the message
    // for bad.csv counts characters from 1: in "3,x4" the x is the third. 1e400 is refused as a
    // limit because a double ends near 1.8e308.
    const std::vector<Case> cases = {
        {"not plain text", "info '" + binary + "'", 1,
         "error: File is probably not ascii (use --force to load it anyway)\n"},
        {"not plain text, forced", "info --force '" + binary + "'", 0, ""},
        {"missing file", "info '" + file("nothing.asc") + "'", 1, "error: Cannot open file"},
        {"a field that is not a number", "info '" + write("bad.csv", "1,2\n3,x4\n") + "'", 1,
         "error: 'x4' at line 2, column 3 is not a valid floating point value\n"},
        {"absurd header size",
         "info '" + write("huge.asc", "ncols 2000000000\nnrows 2000000000\nxllcorner 0\nyllcorner 0\ncellsize 1\n1\n") +
             "'",
         1, "error: The file declares a grid of 2000000000 rows and 2000000000 columns"},
        {"depth limit", "info --max-depth 5 '" + write("deep.csv", "1;6\n7;2\n") + "'", 0, ""},
        {"no command option", "info --no-such '" + file("x") + "'", 2, "error: "},
        // Limits that are not numbers are wrong command lines for every command that loads.
        {"info, depth limit not a number", "info --max-depth abc '" + file("deep.csv") + "'", 2,
         "error: --max-depth takes a number of metres, not 'abc'\n"},
        {"render, height limit not a number", "render --max-height 1e400 '" + file("deep.csv") + "' x.png", 2,
         "error: --max-height takes a number of metres, not '1e400'\n"},
        {"decimate, depth limit not a number", "decimate --max-depth abc '" + file("deep.csv") + "' x.csv --factor 2",
         2, "error: --max-depth takes a number of metres, not 'abc'\n"},
        {"band 0", "info --band 0 '" + file("deep.csv") + "'", 2,
         "error: --band: a whole number of 1 or more is needed, not '0'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = run(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        // An empty text means that standard error must be empty. It needs a branch of its own,
        // since a search for an empty string succeeds in any output.
        if (c.err.empty())
            EXPECT_EQ(r.err, "");
        else
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // Of the cells 1, 6, 7 and 2, the two above the limit of 5 become cells without data. The loop
    // only showed that the option is accepted; this shows what it does.
    const CliRun deep = run("info --json --max-depth 5 '" + file("deep.csv") + "'");
    EXPECT_EQ(nlohmann::json::parse(deep.out)["nodata_cells"], 2);
}

TEST_F(CliGrid, DegreesRegridsOntoMetresOnlyWhenAsked) {
    const std::string f = kGridData + "salish_topobathy_dxdy.asc";
    // The zone by itself converts nothing: the easting stays at -126 degrees. The exit code is not
    // looked at here, but output that is not JSON makes parse throw, which fails the test.
    const auto zoneOnly = nlohmann::json::parse(run("info --json --zone 10U '" + f + "'").out);
    EXPECT_NEAR(zoneOnly["easting"].get<double>(), -126.0, 0.001);
    EXPECT_EQ(zoneOnly["nodata_cells"], 0);
    const auto degrees = nlohmann::json::parse(run("info --json --zone 10U --degrees '" + f + "'").out);
    // Zone 10's Transverse Mercator, as PROJ projects the outer cells' centres; the corner
    // lies half a step beyond them.
    EXPECT_NEAR(degrees["easting"].get<double>(), 276296.8, 1);
    EXPECT_NEAR(degrees["northing"].get<double>(), 5321211.4, 1);
    EXPECT_NEAR(degrees["dx"].get<double>(), 2485.66, 0.1);
    EXPECT_EQ(degrees["rows"], 91);
    EXPECT_GT(degrees["nodata_cells"].get<int>(), 0);  // the northern rows span fewer columns
    // Exported in metres with its own column and row steps, not the cells' diagonal.
    const CliRun exported = run("export --zone 10U --degrees '" + f + "' '" + file("metres.asc") + "'");
    ASSERT_EQ(exported.code, 0) << exported.err;
    const std::string text = readAll(file("metres.asc"));
    // The expected line is built from the JSON's own number, so the test holds the two commands to
    // the same digits without fixing them here. Header keys are padded to 13 characters, and the
    // line ending is part of the match.
    const std::string dx = "dx           " + geo::exactFloatText(degrees["dx"].get<double>(), geo::NumberFormat{}) + "\r\n";
    const std::string dy = "dy           " + geo::exactFloatText(degrees["dy"].get<double>(), geo::NumberFormat{}) + "\r\n";
    EXPECT_NE(text.find(dx), std::string::npos) << text.substr(0, 200);
    EXPECT_NE(text.find(dy), std::string::npos) << text.substr(0, 200);
    // A header with a single cellsize would claim square cells, so it must not appear beside dx
    // and dy.
    EXPECT_EQ(text.find("cellsize"), std::string::npos);
    // Degrees without a zone: nothing to convert to.
    EXPECT_NEAR(nlohmann::json::parse(run("info --json --degrees '" + f + "'").out)["easting"].get<double>(), -126.0,
                0.001);
}

TEST_F(CliGrid, ExportFormsAndRanges) {
    const std::string esri = write("in.asc", kEsri);
    // A matrix without a header has no positions, so its cells count as unit squares from the top
    // left: a region from 0 to 2 covers columns 0 and 1. The xyz form writes the row number
    // negated as y, so row 1 is at -1.
    const std::string bare = write("in.csv", "1;2;3;4\n5;6;7;8\n9;10;11;12\n");
    // Smoothing the middle cell averages it with its eight neighbours: (8 x 1 + 10) / 9 = 2.
    const std::string spike = write("spike.csv", "1;1;1\n1;10;1\n1;1;1\n");
    // Values are depths, so -4 is shallower than the 5 around it. The plain average, (8 x 5 - 4) /
    // 9 = 4, would deepen that cell, and shoal-safe smoothing must leave it at -4.
    const std::string shoal = write("shoal.csv", "5;5;5\n5;-4;5\n5;5;5\n");
    // The ratio limited is the difference of two neighbours over their sum: 15 / 25 = 0.6 at
    // first. With the limit 0.2 the first row becomes 9.6 and 14.4, where 4.8 / 24 = 0.2, and the
    // four cells still sum to 50. Shoal-safe keeps the 5 and brings the 20 to 7.5, where 2.5 /
    // 12.5 = 0.2.
    const std::string steep = write("steep.csv", "5;20\n5;20\n");
    // The hole in the middle has three connected cells, so a fill limited to 1 cell leaves it
    // alone. The corner cell lies on the grid's edge and is not enclosed. The region used in one
    // case covers only row 1 of the hole, and a hole that is partly outside stays open.
    const std::string holed = write("holed.csv", "n;2;3;4;5\n6;7;n;9;10\n11;n;n;14;15\n16;17;18;19;20\n");
    struct Case {
        const char* name;
        std::string args;
        // The whole file, byte for byte: rows are separated by a carriage return and a line feed,
        // and nothing follows the last row.
        std::string bytes;
    };
    // Raising subtracts, because the values are depths: 1 raised by 10 and lowered by 2.5 is -6.5.
    // Edits are kept apart from the cells they change. With raise:1 and then negate, the cell 1
    // becomes -1 and the raise still applies, giving -2, where negating the edited value would
    // give 0. A range is cut from the grid as it stands after the edits, with rows counted from
    // the top, so a cut that starts at column 1 moves the ESRI corner from 1000 to 1010.
    const std::vector<Case> cases = {
        {"ESRI, whole grid", "export '" + esri + "' OUT",
         "ncols        4\r\nnrows        3\r\nxllcorner    1000\r\nyllcorner    2000\r\ncellsize     10\r\n"
         "NODATA_value -3e+038\r\n1 2 3 4\r\n5 -3e+038 7 8\r\n9 10 11 12.2"},
        {"ESRI, a range", "export '" + esri + "' OUT --range 1:2,1:2",
         "ncols        2\r\nnrows        2\r\nxllcorner    1010\r\nyllcorner    2000\r\ncellsize     10\r\n"
         "NODATA_value -3e+038\r\n-3e+038 7\r\n10 11"},
        {"semicolons", "export '" + bare + "' OUT --range 2:3,0:1", "3;4\r\n7;8"},
        {"xyz", "export --xyz '" + bare + "' OUT --range 0:1,1:2", "0,-1,5\r\n1,-1,6\r\n0,-2,9\r\n1,-2,10"},
        {"edits inside a region", "export '" + bare + "' OUT raise:10 lower:2.5 --region '0,0;2,0;2,2;0,2'",
         "-6.5;-5.5;3;4\r\n-2.5;-1.5;7;8\r\n9;10;11;12"},
        {"set then reset", "export '" + bare + "' OUT set:-3 reset", "1;2;3;4\r\n5;6;7;8\r\n9;10;11;12"},
        {"set everywhere", "export '" + bare + "' OUT --range 0:1,0:1 set:-3", "-3;-3\r\n-3;-3"},
        {"negate keeps the edits", "export '" + bare + "' OUT raise:1 negate --range 0:1,0:1", "-2;-3\r\n-6;-7"},
        {"mirror east-west", "export '" + bare + "' OUT mirror-ew --range 0:3,0:1", "4;3;2;1\r\n8;7;6;5"},
        {"mirror north-south", "export '" + bare + "' OUT mirror-ns --range 0:1,0:2", "9;10\r\n5;6\r\n1;2"},
        {"rotate, whole grid after it", "export '" + bare + "' OUT rotate", "9;5;1\r\n10;6;2\r\n11;7;3\r\n12;8;4"},
        {"fill an enclosed hole, not the open corner", "export '" + holed + "' OUT fill",
         "n;2;3;4;5\r\n6;7;8;9;10\r\n11;12;13;14;15\r\n16;17;18;19;20"},
        {"fill holes of at most 1 cell", "export '" + holed + "' OUT fill:1 --range 1:3,1:2", "7;n;9\r\nn;n;14"},
        {"a hole the region cuts stays open", "export '" + holed + "' OUT fill --region '1,1;4,1;4,2;1,2'",
         "n;2;3;4;5\r\n6;7;n;9;10\r\n11;n;n;14;15\r\n16;17;18;19;20"},
        {"smooth a spike inside the region", "export '" + spike + "' OUT smooth:1 --region '1,1;2,1;2,2;1,2'",
         "1;1;1\r\n1;2;1\r\n1;1;1"},
        {"shoal-safe keeps a shoal, lowers a deep spike", "export '" + shoal + "' OUT smooth:1:shoal-safe --region '1,1;2,1;2,2;1,2'",
         "5;5;5\r\n5;-4;5\r\n5;5;5"},
        {"rx0 limited, both cells of the steep pair moving", "export '" + steep + "' OUT limit-rx0:0.2",
         "9.6;14.4\r\n10.4;15.6"},
        {"rx0 limited shoal-safe: only the deeper cell rises", "export '" + steep + "' OUT limit-rx0:0.2:shoal-safe",
         "5;7.5\r\n5;7.5"},
        {"rotate moves the edits", "export '" + bare + "' OUT raise:1 --region '0,0;1,0;1,1;0,1' rotate "
                                   "--range 1:2,0:1", "5;0\r\n6;2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string args = c.args;
        // Puts the quoted output path in place of the first OUT. Every case needs that word:
        // without it find() returns npos and replace() throws.
        args.replace(args.find("OUT"), 3, "'" + file("out.txt") + "'");
        const CliRun r = run(args);
        // ASSERT ends the test here, because out.txt is shared by all cases and after a failed run
        // would still hold the previous case's result.
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(readAll(file("out.txt")), c.bytes);
    }
}

TEST_F(CliGrid, ExportChecksAndOutputPaths) {
    const std::string in = write("in.csv", "1;2;3;4\n5;6;7;8\n9;10;11;12\n");
    // Stands for a file the user already has. The cases fail in different ways, and its content
    // shows that none of them touched it.
    const std::string kept = write("kept.csv", "previous");
    struct Case {
        const char* name;
        std::string args;
        int code;
        std::string err;
    };
    // The export's checks name the CLI's options and the grid's limits, not the window's
    // boxes; values that are not numbers are wrong command lines (exit 2).
    const std::vector<Case> cases = {
        {"x beyond the grid", "export '" + in + "' '" + kept + "' --range 0:4,0:2", 1,
         "error: --range: columns 0:4 lie beyond the grid, whose columns are 0 to 3\n"},
        {"y beyond the grid", "export '" + in + "' '" + kept + "' --range 0:3,1:3", 1,
         "error: --range: rows 1:3 lie beyond the grid, whose rows are 0 to 2\n"},
        {"x not in order", "export '" + in + "' '" + kept + "' --range 3:3,0:2", 1,
         "error: --range: the first column must be below the last, not 3:3\n"},
        {"y not in order", "export '" + in + "' '" + kept + "' --range 0:3,2:1", 1,
         "error: --range: the first row must be below the last, not 2:1\n"},
        {"y not whole", "export '" + in + "' '" + kept + "' --range 0:3,0.5:2", 2,
         "error: --range takes X0:X1,Y0:Y1 of whole numbers, columns and rows counted from 0, and not '0:3,0.5:2'\n"},
        {"range without numbers", "export '" + in + "' '" + kept + "' --range :,:", 2,
         "error: --range takes X0:X1,Y0:Y1 of whole numbers, columns and rows counted from 0, and not ':,:'\n"},
        {"limit not a number", "export --max-height '' '" + in + "' '" + kept + "'", 2,
         "error: --max-height takes a number of metres, not ''\n"},
        {"limit beyond a double", "export --max-depth 1e400 '" + in + "' '" + kept + "'", 2,
         "error: --max-depth takes a number of metres, not '1e400'\n"},
        {"window outside the grid", "export '" + in + "' '" + kept + "' --window 10,10,20,20", 1,
         "error: --window needs positions, and a bare matrix has none: use --range\n"},
        {"window of another shape", "export '" + in + "' '" + kept + "' --window 1,2,3", 2,
         "error: --window takes XMIN,YMIN,XMAX,YMAX, four numbers with each minimum below its maximum, and not "
         "'1,2,3'\n"},
        {"window and range", "export '" + in + "' '" + kept + "' --window 0,0,1,1 --range 0:1,0:1", 2, "error: "},
        {"zone without its band", "export --zone 30 '" + in + "' '" + kept + "'", 2,
         "error: --zone: A UTM zone is its number, 1 to 60, followed by its latitude band, C to X without I and O "
         "(for example 30U); '30' is not one\n"},
        {"decimals beyond 9", "export --decimals 10 '" + in + "' '" + kept + "'", 2, "error: --decimals"},
        {"xyz choices without --xyz", "export --skip-nodata '" + in + "' '" + kept + "'", 2, "error: --skip-nodata"},
        {"a format for points", "export --xyz --format GTiff '" + in + "' '" + kept + "'", 2,
         "error: --format writes a grid; --xyz writes points as text: give one of them\n"},
        {"reserved character", "export '" + in + "' '" + file("a:b.csv") + "'", 1,
         "error: Invalid filename, name may contain reserved characters\n"},
        {"missing folder", "export '" + in + "' '" + file("no/such/out.csv") + "'", 1,
         "error: Cannot write file \"" + file("no/such/out.csv") + "\": No such file or directory\n"},
        {"no write permission", "export '" + in + "' /sys/out.csv", 1,
         "error: Cannot write file \"/sys/out.csv\": Permission denied\n"},
        {"range of another shape", "export '" + in + "' '" + kept + "' --range 0-3,0-2", 2,
         "error: --range takes X0:X1,Y0:Y1 of whole numbers, columns and rows counted from 0, and not '0-3,0-2'"},
        {"set without a number", "export '" + in + "' '" + kept + "' set:deep", 2,
         "error: Enter a valid depth in the box"},
        {"region of another shape", "export '" + in + "' '" + kept + "' --region '0,0;1'", 2,
         "error: --region takes X,Y;X,Y;... and not '1'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = run(c.args);
        EXPECT_EQ(r.code, c.code);
        // Only the beginning is compared, so a case can give the full message or just the part
        // that matters, down to "error: " alone.
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
        EXPECT_EQ(readAll(kept), "previous");
        // The listing must hold just the two inputs, which also catches a partial or temporary
        // file left by a refused export.
        EXPECT_EQ(names(), (std::vector<std::string>{"in.csv", "kept.csv"}));
    }
}

// A write that fails part-way (here: the file-size limit standing in for a full disk)
// leaves the previous file and nothing beside it.
TEST_F(CliGrid, FailedWriteKeepsThePreviousFile) {
    std::string big;
    for (int r = 0; r < 300; ++r) {
        // Each value is different, and from row 100 on each takes six digits and a separator.
        // Those 200 rows alone are 420,000 bytes, far above the size limit set below.
        for (int c = 0; c < 300; ++c) big += (c ? ";" : "") + std::to_string(r * 1000 + c);
        big += "\n";
    }
    const std::string in = write("big.csv", big);
    const std::string kept = write("kept.csv", "previous");
    // The limit is 64 blocks, at most 64 KB. Going past it raises SIGXFSZ, which by default ends a
    // process before it can report anything, so exit code 1 with this message shows that the
    // program met the failure as an error of the write.
    const CliRun r = run("export '" + in + "' '" + kept + "'", "LC_ALL=C; ulimit -f 64;");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "error: Cannot write file \"" + kept + "\": File too large\n");
    EXPECT_EQ(readAll(kept), "previous");
    EXPECT_EQ(names(), (std::vector<std::string>{"big.csv", "kept.csv"}));

    // The same command without the limit succeeds and replaces the file, so the failure above came
    // from the limit and not from the grid or the path.
    ASSERT_EQ(run("export '" + in + "' '" + kept + "'").code, 0);
    EXPECT_EQ(readAll(kept).substr(0, 12), "0;1;2;3;4;5;");
}

TEST_F(CliGrid, Decimate) {
    const std::string esri = write("in.asc", kEsri);
    // Three rows hold one whole block of two, so the southern row is dropped and the corner moves
    // from 2000 to 2010. Cells without data stay out of the average: the first block is (1 + 2 +
    // 5) / 3, written as 2.7, and the second (3 + 4 + 7 + 8) / 4 = 5.5.
    const CliRun r = run("decimate '" + esri + "' '" + file("half.asc") + "' --factor 2");
    ASSERT_EQ(r.code, 0) << r.err;
    // One block of 2 x 2 survives, from the northern rows: its corner lies one row north.
    EXPECT_EQ(readAll(file("half.asc")),
              "ncols        2\r\nnrows        1\r\nxllcorner    1000\r\nyllcorner    2010\r\ncellsize     20\r\n"
              "NODATA_value -3e+038\r\n2.7 5.5");

    // The blocks average to (1 + 3 + 1 + 3) / 4 = 2 and (5 + 7 + 5 + 7) / 4 = 6. The row of twos
    // is left over, and taking it in would change both results.
    const std::string bare = write("in.csv", "1;3;5;7\n1;3;5;7\n2;2;2;2\n");
    ASSERT_EQ(run("decimate '" + bare + "' '" + file("half.csv") + "' --factor 2").code, 0);
    EXPECT_EQ(readAll(file("half.csv")), "2;6");

    struct Case {
        const char* factor;
        int code;
        std::string err;
    };
    // A factor that is not a whole number above 1 is a wrong command line.
    for (const Case& c : {Case{"1", 2, "error: --factor takes a whole number above 1, not '1'\n"},
                          Case{"2.5", 2, "error: --factor takes a whole number above 1, not '2.5'\n"},
                          Case{"abc", 2, "error: --factor takes a whole number above 1, not 'abc'\n"},
                          Case{"4.0", 2, "error: --factor takes a whole number above 1, not '4.0'\n"},
                          Case{"4", 1, "error: The reduced grid has no cells, nothing was written\n"}}) {
        SCOPED_TRACE(c.factor);
        const CliRun bad = run("decimate '" + bare + "' '" + file("bad.csv") + "' --factor " + c.factor);
        EXPECT_EQ(bad.code, c.code);
        EXPECT_EQ(bad.err, c.err);
        EXPECT_FALSE(fs::exists(file("bad.csv")));
    }
    EXPECT_EQ(run("decimate '" + bare + "' '" + file("bad.csv") + "'").code, 2);  // --factor is required
}
