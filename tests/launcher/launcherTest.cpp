// The launcher run as a user runs it: copied with a stand-in runtime into an installation
// in a folder of its own, with the temporary folder pointed at a private folder so that
// every file the launcher leaves behind shows.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "childProcess.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <signal.h>
#endif

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using launchertest::ChildProcess;
using launchertest::ExitStatus;

namespace {

#ifdef _WIN32
const std::string exeSuffix = ".exe";
const fs::path javaInInstall = fs::path("runtime") / "bin" / "java.exe";
#else
const std::string exeSuffix;
const fs::path javaInInstall = fs::path("runtime") / "bin" / "java";
#endif

// The constants below are built from this one and exeSuffix, so they must stay after both: globals
// in one source file are initialised in the order they are defined.
const fs::path here = launchertest::programFolder();
const fs::path carrier = here / ("launcher-with-test-archive" + exeSuffix);
const fs::path standin = here / ("launcher_standin" + exeSuffix);
const fs::path knownArchive = here / "test-archive.tar";
constexpr auto patience = 60s;  // a hung launcher fails its test instead of the whole run

// Binary mode keeps line ends as written, so the output can be compared byte for byte. A file that
// cannot be opened reads as empty text.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// What the stand-in runtime recorded; `seen` is false when it never ran.
struct Record {
    bool seen = false;
    std::string program;
    std::vector<std::string> args;
    std::map<std::string, std::string> facts;

    // "(none)" tells a fact that was never recorded from one recorded without a value, which gives
    // "".
    std::string fact(const std::string& key) const {
        const auto it = facts.find(key);
        return it == facts.end() ? "(none)" : it->second;
    }
};

// Each line is a key, one space and the value. Only the first space splits, so "arg two  words"
// gives the argument "two  words" with both its spaces. A line without a space, such as "ready",
// is a key with an empty value. "arg" lines add up in order, while a repeated fact keeps its last
// value.
Record readRecord(const fs::path& path) {
    Record record;
    if (!fs::exists(path)) return record;
    record.seen = true;
    std::istringstream lines(readText(path));
    for (std::string line; std::getline(lines, line);) {
        const auto space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "program")
            record.program = value;
        else if (key == "arg")
            record.args.push_back(value);
        else
            record.facts[key] = value;
    }
    return record;
}

struct RunResult {
    // -999 remains when the launcher did not end in time; no test expects that code.
    ExitStatus status{-999, 0};
    std::string out, err;
    Record record;
};

