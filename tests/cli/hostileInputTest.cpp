// depthforge-cli against big and hostile input, and where its writes go: each case is a
// way a user or a damaged file made it take memory out of proportion, answer in another
// library's words, write what it cannot read back, or write over what it should not.
#include <gtest/gtest.h>

#include <shapefil.h>

#include "cliFixture.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using clitest::CliRun;
using clitest::readAll;

namespace {

const std::string kGrid = "ncols 3\nnrows 2\nxllcorner 100\nyllcorner 200\ncellsize 10\nNODATA_value -9\n1 2 3\n4 -9 6\n";
const std::string kGridWritten =
    "ncols        3\r\nnrows        2\r\nxllcorner    100\r\nyllcorner    200\r\ncellsize     10\r\n"
    "NODATA_value -3e+038\r\n1 2 3\r\n4 -3e+038 6";

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // its shadow memory takes no address-space limit
#else
constexpr bool kSanitized = false;
#endif

// A command line that must fail: exit code 1, standard error one line (exactly `err`, or
// beginning with it when it ends in "..."), and nothing new in the folder.
struct Refused {
    const char* name;
    std::string args;
    std::string err;
};

class CliHostile : public clitest::CliFixture {
protected:
    // A shell script run as it stands, in the scratch folder; its exit code.
    int shell(const std::string& script) const {
        const std::string path = write(".script.sh", "cd '" + dir.string() + "' || exit 99\n" + script + "\n");
        const int status = std::system(("bash '" + path + "'").c_str());
        fs::remove(path);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void expectRefused(const std::vector<Refused>& cases, const std::string& prefix = "LC_ALL=C") const {
        for (const Refused& c : cases) {
            SCOPED_TRACE(c.name);
            const std::vector<std::string> before = names();
            const CliRun r = run(c.args, prefix);
            EXPECT_EQ(r.code, 1) << r.err;
            if (c.err.size() > 3 && c.err.compare(c.err.size() - 3, 3, "...") == 0)
                EXPECT_EQ(r.err.rfind("error: " + c.err.substr(0, c.err.size() - 3), 0), 0u) << r.err;
            else
                EXPECT_EQ(r.err, "error: " + c.err + "\n");
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_EQ(names(), before) << "nothing written";
        }
    }
    std::string quoted(const std::string& name) const { return "'" + file(name) + "'"; }
};

}  // namespace

// Memory and time follow the file, not what its header claims; a short file of plausible
// size is still filled with zeros.
TEST_F(CliHostile, HeaderSizesAreCheckedAgainstTheFile) {
    write("h.asc", "ncols 46341\nnrows 65536\nxllcorner 0\nyllcorner 0\ncellsize 1\n1\n");
    write("three.asc", "ncols 20000\nnrows 20000\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2 3\n");
    expectRefused({
        {"the issue's header", "info " + quoted("h.asc"),
         "The file declares a grid of 65536 rows and 46341 columns (3037003776 cells), far more than its 2 bytes of "
         "values can hold"},
        {"three values for 400 million cells", "info " + quoted("three.asc"),
         "The file declares a grid of 20000 rows and 20000 columns (400000000 cells), far more than its 6 bytes of "
         "values can hold"},
    });
    std::string plausible = "ncols 1000\nnrows 1500\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
    for (int k = 0; k < 15000; ++k) plausible += "7 ";
    write("plausible.asc", plausible);
    const CliRun r = run("info --json " + quoted("plausible.asc"));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "warning: The file has 15000 values for a grid of 1500 rows and 1000 columns: the cells without a "
                     "value are 0\n");
    EXPECT_EQ(nlohmann::json::parse(r.out)["rows"], 1500);
}

