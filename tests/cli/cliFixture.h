#pragma once
// Running the real depthforge-cli from a test: a scratch folder per test, the program
// started through bash so a test can set its environment or limits.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace clitest {

struct CliRun {
    int code = -1;
    std::string out, err;
};

inline std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lines of a text, without their CR LF or LF.
inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        out.push_back(l);
    }
    return out;
}

class CliFixture : public ::testing::Test {
protected:
    std::filesystem::path dir;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() /
              ("df-" + std::string(info->test_suite_name()) + "-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string file(const std::string& name) const { return (dir / name).string(); }
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(file(name), std::ios::binary) << bytes;
        return file(name);
    }
    // The names in the scratch folder, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    // args are passed to the shell as they stand; `prefix` sets up the shell (env, ulimit);
    // standard input reads the file `input`.
    CliRun run(const std::string& args, const std::string& prefix = "LC_ALL=C",
               const std::string& input = "/dev/null") const {
        const std::string out = file(".stdout"), err = file(".stderr");
        const std::string cmd =
            prefix + " " + DF_CLI_PATH + " " + args + " >'" + out + "' 2>'" + err + "' <'" + input + "'";
        const int status = std::system(("bash -c \"" + cmd + "\"").c_str());
        CliRun r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = readAll(out);
        r.err = readAll(err);
        std::filesystem::remove(out);
        std::filesystem::remove(err);
        return r;
    }
};

}  // namespace clitest
