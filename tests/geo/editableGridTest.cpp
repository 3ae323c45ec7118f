#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "editableGrid.h"
#include "fieldScan.h"
#include "gridWriter.h"
#include "rasterProbe.h"
#include "rasterLoader.h"
#include "textReader.h"
#include "numberText.h"
#include "recordingProgress.h"

using namespace geo;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
const std::string kGridData = std::string(DF_TEST_DATA_DIR) + "/grid/";

struct TempFile {
    std::string path;
    explicit TempFile(const std::string& bytes, const std::string& name = "grid.txt") {
        const auto dir = std::filesystem::temp_directory_path() / ("df-grid-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
    }
    ~TempFile() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        std::filesystem::remove(std::filesystem::path(path).parent_path(), ec);  // once empty
    }
};

// The data set of the editor: grid, header record, the zone and degrees choice (the user's
// before a load, the one applied after it), and what it showed.
struct EditorData {
    EditableGrid grid;
    RasterHeader header;
    LocationChoice location;
    CollectedMessages messages;

    RasterLoadResult load(const std::string& path, RasterLoadOptions options = {}) {
        options.location = location;
        return loadRasterFile(path, options, grid, header, location, noProgress(), noProgress(), messages);
    }
    RasterLoadResult loadText(const std::string& text, RasterLoadOptions options = {}) {
        TempFile f(text);
        return load(f.path, options);
    }
};

std::string esriHeader(int ncols, int nrows, const std::string& extra = "") {
    return "ncols " + std::to_string(ncols) + "\nnrows " + std::to_string(nrows) +
           "\nxllcorner 1000\nyllcorner 2000\ncellsize 10\n" + extra;
}

// The grid's current values, row by row.
std::vector<std::vector<float>> values(const EditableGrid& c) {
    std::vector<std::vector<float>> out(static_cast<std::size_t>(c.matrix.rows()));
    for (int r = 0; r < c.matrix.rows(); ++r)
        for (int col = 0; col < c.matrix.cols(); ++col)
            out[static_cast<std::size_t>(r)].push_back(c.matrix(r, col).val());
    return out;
}

