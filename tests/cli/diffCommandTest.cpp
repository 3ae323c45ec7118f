// depthforge-cli diff, run as the real program.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "cliFixture.h"

using clitest::CliRun;
using clitest::lines;
using clitest::readAll;

namespace {

// Each test writes small grids into the fixture's directory, runs the diff command on them and
// checks its exit code, its two output streams and any file it leaves. The grids are so small that
// volumes, areas and cell counts can be worked out on paper, and the expected numbers are compared
// exactly. Results are read back from the JSON form, while the plain text, the difference grid and
// the refusal messages are compared as whole strings, so a change of wording or line ending also
// fails. Input files are written before the run that names them, since the command sees them only
// through their paths.
class CliDiff : public clitest::CliFixture {};

// 5 columns, 3 rows of 10 x 5 m cells; one cell without data.
const std::string kBefore =
    "ncols 5\nnrows 3\nxllcorner 1000\nyllcorner 2000\ndx 10\ndy 5\nNODATA_value -9999\n"
    "10 10 10 10 10\n"
    "10 10 10 -9999 10\n"
    "10 10 10 10 10\n";
// A raised box (four cells 2 m shallower), a dredged corner (2.5 m deeper), a hole of its own.
const std::string kAfter =
    "ncols 5\nnrows 3\nxllcorner 1000.0\nyllcorner 2000.00\ndx 10\ndy 5\nNODATA_value -32767\n"
    "10 8 8 10 10\n"
    "10 8 8 10 -32767\n"
    "10 10 10 10 12.5\n";

}  // namespace

// The two grids mark missing cells with different values, -9999 and -32767, and in different
// places, so each file must be read with its own marker. The sign convention runs through all the
// figures: second minus first, so a deeper second grid is cut and a shallower one is fill.
TEST_F(CliDiff, VolumesAsJsonAndLinesAndTheDifferenceGrid) {
    const std::string a = write("before.asc", kBefore), b = write("after.asc", kAfter);
    const CliRun r = run("diff --json '" + a + "' '" + b + "' '" + file("change.asc") + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // An ordered_json keeps the keys as they were printed; the plain json type sorts them, and the
    // check of key order below would then fail.
    const auto j = nlohmann::ordered_json::parse(r.out);
    std::vector<std::string> keys;
    for (const auto& item : j.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"cut_volume", "fill_volume", "net_volume", "cut_area", "fill_area",
                                              "cut_cells", "fill_cells", "compared_cells", "nodata_cells",
                                              "cell_area", "area_unit", "area_basis", "warnings"}));
    EXPECT_EQ(j["cut_volume"], 125.0);  // 2.5 m x 50 m2
    EXPECT_EQ(j["fill_volume"], 400.0);  // 4 x 2 m x 50 m2
    // Net is cut minus fill, 125 - 400, so a negative value means more material was added than
    // removed.
    EXPECT_EQ(j["net_volume"], -275.0);
    EXPECT_EQ(j["cut_area"], 50.0);
    EXPECT_EQ(j["fill_area"], 200.0);
    EXPECT_EQ(j["cut_cells"], 1);
    EXPECT_EQ(j["fill_cells"], 4);
    // Of the 15 cells, one is missing in the first grid and another in the second. A cell missing
    // in either is left out of the comparison, which gives 13 and 2.
    EXPECT_EQ(j["compared_cells"], 13);
    EXPECT_EQ(j["nodata_cells"], 2);
    EXPECT_EQ(j["cell_area"], 50.0);
    // Neither grid has a coordinate system: the areas are in their own units.
    EXPECT_EQ(j["area_unit"], "units2");
    EXPECT_EQ(j["area_basis"], "grid units");
    EXPECT_EQ(j["warnings"], nlohmann::json::array());

    // B - A in depth convention, positioned and written as the export writes an ESRI grid.
    EXPECT_EQ(readAll(file("change.asc")),
              "ncols        5\r\nnrows        3\r\nxllcorner    1000\r\nyllcorner    2000\r\ndx           10\r\n"
              "dy           5\r\nNODATA_value -3e+038\r\n"
              "0 -2 -2 0 0\r\n0 -2 -2 -3e+038 -3e+038\r\n0 0 0 0 2.5");

    const CliRun text = run("diff '" + a + "' '" + b + "'");
    ASSERT_EQ(text.code, 0) << text.err;
    EXPECT_EQ(lines(text.out),
              (std::vector<std::string>{
                  "Cut:        125 units3 over 50 units2, 1 cells (the second grid deeper: material removed)",
                  "Fill:       400 units3 over 200 units2, 4 cells (the second grid shallower: material added)",
                  "Net:        -275 units3 (cut - fill)", "Cells:      13 compared, 2 left out for no data",
                  "Cell area:  50 units2 (dx 10, dy 5), dx \u00d7 dy in the grid's own units: it has no coordinate "
                  "system"}));

    // In the user's number format when asked, like every other command: the lines and the grid.
    const std::string tenths = write("tenths.asc", "ncols 1\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 0,5\n1,25\n");
    // The grid is compared with itself, so only the number format matters here. The decimal comma
    // has to be understood on reading and used on writing: a step of 0,5 gives a cell area of 0.5
    // x 0.5 = 0,25.
    const CliRun regional = run("diff --regional-numbers '" + tenths + "' '" + tenths + "' '" + file("same.asc") + "'",
                                "LC_ALL=de_DE.UTF-8");
    ASSERT_EQ(regional.code, 0) << regional.err;
    EXPECT_EQ(lines(regional.out).back(),
              "Cell area:  0,25 units2 (dx 0,5, dy 0,5), dx \u00d7 dy in the grid's own units: it has no coordinate "
              "system");
    EXPECT_NE(readAll(file("same.asc")).find("cellsize     0,5\r\n"), std::string::npos);
}

