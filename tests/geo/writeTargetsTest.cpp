// Where a write goes: the file at the end of a chain of links (never the link), pipes and
// the program's own descriptors in place, owner and mode kept, read-only files refused
// by every writer, and no temporary file left behind by a signal.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "atomicFileWriter.h"
#include "editableGrid.h"
#include "errors.h"
#include "gridExport.h"
#include "gridWriter.h"
#include "rasterHeader.h"
#include "userMessages.h"

using namespace geo;
namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeAll(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A fresh folder per test, removed afterwards.
struct Folder {
    fs::path dir;
    Folder() {
        dir = fs::temp_directory_path() / ("df-targets-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Folder() {
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
    std::string file(const std::string& name) const { return (dir / name).string(); }
    // The names in the folder, sorted: a temporary file left behind shows here.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            out.push_back(e.path().lexically_relative(dir).generic_string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

constexpr const char* kWritten = "1.5;2\r\n3;4";

// The 2 x 2 grid whose semicolon form is kWritten.
void writeGrid(const std::string& target) {
    FloatMatrix m(2, 2);
    m(0, 0) = 1.5f, m(0, 1) = 2, m(1, 0) = 3, m(1, 1) = 4;
    RasterHeader plain;
    writeGridRange(target, CellRange{0, 1, 0, 1}, false, NumberFormat{}, noProgress(), plain, m);
}

}  // namespace

// A write through a link replaces the file the link names and leaves the link as it was.
TEST(WriteTargets, LinksAreFollowedToTheFileTheyName) {
    struct Case {
        const char* name;
        std::function<void(const Folder&)> setUp;
        const char* target;  // written through
        const char* file;    // receives the grid
    };
    const std::vector<Case> cases = {
        {"a link to a regular file",
         [](const Folder& f) {
             writeAll(f.file("depths.csv"), "old");
             fs::create_symlink(f.file("depths.csv"), f.file("link.csv"));
         },
         "link.csv", "depths.csv"},
        {"a chain of relative links into another folder",
         [](const Folder& f) {
             fs::create_directory(f.file("data"));
             writeAll(f.file("data/depths.csv"), "old");
             fs::create_symlink("data/depths.csv", f.file("second.csv"));
             fs::create_symlink("second.csv", f.file("first.csv"));
         },
         "first.csv", "data/depths.csv"},
        {"a dangling link makes the file it names",
         [](const Folder& f) { fs::create_symlink("new.csv", f.file("link.csv")); }, "link.csv", "new.csv"},
    };
    // Every link of the folder with what it says.
    auto links = [](const Folder& f) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const std::string& name : f.names())
            if (fs::is_symlink(f.file(name))) out.emplace_back(name, fs::read_symlink(f.file(name)).string());
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Folder f;
        c.setUp(f);
        std::vector<std::string> names = f.names();
        if (std::find(names.begin(), names.end(), c.file) == names.end()) names.push_back(c.file);
        std::sort(names.begin(), names.end());
        const auto linksBefore = links(f);
        writeGrid(f.file(c.target));
        EXPECT_EQ(readAll(f.file(c.file)), kWritten);
        EXPECT_EQ(links(f), linksBefore) << "the links stay as they were";
        EXPECT_EQ(f.names(), names) << "no temporary file stays";
    }

    // A link into a folder that does not exist, and a loop of links: errors naming the
    // target, nothing made.
    const Folder f;
    fs::create_symlink("missing/new.csv", f.file("nowhere.csv"));
    fs::create_symlink("loop2.csv", f.file("loop1.csv"));
    fs::create_symlink("loop1.csv", f.file("loop2.csv"));
    for (const auto& [name, error] : {std::pair{"nowhere.csv", ENOENT}, std::pair{"loop1.csv", ELOOP}}) {
        try {
            writeGrid(f.file(name));
            ADD_FAILURE() << name;
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), error) << e.what();
            EXPECT_NE(std::string(e.what()).find("Cannot write file \"" + f.file(name) + "\""), std::string::npos);
        }
    }
    EXPECT_EQ(f.names(), (std::vector<std::string>{"loop1.csv", "loop2.csv", "nowhere.csv"}));
}

// A pipe, also behind a link, is written to and stays a pipe; one of the program's own
// descriptors is written from where it stands, so what its owner wrote before and after
// stays (as with (echo head; depthforge-cli export a.asc /dev/stdout; echo tail) > f).
TEST(WriteTargets, PipesAndDescriptorsAreWrittenInPlace) {
    const Folder f;
    ASSERT_EQ(::mkfifo(f.file("pipe").c_str(), 0600), 0);
    fs::create_symlink("pipe", f.file("to-pipe.csv"));
    std::string received;
    std::thread reader([&] { received = readAll(f.file("pipe")); });
    writeGrid(f.file("to-pipe.csv"));
    reader.join();
    EXPECT_EQ(received, kWritten);
    EXPECT_TRUE(fs::is_fifo(f.file("pipe")));
    EXPECT_TRUE(fs::is_symlink(f.file("to-pipe.csv")));

    for (const std::string& folder : {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
                                      "/proc/" + std::to_string(::getpid()) + "/fd/"}) {
        SCOPED_TRACE(folder);
        const std::string out = f.file("out.txt");
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "head\n", 5), 5);
        writeGrid(folder + std::to_string(fd));
        ASSERT_EQ(::write(fd, "\ntail\n", 6), 6);
        ::close(fd);
        EXPECT_EQ(readAll(out), std::string("head\n") + kWritten + "\ntail\n");
        EXPECT_EQ(resolveOutputTarget(folder + std::to_string(fd)).kind, OutputTarget::Kind::descriptor);
    }
    EXPECT_EQ(resolveOutputTarget("/dev/stdout").descriptor, 1);
    EXPECT_EQ(resolveOutputTarget("/dev/null").kind, OutputTarget::Kind::inPlace);
    EXPECT_EQ(f.names(), (std::vector<std::string>{"out.txt", "pipe", "to-pipe.csv"}));
}