::testing::AssertionResult sameGrid(const std::vector<std::vector<float>>& got,
                                    const std::vector<std::vector<float>>& want) {
    if (got.size() != want.size()) return ::testing::AssertionFailure() << got.size() << " rows, want " << want.size();
    for (std::size_t r = 0; r < got.size(); ++r) {
        if (got[r].size() != want[r].size())
            return ::testing::AssertionFailure() << "row " << r << ": " << got[r].size() << " cells";
        for (std::size_t c = 0; c < got[r].size(); ++c)
            if (!(got[r][c] == want[r][c] || (std::isnan(got[r][c]) && std::isnan(want[r][c]))))
                return ::testing::AssertionFailure()
                       << "cell (" << r << ", " << c << "): " << got[r][c] << ", want " << want[r][c];
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(GridFill, StreamFillNoDataAndLimits) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::vector<float>> grid;
        std::vector<std::string> messages;
        double maxDepth = 12000, maxHeight = 12000;
    };
    const std::vector<Case> cases = {
        {"an ESRI row wraps over lines", esriHeader(3, 2) + "1 2\n3 4 5 6\n", {{1, 2, 3}, {4, 5, 6}}, {}},
        {"the no-data token is skipped like any cell",
         esriHeader(3, 2, "NODATA_value -9999\n") + "5 -9999 7\n8 9 10\n",
         {{5, kNaN, 7}, {8, 9, 10}},
         {}},
        {"a large no-data value catches its shorter spelling",
         esriHeader(3, 1, "NODATA_value -3.4028235e+38\n") + "-3.40282e+38 1 -3.4e+38\n",
         {{kNaN, 1, kNaN}},
         {}},
        {"a bare matrix has no no-data token", "1;-9999\n3;4\n5;6\n", {{1, -9999}, {3, 4}, {5, 6}}, {}},
        {"values beyond the limits become no data",
         "12000,12000.5,7\n-12000,-12001,8\n",
         {{12000, kNaN, 7}, {-12000, kNaN, 8}},
         {}},
        {"cellvalue scales before the limits", esriHeader(3, 1, "cellvalue 0.5\n") + "10 4 -2\n", {{5, 2, -1}}, {}},
        {"cellvalue then depth limit 4", esriHeader(3, 1, "cellvalue 0.5\n") + "10 4 -2\n", {{kNaN, 2, -1}}, {}, 4},
        {"quoted fields and CR LF", "\"1\",\"2\",3\r\n4,5,\"6\"\r\n", {{1, 2, 3}, {4, 5, 6}}, {}},
        {"CR line ends, then LF", "1,2,3\r4,5,6\r7,8,9\n", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {}},
        {"tabs and blank runs", "1\t2\t 3\n 4\t5\t6\n", {{1, 2, 3}, {4, 5, 6}}, {}},
        {"fewer values than the header says",
         esriHeader(3, 2) + "1 2 3 4\n",
         {{1, 2, 3}, {4, 0, 0}},
         {"The file has 4 values for a grid of 2 rows and 3 columns: the cells without a value are 0"}},
        {"fields beyond the last row are dropped unread",
         esriHeader(3, 1) + "1 2 3\nabc 5\n",
         {{1, 2, 3}},
         {"The file has 5 values for a grid of 1 rows and 3 columns: the values beyond the last cell are ignored"}},
        {"ragged rows run on as one stream",
         "1,2,3\n4,5\n6,7,8\n",
         {{1, 2, 3}, {4, 5, 6}, {7, 8, 0}},
         {"Line 2 has 2 values where the first data line has 3: the values fill the grid row after row as one "
          "stream",
          "The file has 8 values for a grid of 3 rows and 3 columns: the cells without a value are 0"}},
        {"only zeros and no data", "0;0;0\n0;0;0\n", {{0, 0, 0}, {0, 0, 0}}, {kMsgFileNotParsed}},
        {"a dimension of zero", esriHeader(0, 2) + "1 2\n", {{}, {}}, {kMsgZeroDimension, kMsgFileNotParsed}},
        {"an empty file", "", {}, {kMsgZeroDimension, kMsgFileNotParsed}},
        {"lines of only blanks", "  \n \t \n", {{0}, {0}}, {kMsgFileNotParsed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorData ds;
        RasterLoadOptions opt;
        opt.limits = {c.maxDepth, c.maxHeight};
        ds.loadText(c.text, opt);
        EXPECT_TRUE(sameGrid(values(ds.grid), c.grid));
        EXPECT_EQ(ds.messages.texts, c.messages);
    }
}

TEST(GridFill, LoadReportsSizesRangeAndPreview) {
    EditorData ds;
    const RasterLoadResult esri = ds.loadText(esriHeader(3, 2, "NODATA_value -9999\n") + "1 2 3\n4 5 6\n");
    EXPECT_TRUE(esri.esri);
    EXPECT_EQ(esri.layout.rows, 2);
    EXPECT_EQ(esri.layout.columns, 3);
    EXPECT_EQ(esri.layout.headerRows, 6);
    EXPECT_EQ(esri.layout.delimiter, ' ');
    EXPECT_EQ(esri.exportRange, (CellRange{0, 2, 0, 1}));  // columns 0..2, rows 0..1
    ASSERT_EQ(esri.preview.size(), 1u);                    // one fewer than the rows
    EXPECT_EQ(esri.preview[0].text, "ncols 3");
    EXPECT_TRUE(ds.header.isEsri);
    EXPECT_EQ(ds.header.easting, 1000.0f);

    const RasterLoadResult bare = ds.loadText("1;2\n3;4\n5;6\n");
    EXPECT_FALSE(bare.esri);
    EXPECT_EQ(bare.layout.rows, 3);
    EXPECT_EQ(bare.layout.columns, 2);
    EXPECT_EQ(bare.layout.headerRows, 0);
    EXPECT_EQ(bare.layout.delimiter, ';');
    EXPECT_FALSE(ds.header.isEsri);
    EXPECT_EQ(wholeGridRange(EditCellMatrix()), (CellRange{0, 0, 0, -1}));
}

TEST(GridFill, RealFiles) {
    EditorData ds;
    ds.load(kGridData + "volcano_maungawhau.tsv");
    EXPECT_EQ(ds.grid.matrix.rows(), 87);
    EXPECT_EQ(ds.grid.matrix.cols(), 61);
    EXPECT_EQ(ds.grid.valueAt(0, 0), -94.0f);
    EXPECT_TRUE(ds.messages.texts.empty());

    ds.load(kGridData + "luxembourg_elev_nodata.asc");
    EXPECT_EQ(ds.grid.matrix.rows(), 90);
    EXPECT_EQ(ds.grid.matrix.cols(), 95);
    int noData = 0;
    for (const EditCell& c : ds.grid.matrix.cells()) noData += std::isnan(c.base);
    // No-data tokens are matched as text: the file's one "-9999.0" is not "-9999" and
    // stays a value (a height of 9999 m, within the import limits).
    EXPECT_EQ(noData, 3941);
    EXPECT_EQ(ds.grid.valueAt(0, 0), -9999.0f);
    EXPECT_TRUE(ds.messages.texts.empty());
}

// A failed load leaves the data set as it was: cells, edits, header and location.
TEST(GridFill, BigGridAllocatedWhileTheWindowRunsLoadsTheSame) {
    // From four million cells the grid's memory is made on a helper thread while the
    // caller keeps yielding; the data set must come out as from any other load.
    // The file is short, but of a plausible size for its header (values for 21 rows).
    const int cols = 2048, rows = 2049;
    std::string text = esriHeader(cols, rows, "NODATA_value -1\n");
    for (int r = 0; r < 21; ++r)
        for (int c = 0; c < cols; ++c) text += std::to_string(c % 7 == 0 ? -1 : c) + (c + 1 < cols ? " " : "\n");
    EditorData ds;
    const RasterLoadResult r = ds.loadText(text);
    EXPECT_EQ(r.layout.rows, rows);
    EXPECT_EQ(r.layout.columns, cols);
    ASSERT_EQ(ds.grid.matrix.rows(), rows);
    ASSERT_EQ(ds.grid.matrix.cols(), cols);
    EXPECT_TRUE(std::isnan(ds.grid.matrix(0, 0).val()));
    EXPECT_EQ(ds.grid.matrix(0, 2047).val(), 2047.0f);
    EXPECT_EQ(ds.grid.matrix(2048, 2047).val(), 0.0f);
    EXPECT_EQ(ds.grid.matrix(20, 2047).val(), 2047.0f);
    EXPECT_EQ(ds.grid.matrix(21, 2047).val(), 0.0f);
    EXPECT_EQ(ds.messages.texts, std::vector<std::string>{"The file has 43008 values for a grid of 2049 rows and 2048 "
                                                          "columns: the cells without a value are 0"});
}

TEST(GridFill, FailedLoadKeepsThePreviousDataSet) {
    EditorData ds;
    ds.loadText(esriHeader(3, 2, "NODATA_value -5\n") + "1 2 3\n4 5 6\n");
    ds.grid.raiseTerrain(1, {{0, 0}, {3, 0}, {3, 2}, {0, 2}});
    ds.location.setZoneFromText("30U");
    const EditCellMatrix cells = ds.grid.matrix;
    const RasterHeader header = ds.header;

    struct Bad {
        const char* name;
        std::string text;
        std::string error;
    };
    const std::vector<Bad> bad = {
        {"a field that is not a number", "1,2\n3,abc\n", "'abc' at line 2, column 3 is not a valid floating point value"},
        {"an empty field", "1,,2\n3,4,5\n", "'' at line 1, column 3 is not a valid floating point value"},
        {"a header size that is not whole", "ncols 10.5\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2\n",
         "'10.5' is not a valid integer value"},
        {"an absurd header size", esriHeader(2000000000, 2000000000) + "1 2\n",
         "The file declares a grid of 2000000000 rows and 2000000000 columns (4000000000000000000 cells), far more "
         "than its 4 bytes of values can hold"},
        {"a negative header size", esriHeader(-3, 2) + "1 2\n", "is not valid"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        try {
            ds.loadText(b.text);
            ADD_FAILURE() << "the load must fail";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(b.error), std::string::npos) << e.what();
        }
        EXPECT_EQ(ds.grid.matrix, cells);
        EXPECT_EQ(ds.header.nodataText, header.nodataText);
        EXPECT_TRUE(ds.header.isEsri);
        EXPECT_EQ(ds.header.ncols, 3);
        EXPECT_EQ(ds.header.headerRows, 6);
        EXPECT_EQ(ds.location.zoneText(), "30U");
    }
    // A missing file fails the same way.
    EXPECT_THROW(ds.load(kGridData + "no such file.asc"), std::system_error);
    EXPECT_EQ(ds.grid.matrix, cells);
}

// A field that is not a number is named with its line in the file (header lines counted)
// and its column in that line, split between threads or not.
TEST(GridFill, ParseErrorsNameLineAndColumn) {
    struct Case {
        const char* name;
        std::string text;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"a bare matrix", "1,2,3\n4,5,6\n7,x8,9\n", "'x8' at line 3, column 3"},
        {"after an ESRI header", esriHeader(2, 2, "NODATA_value -9\n") + "1 2\n  3   abc\n", "'abc' at line 8, column 7"},
        {"lines ended by CR", "1;2\r3;?\r", "'?' at line 2, column 3"},
        {"an empty line before", "1 2\n\n3 y\n", "'y' at line 3, column 3"},
        {"a quoted field", "1,\"2\"\n3,\"four\"\n", "'four' at line 2, column 4"},
        {"a delimiter at the end of a line", "1,2\n3,\n", "'' at line 2, column 3"},
        {"a token of a megabyte", "1 2\n3 " + std::string(1 << 20, 'z') + "\n",
         "'" + std::string(40, 'z') + "...' at line 2, column 3"},
    };
    for (const Case& c : cases) {
        for (const unsigned threads : {1u, 3u}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            EditorData d;
            RasterLoadOptions options;
            options.fill.parallelMinBytes = 0;
            options.fill.maxThreads = threads;
            try {
                d.loadText(c.text, options);
                ADD_FAILURE() << "loaded";
            } catch (const ConvertError& e) {
                EXPECT_EQ(std::string(e.what()), c.error + " is not a valid floating point value");
            }
        }
    }
}

// What our own exports write loads back as the same cells: the no-data mark "n" of the
// semicolon and xyz forms, and decimal commas beside semicolons or alone on a line.
TEST(GridFill, OurOwnExportsLoadBack) {
    struct Case {
        const char* name;
        std::vector<std::vector<float>> rows;
        char decimal;
        bool esri;
    };
    const std::vector<Case> cases = {
        {"no data in a semicolon grid", {{1, kNaN}, {3, 4.5f}}, '.', false},
        {"decimal commas beside semicolons", {{1.5f, 2.5f, -3.5f}, {4.5f, kNaN, 6.5f}}, ',', false},
        {"decimal commas in one column", {{11}, {4}, {2}, {0.5f}}, ',', false},
        {"an ESRI grid with decimal commas", {{1.5f, kNaN}, {3, 4}}, ',', true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FloatMatrix m(static_cast<int>(c.rows.size()), static_cast<int>(c.rows[0].size()));
        for (int r = 0; r < m.rows(); ++r)
            for (int k = 0; k < m.cols(); ++k) m(r, k) = c.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)];
        RasterHeader header;
        header.isEsri = c.esri;
        const NumberFormat format{c.decimal};
        TempFile f("", "written.csv");
        writeGridRange(f.path, CellRange{0, m.cols() - 1, 0, m.rows() - 1}, false, format, noProgress(), header, m);
        EditorData d;
        RasterLoadOptions options;
        options.numbers = format;
        d.load(f.path, options);
        EXPECT_TRUE(sameGrid(values(d.grid), c.rows));
    }
    // The file the fuzzer found: a one-column grid of decimal commas that loaded back as
    // other values once written.
    EditorData found;
    RasterLoadOptions comma;
    comma.numbers = NumberFormat{','};
    found.load(std::string(DF_TEST_DATA_DIR) + "/fuzz/raster_text/one_column_decimal_commas.csv", comma);
    const FloatMatrix loaded = editedValues(found.grid.matrix);
    TempFile again("", "again.csv");
    RasterHeader plain;
    writeGridRange(again.path, CellRange{0, loaded.cols() - 1, 0, loaded.rows() - 1}, false, comma.numbers, noProgress(),
                   plain, loaded);
    EditorData back;
    back.load(again.path, comma);
    EXPECT_TRUE(sameGrid(values(back.grid), values(found.grid)));
    EXPECT_EQ(loaded(3, 0), 0.5f);

    // "n" is our mark only where no header names another; values beyond a float are no data.
    EditorData esri;
    EXPECT_THROW(esri.loadText(esriHeader(2, 1) + "1 n\n"), ConvertError);
    EditorData huge;
    RasterLoadOptions wide;
    wide.limits = {1e300, 1e300};
    huge.loadText("1e39;2\n-5e38;n\n", wide);
    EXPECT_TRUE(std::isnan(huge.grid.valueAt(0, 0)));
    EXPECT_EQ(huge.grid.valueAt(1, 0), 2.0f);
    EXPECT_TRUE(std::isnan(huge.grid.valueAt(0, 1)));
    EXPECT_TRUE(std::isnan(huge.grid.valueAt(1, 1)));
}