// A header whose numbers cannot be a grid's says so at its line; a value that would make
// a cell infinite, or a vector import beyond what a header holds, is refused: nothing is
// written that the program could not read back.
TEST_F(CliHostile, NothingIsWrittenThatCannotBeReadBack) {
    const std::string head = "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\n";
    write("nan.asc", head + "cellsize nan\n1 2\n3 4\n");
    write("zero.asc", head + "cellsize 0\n1 2\n3 4\n");
    write("negative.asc", head + "cellsize -10\n1 2\n3 4\n");
    write("dy.asc", head + "dx 1\ndy -0\n1 2\n3 4\n");
    write("a.csv", "1,2\n3,4\n");
    write("big.xyz", "1e300,1e300,1\n-1e300,-1e300,2\n1e300,-1e300,3\n");
    write("small.xyz", "1e-300,1e-300,1\n-1e-300,-1e-300,2\n1e-300,-1e-300,3\n");
    write("empty.xyz", "");
    write("deep.xyz", "0,0,1\n1,0,2\n0,1,1e53\n1,1,4\n");
    const std::string out = " " + quoted("out.asc");
    const std::string beyond = " would take depths beyond what a cell holds (-3.4E38 to 3.4E38 m): nothing was changed";
    expectRefused({
        {"cellsize nan", "export " + quoted("nan.asc") + out,
         "The ESRI header is not valid at line 5, 'cellsize nan': cellsize needs a number"},
        {"cellsize 0", "export " + quoted("zero.asc") + out,
         "The ESRI header is not valid at line 5, 'cellsize 0': the cell size must be a number above 0 and below "
         "3.4E38"},
        {"cellsize -10", "export " + quoted("negative.asc") + out,
         "The ESRI header is not valid at line 5, 'cellsize -10': the cell size must be a number above 0 and below "
         "3.4E38"},
        {"dy -0", "info " + quoted("dy.asc"),
         "The ESRI header is not valid at line 6, 'dy -0': dy must be a number above 0 and below 3.4E38"},
        {"raise:1e39", "export " + quoted("a.csv") + out + " raise:1e39", "\"Raise 1E39 m\"" + beyond},
        {"lower:3e38 twice", "export " + quoted("a.csv") + out + " lower:3e38 lower:3e38", "\"Lower 3E38 m\"" + beyond},
        {"xyz at 1e300", "grid " + quoted("big.xyz") + out,
         "The points' positions lie beyond what a grid's header holds (between -3.4E38 and 3.4E38): no grid can be "
         "made from them"},
        {"xyz at 1e-300", "grid " + quoted("small.xyz") + out,
         "The points lie too close together for a grid: with target x or y length 800 its cell size would be 0"},
        {"xyz depths beyond a cell", "grid --target 4 " + quoted("deep.xyz") + out,
         "The data's heights lie beyond what a cell holds (-3.4E38 to 3.4E38 m): no grid can be made from them"},
        {"an empty xyz file", "grid " + quoted("empty.xyz") + out,
         "No points were read from " + file("empty.xyz")},
    });
}

