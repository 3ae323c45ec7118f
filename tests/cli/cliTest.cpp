/*
 * Runs the real program to check that help and version requests succeed on standard output, and
 * that wrong command lines exit with 2 and a short error.
 */
#include <gtest/gtest.h>

#include <string>

#include "cliFixture.h"

class Cli : public clitest::CliFixture {};

TEST_F(Cli, HelpVersionAndBadUsage) {
    const clitest::CliRun help = run("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("depthforge-cli"), std::string::npos);
    const clitest::CliRun version = run("--version");
    EXPECT_EQ(version.code, 0);
    EXPECT_NE(version.out.find("depthforge-cli 1."), std::string::npos);
    // A wrong command line: exit 2 and one error line.
    for (const char* args : {"--no-such-option", "", "bogus", "info", "export a b --range 1:2",
                             "grid a.xyz b.asc --skip-rows -1", "grid a.xyz b.asc --skip-rows x"}) {
        const clitest::CliRun bad = run(args);
        EXPECT_EQ(bad.code, 2) << args;
        EXPECT_EQ(bad.err.rfind("error: ", 0), 0u) << args << ": " << bad.err;
        // The first newline must also be the last character, so a second line or a missing line
        // end fails.
        EXPECT_EQ(bad.err.find('\n'), bad.err.size() - 1) << args << ": " << bad.err;
        EXPECT_LT(bad.err.size(), 200u) << args << ": " << bad.err;
    }
}
