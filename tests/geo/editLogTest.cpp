// The edit log: written and read back unchanged, each fault of a log refused with its
// message, a replay only on the file the log was made on, and a replay giving the cells
// the edits gave.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

#include "editLog.h"
#include "errors.h"
#include "rasterLoader.h"
#include "userMessages.h"

using namespace geo;
namespace fs = std::filesystem;

namespace {

// 4 rows, 5 columns, ESRI header with a cell size of 10: not square, so a swapped row
// and column shows; one cell without data, one beyond the depth limit of 500.
const char* kGrid =
    "ncols        5\r\n"
    "nrows        4\r\n"
    "xllcorner    1000\r\n"
    "yllcorner    2000\r\n"
    "cellsize     10\r\n"
    "NODATA_value -9999\r\n"
    "1 2 3 4 5\r\n"
    "6 -9999 8 9 10\r\n"
    "11 12 13 14 900\r\n"
    "16 17 18 19 20";

class EditLogTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("df-editlog-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The grid loaded as the window loads it, with its source.
    DataSet load(const std::string& path, EditLogSource& source) {
        DataSet data;
        RasterLoadOptions options;
        options.location.setZoneFromText("30U");
        options.limits = {500, 12000};
        CollectedMessages messages;
        loadRasterFile(path, options, data, noProgress(), noProgress(), messages);
        source = rasterSource(path, options, {}, data.location, data);
        return data;
    }
};

const std::vector<GridEdit> kEverySteps = {
    ChangeHeight{10, {{0, 0}, {3, 0}, {3, 2}, {0, 2}}},
    ChangeHeight{-2.5, {{1, 1}, {5, 1}, {5, 4}}},
    SetDepth{7.25, {{2, 0}, {5, 0}, {5, 4}, {2, 4}, {2, 0}}},
    Mirror{MirrorAxis::eastWest},
    RotateClockwise{},
    SetDepth{-3, {{0, 0}, {4, 0}, {4, 1}, {0, 1}}},
    Mirror{MirrorAxis::northSouth},
    ReverseHeights{},
    ResetEdits{},
    ChangeHeight{0.1, {{0, 0}, {4, 0}, {4, 5}, {0, 5}}},
    FillHoles{0, {{0, 0}, {4, 0}, {4, 5}, {0, 5}}},
    FillHoles{12, {{1, 1}, {4, 1}, {4, 4}}},
    Smooth{2, false, {{0, 0}, {4, 0}, {4, 5}, {0, 5}}},
    Smooth{1, true, {{1, 1}, {4, 1}, {4, 4}}, 0.5},
    LimitSlope{0.2, false, {{0, 0}, {4, 0}, {4, 5}, {0, 5}}},
    LimitSlope{0.15, true, {{1, 1}, {4, 1}, {4, 4}}},
    RemoveSpikes{4.5, {{0, 0}, {4, 0}, {4, 5}, {0, 5}}},
    ClearCells{{{1, 2}, {3, 0}}},
    BrushStroke{BrushMode::raise, 1.5, 0.25, 0, {{0.5, 0.5}, {2.25, 1.75}, {3.5, 0.5}}},
    BrushStroke{BrushMode::flatten, 2, 0.5, 7.5, {{1.5, 1.5}}},
};

::testing::AssertionResult sameCells(const EditCellMatrix& a, const EditCellMatrix& b) {
    if (a.rows() != b.rows() || a.cols() != b.cols())
        return ::testing::AssertionFailure() << a.rows() << "x" << a.cols() << " vs " << b.rows() << "x" << b.cols();
    if (a.size() > 0 && std::memcmp(a.data(), b.data(), a.size() * sizeof(EditCell)) != 0)
        return ::testing::AssertionFailure() << "cells differ";
    return ::testing::AssertionSuccess();
}

std::string refusalOf(std::string_view text) {
    try {
        parseEditLog(text);
    } catch (const Refusal& e) {
        return e.what();
    }
    return "(accepted)";
}

}  // namespace