// Gives each test an installation of its own below "layouts". Tests without interaction call
// launch; those that send signals or need special start conditions call start and then finish,
// with awaitFact between them where the runtime must have reached a certain point.
class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // Parameterised tests have slashes in their names, which would make nested folders:
        // "Codes/ExitCodeTest.X/0" becomes "Codes_ExitCodeTest.X_0".
        for (char& c : name)
            if (c == '/') c = '_';
        root_ = here / "layouts" / name;
        install_ = root_ / "install";
        tmp_ = root_ / "tmp";
        // A failed earlier run may have left its layout, and copy_file throws when the target
        // exists.
        fs::remove_all(root_);
        fs::create_directories(install_ / javaInInstall.parent_path());
        fs::create_directories(install_ / "static");
        fs::create_directories(tmp_);
        fs::copy_file(carrier, launcherPath());
        fs::copy_file(standin, javaPath());
        // The launcher fails without this file, so the default is an empty one, which adds no
        // arguments.
        writeArgsFile("");

        // POSIX programs look at TMPDIR, Windows at TMP and TEMP. Setting all three serves both.
        launchertest::setEnv("TMPDIR", tmp_.string());
        launchertest::setEnv("TMP", tmp_.string());
        launchertest::setEnv("TEMP", tmp_.string());
        launchertest::setEnv("DF_STANDIN_RECORD", recordPath().string());
        launchertest::setEnv("DF_STANDIN_EXPECT", knownArchive.string());
        // The environment belongs to the whole test process, so values set by an earlier test
        // would otherwise carry over into this one.
        launchertest::unsetEnv("DF_STANDIN_EXIT");
        launchertest::unsetEnv("DF_STANDIN_WAIT");
        launchertest::unsetEnv("DF_STANDIN_RELEASE");
    }

    void TearDown() override {
        // A failed test keeps its layout for a look.
        std::error_code ignored;
        // The error_code overload does not throw, so a folder that cannot be removed does not fail
        // a test that passed.
        if (!HasFailure()) fs::remove_all(root_, ignored);
    }

    fs::path launcherPath() const { return install_ / ("launcher" + exeSuffix); }
    fs::path javaPath() const { return install_ / javaInInstall; }
    fs::path argsFile() const { return install_ / "static" / "runtime-args.txt"; }
    fs::path recordPath() const { return root_ / "record.txt"; }
    void writeArgsFile(const std::string& text) const { writeText(argsFile(), text); }

    // Returns while the launcher is still running. The pointer is needed because a ChildProcess
    // can be neither copied nor moved, and dropping it kills a launcher that has not been waited
    // for.
    std::unique_ptr<ChildProcess> start(const std::vector<std::string>& args, int pendingSignal = 0,
                                        bool ignoreChildEnds = false) const {
        return std::make_unique<ChildProcess>(
            launcherPath(), args,
            ChildProcess::Options{root_ / "stdout.txt", root_ / "stderr.txt", pendingSignal, ignoreChildEnds});
    }

    // The files are read after the wait, when the output is complete. After a timeout they are
    // read all the same, so that the failure can show what was written so far.
    RunResult finish(ChildProcess& launcher) const {
        RunResult run;
        if (const auto status = launcher.wait(patience))
            run.status = *status;
        else
            ADD_FAILURE() << "the launcher did not end within " << patience.count() << " s";
        run.out = readText(root_ / "stdout.txt");
        run.err = readText(root_ / "stderr.txt");
        run.record = readRecord(recordPath());
        return run;
    }

    // The temporary from start lives until the whole expression ends, so the launcher is not
    // killed before finish has waited for it.
    RunResult launch(const std::vector<std::string>& args) const { return finish(*start(args)); }

    // Waits until the stand-in has recorded `key`.
    std::string awaitFact(const std::string& key) const {
        const auto end = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < end) {
            const Record record = readRecord(recordPath());
            if (record.facts.count(key)) return record.fact(key);
            std::this_thread::sleep_for(5ms);
        }
        ADD_FAILURE() << "the runtime never recorded \"" << key << "\"";
        return "(none)";
    }

    // The order of a directory listing is unspecified. That does not matter to the callers, which
    // compare the result with an empty list.
    std::vector<std::string> leftInTemporaryFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(tmp_))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // The application's command line: the runtime, the file's arguments, "-jar", a new
    // "vantor-*.jar" in the temporary folder holding the known archive, then `args`.
    void expectCommandLine(const RunResult& run, const std::vector<std::string>& runtimeArgs,
                           const std::vector<std::string>& args) const {
        // A failed ASSERT leaves only this method; the calling test goes on with its own checks.
        ASSERT_TRUE(run.record.seen) << "the runtime did not run; stderr: " << run.err;
        EXPECT_EQ(fs::path(run.record.program).lexically_normal(), javaPath().lexically_normal());
        // Guards the index below. With two runtime arguments, "-jar" is at 2 and the archive at 3,
        // so at least four must be there.
        ASSERT_GE(run.record.args.size(), runtimeArgs.size() + 2) << run.err;
        // The name differs from run to run, so it is taken from the record itself. The comparison
        // of the lists therefore says nothing about this one argument; its folder, name and
        // content are checked separately below.
        const fs::path jar = run.record.args[runtimeArgs.size() + 1];
        std::vector<std::string> expected = runtimeArgs;
        expected.push_back("-jar");
        expected.push_back(jar.string());
        expected.insert(expected.end(), args.begin(), args.end());
        EXPECT_EQ(run.record.args, expected);
        EXPECT_EQ(jar.parent_path().lexically_normal(), tmp_.lexically_normal());
        EXPECT_TRUE(std::regex_match(jar.filename().string(), std::regex("vantor-[0-9A-Za-z]{6,}\\.jar")))
            << jar;
        EXPECT_EQ(run.record.fact("archive"), "same");
    }

    fs::path root_, install_, tmp_;
};