// The no-data mark "n" of the semicolon and xyz exports reads back as no data, and a
// semicolon grid with decimal commas reads back in the locale that wrote it.
TEST_F(CliHostile, OurOwnExportsReadBack) {
    write("n.csv", "1,2\n3,99999\n");
    ASSERT_EQ(run("export " + quoted("n.csv") + " " + quoted("o.csv")).code, 0);
    EXPECT_EQ(readAll(file("o.csv")), "1;2\r\n3;n");
    ASSERT_EQ(run("export --xyz " + quoted("n.csv") + " " + quoted("o.xyz")).code, 0);
    for (const char* written : {"o.csv", "o.xyz"}) {
        SCOPED_TRACE(written);
        const CliRun r = run("info --json " + quoted(written));
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(nlohmann::json::parse(r.out)["nodata_cells"], 1);
    }
    const CliRun grid = run("grid --target 2 " + quoted("o.xyz") + " " + quoted("g.asc"));
    EXPECT_EQ(grid.code, 0) << grid.err;

    // A one-column reduced copy with decimal commas, and a grid of them beside semicolons.
    write("comma.csv", "1,5;2,5;7\n3,5;4,5;9\n");
    const std::string de = "LC_ALL=de_DE.UTF-8";
    ASSERT_EQ(
        run("decimate --regional-numbers " + quoted("comma.csv") + " " + quoted("one.csv") + " --factor 2", de).code,
        0);
    ASSERT_EQ(run("export --regional-numbers " + quoted("comma.csv") + " " + quoted("copy.csv"), de).code, 0);
    EXPECT_EQ(readAll(file("copy.csv")), "1,5;2,5;7\r\n3,5;4,5;9");
    for (const auto& [name, rows, cols, mean] :
         {std::tuple{"one.csv", 1, 1, 3.0}, std::tuple{"copy.csv", 2, 3, 4.6666666666666667}}) {
        SCOPED_TRACE(name);
        const CliRun r = run("info --regional-numbers --json " + quoted(name), de);
        ASSERT_EQ(r.code, 0) << r.err;
        const auto j = nlohmann::json::parse(r.out);
        EXPECT_EQ(j["rows"], rows);
        EXPECT_EQ(j["cols"], cols);
        EXPECT_NEAR(j["mean"].get<double>(), mean, 1e-6);  // the mean of float cells
    }
}

// A pipe or a FIFO is read as a stream, once: the plain-text test and the load share it.
TEST_F(CliHostile, PipesAndFifosAreReadOnce) {
    const CliRun piped = run("info --json <(printf '1,2\\n3,4\\n')");
    ASSERT_EQ(piped.code, 0) << piped.err;
    EXPECT_EQ(nlohmann::json::parse(piped.out)["rows"], 2);
    ASSERT_EQ(::mkfifo(file("fifo").c_str(), 0600), 0);
    const CliRun fifo =
        run("info --json " + quoted("fifo"), "(printf '5;6;7\\n' > '" + file("fifo") + "' &); LC_ALL=C timeout 20");
    ASSERT_EQ(fifo.code, 0) << fifo.err;
    EXPECT_EQ(nlohmann::json::parse(fifo.out)["cols"], 3);
    write("points.xyz", "0,0,1\n10,0,2\n0,10,3\n10,10,4\n");
    const CliRun xyz = run("grid --target 4 <(cat " + quoted("points.xyz") + ") " + quoted("g.asc"));
    EXPECT_EQ(xyz.code, 0) << xyz.err;
}

// Damaged shapefiles and bad values: one error line in our words naming the file, before
// any memory is taken for what a header claims.
TEST_F(CliHostile, DamagedShapefilesAreRefusedInOurWords) {
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        const std::string fixture = std::string(DF_TEST_DATA_DIR) + "/vector/luxembourg_elev_c20m_3d" + ext;
        fs::copy_file(fixture, file(std::string("claims") + ext));
        fs::copy_file(fixture, file(std::string("index") + ext));
    }
    {
        // 200 million records in the table's header.
        std::fstream dbf(file("claims.dbf"), std::ios::binary | std::ios::in | std::ios::out);
        dbf.seekp(4);
        dbf.write("\x00\xC2\xEB\x0B", 4);
        // An index length beyond the file.
        std::fstream shx(file("index.shx"), std::ios::binary | std::ios::in | std::ios::out);
        shx.seekp(24);
        shx.write("\x7F\xFF\xFF\xFF", 4);
    }
    // A numeric field holding a line break and a long text.
    const std::string base = file("values");
    SHPHandle shp = SHPCreate((base + ".shp").c_str(), SHPT_ARC);
    DBFHandle dbf = DBFCreate((base + ".dbf").c_str());
    DBFAddField(dbf, "DEPTH", FTDouble, 19, 0);
    for (int k = 0; k < 3; ++k) {
        const double x[] = {0, 500, 1000}, y[] = {k * 300.0, k * 300.0 + 50, k * 300.0};
        SHPObject* o = SHPCreateSimpleObject(SHPT_ARC, 3, x, y, nullptr);
        SHPWriteObject(shp, -1, o);
        SHPDestroyObject(o);
        std::string value = k == 1 ? "12\nabcdefghijklmnop" : "5";
        DBFWriteAttributeDirectly(dbf, k, 0, value.data());
    }
    SHPClose(shp);
    DBFClose(dbf);
    const std::string out = " " + quoted("out.asc");
    expectRefused({
        {"a table claiming 200 million records", "grid " + quoted("claims.shp") + out,
         "The attribute table " + file("claims") + ".dbf cannot be read: it declares 200000000 records of..."},
        {"an index claiming more than it holds", "grid --z-from-points " + quoted("index.shp") + out,
         "The shapefile " + file("index") + ".shp cannot be read: its index " + file("index") + ".shx declares..."},
        {"a line break in a value", "grid " + quoted("values.shp") + out,
         "'12\\nabcdefghijklmnop' in record 2 of field DEPTH of " + base +
             ".dbf is not a valid floating point value"},
        {"a missing x.shp", "grid " + quoted("x.shp") + out,
         "Shapefile " + file("x") + ".shp cannot be opened: No such file or directory"},
    });
}