TEST_F(EditLogTest, RasterLogReadsBackAsWritten) {
    EditLogSource source;
    load(write("grid.asc", kGrid), source);
    EXPECT_EQ(source.files.size(), 1u);
    EXPECT_EQ(source.files[0].fingerprint.size, std::strlen(kGrid));
    EXPECT_EQ(source.files[0].fingerprint.sha256, sha256Hex(kGrid));
    EXPECT_EQ(source.zone, "30U");
    EXPECT_EQ(source.rows, 4);
    EXPECT_EQ(source.columns, 5);
    EXPECT_TRUE(source.georeferenced);

    const EditLog log{source, kEverySteps};
    const std::string text = editLogText(log);
    const EditLog back = parseEditLog(text);
    EXPECT_EQ(back.source, log.source);
    EXPECT_EQ(back.steps, log.steps);
    EXPECT_EQ(editLogText(back), text) << "written again, the same text";
}

TEST_F(EditLogTest, VectorSourcesReadBackAsWritten) {
    struct Case {
        const char* name;
        VectorImportSettings settings;
    };
    const std::string shp = write("contours.shp", "shapes"), shx = write("contours.shx", "index");
    const std::string dbf = write("contours.DBF", "table"), xyz = write("points.xyz", "1,2,3");
    const Case cases[] = {
        {"shapefile field", {true, shp, 400, 3, "ELEV", 0, true, false}},
        {"shapefile points", {true, shp, 800, -2, "", 0, true, true}},
        {"xyz zxy", {false, xyz, 250, -1, "", 2, false, true}},
    };
    for (const Case& c : cases) {
        DataSet made;
        made.grid.matrix = EditCellMatrix(3, 2);
        made.header.isEsri = true;
        const EditLogSource source = vectorSource(c.settings, made.location, NumberFormat{','}, made);
        if (c.settings.shapefile) {
            ASSERT_EQ(source.files.size(), 3u) << c.name;
            EXPECT_EQ(source.files[2].path, dbf) << "the table in capitals beside the .shp";
            EXPECT_EQ(sourceFilePaths(source, (dir / "copy.shp").string())[2], (dir / "copy.DBF").string());
        }
        const EditLog back = parseEditLog(editLogText(EditLog{source, {RotateClockwise{}}}));
        EXPECT_EQ(back.source, source) << c.name;
        EXPECT_EQ(back.source.vector, c.settings) << c.name;
    }
}

TEST_F(EditLogTest, RegionsInMapPositionsFollowTheGridThroughARotation) {
    EditLogSource source;
    source.georeferenced = true;
    source.easting = 1000;
    source.northing = 2000;
    source.dx = source.dy = 10;
    source.rows = 4;
    source.columns = 5;
    // Cell corner (2, 1) of a 4-row grid, one row below its northern edge: easting
    // 1000 + 2 * 10, northing 2000 + (4 - 1) * 10.
    EXPECT_EQ(editStepJson(ChangeHeight{1, {{2, 1}}}, source, 4),
              R"({"op":"raise","metres":1.0,"region":[[2,1]],"region_map":[[1020.0,2030.0]]})");
    int rows = 4, columns = 5;
    sizeAfterStep(RotateClockwise{}, rows, columns);
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(columns, 4);
    EXPECT_EQ(editStepJson(SetDepth{2, {{2, 1}}}, source, rows),
              R"({"op":"set","depth":2.0,"region":[[2,1]],"region_map":[[1020.0,2040.0]]})");
    // Without a header, positions as the xyz export writes them: column and minus row.
    source.georeferenced = false;
    EXPECT_EQ(editStepJson(ChangeHeight{-1, {{2, 1}}}, source, 4),
              R"({"op":"lower","metres":1.0,"region":[[2,1]],"region_map":[[2,-1]]})");
}