// A file cannot make the load take memory out of proportion to itself, nor more than the
// system has available; a short file of plausible size is filled with zeros.
TEST(GridSize, CheckedBeforeTheGridIsMade) {
    struct Case {
        const char* name;
        int rows, columns;
        std::size_t dataBytes;
        std::uint64_t available;
        std::string error;  // empty: accepted
    };
    const std::uint64_t plenty = std::uint64_t{1} << 40;
    const std::vector<Case> cases = {
        {"a full file", 1000, 1000, 4000000, plenty, ""},
        {"a million cells for two bytes", 1000, 1000, 2, plenty, ""},
        {"a hundred times what the bytes carry", 2000, 1000, 40000, plenty, ""},
        {"beyond a hundred times", 2000, 1000, 39996, plenty,
         "The file declares a grid of 2000 rows and 1000 columns (2000000 cells), far more than its 39996 bytes of "
         "values can hold"},
        {"the issue's header", 65536, 46341, 2, plenty,
         "The file declares a grid of 65536 rows and 46341 columns (3037003776 cells), far more than its 2 bytes of "
         "values can hold"},
        {"more than the memory available", 20000, 20000, std::size_t{1} << 30, std::uint64_t{2} << 30,
         "A grid of 20000 rows and 20000 columns needs 3.2 GB of memory, more than is available (2.1 GB)"},
        {"available not known", 20000, 20000, std::size_t{1} << 30, 0, ""},
        {"a negative size", -3, 2, 10, plenty, "The grid size of -3 rows and 2 columns is not valid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            checkGridSize(c.rows, c.columns, c.dataBytes, c.available, NumberFormat{});
            EXPECT_EQ(c.error, "");
        } catch (const std::length_error& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

// The parse split between threads must give exactly the cells, messages and errors of
// one reading from the start, wherever the split falls.
TEST(GridFill, SplitParseMatchesOneReading) {
    std::string ragged, esri = esriHeader(7, 9, "NODATA_value -1\n"), badInside, badBeyond;
    for (int line = 0; line < 40; ++line) {
        const int n = line == 23 ? 5 : 7;  // one short line late in the file
        for (int c = 0; c < n; ++c) ragged += std::to_string(line * 10 + c) + (c + 1 < n ? "," : "");
        ragged += line % 3 == 0 ? "\r\n" : "\n";
    }
    for (int v = 0; v < 63; ++v) esri += std::to_string(v % 5 == 0 ? -1 : v) + (v % 4 == 3 ? "\r\n" : " ");
    esri += "junk beyond the grid\n";
    badInside = ragged;
    badInside.replace(badInside.rfind("395"), 3, "3x5");
    badBeyond = esriHeader(2, 2) + "1 2\n3 4\n5\nnot-a-number\n";
    std::string zerosThenData = esriHeader(6, 4);
    for (int i = 0; i < 24; ++i) zerosThenData += i % 6 == 5 ? "0\n" : "0 ";
    zerosThenData += "7 8 9\n";

    std::string crOnly = ragged;
    for (char& c : crOnly)
        if (c == '\n') c = '\r';
    for (const std::string* text : {&ragged, &esri, &badInside, &badBeyond, &crOnly, &zerosThenData}) {
        EditorData one, split;
        std::string oneError, splitError;
        try {
            one.loadText(*text);
        } catch (const ConvertError& e) {
            oneError = e.what();
        }
        for (unsigned threads : {2u, 3u, 4u}) {
            SCOPED_TRACE(threads);
            RasterLoadOptions opt;
            opt.fill.parallelMinBytes = 0;
            opt.fill.maxThreads = threads;
            split.messages.texts.clear();
            try {
                split.loadText(*text, opt);
            } catch (const ConvertError& e) {
                splitError = e.what();
            }
            EXPECT_EQ(splitError, oneError);
            EXPECT_TRUE(sameGrid(values(split.grid), values(one.grid)));
            EXPECT_EQ(split.messages.texts, one.messages.texts);
        }
    }
    EXPECT_EQ(EditorData().loadText(ragged).layout.rows, 40);
    EditorData zeros;
    zeros.loadText(zerosThenData);
    EXPECT_EQ(zeros.messages.texts.back(), kMsgFileNotParsed);  // values beyond the grid do not count
}

// With the text split between threads the bar still follows the whole file's rows.
TEST(GridFill, SplitParseProgressCoversAllRows) {
    geo::test::RecordingProgress bar;
    std::string text;
    for (int r = 0; r < 3000; ++r)
        for (int c = 0; c < 40; ++c) text += std::to_string(r % 7 + c) + (c + 1 < 40 ? ";" : "\n");
    TempFile f(text);
    EditorData d;
    RasterLoadOptions opt;
    opt.fill.parallelMinBytes = 0;
    opt.fill.maxThreads = 2;
    loadRasterFile(f.path, opt, d.grid, d.header, d.location, noProgress(), bar, d.messages);
    std::int64_t furthest = 0;
    for (const auto& report : bar.reports) {
        EXPECT_EQ(report.total, 3000);
        furthest = std::max(furthest, report.done);
    }
    EXPECT_EQ(furthest, 3000);
    EXPECT_EQ(bar.ends, 1);
}

// Lines longer than the line-end search's look-ahead, with CR and LF ends.
TEST(GridFill, LongLines) {
    std::string text;
    const int cols = 400000;  // about 1.2 MB a line
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < cols; ++c) text += (c ? ";" : "") + std::to_string(row * 10 + c % 7);
        text += row == 0 ? "\r" : "\n";
    }
    EditorData ds;
    ds.loadText(text);
    ASSERT_EQ(ds.grid.matrix.rows(), 3);
    ASSERT_EQ(ds.grid.matrix.cols(), cols);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(ds.grid.matrix(row, 0).base, static_cast<float>(row * 10));
        EXPECT_EQ(ds.grid.matrix(row, cols - 1).base, static_cast<float>(row * 10 + (cols - 1) % 7));
    }
    EXPECT_TRUE(ds.messages.texts.empty());
}

TEST(GridFill, RegridsOnlyAGridInDegrees) {
    const std::string file = kGridData + "salish_topobathy_dxdy.asc";
    EditorData metres;
    metres.location.setZoneFromText("10U");  // a zone alone: positions are metres, nothing moves
    metres.load(file);
    EXPECT_EQ(metres.grid.matrix.rows(), 91);
    EXPECT_EQ(metres.grid.matrix.cols(), 120);
    EXPECT_NEAR(metres.header.easting, -126.0, 0.001);

    EditorData degrees;
    degrees.location.setZoneFromText("10U");
    degrees.location.positionsInDegrees = true;
    degrees.load(file);
    EXPECT_EQ(degrees.grid.matrix.rows(), 91);
    EXPECT_EQ(degrees.grid.matrix.cols(), 120);
    EXPECT_EQ(degrees.header.ncols, 120);
    // Metres now, in zone 10's Transverse Mercator: about 2.5 km a column at latitude
    // 48-50, the southern row the widest. PROJ (GDAL's osr) for the centres of the outer
    // cells (from the header's text, in double precision), the corner half a step beyond
    // them: steps 2485.6632 and 2430.1239, corner 276296.769 5321211.449.
    EXPECT_NEAR(degrees.header.dx, 2485.6632, 0.01);
    EXPECT_NEAR(degrees.header.dy, 2430.1239, 0.01);
    EXPECT_NEAR(degrees.header.easting, 276296.769, 0.05);
    EXPECT_NEAR(degrees.header.northing, 5321211.449, 0.5);
    // The southern row spans every column; the northern row, nearer the pole, fewer.
    int northNaN = 0, southNaN = 0;
    for (int c = 0; c < 120; ++c) {
        northNaN += std::isnan(degrees.grid.matrix(0, c).base);
        southNaN += std::isnan(degrees.grid.matrix(90, c).base);
    }
    EXPECT_EQ(southNaN, 0);
    EXPECT_GT(northNaN, 0);
}