TEST_F(LauncherTest, StartsTheRuntimeOnTheArchiveWithTheFilesArguments) {
    writeArgsFile("-Xmx1g\n-Dsea=north\n");
    const RunResult run = launch({});
    EXPECT_EQ(run.status.code, 0);
    expectCommandLine(run, {"-Xmx1g", "-Dsea=north"}, {});
    // The application writes to the launcher's own standard streams.
    EXPECT_EQ(run.out, "runtime stdout\n");
    EXPECT_EQ(run.err, "runtime stderr\n");
    // The archive has to be gone once the launcher has ended.
    EXPECT_EQ(leftInTemporaryFolder(), std::vector<std::string>{});
#ifdef _WIN32
    EXPECT_EQ(run.record.fact("window"), "hidden");
    EXPECT_EQ(run.record.fact("archive-access"), "owner-only");
#else
    // Mode 600 lets only the owner read and write the archive.
    EXPECT_EQ(run.record.fact("archive-mode"), "600");
    EXPECT_EQ(run.record.fact("own-group"), "yes");
#endif
}

TEST_F(LauncherTest, PassesItsArgumentsOnUnchangedAndInOrder) {
    writeArgsFile("-ea");
    // Covers what quoting can get wrong: double spaces, a quote, a backslash at the end,
    // backslashes before a quote, an empty argument and letters outside ASCII. "-jar" must come
    // through as plain text although the launcher adds one of its own.
    const std::vector<std::string> args{"open",    "two  words", "quote\"inside", "end\\",
                                        "a\\\\\"b", "",           "-hx",           "--h",
                                        "Ærø sea",  "-jar"};
    const RunResult run = launch(args);
    EXPECT_EQ(run.status.code, 0);
    expectCommandLine(run, {"-ea"}, args);
}

struct ConsoleCase {
    const char* argument;
    // Whether the window is expected to show; only the Windows check reads it.
    bool console;
};

// GoogleTest calls this to name the parameter in its messages instead of dumping its bytes.
void PrintTo(const ConsoleCase& c, std::ostream* os) { *os << '"' << c.argument << '"'; }

class ConsoleOptionTest : public LauncherTest, public ::testing::WithParamInterface<ConsoleCase> {};

TEST_P(ConsoleOptionTest, IsPassedOnAndShowsTheWindowOnlyForTheFourOptions) {
    const ConsoleCase c = GetParam();
    // The option comes second, so the launcher has to look beyond its first argument.
    const RunResult run = launch({"grid.csv", c.argument});
    EXPECT_EQ(run.status.code, 0);
    expectCommandLine(run, {}, {"grid.csv", c.argument});
#ifdef _WIN32
    EXPECT_EQ(run.record.fact("window"), c.console ? "shown" : "hidden");
#endif
}

// The last four are near misses: a longer word, two dashes, upper case and no dash. The option
// must match as a whole and in its case.
INSTANTIATE_TEST_SUITE_P(Options, ConsoleOptionTest,
                         ::testing::Values(ConsoleCase{"-g", true}, ConsoleCase{"-h", true},
                                           ConsoleCase{"-s", true}, ConsoleCase{"-u", true},
                                           ConsoleCase{"-hx", false}, ConsoleCase{"--h", false},
                                           ConsoleCase{"-H", false}, ConsoleCase{"h", false}));

struct ArgsFileCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::string text;
    std::vector<std::string> args;
};

void PrintTo(const ArgsFileCase& c, std::ostream* os) { *os << c.name; }

class RuntimeArgsFileTest : public LauncherTest,
                            public ::testing::WithParamInterface<ArgsFileCase> {};

TEST_P(RuntimeArgsFileTest, GivesTheRuntimeArguments) {
    writeArgsFile(GetParam().text);
    // "last" shows that the launcher's own arguments follow those from the file, even when the
    // file gives none.
    const RunResult run = launch({"last"});
    EXPECT_EQ(run.status.code, 0);
    expectCommandLine(run, GetParam().args, {"last"});
}

// Words are split at white space, and a word starting with a quote opens a group that runs to the
// next word ending in one. In "a "b" c" with its outer quotes, the first word opens the group, the
// second closes it, giving a "b, and c" is left as an ordinary word. Words in a group are joined
// with one space whatever stood between them. The literals are broken before "bing" because the
// hex escape would otherwise take in the b.
INSTANTIATE_TEST_SUITE_P(
    Texts, RuntimeArgsFileTest,
    ::testing::Values(
        ArgsFileCase{"Empty", "", {}},
        ArgsFileCase{"OnlyWhiteSpace", " \t\r\n\n ", {}},
        ArgsFileCase{"WordsAtRunsOfWhiteSpace",
                     "-Xmx2g   -server\n\t-Da=1\r\n-Db=2\v-Dc=3\f-Dd=4\n",
                     {"-Xmx2g", "-server", "-Da=1", "-Db=2", "-Dc=3", "-Dd=4"}},
        ArgsFileCase{"UnicodeWhiteSpace", "-Da=1\xC2\xA0-Db=2\xE3\x80\x80-Dc=3",
                     {"-Da=1", "-Db=2", "-Dc=3"}},
        ArgsFileCase{"NonAsciiKept", "-Dport=\xC3\x86r\xC3\xB8sk\xC3\xB8""bing",
                     {"-Dport=\xC3\x86r\xC3\xB8sk\xC3\xB8""bing"}},
        ArgsFileCase{"QuotesAtBothEndsRemoved", "\"-ea\" \"\"x\"\" \"\"", {"-ea", "x", ""}},
        ArgsFileCase{"LoneQuoteIsAnEmptyArgument", "a \" b", {"a", "", "b"}},
        ArgsFileCase{"QuotedGroupJoinedWithOneSpace",
                     "\"-Dtitle=Depth   grid\tof\nthe sea\" -v",
                     {"-Dtitle=Depth grid of the sea", "-v"}},
        ArgsFileCase{"QuoteInsideAWordOpensNoGroup", "-Dname=\"two words\"",
                     {"-Dname=\"two", "words"}},
        ArgsFileCase{"QuotesInsideAGroupStay", "\"a \"b\" c\"", {"a \"b", "c"}},
        ArgsFileCase{"GroupOpenAtTheEndIsDropped", "-a \"never closed group", {"-a"}}),
    [](const auto& info) { return std::string(info.param.name); });

class ExitCodeTest : public LauncherTest, public ::testing::WithParamInterface<int> {};

TEST_P(ExitCodeTest, IsPassedOnAndTheArchiveIsRemoved) {
    launchertest::setEnv("DF_STANDIN_EXIT", std::to_string(GetParam()));
    const RunResult run = launch({});
    EXPECT_EQ(run.status.code, GetParam());
    // The archive was complete while the runtime ran; the next check shows that it was removed
    // only afterwards.
    EXPECT_EQ(run.record.fact("archive"), "same");
    EXPECT_EQ(leftInTemporaryFolder(), std::vector<std::string>{});
}

// 255 is the largest code a POSIX parent can see here, as only the low eight bits arrive: 70000
// would come out as 112.
INSTANTIATE_TEST_SUITE_P(Codes, ExitCodeTest, ::testing::Values(0, 3, 255));
#ifdef _WIN32
// Windows passes the full 32-bit value on.
INSTANTIATE_TEST_SUITE_P(WideCodes, ExitCodeTest, ::testing::Values(70000));
#endif

TEST_F(LauncherTest, MissingRuntimeFailsWithoutATemporaryFile) {
    fs::remove(javaPath());
    const RunResult run = launch({});
    EXPECT_EQ(run.status.code, 1);
    // The full text is compared, so the launcher must spell the path just as javaPath does.
    EXPECT_EQ(run.err, "Error: failed to launch application: Java runtime not found at " +
                           javaPath().string() + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(leftInTemporaryFolder(), std::vector<std::string>{});
}

TEST_F(LauncherTest, MissingArgumentsFileFailsWithTheNestedMessage) {
    fs::remove(argsFile());
    const RunResult run = launch({});
    EXPECT_EQ(run.status.code, 1);
    const std::string head = "Error: failed to load runtime args: cannot read runtime args file: ";
    // Only the start is fixed; the reason after it is the system's own text.
    ASSERT_EQ(run.err.substr(0, head.size()), head) << run.err;
#ifdef _WIN32
    // The system's wording varies on Windows, so this asks only for some text after the head,
    // closed by the single line break of the message.
    EXPECT_GT(run.err.size(), head.size() + 1);
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
#else
    EXPECT_EQ(run.err, head + std::strerror(ENOENT) + "\n");
#endif
    EXPECT_FALSE(run.record.seen);
    EXPECT_EQ(leftInTemporaryFolder(), std::vector<std::string>{});
}

TEST_F(LauncherTest, MissingTemporaryFolderFailsWithTheNestedMessage) {
    // Removes the folder while the environment still names it. The last check makes sure that the
    // launcher does not create it itself.
    fs::remove(tmp_);
    const RunResult run = launch({});
    EXPECT_EQ(run.status.code, 1);
    const std::string head = "Error: failed to launch application: failed to create temporary file: ";
    EXPECT_EQ(run.err.substr(0, head.size()), head) << run.err;
    EXPECT_FALSE(run.record.seen);
    EXPECT_FALSE(fs::exists(tmp_));
}

TEST_F(LauncherTest, RuntimeThatCannotStartFailsAndRemovesTheArchive) {
    // Removed first, not just overwritten: the copied file would keep its permission to execute,
    // whereas a new one has none.
    fs::remove(javaPath());
    writeText(javaPath(), "not a program\n");  // POSIX: not executable either
    const RunResult run = launch({});
    EXPECT_EQ(run.status.code, 1);
    const std::string head =
        "Error: failed to launch application: failed to execute Java application: ";
    EXPECT_EQ(run.err.substr(0, head.size()), head) << run.err;
    // The start fails after the archive has been written, so this checks the clean-up on that
    // path.
    EXPECT_EQ(leftInTemporaryFolder(), std::vector<std::string>{});
}

TEST_F(LauncherTest, LauncherWithoutAnArchiveSaysSoAndLeavesNoFile) {
    // The carrier cut back to the program the build linked.
    const std::string whole = readText(carrier);
    // The archive and 40 further bytes stand at the end of the carrier, and what comes before them
    // is the program alone. This sum must follow any change in how the build attaches the archive.
    const auto programSize = whole.size() - fs::file_size(knownArchive) - 40;
    fs::remove(launcherPath());
    writeText(launcherPath(), whole.substr(0, programSize));
    // The newly written file is not executable on POSIX, so it could not be started without this.
    fs::permissions(launcherPath(), fs::perms::owner_all);
    const RunResult run = launch({});
    EXPECT_EQ(run.status.code, 1);
    const std::string head = "Error: failed to launch application: failed to write jar data to "
                             "temporary file: no application archive is attached to ";
    EXPECT_EQ(run.err.substr(0, head.size()), head) << run.err;
    EXPECT_FALSE(run.record.seen);
    EXPECT_EQ(leftInTemporaryFolder(), std::vector<std::string>{});
}

#ifndef _WIN32

class SignalTest : public LauncherTest, public ::testing::WithParamInterface<int> {};

TEST_P(SignalTest, FirstIsForwardedAsInterruptAndLaterOnesAreDropped) {
    launchertest::setEnv("DF_STANDIN_WAIT", "interrupt");
    launchertest::setEnv("DF_STANDIN_EXIT", "42");
    launchertest::setEnv("DF_STANDIN_RELEASE", (root_ / "release").string());
    const auto launcher = start({});
    // Signals may be sent only once the runtime is up; an earlier one would end the launcher
    // before the application exists. "ready" is recorded without a value, hence the empty string.
    ASSERT_EQ(awaitFact("ready"), "");
    launcher->sendSignal(GetParam());
    // SIGTERM has to arrive as SIGINT too.
    EXPECT_EQ(awaitFact("signal"), std::to_string(SIGINT));
    launcher->sendSignal(SIGINT);
    launcher->sendSignal(SIGTERM);
    // Gives a wrongly forwarded signal, or a launcher that gives up, time to show before the
    // check.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(launcher->wait(0ms)) << "the launcher ended on a caught signal";
    writeText(root_ / "release", "");
    const RunResult run = finish(*launcher);
    EXPECT_EQ(run.status.code, 42);
    EXPECT_EQ(run.status.signal, 0);
    // Three signals were sent and one may have arrived.
    EXPECT_EQ(run.record.fact("interrupts"), "1");
    EXPECT_EQ(leftInTemporaryFolder(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Caught, SignalTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return info.param == SIGINT ? "SIGINT" : "SIGTERM"; });

TEST_F(LauncherTest, ApplicationEndedBySignalGivesExitCodeMinusOne) {
    launchertest::setEnv("DF_STANDIN_WAIT", "die");
    const auto launcher = start({});
    ASSERT_EQ(awaitFact("ready"), "");
    launcher->sendSignal(SIGTERM);
    const RunResult run = finish(*launcher);
    // An exit code of -1 is cut to its low eight bits, 255. The launcher itself exits normally, so
    // the signal is 0.
    EXPECT_EQ(run.status.code, 255);
    EXPECT_EQ(run.status.signal, 0);
    EXPECT_EQ(leftInTemporaryFolder(), std::vector<std::string>{});
}

TEST_F(LauncherTest, ExitCodeSurvivesAParentThatIgnoresChildEnds) {
    launchertest::setEnv("DF_STANDIN_EXIT", "3");
    // An ignored SIGCHLD is inherited through exec, and the system then discards the exit codes of
    // ended children. The launcher has to undo that before it starts the runtime, or the 3 would
    // be lost.
    const RunResult run = finish(*start({}, 0, true));
    EXPECT_EQ(run.status.code, 3) << run.err;
    EXPECT_EQ(leftInTemporaryFolder(), std::vector<std::string>{});
}

TEST_F(LauncherTest, SignalBeforeTheStartEndsTheLauncherAndRemovesTheArchive) {
    // Pending from the first instruction on, it arrives the moment the launcher catches
    // signals, i.e. before the application exists.
    const RunResult run = finish(*start({}, SIGTERM));
    // The launcher must die of the signal itself, so that its parent sees a signal and not an exit
    // code.
    EXPECT_EQ(run.status.signal, SIGTERM);
    EXPECT_FALSE(run.record.seen);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(leftInTemporaryFolder(), std::vector<std::string>{});
}

#else

// The program the build makes: GUI subsystem, the application manifest and the icon.
TEST(LauncherProgram, IsAGuiProgramWithManifestAndIconInSixSizes) {
    const std::string image = readText(carrier);
    ASSERT_GT(image.size(), 0x200u);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
    // The DOS header at the start of the file holds the offset of the NT headers.
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(image.data() + dos->e_lfanew);
    EXPECT_EQ(nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);

    // Maps the program as data to reach its resources; none of its code runs.
    const HMODULE module = LoadLibraryExW(carrier.wstring().c_str(), nullptr,
                                          LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    const HRSRC manifestInfo = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(manifestInfo, nullptr);
    const std::string manifest(static_cast<const char*>(LockResource(LoadResource(module, manifestInfo))),
                               SizeofResource(module, manifestInfo));
    // Searched as separate pieces, so their order and the layout of the manifest are free.
    for (const char* part : {"level=\"asInvoker\"", "name=\"Microsoft.Windows.Common-Controls\"",
                             "version=\"6.0.0.0\"", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                             "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                             "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                             "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
        EXPECT_NE(manifest.find(part), std::string::npos) << part;

    const HRSRC groupInfo = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));
    ASSERT_NE(groupInfo, nullptr);
    // The icon group: 6 bytes of header, then 14 bytes per image starting with its width
    // (0 standing for 256).
    const auto* group = static_cast<const unsigned char*>(LockResource(LoadResource(module, groupInfo)));
    // The count is in bytes 4 and 5, low byte first. Widths follow at 6, 20, 34 and so on; 256
    // does not fit in a byte, hence the 0.
    const unsigned count = group[4] | (group[5] << 8);
    std::vector<int> widths;
    for (unsigned i = 0; i < count; ++i) widths.push_back(group[6 + 14 * i] ? group[6 + 14 * i] : 256);
    // The order of the images in the group is free, so it is evened out before the comparison.
    std::sort(widths.begin(), widths.end());
    EXPECT_EQ(widths, (std::vector<int>{16, 32, 48, 64, 128, 256}));
    // Comes last because group points into the loaded module.
    FreeLibrary(module);
}

#endif

}  // namespace