TEST_F(EditLogTest, FaultsOfALogAreRefusedWithTheirMessage) {
    EditLogSource source;
    load(write("grid.asc", kGrid), source);
    const std::string good = editLogText(EditLog{source, {ResetEdits{}}});
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    };
    const Case cases[] = {
        {"not JSON", "{\"format\": ", "it is not JSON"},
        {"not an object", "[1, 2]", "it is not a JSON object"},
        {"another format", replaced("Depthforge edit log", "Some other log"), "\"format\" is not"},
        {"no version", replaced("\"version\": 1,", ""), "has no \"version\""},
        {"version zero", replaced("\"version\": 1", "\"version\": 0"), "version is out of range"},
        {"version in text", replaced("\"version\": 1", "\"version\": \"1\""), "version is not a whole number"},
        {"no steps", replaced("\"steps\"", "\"stops\""), "has no \"steps\""},
        {"unknown edit", replaced("\"reset\"", "\"sharpen\""), "steps[0].op \"sharpen\" is not an edit"},
        {"bad checksum", replaced(source.files[0].fingerprint.sha256, "12ab"), "sha256 is not 64 hexadecimal digits"},
        {"negative size", replaced("\"size\": ", "\"size\": -"), "size is out of range"},
        {"unknown source", replaced("\"raster\"", "\"survey\""), "source.kind \"survey\""},
        {"separator", replaced("\"decimal_separator\": \".\"", "\"decimal_separator\": \";\""),
         "source.decimal_separator is neither"},
        // A zone that is not one would replay without its re-gridding.
        {"zone 99Z", replaced("\"zone\": \"30U\"", "\"zone\": \"99Z\""), "source.zone \"99Z\" is not a UTM zone"},
        {"zone 30I", replaced("\"zone\": \"30U\"", "\"zone\": \"30I\""), "source.zone \"30I\" is not a UTM zone"},
        // Our words, never the JSON library's, and on one line whatever the log holds.
        {"a number beyond a double", replaced("\"size\": ", "\"size\": 1e999 + "), "a number too large"},
        {"a syntax error", replaced("\"steps\"", "\"steps\" \"steps\""), "it is not JSON (it goes wrong at byte"},
        {"a line break in an op", replaced("\"reset\"", "\"re\\nset\""), "steps[0].op \"re\\nset\" is not an edit"},
    };
    for (const Case& c : cases) {
        const std::string said = refusalOf(c.text);
        EXPECT_EQ(said.rfind(kMsgEditLogMalformed, 0), 0u) << c.name << ": " << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << c.name << ": " << said;
        EXPECT_EQ(said.find("json.exception"), std::string::npos) << c.name << ": " << said;
        EXPECT_EQ(said.find('\n'), std::string::npos) << c.name << ": " << said;
    }
    // A region that is not a list of pairs, and a number where a whole one belongs.
    const std::string raise = editLogText(EditLog{source, {ChangeHeight{1, {{0, 0}, {1, 1}}}}});
    for (const auto& [from, to, says] :
         {std::tuple<std::string, std::string, std::string>{"[[0,0],[1,1]]", "[[0,0],[1]]", "region[1] is not a [column, row] pair"},
          {"[[0,0],[1,1]]", "[[0,0],[1.5,1]]", "region[1] is not a whole number"},
          {"\"metres\":1.0", "\"metres\":\"1\"", "steps[0].metres is not a number"}}) {
        std::string text = raise;
        text.replace(text.find(from), from.size(), to);
        EXPECT_NE(refusalOf(text).find(says), std::string::npos) << refusalOf(text);
    }
}

// The raster choice (band, grid, sign) came into version 1 after its first logs: those
// read with the defaults, a log with a choice keeps it, and a faulty one is refused.
TEST_F(EditLogTest, TheRasterChoiceReadsBackAndEarlierLogsTakeTheDefaults) {
    EditLogSource source;
    load(write("grid.asc", kGrid), source);
    source.choice = {2, "elevation", true};
    const std::string text = editLogText(EditLog{source, {ResetEdits{}}});
    EXPECT_EQ(parseEditLog(text).source.choice, source.choice);

    // The members as the first logs wrote them: limits only.
    std::string earlier = text;
    const std::size_t from = earlier.find("\"max_height\"");
    earlier.replace(from, earlier.find('}', from) - from, "\"max_height\": 12000.0");
    ASSERT_EQ(earlier.find("\"band\""), std::string::npos) << earlier;
    EXPECT_EQ(parseEditLog(earlier).source.choice, RasterChoice{});

    struct Case {
        const char* from;
        const char* to;
        const char* says;
    };
    for (const Case& c : {Case{"\"band\": 2", "\"band\": 0", "source.load.band is out of range"},
                          Case{"\"band\": 2", "\"band\": \"2\"", "source.load.band is not a whole number"},
                          Case{"\"subdataset\": \"elevation\"", "\"subdataset\": 3", "source.load.subdataset is not a text"},
                          Case{"\"depth_positive\": true", "\"depth_positive\": 1", "depth_positive is not true or false"}}) {
        std::string bad = text;
        bad.replace(bad.find(c.from), std::strlen(c.from), c.to);
        EXPECT_NE(refusalOf(bad).find(c.says), std::string::npos) << refusalOf(bad);
    }
    // Only a reader of GDAL's formats loads a band, grid or sign: the text loader refuses.
    CollectedMessages messages;
    try {
        loadSource(source, source.files[0].path, noProgress(), messages);
        ADD_FAILURE() << "a raster choice was passed over";
    } catch (const Refusal& e) {
        EXPECT_STREQ(e.what(), kMsgEditLogNeedsGdal);
    }
}

