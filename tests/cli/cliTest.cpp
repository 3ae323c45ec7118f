#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include <sys/wait.h>

namespace {

struct CliResult {
    int code = -1;
    std::string out;
};

// Runs the CLI with a shell-free argument list; standard error is folded into the output.
CliResult runCli(const std::string& args) {
    CliResult r;
    const std::string cmd = std::string(DF_CLI_PATH) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace

TEST(Cli, HelpVersionAndBadUsage) {
    const CliResult help = runCli("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("depthforge-cli"), std::string::npos);
    const CliResult version = runCli("--version");
    EXPECT_EQ(version.code, 0);
    EXPECT_NE(version.out.find("depthforge-cli 1."), std::string::npos);
    EXPECT_EQ(runCli("--no-such-option").code, 2);
}