// Running out of memory says how much the work needed, never "std::bad_alloc"; a vector
// import's grid is weighed against the memory there is before it is made.
TEST_F(CliHostile, RunningOutOfMemorySaysHowMuch) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers' shadow memory takes no address-space limit";
    write("points.xyz", "0,0,1\n1000,0,2\n0,1000,3\n1000,1000,4\n");
    const CliRun r = run("grid --target 15000 " + quoted("points.xyz") + " " + quoted("out.asc"),
                         "LC_ALL=C; ulimit -v 1000000;");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("error: Not enough memory: a grid of 15000 x 15000 nodes (target x or y length 15000) "
                          "needed 6.3 GB more, and ",
                          0),
              0u)
        << r.err;
    EXPECT_EQ(r.err.find("bad_alloc"), std::string::npos);
    EXPECT_FALSE(fs::exists(file("out.asc")));
}

// One rule for every command that writes: a read-only file is refused with a message
// saying so and stays as it was.
TEST_F(CliHostile, ReadOnlyTargetsAreRefusedByEveryCommand) {
    write("a.asc", kGrid);
    write("points.xyz", "0,0,1\n10,0,2\n0,10,3\n10,10,4\n");
    write("kept.asc", "kept");
    ASSERT_EQ(::chmod(file("kept.asc").c_str(), 0444), 0);
    const std::string a = quoted("a.asc"), kept = " " + quoted("kept.asc");
    expectRefused({
        {"export", "export " + a + kept, "File is read-only, unable to save"},
        {"export --xyz", "export --xyz " + a + kept, "File is read-only, unable to save"},
        {"decimate", "decimate " + a + kept + " --factor 2", "File is read-only, unable to save"},
        {"render", "render " + a + kept, "File is read-only, unable to save"},
        {"grid", "grid --target 4 " + quoted("points.xyz") + kept, "File is read-only, unable to save"},
        {"diff", "diff " + a + " " + a + kept, "File is read-only, unable to save"},
    });
    EXPECT_EQ(readAll(file("kept.asc")), "kept");

    // A file of another user in a folder the program may write: the superuser replaces
    // it, and it stays theirs with its permissions.
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file to another user";
    write("theirs.asc", "old");
    ASSERT_EQ(::chown(file("theirs.asc").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(file("theirs.asc").c_str(), 0640), 0);
    ASSERT_EQ(run("export " + a + " " + quoted("theirs.asc")).code, 0);
    struct stat st {};
    ASSERT_EQ(::stat(file("theirs.asc").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(readAll(file("theirs.asc")), kGridWritten);
}

// A write through a link replaces the file it names, never the link; a pipe and standard
// output are written in place, so that the text around an export survives.
TEST_F(CliHostile, WritesThroughLinksPipesAndStandardOutput) {
    write("a.asc", kGrid);
    const std::string export_ = "'" + std::string(DF_CLI_PATH) + "' export a.asc ";
    // Standard output redirected to a file, between two other writers to it.
    ASSERT_EQ(shell("(echo head; " + export_ + "/dev/stdout; echo; echo tail) > f"), 0);
    EXPECT_EQ(readAll(file("f")), "head\n" + kGridWritten + "\ntail\n");
    EXPECT_TRUE(fs::is_symlink("/dev/stdout")) << "the system's link stays a link";
    ASSERT_EQ(shell("(echo head; " + export_ + "/proc/self/fd/1; echo; echo tail) >> f"), 0);
    EXPECT_EQ(readAll(file("f")), "head\n" + kGridWritten + "\ntail\nhead\n" + kGridWritten + "\ntail\n");

    // A link to a regular file, a dangling link, a link to a pipe.
    write("target.asc", "old");
    ASSERT_EQ(shell("ln -s target.asc link.asc && ln -s made.asc dangling.asc && mkfifo pipe && ln -s pipe piped.asc"),
              0);
    ASSERT_EQ(shell(export_ + "link.asc && " + export_ + "dangling.asc && { cat pipe > received & } && " + export_ +
                    "piped.asc && wait"),
              0);
    for (const char* name : {"target.asc", "made.asc", "received"}) EXPECT_EQ(readAll(file(name)), kGridWritten) << name;
    for (const char* name : {"link.asc", "dangling.asc", "piped.asc"}) EXPECT_TRUE(fs::is_symlink(file(name))) << name;
    EXPECT_TRUE(fs::is_fifo(file("pipe")));
    EXPECT_EQ(names(), (std::vector<std::string>{"a.asc", "dangling.asc", "f", "link.asc", "made.asc", "pipe",
                                                 "piped.asc", "received", "target.asc"}));
}

// An option's text that is no number, or a zone without its band, is a wrong command
// line (exit 2) naming the option, whichever command takes it; nothing is read or written.
TEST_F(CliHostile, OptionsThatAreNoNumbersAreCommandLineErrors) {
    write("a.asc", kGrid);
    write("points.xyz", "0,0,1\n10,0,2\n0,10,3\n10,10,4\n");
    const std::string a = quoted("a.asc"), out = " " + quoted("out.asc");
    const std::string metres = " takes a number of metres, not ";
    const auto zone = [](const std::string& text) {
        return "--zone: A UTM zone is its number, 1 to 60, followed by its latitude band, C to X without I and O "
               "(for example 30U); '" + text + "' is not one";
    };
    const std::string range = "--range takes X0:X1,Y0:Y1 of whole numbers, columns and rows counted from 0, and not ";
    const Refused cases[] = {
        {"factor in letters", "decimate " + a + out + " --factor abc", "--factor takes a whole number above 1, not 'abc'"},
        {"target in letters", "grid " + quoted("points.xyz") + out + " --target abc",
         "--target takes a whole number of 2 or more, not 'abc'"},
        {"target beyond a double", "grid " + quoted("points.xyz") + out + " --target 1e400",
         "--target takes a whole number of 2 or more, not '1e400'"},
        {"range without numbers", "export " + a + out + " --range :,:", range + "':,:'"},
        {"range in letters", "export " + a + out + " --range a:b,0:1", range + "'a:b,0:1'"},
        {"depth beyond a double", "export " + a + out + " --max-depth 1e400", "--max-depth" + metres + "'1e400'"},
        {"info's depth in letters", "info " + a + " --max-depth abc", "--max-depth" + metres + "'abc'"},
        {"render's height in letters", "render " + a + " " + quoted("out.png") + " --max-height abc",
         "--max-height" + metres + "'abc'"},
        {"decimate's depth in letters", "decimate " + a + out + " --factor 2 --max-depth abc",
         "--max-depth" + metres + "'abc'"},
        {"diff's depth empty", "diff " + a + " " + a + " --max-depth ''", "--max-depth" + metres + "''"},
        {"a zone without its band", "info " + a + " --zone 30", zone("30")},
        {"grid's zone without its band", "grid " + quoted("points.xyz") + out + " --zone 5", zone("5")},
        // Zones that are none: a band I or O, zone 0 or 61, two bands, no number.
        {"band I", "info " + a + " --zone 30I", zone("30I")},
        {"band O", "export " + a + out + " --zone 30O --degrees", zone("30O")},
        {"zone 0", "info " + a + " --zone 0U", zone("0U")},
        {"zone 61", "render " + a + " " + quoted("out.png") + " --zone 61U", zone("61U")},
        {"two bands", "grid " + quoted("points.xyz") + out + " --zone 30UU", zone("30UU")},
        {"nan", "diff " + a + " " + a + " --zone nan", zone("nan")},
        // Leading zeros are decimal, so "010" is ten: beyond the nine decimals.
        {"decimals 010", "export " + a + out + " --decimals 010", "--decimals: --decimals takes a whole number from 0 to 9 or exact, not 010"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> before = names();
        const CliRun r = run(c.args);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_EQ(r.err, "error: " + c.err + "\n");
        EXPECT_EQ(names(), before);
    }
    EXPECT_EQ(run("info " + a + " --zone 30U").code, 0);
    EXPECT_EQ(run("info " + a + " --zone ' 30u '").code, 0);
    // Leading zeros read as decimal for every whole-number option: band 010 is band 10
    // and 08 band 8 (not octal 8, nor an error).
    for (const auto& [band, says] : {std::pair{"010", "there is no band 10"}, std::pair{"08", "there is no band 8"}}) {
        const CliRun r = run("info " + a + " --band " + band);
        EXPECT_EQ(r.code, 1) << band;
        EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    }
    EXPECT_EQ(run("export " + a + out + " --decimals 08").code, 0);
    ASSERT_EQ(run("grid --target 4 --skip-rows 01 " + quoted("points.xyz") + out).code, 0);
}

// A FILE is a path to a file: connection strings of the format libraries, documents given
// in its place, their virtual file systems and devices that never end are refused before
// anything reads them (the in-memory driver's string used to read raw memory and crash).
TEST_F(CliHostile, OnlyFilesAreFiles) {
    write("a.asc", kGrid);
    const std::string mem = "MEM:::DATAPOINTER=0x1000,PIXELS=100,LINES=100,BANDS=1,DATATYPE=Float32";
    const std::string out = " " + quoted("out.asc");
    expectRefused({
        {"the in-memory driver", "info '" + mem + "'",
         "\"MEM:::DATAPOINTER=0x1000,PIXELS=100,LINES=100,BANDS=1,DATATY...\" is a connection string or address, "
         "not the name of a file; a file whose name holds a colon is read as ./NAME"},
        {"a subdataset name", "export NETCDF:a.nc:z" + out, "\"NETCDF:a.nc:z\" is a connection string..."},
        {"an address", "info https://example.com/a.tif", "\"https://example.com/a.tif\" is a connection string..."},
        {"an inline VRT", "info '<VRTDataset rasterXSize=1></VRTDataset>'",
         "\"<VRTDataset rasterXSize=1></VRTDataset>\" is a document, not the name of a file: give the file that "
         "holds it"},
        {"a virtual file system", "info /vsizip/" + file("a.zip") + "/a.tif", "\"/vsizip/..."},
        {"an endless device", "info /dev/zero", "\"/dev/zero\" is a device, not a file"},
        {"a line break", "info $'a\\nb.asc'", "\"a\\nb.asc\" holds a line break or a zero byte, which no file name here has"},
    });
    // A name that holds a colon is a file when written as a path.
    write("a:1.asc", kGrid);
    EXPECT_EQ(run("info " + quoted("a:1.asc")).code, 0);
}

// No output may be an input or another output, whatever the spelling or link: refused
// before any work, naming both; a command writing two files writes both or neither.
TEST_F(CliHostile, NoOutputIsAnInput) {
    write("a.asc", kGrid);
    write("b.asc", kGrid);
    ASSERT_EQ(run("export " + quoted("a.asc") + " " + quoted("o.asc") + " raise:1 --log-out " + quoted("log.json")).code,
              0);
    fs::create_symlink(file("a.asc"), file("link.asc"));
    fs::create_hard_link(file("b.asc"), file("hard.asc"));
    const std::string a = quoted("a.asc"), b = quoted("b.asc");
    auto same = [&](const std::string& output, const std::string& outName, const std::string& input,
                    const std::string& inName) {
        return output + " \"" + file(outName) + "\" is the same file as " + input + " \"" + file(inName) +
               "\": no output may be an input; nothing was written";
    };
    expectRefused({
        {"--log-out over FILE", "export " + a + " " + quoted("n.asc") + " raise:1 --log-out " + a,
         same("--log-out", "a.asc", "FILE", "a.asc")},
        {"--log-out over OUT", "export " + a + " " + quoted("n.asc") + " raise:1 --log-out " + quoted("n.asc"),
         "--log-out \"" + file("n.asc") + "\" is the same file as OUT \"" + file("n.asc") +
             "\": each output needs a file of its own; nothing was written"},
        {"diff's OUT over A", "diff " + a + " " + b + " " + a, same("OUT", "a.asc", "A", "a.asc")},
        {"through a link", "diff " + a + " " + b + " " + quoted("link.asc"), same("OUT", "link.asc", "A", "a.asc")},
        {"through a hard link", "decimate " + b + " " + quoted("hard.asc") + " --factor 2",
         same("OUT", "hard.asc", "FILE", "b.asc")},
        {"another spelling", "export " + a + " " + quoted("./a.asc"), same("OUT", "./a.asc", "FILE", "a.asc")},
        {"apply's OUT over its log", "apply " + a + " " + quoted("log.json") + " " + quoted("log.json"),
         same("OUT", "log.json", "LOG", "log.json")},
        {"render over its FILE's world file", "render " + quoted("o.pgw") + " " + quoted("o.png"),
         "the world file \"" + file("o.pgw") + "\" is the same file as FILE \"" + file("o.pgw") +
             "\": no output may be an input; nothing was written"},
    });
    EXPECT_EQ(readAll(file("a.asc")), kGrid);
    EXPECT_EQ(readAll(file("b.asc")), kGrid);

    // A log that cannot be written: OUT is not written either.
    const CliRun full = run("export " + a + " " + quoted("n.asc") + " raise:1 --log-out /dev/full");
    EXPECT_EQ(full.code, 1);
    EXPECT_EQ(full.err, "error: Cannot write file \"/dev/full\": No space left on device\n");
    EXPECT_FALSE(fs::exists(file("n.asc")));
}

// A log is read with a bound: a device that never ends and a file far larger than any
// log are refused before they are read.
TEST_F(CliHostile, LogsAreReadWithABound) {
    write("a.asc", kGrid);
    {
        std::ofstream(file("huge.json"));
    }
    fs::resize_file(file("huge.json"), (std::uintmax_t{256} << 20) + 1);  // sparse: takes no disk
    const std::string a = quoted("a.asc"), out = " " + quoted("out.asc");
    expectRefused({
        {"an endless device", "apply " + a + " /dev/zero" + out, "\"/dev/zero\" is a device, not a file: it is not an edit log"},
        {"a file of 256 MB and a byte", "apply " + a + " " + quoted("huge.json") + out,
         "\"" + file("huge.json") + "\" is larger than 256 MB, more than a file of this kind holds: it is not an edit log"},
    });
}

// Texts we echo stay on our one line; a grid of one row or one cell exports whole.
TEST_F(CliHostile, EchoedTextsKeepToOneLineAndSmallGridsExport) {
    write("a.asc", kGrid);
    expectRefused({
        {"--subdataset", "info " + quoted("a.asc") + " --subdataset $'x\\ny'",
         "The file " + file("a.asc") + " is a text grid holding one grid: there is no grid \"x\\ny\" to choose"},
    });
    // A file name in Latin-1: valid JSON with a replacement character, not the JSON
    // library's own error.
    write("caf\xe9.asc", kGrid);
    const CliRun latin = run("info --json " + quoted("caf\xe9.asc"));
    ASSERT_EQ(latin.code, 0) << latin.err;
    EXPECT_EQ(nlohmann::json::parse(latin.out)["rows"], 2);
    write("row.asc", "ncols 3\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2 3\n");
    write("cell.asc", "ncols 1\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n5\n");
    for (const char* name : {"row.asc", "cell.asc"}) {
        const CliRun r = run("export " + quoted(name) + " " + quoted(std::string("out-") + name));
        ASSERT_EQ(r.code, 0) << name << ": " << r.err;
        const CliRun back = run("info --json " + quoted(std::string("out-") + name));
        ASSERT_EQ(back.code, 0) << back.err;
        EXPECT_EQ(nlohmann::json::parse(back.out)["cols"], std::string(name) == "row.asc" ? 3 : 1);
    }
}

// Misleading messages: a folder named as the output, with or without its separator.
TEST_F(CliHostile, FolderNamedAsTheOutput) {
    write("a.asc", kGrid);
    fs::create_directory(file("dir"));
    expectRefused({
        {"an existing folder", "export " + quoted("a.asc") + " " + quoted("dir") + "/",
         "Cannot write file \"" + file("dir") + "/\": Is a directory"},
        {"a folder that does not exist", "export " + quoted("a.asc") + " " + quoted("none") + "/",
         "Cannot write file \"" + file("none") + "/\": the name ends with a separator, so it names a folder"},
    });
}

class CliSignalDuringWrite : public CliHostile, public ::testing::WithParamInterface<int> {};

// A signal that ends the program while it writes leaves the previous file as it was and
// no hidden temporary file beside it. The signal is sent when the temporary file appears.
TEST_P(CliSignalDuringWrite, LeavesNoTemporaryFile) {
    const int sig = GetParam();
    std::string big = "ncols 1500\nnrows 1500\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
    std::string row;
    for (int c = 0; c < 1500; ++c) row += std::to_string(c % 977) + ".5 ";
    row += "\n";
    for (int r = 0; r < 1500; ++r) big += row;
    fs::create_directory(file("in"));
    fs::create_directory(file("out"));
    write("in/big.asc", big);
    write("out/depths.asc", "previous");

    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, file("out").c_str(), IN_CREATE), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        std::signal(sig, SIG_DFL);
        ::execl(DF_CLI_PATH, DF_CLI_PATH, "export", file("in/big.asc").c_str(), file("out/depths.asc").c_str(),
                static_cast<char*>(nullptr));
        _exit(127);
    }
    alignas(inotify_event) char events[4096];
    bool sent = false;
    while (!sent) {
        const ssize_t n = ::read(watch, events, sizeof events);
        ASSERT_GT(n, 0);
        for (char* p = events; p < events + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            if (e->len > 0 && std::string(e->name).find(".tmp") != std::string::npos) sent = ::kill(child, sig) == 0;
            p += sizeof(inotify_event) + e->len;
        }
    }
    ::close(watch);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the write ended before the signal came; status " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(readAll(file("out/depths.asc")), "previous");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(file("out"))) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"depths.asc"});
}

INSTANTIATE_TEST_SUITE_P(Signals, CliSignalDuringWrite, ::testing::Values(SIGQUIT, SIGUSR1, SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });
