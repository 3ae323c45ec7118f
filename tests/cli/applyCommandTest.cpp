// depthforge-cli export --log-out and apply, run as the real program: an export's log
// replayed gives the export's bytes; a log that does not fit its file is refused with
// nothing written.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "cliFixture.h"

using clitest::CliRun;
using clitest::readAll;

namespace {

class CliApply : public clitest::CliFixture {};

const std::string kGridData = std::string(DF_TEST_DATA_DIR) + "/grid/";

// 3 rows, 5 columns, with a header; and a bare semicolon matrix of 4 rows, 3 columns.
const std::string kEsri =
    "ncols 5\nnrows 3\nxllcorner 1000\nyllcorner 2000\ncellsize 10\nNODATA_value -9999\n"
    "1 2 3 4 5\n"
    "6 -9999 8 9 10\n"
    "11 12 13 14 15.25\n";
const std::string kBare = "1;2;3\n4;5;6\n7;8;9\n10;11;12\n";

}  // namespace

TEST_F(CliApply, AnExportsLogReplayedGivesTheSameBytes) {
    struct Case {
        const char* name;
        std::string file;
        std::string options;  // operations and output options of both runs
    };
    const Case cases[] = {
        // The load's limit makes 13 and beyond no data: the replay must load as the export did.
        {"edits in a region", write("a.asc", kEsri), "raise:10 set:-2.5 --region '1,0;4,0;4,2;1,2' --max-depth 12"},
        {"every operation", write("a.asc", kEsri), "raise:3 lower:1.5 rotate set:7 mirror-ew mirror-ns negate reset raise:0.1"},
        {"xyz with a range", write("a.asc", kEsri), "rotate raise:2 --xyz --range 0:2,1:4"},
        {"bare matrix", write("b.csv", kBare), "mirror-ns set:4 --region '0,1;2,1;2,3;0,3'"},
        {"a real grid", kGridData + "luxembourg_elev_nodata.asc", "lower:100 rotate --region '5,5;60,8;40,70'"},
        {"no operations", write("a.asc", kEsri), ""},
    };
    for (const Case& c : cases) {
        const CliRun exported = run("export '" + c.file + "' '" + file("export.out") + "' " + c.options +
                                    " --log-out '" + file("edits.json") + "'");
        ASSERT_EQ(exported.code, 0) << c.name << ": " << exported.err;
        // apply takes the output options, not the operations.
        std::string outputOptions;
        for (const char* option : {"--xyz", "--range 0:2,1:4"})
            if (c.options.find(option) != std::string::npos) outputOptions += std::string(" ") + option;
        const CliRun applied =
            run("apply '" + c.file + "' '" + file("edits.json") + "' '" + file("apply.out") + "'" + outputOptions);
        ASSERT_EQ(applied.code, 0) << c.name << ": " << applied.err;
        EXPECT_EQ(readAll(file("apply.out")), readAll(file("export.out"))) << c.name;
    }
}

TEST_F(CliApply, TheLogNamesItsSourceAndItsSteps) {
    const std::string source = write("a.asc", kEsri);
    ASSERT_EQ(run("export '" + source + "' '" + file("out.asc") + "' raise:10 rotate --zone 30U --max-depth 500 " +
                  "--log-out '" + file("edits.json") + "'")
                  .code,
              0);
    const auto log = nlohmann::json::parse(readAll(file("edits.json")));
    EXPECT_EQ(log["format"], "Depthforge edit log");
    EXPECT_EQ(log["version"], 1);
    const auto& s = log["source"];
    EXPECT_EQ(s["kind"], "raster");
    EXPECT_EQ(s["files"][0]["size"], kEsri.size());
    EXPECT_EQ(s["files"][0]["sha256"].get<std::string>().size(), 64u);
    EXPECT_EQ(s["load"]["max_depth"], 500.0);
    EXPECT_EQ(s["zone"], "30U");
    EXPECT_EQ(s["grid"]["rows"], 3);
    EXPECT_EQ(s["grid"]["columns"], 5);
    ASSERT_EQ(log["steps"].size(), 2u);
    // "Select all" of the 3 x 5 grid, also in map positions (the north-west corner
    // column 0, row 0 lies at 1000, 2000 + 3 * 10; corner [0,3] on the southern edge).
    EXPECT_EQ(log["steps"][0]["op"], "raise");
    EXPECT_EQ(log["steps"][0]["metres"], 10.0);
    EXPECT_EQ(log["steps"][0]["region"], nlohmann::json::parse("[[0,0],[5,0],[5,3],[0,3]]"));
    EXPECT_EQ(log["steps"][0]["region_map"][0], nlohmann::json::parse("[1000.0,2030.0]"));
    EXPECT_EQ(log["steps"][0]["region_map"][3], nlohmann::json::parse("[1000.0,2000.0]"));
    EXPECT_EQ(log["steps"][1], nlohmann::json::parse(R"({"op":"rotate"})"));
}

