// The platform layer on Windows, where the POSIX tests of the same behaviour (fork, chmod,
// FIFOs, rlimits) do not apply: replacing a file that another program holds open, the
// read-only attribute, long and non-ASCII paths, the temporary file of an interrupted
// write, and the memory checks.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <process.h>
#include <windows.h>

#include "atomicFileWriter.h"
#include "dataSet.h"
#include "editableGrid.h"
#include "errors.h"
#include "fileChecks.h"
#include "fileLockHolder.h"
#include "gridExport.h"
#include "largeMemory.h"
#include "messages.h"
#include "progress.h"
#include "rasterHeader.h"
#include "rasterLoader.h"
#include "systemMemory.h"
#include "textReader.h"
#include "userMessages.h"

using namespace geo;
namespace fs = std::filesystem;

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
void writeAll(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

struct Folder {
    fs::path dir;
    Folder() {
        dir = fs::temp_directory_path() / ("df-win-" + std::to_string(::_getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string file(const std::string& name) const { return (dir / name).string(); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        return out;
    }
};

constexpr const char* kWritten = "1.5;2\r\n3;4";

void writeGrid(const std::string& target) {
    FloatMatrix m(2, 2);
    m(0, 0) = 1.5f, m(0, 1) = 2, m(1, 0) = 3, m(1, 1) = 4;
    RasterHeader plain;
    writeGridRange(target, CellRange{0, 1, 0, 1}, false, NumberFormat{}, noProgress(), plain, m);
}

}  // namespace

// Another program holding the file: the export checks refuse a file held open at all;
// the write itself either takes the file's place or fails naming it, and in both cases
// the file is whole (old or new) and no temporary file stays beside it.
TEST(WindowsFiles, ReplacingAFileAnotherProgramHoldsOpen) {
    const Folder f;
    const std::string target = f.file("depths.csv");
    struct Case {
        const char* name;
        DWORD share;
    };
    for (const Case& c : {Case{"exclusive", 0}, Case{"sharing reads", FILE_SHARE_READ},
                          Case{"sharing reads and writes", FILE_SHARE_READ | FILE_SHARE_WRITE},
                          Case{"sharing everything", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
        SCOPED_TRACE(c.name);
        writeAll(target, "previous");
        {
            FileLockHolder holder(target, c.share);
            EXPECT_TRUE(isFileInUse(target));
            EditableGrid grid;
            grid.matrix = EditCellMatrix(2, 2, EditCell{5, 0});
            RasterHeader h;
            try {
                saveSelection(target, CellRange{0, 1, 0, 1}, false, grid, h, NumberFormat{}, noProgress());
                ADD_FAILURE() << "a file in use was written";
            } catch (const Refusal& e) {
                EXPECT_STREQ(e.what(), kMsgFileInUse);
            }
            try {
                writeGrid(target);
            } catch (const std::system_error& e) {
                EXPECT_NE(std::string(e.what()).find("Cannot write file \"" + target + "\""), std::string::npos)
                    << e.what();
                EXPECT_NE(std::string(e.what()).find("another program holds it open"), std::string::npos) << e.what();
            }
        }
        const std::string now = readAll(target);
        EXPECT_TRUE(now == "previous" || now == kWritten) << now;
        EXPECT_EQ(f.names(), std::vector<std::string>{"depths.csv"});
    }
    // Let go, it is replaced.
    writeGrid(target);
    EXPECT_EQ(readAll(target), kWritten);
}

// The read-only attribute refuses every writer; the file's other attributes stay.
TEST(WindowsFiles, ReadOnlyAndHiddenAttributes) {
    const Folder f;
    const std::string target = f.file("depths.csv");
    writeAll(target, "previous");
    ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(isReadOnlyFile(target));
    try {
        writeGrid(target);
        ADD_FAILURE() << "a read-only file was written";
    } catch (const Refusal& e) {
        EXPECT_STREQ(e.what(), kMsgFileReadOnly);
    }
    EXPECT_EQ(readAll(target), "previous");

    ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_HIDDEN));
    EXPECT_FALSE(isReadOnlyFile(target));
    writeGrid(target);
    EXPECT_EQ(readAll(target), kWritten);
    EXPECT_NE(GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(f.names(), std::vector<std::string>{"depths.csv"});
}

// Names outside the ANSI code page are written and read back: the program runs with
// UTF-8 as its code page.
TEST(WindowsFiles, NonAsciiPaths) {
    const Folder f;
    std::vector<std::string> paths;
    if (GetACP() == CP_UTF8) {
        paths.push_back(f.file("Tiefen \xC3\xBC" "ber Gr\xC3\xBC" "nde.csv"));  // Tiefen über Gründe
        paths.push_back(f.file("\xE6\xB0\xB4\xE6\xB7\xB1 \xCE\xB2\xCE\xAC\xCE\xB8\xCE\xBF\xCF\x82.asc"));  // 水深 βάθος
    } else {
        std::printf("Not shown here: non-ASCII names. This system ignores the manifest's UTF-8 code page (it "
                    "runs the program in code page %u, as Wine does and Windows before version 1903 did).\n",
                    GetACP());
    }
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        std::error_code ec;
        fs::create_directories(fs::path(path).parent_path(), ec);
        ASSERT_FALSE(ec) << ec.message();
        writeGrid(path);
        {
            TextReader text(path);
            EXPECT_EQ(std::string(text.text()), kWritten);
            DataSet data;
            CollectedMessages messages;
            loadRasterText(text, RasterLoadOptions{}, data, noProgress(), noProgress(), messages);
            EXPECT_EQ(data.grid.valueAt(1, 1), 4.0f);
        }
        writeGrid(path);  // replacing it too
        EXPECT_EQ(readAll(path), kWritten);
    }
}

// The interrupt handler's clean-up: a writer's new file is removed, the old file stays.
TEST(WindowsFiles, InterruptedWriteLeavesNoTemporaryFile) {
    const Folder f;
    const std::string target = f.file("depths.csv");
    writeAll(target, "previous");
    {
        AtomicFileWriter writer(target);
        writer.write("part of a grid");
        EXPECT_EQ(f.names().size(), 2u);
        // As the handler of Ctrl+C and Ctrl+Break does, the writer still holding the file:
        // Windows removes it at once or (before Windows 10) when the program ends.
        removeTemporaryFiles();
    }
    EXPECT_EQ(f.names(), std::vector<std::string>{"depths.csv"});
    EXPECT_EQ(readAll(target), "previous");
}

// Ctrl+C and Ctrl+Break reach a console program as SIGINT and SIGBREAK, on a thread of
// their own. A child (this program again) writes, then the signal comes: the program
// ends as the signal ends it, the previous file whole and no temporary file beside it.
TEST(WindowsSignals, CtrlCAndCtrlBreakRemoveTheTemporaryFile) {
    if (const char* child = std::getenv("DF_SIGNAL_CHILD"); child && *child) {
        // The child: raise the signal in the middle of a write.
        const int sig = std::atoi(std::getenv("DF_SIGNAL_NUMBER"));
        removeTemporaryFilesOnSignals();
        AtomicFileWriter writer(child);
        writer.write("part of a grid");
        std::raise(sig);
        std::_Exit(7);
    }
    const Folder f;
    const std::string target = f.file("depths.csv");
    char self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, self, MAX_PATH), 0u);
    for (const int sig : {SIGINT, SIGBREAK}) {
        SCOPED_TRACE(sig);
        writeAll(target, "previous");
        _putenv_s("DF_SIGNAL_CHILD", target.c_str());
        _putenv_s("DF_SIGNAL_NUMBER", std::to_string(sig).c_str());
        std::string cmd = std::string("\"") + self + "\" --gtest_filter=WindowsSignals.*";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
        WaitForSingleObject(pi.hProcess, 60000);
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        _putenv_s("DF_SIGNAL_CHILD", "");
        // The runtime ends a program on SIGINT and SIGBREAK with exit code 3.
        EXPECT_EQ(code, 3u);
        EXPECT_EQ(readAll(target), "previous");
        EXPECT_EQ(f.names(), std::vector<std::string>{"depths.csv"});
    }
}

// What the memory checks know on Windows: the physical memory available, at most what
// the machine has, and a block that cannot be had is a message that says so.
TEST(WindowsMemory, AvailableMemoryAndRefusedBlocks) {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    const std::uint64_t available = availableMemory();
    EXPECT_GT(available, 0u);
    EXPECT_LE(available, status.ullTotalPhys);
    try {
        void* p = allocateLarge(std::size_t{1} << 62);
        freeLarge(p, std::size_t{1} << 62);
        ADD_FAILURE() << "four exabytes were had";
    } catch (const OutOfMemory& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Not enough memory: the work needed ", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find(" is available"), std::string::npos) << e.what();
    }
    EXPECT_NE(outOfMemoryMessage().find("it had taken"), std::string::npos) << outOfMemoryMessage();
}