TEST_F(EditLogTest, ALogOfALaterVersionIsRefusedAsSuch) {
    EditLogSource source;
    load(write("grid.asc", kGrid), source);
    std::string text = editLogText(EditLog{source, {}});
    text.replace(text.find("\"version\": 1"), 12, "\"version\": 2");
    EXPECT_EQ(refusalOf(text), msgEditLogTooNew(2, kEditLogVersion));
}

TEST_F(EditLogTest, AReplayRefusesEveryFileButTheSource) {
    const std::string path = write("grid.asc", kGrid);
    EditLogSource source;
    load(path, source);
    EXPECT_NO_THROW(checkSourceFiles(source, path));
    // A copy under another name is the same file.
    EXPECT_NO_THROW(checkSourceFiles(source, write("copy.asc", kGrid)));

    std::string sameSize = kGrid;
    sameSize[sameSize.size() - 1] = '1';  // 20 becomes 21
    std::string longer = std::string(kGrid) + " ";
    for (const std::string& other : {sameSize, longer}) {
        const std::string changed = write("changed.asc", other);
        try {
            checkSourceFiles(source, changed);
            ADD_FAILURE() << "a changed file was taken for the source";
        } catch (const Refusal& e) {
            EXPECT_EQ(std::string(e.what()), msgNotTheSourceFile(changed, "grid.asc"));
        }
        EXPECT_THROW(loadSource(source, changed, noProgress(), *std::make_unique<CollectedMessages>()), Refusal);
    }
    EXPECT_THROW(checkSourceFiles(source, (dir / "missing.asc").string()), std::system_error);
}

TEST_F(EditLogTest, AReplayGivesTheCellsOfTheEdits) {
    const std::string path = write("grid.asc", kGrid);
    EditLogSource source;
    DataSet edited = load(path, source);
    for (const GridEdit& step : kEverySteps) apply(step, edited.grid);

    const EditLog log = parseEditLog(editLogText(EditLog{source, kEverySteps}));
    CollectedMessages messages;
    SourceData again = loadSource(log.source, path, noProgress(), messages);
    // The log's limits and zone, not a fresh load's: the 900 beyond the limit is no data.
    EXPECT_TRUE(std::isnan(again.data.grid.matrix(2, 4).base));
    EXPECT_EQ(again.data.location.zoneText(), "30U");
    replaySteps(log.steps, again.data.grid);
    EXPECT_TRUE(sameCells(again.data.grid.matrix, edited.grid.matrix));

    // A log whose grid size disagrees with its file is refused.
    EditLogSource wrongSize = log.source;
    wrongSize.rows = 5;
    EXPECT_THROW(loadSource(wrongSize, path, noProgress(), messages), Refusal);
}

TEST_F(EditLogTest, WrittenToAFileAndReadBack) {
    EditLogSource source;
    load(write("grid.asc", kGrid), source);
    const std::string path = (dir / "edits.json").string();
    writeEditLogFile(path, editLogText(EditLog{source, kEverySteps}));
    EXPECT_EQ(readEditLogFile(path).steps, kEverySteps);
    EXPECT_THROW(readEditLogFile((dir / "none.json").string()), std::system_error);
}