TEST(GridEdits, RaiseSetAndReset) {
    EditorData ds;
    ds.loadText(esriHeader(4, 2, "NODATA_value -9\n") + "20 20 20 20\n20 -9 30 20\n");
    const CellPolygon all = {{0, 0}, {4, 0}, {4, 2}, {0, 2}};
    ds.grid.raiseTerrain(5, all);
    ds.grid.raiseTerrain(5, all);
    EXPECT_EQ(ds.grid.valueAt(3, 1), 10.0f);  // column 3, row 1
    EXPECT_EQ(ds.grid.matrix(1, 3).diff, -10.0f);
    ds.grid.resetEdits();
    EXPECT_EQ(ds.grid.valueAt(3, 1), 20.0f);

    ds.grid.setDepth(7, {{1, 0}, {3, 0}, {3, 2}, {1, 2}});  // columns 1 and 2
    EXPECT_TRUE(sameGrid(values(ds.grid), {{20, 7, 7, 20}, {20, kNaN, 7, 20}}));
    ds.grid.raiseTerrain(1, {});  // an empty polygon selects nothing
    EXPECT_TRUE(sameGrid(values(ds.grid), {{20, 7, 7, 20}, {20, kNaN, 7, 20}}));

    EXPECT_THROW(ds.grid.valueAt(1, 3), std::out_of_range);  // row 3 of 2
    EXPECT_THROW(ds.grid.valueAt(4, 0), std::out_of_range);
}