// Region vertices are column,row pairs on cell edges, with rows counted from the top line of the
// file. The eastern column holds three cells: one is 2.5 m deeper, one is unchanged and one has no
// data in the second grid, hence 125 of cut, 2 compared and 1 left out. Cells outside the region
// enter neither count, so an empty region gives zeros throughout.
TEST_F(CliDiff, RegionAndLoadOptions) {
    const std::string a = write("before.asc", kBefore), b = write("after.asc", kAfter);
    struct Case {
        const char* name;
        std::string options;
        double cut, fill;
        int compared, noData;
    };
    const Case cases[] = {
        // Columns 0-2 of rows 0-1: the raised box alone.
        {"region around the box", "--region '0,0;3,0;3,2;0,2'", 0, 400, 6, 0},
        {"region of the eastern column", "--region '4,0;5,0;5,3;4,3'", 125, 0, 2, 1},
        {"empty region", "--region ''", 0, 0, 0, 0},
        // Both grids load with the options: B's 12.5 m lies beyond the first limit, every
        // cell of A beyond the second.
        {"maximum depth 12", "--max-depth 12", 0, 400, 12, 3},
        {"maximum depth 9.5", "--max-depth 9.5", 0, 0, 0, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = run("diff --json '" + a + "' '" + b + "' " + c.options);
        ASSERT_EQ(r.code, 0) << r.err;
        const auto j = nlohmann::json::parse(r.out);
        EXPECT_EQ(j["cut_volume"], c.cut);
        EXPECT_EQ(j["fill_volume"], c.fill);
        EXPECT_EQ(j["compared_cells"], c.compared);
        // Under a depth limit, cells beyond it count as no data: a limit of 12 removes the 12.5 m
        // corner and raises the count from 2 to 3, and 9.5 removes all 15 cells.
        EXPECT_EQ(j["nodata_cells"], c.noData);
    }
}

TEST_F(CliDiff, BareMatricesAndTheirWarnings) {
    // Bare matrices carry no cell size: their cells count 1 x 1, the difference grid is
    // written with semicolons.
    const std::string a = write("a.csv", "1;2;3\n4;5;6\n"), b = write("b.csv", "1.5;2;1\n4;5\n");
    const CliRun r = run("diff --json '" + a + "' '" + b + "' '" + file("d.csv") + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    // Only the first cell is deeper, by 1.5 - 1 = 0.5, and with a cell area of 1 the volume equals
    // the depth difference.
    EXPECT_EQ(j["cut_volume"], 0.5);
    EXPECT_EQ(j["fill_volume"], 8.0);  // 2 m, and 6 m where B's short line leaves 0
    EXPECT_EQ(j["cell_area"], 1.0);
    ASSERT_EQ(j["warnings"].size(), 2u);
    EXPECT_NE(j["warnings"][0].get<std::string>().find("Line 2 has 2 values"), std::string::npos);
    // Warnings are repeated on stderr even with --json, one per line and in the order of the
    // array, so stdout stays parseable.
    EXPECT_EQ(r.err, "warning: " + j["warnings"][0].get<std::string>() + "\nwarning: " +
                         j["warnings"][1].get<std::string>() + "\n");
    EXPECT_EQ(readAll(file("d.csv")), "0.5;0;-2\r\n0;0;-6");
}

// Grids on other cells are refused with what differs; nothing is written and an
// existing output stays as it was.
TEST_F(CliDiff, GridsOnOtherCellsAreRefused) {
    // This header tail is shared by the cases that keep three rows; the size case needs its own
    // text because it has only two. Apart from the bare matrix, each case changes one property of
    // the first grid, so the message can name only that difference. The bare matrix has the same 5
    // x 3 size, which leaves the missing header as the reason.
    const std::string a = write("before.asc", kBefore);
    const std::string header = "NODATA_value -9999\n10 10 10 10 10\n10 10 10 10 10\n10 10 10 10 10\n";
    struct Case {
        const char* name;
        std::string second;
        std::string error;
    };
    const Case cases[] = {
        {"size", "ncols 5\nnrows 2\nxllcorner 1000\nyllcorner 2000\ndx 10\ndy 5\nNODATA_value -9999\n1 1 1 1 1\n1 1 1 1 1\n",
         "error: The grids differ in size: 5 \u00d7 3 cells and 5 \u00d7 2 cells\n"},
        {"steps", "ncols 5\nnrows 3\nxllcorner 1000\nyllcorner 2000\ncellsize 10\n" + header,
         "error: The grids differ in cell steps: dx 10, dy 5 and dx 10, dy 10\n"},
        {"position", "ncols 5\nnrows 3\nxllcorner 1010\nyllcorner 2000\ndx 10\ndy 5\n" + header,
         "error: The grids differ in position: easting 1000, northing 2000 and easting 1010, northing 2000\n"},
        {"a bare matrix", "10 10 10 10 10\n10 10 10 10 10\n10 10 10 10 10\n",
         "error: The grids differ in position: the first has an ESRI header and the second has none\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string b = write("other.asc", c.second);
        // Written afresh in each pass, so that every case starts with an existing output to
        // preserve.
        write("keep.asc", "old");
        const CliRun refused = run("diff '" + a + "' '" + b + "' '" + file("keep.asc") + "'");
        EXPECT_EQ(refused.code, 1);
        EXPECT_EQ(refused.err, c.error);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(readAll(file("keep.asc")), "old");
        const CliRun fresh = run("diff '" + a + "' '" + b + "' '" + file("new.asc") + "'");
        EXPECT_EQ(fresh.code, 1);
        // The complete directory listing is compared, so a partly written new.asc or a leftover
        // temporary file would fail as well.
        EXPECT_EQ(names(), (std::vector<std::string>{"before.asc", "keep.asc", "other.asc"}));
    }
}

// Exit code 2 stands for a command line that cannot be understood, 1 for a well-formed one that
// fails on its files.
TEST_F(CliDiff, WrongCommandLinesAndUnreadableFiles) {
    const std::string a = write("before.asc", kBefore);
    for (const std::string& args :
         {std::string("diff"), "diff '" + a + "'", "diff '" + a + "' '" + a + "' out.asc extra.asc",
          "diff '" + a + "' '" + a + "' --region '1,2;x'", "diff '" + a + "' '" + a + "' --region '1,2;3'"}) {
        const CliRun r = run(args);
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_EQ(r.err.rfind("error: ", 0), 0u) << args << ": " << r.err;
        // The first line break must be the last character, so the error is a single line. Empty
        // output would also satisfy this, as both sides wrap to the same value; the prefix check
        // before it rules that out.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << args << ": " << r.err;
    }
    const CliRun missing = run("diff '" + a + "' '" + file("none.asc") + "'");
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err.rfind("error: ", 0), 0u) << missing.err;
    // Both inputs are the same readable grid, so the output name is the only thing left to refuse.
    const CliRun badName = run("diff '" + a + "' '" + a + "' '" + file("bad|name.asc") + "'");
    EXPECT_EQ(badName.code, 1);
    EXPECT_EQ(badName.err, "error: Invalid filename, name may contain reserved characters\n");
}
