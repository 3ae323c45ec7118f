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
    const clitest::CliRun bad = run("--no-such-option");
    EXPECT_EQ(bad.code, 2);
    EXPECT_EQ(bad.err.rfind("error: ", 0), 0u) << bad.err;
}