// The new file takes the place of the old one with its owner (where the program may give
// it: the superuser may) and its permissions.
TEST(WriteTargets, OwnerAndModeAreKept) {
    const Folder f;
    const std::string target = f.file("depths.csv");
    writeAll(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    // nobody:nogroup, a user other than the test's.
    if (root) {
        ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    }
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    writeGrid(target);
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_EQ(readAll(target), kWritten);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not overwritten in place";
    // A new file gets the usual permissions.
    writeGrid(f.file("new.csv"));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(fs::status(f.file("new.csv")).permissions(), static_cast<fs::perms>(0666 & ~mask));
}

// One rule for every command that writes: a read-only file is refused with a message
// saying so and stays as it was, also behind a link.
TEST(WriteTargets, ReadOnlyFilesAreRefusedByEveryWriter) {
    EditableGrid grid;
    grid.matrix = EditCellMatrix(4, 4, EditCell{5, 0});
    RasterHeader esri;
    esri.isEsri = true;
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> writers = {
        {"the grid writer", [](const std::string& p) { writeGrid(p); }},
        {"the export",
         [&](const std::string& p) {
             RasterHeader h = esri;
             saveSelection(p, CellRange{0, 3, 0, 3}, false, grid, h, NumberFormat{}, noProgress());
         }},
        {"the xyz export",
         [&](const std::string& p) {
             RasterHeader h = esri;
             saveSelection(p, CellRange{0, 3, 0, 3}, true, grid, h, NumberFormat{}, noProgress());
         }},
        {"a computed grid",
         [&](const std::string& p) {
             RasterHeader h = esri;
             saveGrid(p, editedValues(grid.matrix), h, NumberFormat{}, noProgress());
         }},
        {"the decimated copy", [&](const std::string& p) { saveDecimated(p, 2, grid, esri, NumberFormat{}, noProgress()); }},
        {"the atomic writer itself", [](const std::string& p) { AtomicFileWriter w(p); }},
    };
    for (const mode_t mode : {0444, 0400, 0000}) {
        for (const auto& [name, write] : writers) {
            SCOPED_TRACE(std::string(name) + ", mode " + std::to_string(mode));
            const Folder f;
            const std::string target = f.file("depths.asc");
            writeAll(target, "kept");
            ASSERT_EQ(::chmod(target.c_str(), mode), 0);
            fs::create_symlink("depths.asc", f.file("link.asc"));
            for (const std::string& path : {target, f.file("link.asc")}) {
                try {
                    write(path);
                    ADD_FAILURE() << "a read-only file was written: " << path;
                } catch (const Refusal& e) {
                    EXPECT_STREQ(e.what(), kMsgFileReadOnly);
                }
            }
            ::chmod(target.c_str(), 0644);
            EXPECT_EQ(readAll(target), "kept");
            EXPECT_EQ(f.names(), (std::vector<std::string>{"depths.asc", "link.asc"}));
        }
    }
}

// The export checks name a folder as a folder, also one named with a trailing separator
// that does not exist.
TEST(WriteTargets, FolderNamesAreNotFileNames) {
    const Folder f;
    EditableGrid grid;
    grid.matrix = EditCellMatrix(2, 2, EditCell{5, 0});
    RasterHeader h;
    fs::create_directory(f.file("sub"));
    for (const std::string& path : {f.file("sub"), f.file("sub") + "/", f.file("none") + "/"}) {
        SCOPED_TRACE(path);
        try {
            saveSelection(path, CellRange{0, 1, 0, 1}, false, grid, h, NumberFormat{}, noProgress());
            ADD_FAILURE();
        } catch (const Refusal& e) {
            ADD_FAILURE() << "refused as a file name: " << e.what();
        } catch (const std::exception& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.rfind("Cannot write file \"" + path + "\": ", 0), 0u) << what;
            EXPECT_TRUE(what.find("Is a directory") != std::string::npos || what.find("names a folder") != std::string::npos)
                << what;
        }
    }
}

class SignalDuringWrite : public ::testing::TestWithParam<int> {};

// A signal that ends the program while a file is written leaves the previous file as it
// was and no temporary file beside it, and the program ends by that signal; a signal the
// program was started ignoring stays ignored.
TEST_P(SignalDuringWrite, RemovesTheTemporaryFile) {
    const int sig = GetParam();
    const Folder f;
    const std::string target = f.file("depths.csv");
    writeAll(target, "previous");
    for (const bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "ignored" : "caught");
        const pid_t child = ::fork();
        if (child == 0) {
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            if (ignored) std::signal(sig, SIG_IGN);
            removeTemporaryFilesOnSignals();
            {
                AtomicFileWriter writer(target);
                writer.write("part of a grid");
                std::raise(sig);
            }  // ignored: the writer goes on, and its destructor removes its file as usual
            _exit(7);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (ignored) {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 7);
        } else {
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), sig);
        }
        EXPECT_EQ(readAll(target), "previous");
        EXPECT_EQ(f.names(), std::vector<std::string>{"depths.csv"});
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringWrite,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
                                           SIGABRT, SIGXCPU, SIGRTMIN),
                         [](const ::testing::TestParamInfo<int>& info) {
                             const char* name = sigabbrev_np(info.param);
                             return std::string(name ? name : "RT") + std::to_string(info.param);
                         });