TEST(PointInPolygon, CrossingRule) {
    const CellPolygon triangle = {{0, 0}, {4, 0}, {0, 4}};
    struct Case {
        int x, y;
        bool inside;
    };
    for (const Case& c : {Case{0, 0, true}, Case{3, 0, true}, Case{0, 3, true}, Case{1, 2, true}, Case{4, 0, false},
                          Case{2, 2, false}, Case{-1, 0, false}, Case{0, 4, false}})
        EXPECT_EQ(EditableGrid::pointInPolygon(triangle, c.x, c.y), c.inside) << c.x << "," << c.y;

    // The rectangle holds columns 0..c-1 and rows 0..r-1, closed or not.
    for (const CellPolygon& rect :
         {CellPolygon{{0, 0}, {5, 0}, {5, 3}, {0, 3}}, CellPolygon{{0, 0}, {5, 0}, {5, 3}, {0, 3}, {0, 0}}})
        for (int y = -1; y <= 4; ++y)
            for (int x = -1; x <= 6; ++x)
                EXPECT_EQ(EditableGrid::pointInPolygon(rect, x, y), x >= 0 && x < 5 && y >= 0 && y < 3)
                    << x << "," << y;

    EXPECT_FALSE(EditableGrid::pointInPolygon({}, 0, 0));

    // Differences times offsets beyond 32 bits: a diamond two thousand million cells wide.
    const CellPolygon diamond = {{1000000000, 0}, {2000000000, 1000000000}, {1000000000, 2000000000}, {0, 1000000000}};
    EXPECT_TRUE(EditableGrid::pointInPolygon(diamond, 1000000000, 1000000000));
    EXPECT_TRUE(EditableGrid::pointInPolygon(diamond, 100, 1000000000));
    EXPECT_TRUE(EditableGrid::pointInPolygon(diamond, 1000000000, 100));
    EXPECT_FALSE(EditableGrid::pointInPolygon(diamond, 10, 100));
    EXPECT_FALSE(EditableGrid::pointInPolygon(diamond, 1999999990, 1999999990));

    // The full 32-bit range: products beyond 64 bits. This triangle holds the whole of a
    // small grid, and the edit must reach every cell of it.
    const int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    const CellPolygon huge = {{hi, lo}, {hi, hi}, {lo, hi}};
    EditableGrid c;
    c.matrix = EditCellMatrix(5, 5);
    c.raiseTerrain(-1, huge);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            EXPECT_TRUE(EditableGrid::pointInPolygon(huge, x, y)) << x << "," << y;
            EXPECT_EQ(c.matrix(y, x).diff, 1.0f) << x << "," << y;
        }
}

