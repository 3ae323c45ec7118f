// SHA-256 against the published test vectors, on the portable code and on the processor's
// SHA extensions where there are any, and a file's fingerprint.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "sha256.h"

using namespace geo;

namespace {

// The digest is compared as text with the result of sha256Hex, so a new entry needs 64 lowercase
// hex digits without separators.
struct Vector {
    const char* name;
    std::string message;
    const char* digest;
};

// Padding appends one byte and an 8-byte length: 55 + 9 = 64 fills one block exactly, while 56 + 9
// = 65 spills into a second.
std::vector<Vector> vectors() {
    return {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"896 bits",
         "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopq"
         "rstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {"a million a", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // 55 and 56 bytes: the last byte that leaves room for the length in the final
        // block, and the first that does not.
        {"55 bytes", std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
        {"56 bytes", std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
    };
}

class Sha256Paths : public ::testing::TestWithParam<bool> {
protected:
    // With true and no extensions, GTEST_SKIP returns before the switch is touched, and the test
    // body does not run.
    void SetUp() override {
        if (GetParam() && !Sha256::usesProcessorExtensions()) GTEST_SKIP() << "no SHA extensions here";
        Sha256::setProcessorExtensionsAllowed(GetParam());
    }
    // The switch is static and outlives the fixture; left off, it would put later tests on the
    // portable code too.
    void TearDown() override { Sha256::setProcessorExtensionsAllowed(true); }
};

TEST_P(Sha256Paths, PublishedVectors) {
    for (const Vector& v : vectors()) EXPECT_EQ(sha256Hex(v.message), v.digest) << v.name;
}

TEST_P(Sha256Paths, PiecesOfAnyLengthGiveTheDigestOfTheWhole) {
    std::mt19937 random(7);
    // 10007 leaves a remainder for the piece sizes above 1, such as 10 * 1000 + 7, so the last
    // update gets a short piece.
    std::string message(10007, '\0');
    for (char& c : message) c = static_cast<char>(random());
    const std::string whole = sha256Hex(message);
    // 63, 64 and 65 sit around the 64-byte block: with 63, the second update must finish the first
    // block with one byte and carry 62 over.
    for (std::size_t piece : {1u, 3u, 63u, 64u, 65u, 1000u}) {
        Sha256 hash;
        for (std::size_t at = 0; at < message.size(); at += piece)
            hash.update(std::string_view(message).substr(at, piece));
        EXPECT_EQ(toHex(hash.finish()), whole) << "pieces of " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(Sha256, Sha256Paths, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ProcessorExtensions" : "Portable"; });

TEST(Sha256, BothPathsAgreeOnRandomData) {
    if (!Sha256::usesProcessorExtensions()) GTEST_SKIP() << "no SHA extensions here";
    std::mt19937 random(11);
    // 119 and 120 meet the padding edge one block later: 119 + 9 = 128 fills two blocks, 120 + 9 =
    // 129 needs a third.
    for (std::size_t size : {0u, 1u, 64u, 119u, 120u, 5000u}) {
        std::string message(size, '\0');
        for (char& c : message) c = static_cast<char>(random());
        // Hashed while the extensions are on; they are switched on again below before the
        // comparison, ready for the next size.
        const std::string fast = sha256Hex(message);
        Sha256::setProcessorExtensionsAllowed(false);
        const std::string portable = sha256Hex(message);
        Sha256::setProcessorExtensionsAllowed(true);
        EXPECT_EQ(fast, portable) << size << " bytes";
    }
}

TEST(Sha256, FingerprintOfAFile) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "df-sha256-fingerprint.bin";
    // More than one read block, so that the blocks are joined right.
    const std::string bytes(9 * 1024 * 1024 + 17, 'a');
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is fingerprinted.
    std::ofstream(path, std::ios::binary) << bytes;
    const FileFingerprint print = fingerprintFile(path.string());
    EXPECT_EQ(print.size, bytes.size());
    EXPECT_EQ(print.sha256, sha256Hex(bytes));
    // Removing the file is both the cleanup and the setup for the missing-file case below.
    std::filesystem::remove(path);
    try {
        fingerprintFile(path.string());
        FAIL() << "a missing file has no fingerprint";
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
}

}  // namespace
