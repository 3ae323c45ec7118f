#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "atomicFileWriter.h"
#include "errors.h"
#include "rasterHeader.h"
#include "gridExport.h"
#include "fileLockHolder.h"
#include "gridWriter.h"
#include "rasterProbe.h"
#include "messages.h"
#include "rasterisation.h"
#include "textReader.h"
#include "numberText.h"

using namespace geo;
namespace fs = std::filesystem;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

FloatMatrix grid(std::vector<std::vector<float>> rows) {
    FloatMatrix m(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
    for (int r = 0; r < m.rows(); ++r)
        for (int c = 0; c < m.cols(); ++c) m(r, c) = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
    return m;
}

CellRange range(int left, int right, int bottom, int top) {
    CellRange r;
    r.firstColumn = left;
    r.lastColumn = right;
    r.firstRow = bottom;
    r.lastRow = top;
    return r;
}

// A fresh folder per test, removed afterwards.
struct Folder {
    fs::path dir;
    Folder() {
        dir = fs::temp_directory_path() /
              ("df-export-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Folder() { fs::remove_all(dir); }
    std::string file(const std::string& name) const { return (dir / name).string(); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        return out;
    }
};

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeAll(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

RasterHeader esriHeader(double easting, double northing, double cellsize) {
    RasterHeader h;
    h.isEsri = true;
    h.easting = easting;
    h.northing = northing;
    h.cellsize = h.dx = h.dy = cellsize;  // as a "cellsize" line sets them
    h.nodataText = "-9999";
    h.nodataValue = -9999;
    return h;
}

constexpr NumberFormat kPoint{'.'};
constexpr NumberFormat kComma{','};

}  // namespace

TEST(GridExport, FormsByteForByte) {
    Folder f;
    const FloatMatrix m = grid({{1.25f, kNaN, 3}, {4, 5.56f, -6}});
    RasterHeader plain;
    struct Case {
        const char* name;
        bool xyz;
        CellRange r;
        std::string bytes;
    };
    const Case cases[] = {
        {"semicolon grid, halves to even", false, range(0, 2, 0, 1), "1.2;n;3\r\n4;5.6;-6"},
        {"xyz with whole-number positions", true, range(0, 2, 0, 1),
         "0,0,1.2\r\n1,0,n\r\n2,0,3\r\n0,-1,4\r\n1,-1,5.6\r\n2,-1,-6"},
        {"single cell, xyz", true, range(1, 1, 1, 1), "1,-1,5.6"},
        {"grid form leaves out what lies beyond the grid", false, range(1, 5, 1, 4), "5.6;-6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeGridRange(f.file("out.csv"), c.r, c.xyz, kPoint, noProgress(), plain, m);
        EXPECT_EQ(readAll(f.file("out.csv")), c.bytes);
    }
}

TEST(GridExport, EsriHeaderPositionsAndNoData) {
    Folder f;
    FloatMatrix m(5, 4, 1.0f);  // 5 rows, 4 columns
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c) m(r, c) = static_cast<float>(r * 10 + c);
    m(2, 1) = kNaN;
    RasterHeader h = esriHeader(1000, 2000, 10);
    writeGridRange(f.file("out.asc"), range(1, 2, 1, 3), false, kPoint, noProgress(), h, m);
    EXPECT_EQ(readAll(f.file("out.asc")),
              "ncols        2\r\nnrows        3\r\nxllcorner    1010\r\nyllcorner    2010\r\ncellsize     10\r\n"
              "NODATA_value -3e+038\r\n11 12\r\n-3e+038 22\r\n31 32");
    // Writing the ESRI form resets the record's no-data value, and the reset stays.
    EXPECT_EQ(h.nodataText, "-3e+038");
    EXPECT_EQ(h.nodataValue, RasterHeader::defaultNodata());

    writeGridRange(f.file("out.xyz"), range(0, 3, 0, 4), true, kPoint, noProgress(), h, m);
    const std::string xyz = readAll(f.file("out.xyz"));
    EXPECT_EQ(xyz.substr(0, xyz.find('\r')), "1000,2040,0");  // row 0, column 0: the north
    EXPECT_EQ(xyz.substr(xyz.rfind('\n') + 1), "1030,2000,43");  // row 4, column 3
    EXPECT_NE(xyz.find("\r\n1010,2020,n\r\n"), std::string::npos);

    // Positions are written to the last bit a double holds, in as few digits as read back.
    RasterHeader fine = esriHeader(0, 0, 0.1);
    writeGridRange(f.file("fine.asc"), range(2, 2, 4, 4), false, kPoint, noProgress(), fine, m);
    EXPECT_EQ(readAll(f.file("fine.asc")),
              "ncols        1\r\nnrows        1\r\nxllcorner    0.2\r\nyllcorner    0\r\n"
              "cellsize     0.1\r\nNODATA_value -3e+038\r\n42");
    RasterHeader utm = esriHeader(500000.125, 9110771.408552948, 89.994067349451);
    writeGridRange(f.file("utm.asc"), range(0, 0, 4, 4), false, kPoint, noProgress(), utm, m);
    const std::string utmHeader =
        "ncols        1\r\nnrows        1\r\nxllcorner    500000.125\r\nyllcorner    9110771.408552948\r\n"
        "cellsize     89.994067349451\r\n";
    EXPECT_EQ(readAll(f.file("utm.asc")).substr(0, utmHeader.size()), utmHeader);
}

// Cells of unequal steps (a "dx"/"dy" header, or a grid re-gridded from degrees, whose
// cell size is the diagonal): positions step by dx and dy, and the header says so.
TEST(GridExport, UnequalStepsArePositionedAndWrittenAsDxDy) {
    Folder f;
    FloatMatrix m(3, 2, 1.0f);
    RasterHeader h = esriHeader(1000, 2000, 5);
    h.dx = 3;
    h.dy = 4;
    writeGridRange(f.file("out.asc"), range(1, 1, 0, 1), false, kPoint, noProgress(), h, m);
    EXPECT_EQ(readAll(f.file("out.asc")),
              "ncols        1\r\nnrows        2\r\nxllcorner    1003\r\nyllcorner    2004\r\ndx           3\r\n"
              "dy           4\r\nNODATA_value -3e+038\r\n1\r\n1");
    writeGridRange(f.file("out.xyz"), range(0, 1, 0, 2), true, kPoint, noProgress(), h, m);
    EXPECT_EQ(readAll(f.file("out.xyz")), "1000,2008,1\r\n1003,2008,1\r\n1000,2004,1\r\n1003,2004,1\r\n"
                                          "1000,2000,1\r\n1003,2000,1");
    // Written steps read back as the same grid.
    RasterHeader back;
    TextReader reader(f.file("out.asc"));
    ASSERT_TRUE(back.readHeader(reader, kPoint));
    EXPECT_EQ(back.dx, 3.0f);
    EXPECT_EQ(back.dy, 4.0f);
    EXPECT_EQ(back.easting, 1003.0f);

    // A reduced copy scales both steps; the corner moves north by whole rows of dy.
    EditableGrid c;
    c.matrix = EditCellMatrix(3, 2, EditCell{1, 0});
    ASSERT_TRUE(saveDecimated(f.file("reduced.asc"), 2, c, h, kPoint, noProgress()));
    EXPECT_EQ(readAll(f.file("reduced.asc")),
              "ncols        1\r\nnrows        1\r\nxllcorner    1000\r\nyllcorner    2004\r\ndx           6\r\n"
              "dy           8\r\nNODATA_value -3e+038\r\n1");
}

// Under a decimal comma the grid form's semicolons keep values apart; the xyz form puts
// semicolons between its fields, where commas would run into the values, and our own
// xyz reader takes such a file back.
TEST(GridExport, CommaFormatWritesFilesWeReadBack) {
    Folder f;
    const FloatMatrix m = grid({{1.25f, kNaN, 3}, {4, 5.56f, -6}});
    RasterHeader plain;
    writeGridRange(f.file("out.csv"), range(0, 2, 0, 1), false, kComma, noProgress(), plain, m);
    EXPECT_EQ(readAll(f.file("out.csv")), "1,2;n;3\r\n4;5,6;-6");
    RasterHeader h = esriHeader(500000.5f, 20, 0.5f);
    writeGridRange(f.file("out.xyz"), range(0, 2, 1, 1), true, kComma, noProgress(), h, m);
    EXPECT_EQ(readAll(f.file("out.xyz")), "500000,5;20;4\r\n500001;20;5,6\r\n500001,5;20;-6");

    CollectedMessages messages;
    const PointCloud back =
        Rasterisation::pointCloudFromXyzText(readAll(f.file("out.xyz")), 0, true, kComma, noProgress(), messages);
    EXPECT_TRUE(messages.texts.empty());
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[2].x, 500001.5);
    EXPECT_EQ(back[2].y, 20);
    EXPECT_EQ(back[2].z, -6);
    EXPECT_NEAR(back[1].z, 5.6, 1e-12);
}

// Decimals beyond the default tenth, and the xyz choices that let other programs read
// our points: no lines for cells without data, and positions at the cells' centres.
TEST(GridExport, DecimalsAndXyzChoices) {
    Folder f;
    const FloatMatrix m = grid({{1.25f, kNaN, 12.345678f}, {-0.004f, 2.5f, 1234567.9f}});
    RasterHeader h = esriHeader(1000, 2000, 10);
    struct Case {
        const char* name;
        bool xyz;
        TextGridOptions options;
        std::string body;  // the file after the ESRI header
    };
    const Case cases[] = {
        {"default: tenths, halves to even", false, {}, "1.2 -3e+038 12.3\r\n0 2.5 1234567.9"},
        {"no decimals", false, {0}, "1 -3e+038 12\r\n0 2 1234568"},
        {"three", false, {3}, "1.25 -3e+038 12.346\r\n-0.004 2.5 1234567.875"},
        // A float's every digit: each reads back as the same float.
        {"nine", false, {9}, "1.25 -3e+038 12.345678329\r\n-0.004 2.5 1234567.875"},
        {"xyz, corners", true, {2}, "1000,2010,1.25\r\n1010,2010,n\r\n1020,2010,12.35\r\n"
                                      "1000,2000,0\r\n1010,2000,2.5\r\n1020,2000,1234567.88"},
        {"xyz, centres without no data", true, {1, true, true},
         "1005,2015,1.2\r\n1025,2015,12.3\r\n1005,2005,0\r\n1015,2005,2.5\r\n1025,2005,1234567.9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeGridRange(f.file("out"), range(0, 2, 0, 1), c.xyz, kPoint, noProgress(), h, m, c.options);
        const std::string text = readAll(f.file("out"));
        EXPECT_EQ(c.xyz ? text : text.substr(text.find("NODATA_value -3e+038\r\n") + 22), c.body);
    }
}

// --window: the cells a window in map coordinates overlaps, along cell edges exactly.
TEST(GridExport, MapWindowToCells) {
    // 4 rows, 5 columns of 10 m from (1000, 2000): x 1000 to 1050, y 2000 to 2040.
    const EditCellMatrix cells(4, 5);
    const RasterHeader h = esriHeader(1000, 2000, 10);
    struct Case {
        const char* name;
        MapWindow window;
        std::optional<CellRange> cells;
    };
    const Case cases[] = {
        {"the whole extent", {1000, 2000, 1050, 2040}, range(0, 4, 0, 3)},
        {"beyond it on every side", {0, 0, 9000, 9000}, range(0, 4, 0, 3)},
        {"along cell edges", {1010, 2010, 1030, 2030}, range(1, 2, 1, 2)},
        {"inside cells", {1012, 2001, 1029, 2019}, range(1, 2, 2, 3)},
        {"an edge's rounding noise", {1010.000001, 2010, 1029.999999, 2030}, range(1, 2, 1, 2)},
        {"the south-west cell", {1000, 2000, 1005, 2005}, range(0, 0, 3, 3)},
        {"east of the grid", {1050, 2000, 1100, 2040}, std::nullopt},
        {"north of the grid", {1000, 2040.5, 1050, 2100}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<CellRange> got = rangeInMapWindow(cells, h, c.window);
        ASSERT_EQ(got.has_value(), c.cells.has_value());
        if (got) {
            EXPECT_EQ(*got, *c.cells);
        }
    }
    EXPECT_FALSE(rangeInMapWindow(cells, RasterHeader{}, {0, 0, 10, 10}));  // positions are cell numbers
}

TEST(GridExport, NothingForEmptyDataAndBadRanges) {
    Folder f;
    RasterHeader plain;
    writeGridRange(f.file("none.csv"), range(0, 0, 0, 0), false, kPoint, noProgress(), plain, FloatMatrix());
    EXPECT_FALSE(fs::exists(f.file("none.csv")));
    const FloatMatrix m = grid({{1, 2, 3}, {4, 5, 6}});
    EXPECT_THROW(writeGridRange(f.file("a.csv"), range(-1, 1, 0, 1), false, kPoint, noProgress(), plain, m), std::out_of_range);
    EXPECT_THROW(writeGridRange(f.file("a.xyz"), range(0, 3, 0, 1), true, kPoint, noProgress(), plain, m), std::out_of_range);
    EXPECT_TRUE(f.names().empty());
}

// A write that fails part-way leaves the previous file as it was and nothing beside it.
TEST(GridExport, FailedWriteKeepsThePreviousFile) {
    Folder f;
    const std::string target = f.file("depths.csv");
    writeAll(target, "previous contents");
    ::chmod(target.c_str(), 0640);
    FloatMatrix big(400, 500, 1234.5f);
    RasterHeader plain;

    // The file-size limit stands in for a full disk: writes beyond it fail with EFBIG.
    const pid_t child = fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        try {
            writeGridRange(target, range(0, 499, 0, 399), false, kPoint, noProgress(), plain, big);
        } catch (const std::system_error& e) {
            _exit(std::string(e.what()).find(target) != std::string::npos ? 42 : 2);
        }
        _exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42);
    EXPECT_EQ(readAll(target), "previous contents");
    EXPECT_EQ(f.names(), std::vector<std::string>{"depths.csv"});

    // A complete write takes the old file's place and its permissions.
    writeGridRange(target, range(0, 1, 0, 1), false, kPoint, noProgress(), plain, big);
    EXPECT_EQ(readAll(target), "1234.5;1234.5\r\n1234.5;1234.5");
    struct stat st {};
    ::stat(target.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(f.names(), std::vector<std::string>{"depths.csv"});

    for (const std::string& bad : {f.file("missing/depths.csv"), std::string("/sys/depths.csv")}) {
        try {
            writeGridRange(bad, range(0, 1, 0, 1), false, kPoint, noProgress(), plain, big);
            ADD_FAILURE() << bad;
        } catch (const std::system_error& e) {
            EXPECT_NE(std::string(e.what()).find("Cannot write file \"" + bad + "\""), std::string::npos) << e.what();
        }
    }
}

// Targets that are not plain files: a pipe is written to and stays a pipe, a folder is
// refused, a long name works, and an interrupted writer's new file can be removed.
TEST(GridExport, PipesFoldersLongNamesAndInterruptedWrites) {
    Folder f;
    FloatMatrix m(2, 2, 1.5f);
    RasterHeader plain;
    const std::string pipe = f.file("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = readAll(pipe); });
    writeGridRange(pipe, range(0, 1, 0, 1), false, kPoint, noProgress(), plain, m);
    reader.join();
    EXPECT_EQ(received, "1.5;1.5\r\n1.5;1.5");
    struct stat st {};
    ASSERT_EQ(::stat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    const std::string folder = f.file("folder");
    fs::create_directory(folder);
    EditableGrid grid;
    grid.matrix = EditCellMatrix(2, 2, EditCell{1, 0});
    try {
        saveSelection(folder, range(0, 1, 0, 1), false, grid, plain, kPoint, noProgress());
        ADD_FAILURE() << "a folder was written";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), EISDIR);
        EXPECT_NE(std::string(e.what()).find("Cannot write file \"" + folder + "\""), std::string::npos) << e.what();
    }

    const std::string longName = f.file(std::string(240, 'd') + ".csv");
    writeGridRange(longName, range(0, 0, 0, 0), false, kPoint, noProgress(), plain, m);
    EXPECT_EQ(readAll(longName), "1.5");

    {
        AtomicFileWriter writer(f.file("cut.csv"));
        writer.write("part of a grid");
        removeTemporaryFiles();  // as the command-line tool's interrupt handler does
        EXPECT_EQ(f.names().size(), 3u) << "only pipe, folder and the long-named file remain";
    }
    EXPECT_FALSE(fs::exists(f.file("cut.csv")));
}

TEST(ExportChecks, MessagesInOrder) {
    EditCellMatrix m(4, 6);  // 4 rows, 6 columns
    // The limits and the range as typed: depth, height, x0, x1, y0, y1.
    using Texts = std::array<std::string, 6>;
    const Texts ok{"12000", "12000", "0", "5", "0", "3"};
    struct Case {
        const char* name;
        Texts t;
        std::string message;  // empty: the checks pass
    };
    auto with = [&](auto change) {
        Texts t = ok;
        change(t);
        return t;
    };
    const std::vector<Case> cases = {
        {"all pass", ok, ""},
        {"limits emptied", with([](Texts& t) { t[0] = ""; }), kMsgCheckImportLimits},
        {"x not whole", with([](Texts& t) { t[3] = "2.5"; }), kMsgCheckXEntries},
        {"y not whole", with([](Texts& t) { t[4] = "1.5"; }), kMsgCheckYEntries},
        {"x1 at the column count", with([](Texts& t) { t[3] = "6"; }), kMsgCheckXRange},
        {"x0 below 0", with([](Texts& t) { t[2] = "-1"; }), kMsgCheckXRange},
        {"y1 at the row count", with([](Texts& t) { t[5] = "4"; }), kMsgCheckYRange},
        {"x equal", with([](Texts& t) { t[2] = t[3] = "5"; }), kMsgCheckXOrder},
        {"y reversed", with([](Texts& t) { t[4] = "3", t[5] = "1"; }), kMsgCheckYOrder},
        {"x checks before y", with([](Texts& t) { t[3] = "x", t[5] = "y"; }), kMsgCheckXEntries},
    };
    auto check = [](const EditCellMatrix& grid, const Texts& t, NumberFormat format) {
        return exportRangeFromText(grid, {t[0], t[1]}, {t[2], t[3], t[4], t[5]}, format);
    };
    for (const Case& c : cases) {
        if (c.message.empty()) {
            EXPECT_EQ(check(m, c.t, kPoint), range(0, 5, 0, 3)) << c.name;
            continue;
        }
        try {
            check(m, c.t, kPoint);
            ADD_FAILURE() << c.name;
        } catch (const Refusal& e) {
            EXPECT_EQ(e.what(), c.message) << c.name;
        }
    }
    // No data comes first, whatever is typed.
    try {
        check(EditCellMatrix(), with([](Texts& t) { t[0] = "x"; }), kPoint);
        ADD_FAILURE();
    } catch (const Refusal& e) {
        EXPECT_STREQ(e.what(), kMsgNoDataForExport);
    }
    // The limits are read in the user's format.
    EXPECT_EQ(check(m, with([](Texts& t) { t[0] = "12000,5"; }), kComma), range(0, 5, 0, 3));
    EXPECT_THROW(check(m, with([](Texts& t) { t[0] = "12000,5"; }), kPoint), Refusal);
}

TEST(ExportChecks, FileChecksBeforeWriting) {
    Folder f;
    EditableGrid c;
    c.matrix = EditCellMatrix(2, 3, EditCell{10, -2.5f});
    RasterHeader plain;
    auto refusal = [&](const std::string& path) {
        try {
            saveSelection(path, range(0, 2, 0, 1), false, c, plain, kPoint, noProgress());
        } catch (const Refusal& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(refusal(f.file("depth:1.csv")), kMsgInvalidFileName);
    EXPECT_TRUE(f.names().empty());

    // The values written include the edits.
    const std::string path = f.file("grid 1.csv");
    EXPECT_EQ(refusal(path), "");
    EXPECT_EQ(readAll(path), "7.5;7.5;7.5\r\n7.5;7.5;7.5");

    // Another process holds the file: nothing is written.
    {
        FileLockHolder holder(path);
        c.matrix(0, 0).diff = 0;
        EXPECT_EQ(refusal(path), kMsgFileInUse);
    }
    EXPECT_EQ(readAll(path), "7.5;7.5;7.5\r\n7.5;7.5;7.5");
}

TEST(Decimate, FactorChecks) {
    struct Case {
        const char* text;
        int factor;           // when accepted
        std::string message;  // when refused
    };
    for (const Case& c : {Case{"4", 4, ""}, Case{" 2 ", 2, ""}, Case{"1", 0, kMsgFactorTooSmall},
                          Case{"-3", 0, kMsgFactorTooSmall}, Case{"2.5", 0, kMsgFactorNotANumber},
                          Case{"abc", 0, kMsgFactorNotANumber}, Case{"", 0, kMsgFactorNotANumber}}) {
        try {
            EXPECT_EQ(decimationFactorFromText(c.text, kPoint), c.factor) << c.text;
            EXPECT_TRUE(c.message.empty()) << c.text;
        } catch (const Refusal& e) {
            EXPECT_EQ(e.what(), c.message) << c.text;
        }
    }
    // A whole number in decimal form passes the test but not the integer conversion.
    EXPECT_THROW(decimationFactorFromText("4.0", kPoint), ConvertError);
    EXPECT_THROW(decimationFactorFromText("4,0", kComma), ConvertError);
}

TEST(Decimate, ReducedCopyCarriesItsOwnCellSizeAndCorner) {
    Folder f;
    EditableGrid c;
    c.matrix = EditCellMatrix(7, 5);  // 7 rows, 5 columns
    for (int r = 0; r < 7; ++r)
        for (int col = 0; col < 5; ++col) c.matrix(r, col) = {static_cast<float>(r * 10 + col), 1};
    c.matrix(0, 0).base = kNaN;
    RasterHeader h = esriHeader(1000, 2000, 10);
    ASSERT_TRUE(saveDecimated(f.file("reduced.asc"), 2, c, h, kPoint, noProgress()));
    // 3 x 2 blocks; the southern row and the eastern column make no whole block, so the
    // corner lies one source row north of the grid's; edits are included.
    EXPECT_EQ(readAll(f.file("reduced.asc")),
              "ncols        2\r\nnrows        3\r\nxllcorner    1000\r\nyllcorner    2010\r\ncellsize     20\r\n"
              "NODATA_value -3e+038\r\n8.3 8.5\r\n26.5 28.5\r\n46.5 48.5");
    // The data set's own header is untouched, its no-data text included.
    EXPECT_EQ(h.cellsize, 10.0f);
    EXPECT_EQ(h.northing, 2000.0f);
    EXPECT_EQ(h.nodataText, "-9999");

    RasterHeader plain;
    ASSERT_TRUE(saveDecimated(f.file("reduced.csv"), 3, c, plain, kPoint, noProgress()));
    EXPECT_EQ(readAll(f.file("reduced.csv")), "13.4\r\n42");

    EditableGrid tiny;
    tiny.matrix = EditCellMatrix(1, 1, EditCell{5, 0});
    EXPECT_FALSE(saveDecimated(f.file("tiny.csv"), 2, tiny, plain, kPoint, noProgress()));
    EXPECT_FALSE(fs::exists(f.file("tiny.csv")));
}