TEST_F(CliApply, ALogThatDoesNotFitIsRefusedAndNothingIsWritten) {
    const std::string source = write("a.asc", kEsri);
    ASSERT_EQ(run("export '" + source + "' '" + file("out.asc") + "' raise:10 --log-out '" + file("edits.json") + "'")
                  .code,
              0);
    const std::string log = readAll(file("edits.json"));
    auto edited = [&](const std::string& from, const std::string& to) {
        std::string text = log;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    std::string sameSize = kEsri;
    sameSize[sameSize.size() - 2] = '6';  // 15.25 becomes 15.26
    struct Case {
        const char* name;
        std::string sourceBytes, logBytes;
        const char* says;
    };
    const Case cases[] = {
        {"another file of the same size", sameSize, log, "is not the file the edit log was made on"},
        {"a longer file", kEsri + "\n", log, "is not the file the edit log was made on"},
        {"a malformed log", kEsri, edited("\"raise\"", "\"sharpen\""), "The edit log is malformed: steps[0].op"},
        {"a log cut short", kEsri, log.substr(0, log.size() / 2), "The edit log is malformed: it is not JSON"},
        {"a log of a newer version", kEsri, edited("\"version\": 1", "\"version\": 2"),
         "The edit log is of format version 2, newer than this program reads (1)"},
    };
    for (const Case& c : cases) {
        const std::string candidate = write("candidate.asc", c.sourceBytes);
        const std::string logFile = write("candidate.json", c.logBytes);
        // A new output is not made, an existing one is left as it was.
        for (const bool outputExists : {false, true}) {
            std::filesystem::remove(file("result.asc"));
            if (outputExists) write("result.asc", "kept");
            const CliRun r = run("apply '" + candidate + "' '" + logFile + "' '" + file("result.asc") + "'");
            EXPECT_EQ(r.code, 1) << c.name;
            EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
            EXPECT_EQ(r.err.rfind("error: ", 0), 0u) << r.err;
            if (outputExists)
                EXPECT_EQ(readAll(file("result.asc")), "kept") << c.name;
            else
                EXPECT_FALSE(std::filesystem::exists(file("result.asc"))) << c.name;
        }
    }
    // A missing log is an error too.
    const CliRun missing = run("apply '" + source + "' '" + file("none.json") + "' '" + file("result.asc") + "'");
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("none.json"), std::string::npos) << missing.err;
}

TEST_F(CliApply, AnExportWhoseLogCannotBeWrittenWritesNeither) {
    const std::string source = write("a.asc", kEsri);
    const CliRun r = run("export '" + source + "' '" + file("out.asc") + "' raise:1 --log-out '" +
                         file("no/such/folder/edits.json") + "'");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("edits.json"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(file("out.asc")));
}

// A log names its file by checksum: of a file read from standard input it could name
// none, so such a command line is refused before anything is read or written. The log
// may go to standard output when the grid does not.
TEST_F(CliApply, StandardStreamsAndTheLog) {
    const std::string source = write("a.asc", kEsri);
    struct Case {
        const char* name;
        std::string args;
        const char* says;
    };
    const Case cases[] = {
        {"source from standard input", "export - '" + file("out.asc") + "' raise:1 --log-out '" + file("l.json") + "'",
         "--log-out needs FILE named"},
        {"both on standard output", "export '" + source + "' - raise:1 --log-out -", "Only one of OUT and --log-out"},
    };
    for (const Case& c : cases) {
        const CliRun r = run(c.args, "LC_ALL=C", source);
        EXPECT_EQ(r.code, 2) << c.name;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.name;
        EXPECT_EQ(names(), std::vector<std::string>{"a.asc"}) << c.name;
    }
    const CliRun logged = run("export '" + source + "' '" + file("out.asc") + "' raise:1 --log-out -");
    ASSERT_EQ(logged.code, 0) << logged.err;
    write("edits.json", logged.out);
    // apply reads its FILE from standard input like every command, and checks its bytes.
    const CliRun applied = run("apply - '" + file("edits.json") + "' -", "LC_ALL=C", source);
    ASSERT_EQ(applied.code, 0) << applied.err;
    EXPECT_EQ(applied.out, readAll(file("out.asc")));
}