// The edits visit only the polygon's bounding box, a row at a time; they must select
// exactly the cells of the rule, also for polygons reaching outside the grid.
TEST(PointInPolygon, EditsSelectTheCellsOfTheRule) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(-4, 21);
    for (int trial = 0; trial < 300; ++trial) {
        CellPolygon poly(static_cast<std::size_t>(3 + trial % 7));
        for (CellPoint& p : poly) p = {coord(rng), coord(rng)};
        EditableGrid c;
        c.matrix = EditCellMatrix(13, 17);
        c.raiseTerrain(-1, poly);
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 17; ++x)
                ASSERT_EQ(c.matrix(y, x).diff == 1.0f, EditableGrid::pointInPolygon(poly, x, y))
                    << "trial " << trial << " cell " << x << "," << y;

        // The runs the volumes walk: the same cells, in order, touching runs joined.
        IntMatrix covered(13, 17);
        const std::vector<CellRun> runs = EditableGrid::insideRuns(poly, 13, 17);
        for (std::size_t k = 0; k < runs.size(); ++k) {
            const CellRun& r = runs[k];
            ASSERT_LE(r.firstColumn, r.lastColumn) << "trial " << trial;
            if (k > 0) {
                const CellRun& before = runs[k - 1];
                ASSERT_TRUE(before.row < r.row || before.lastColumn + 1 < r.firstColumn) << "trial " << trial;
            }
            for (int x = r.firstColumn; x <= r.lastColumn; ++x) ++covered.at(r.row, x);
        }
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 17; ++x)
                ASSERT_EQ(covered(y, x), EditableGrid::pointInPolygon(poly, x, y) ? 1 : 0)
                    << "trial " << trial << " cell " << x << "," << y;
    }
    EXPECT_TRUE(EditableGrid::insideRuns({}, 13, 17).empty());
    EXPECT_TRUE(EditableGrid::insideRuns({{0, 0}, {5, 0}, {5, 3}}, 0, 0).empty());
}

// The fill's one-pass field scan must cut exactly the fields of the splitting rule.
TEST(FieldScan, SameFieldsAsTheRule) {
    std::mt19937 rng(11);
    const std::string alphabet = std::string("120.-e ,;\t\"x-5") + std::string(1, '\0') + "\x01";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), length(0, 24);
    std::string scratch1, scratch2;
    for (int trial = 0; trial < 20000; ++trial) {
        std::string line;
        for (std::size_t n = length(rng); n > 0; --n) line += alphabet[pick(rng)];
        for (char delimiter : {',', ';', ' ', '\t'}) {
            std::vector<std::string> rule, fast;
            forEachField(line, delimiter, scratch1, [&](std::string_view f) { rule.emplace_back(f); });
            detail::forEachFieldFast(line, delimiter, scratch2, [&](std::string_view f) { fast.emplace_back(f); });
            ASSERT_EQ(fast, rule) << "line '" << line << "' delimiter '" << delimiter << "'";
            // The same fields with their plain values read on the way.
            std::vector<std::string> numbered;
            detail::forEachNumberField(line, delimiter, scratch2, [&](std::string_view f, bool plain, double v) {
                double expected = 0;
                ASSERT_EQ(plain, detail::readPlainDecimal(f, expected)) << f;
                if (plain) {
                    ASSERT_EQ(v, expected) << f;
                }
                numbered.emplace_back(f);
            });
            ASSERT_EQ(numbered, rule) << "line '" << line << "' delimiter '" << delimiter << "'";
        }
    }
}

// The fill's reader of plain decimals must give bit for bit the general reader's value,
// and take only texts that reader takes.
TEST(FieldScan, PlainDecimalsReadAsTheGeneralReader) {
    std::mt19937 rng(5);
    const std::string alphabet = "0123456789.-+e,";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), length(1, 18);
    std::uniform_int_distribution<int> digit(0, 9);
    int plain = 0;
    for (int trial = 0; trial < 200000; ++trial) {
        std::string s;
        if (trial % 2) {  // mostly well-formed numbers, up to 17 digits
            if (trial % 3 == 0) s += '-';
            for (std::size_t n = length(rng); n > 0; --n) s += static_cast<char>('0' + digit(rng));
            if (trial % 5) s.insert(s.size() - std::min<std::size_t>(s.size() - 1, length(rng) % 6), ".");
        } else {
            for (std::size_t n = length(rng); n > 0; --n) s += alphabet[pick(rng)];
        }
        double fast = 0, general = 0;
        if (!detail::readPlainDecimal(s, fast)) continue;
        ++plain;
        ASSERT_TRUE(tryTextToFloat(s, NumberFormat{}, general)) << s;
        ASSERT_EQ(std::signbit(fast), std::signbit(general)) << s;
        ASSERT_EQ(fast, general) << s;
    }
    EXPECT_GT(plain, 50000);
    double v = 0;
    for (const char* notPlain : {"", "-", ".5", "5.", "+5", "1e5", "1,5", "1.2.3", "1234567890123456", "0x1"})
        EXPECT_FALSE(detail::readPlainDecimal(notPlain, v)) << notPlain;
}
