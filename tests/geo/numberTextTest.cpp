/*
 * Checks the number, text, file name and environment helpers against tables of inputs and exact
 * expected outputs. Most tests walk a local table of cases and compare one call per row; the
 * conversions that have a fast or rounding form are also compared with the general form or read
 * back, over random values. The number format is an argument of the calls, so the tests share no
 * format state. The tests of the environment do change process variables and leave them changed,
 * so a test added after them must set what it depends on.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "fileLockHolder.h"
#include "numberText.h"
#include "fileChecks.h"
#include "errors.h"
#include "programVersion.h"

using namespace geo;

namespace {

// The two formats that the tests hand to the conversions. They differ in the decimal separator,
// and kComma also reads a point.
constexpr NumberFormat kPoint{'.'};
constexpr NumberFormat kComma{','};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

// The rules the rows pin down: blanks around a number are ignored but not inside it, one sign is
// allowed, a digit must stand on at least one side of the point, and an exponent needs digits of
// its own. "inf" and "nan" are refused although the C library's strtod would read them.
TEST(NumberText, IsNumericGrammar) {
    struct Case {
        const char* text;
        bool numeric;
    };
    for (const Case& c : {Case{" 12.5 ", true}, {"", false},    {"12.5.1", false}, {"-3", true},    {"+3", true},
                          {".5", true},         {"5.", true},   {".", false},      {"1e5", true},   {"1E-5", true},
                          {"1e", false},        {"1e+", false}, {"e5", false},     {"12,5", false}, {"abc", false},
                          {"1 2", false},       {"inf", false}, {"nan", false},    {"\t7\r", true}, {"--1", false}}) {
        EXPECT_EQ(isNumeric(c.text, kPoint), c.numeric) << '"' << c.text << '"';
    }
}

// A comma format reads either separator but takes a single one in a number, so "1,2.5" fails as
// "1,2,5" does. Writing uses the comma, and 1e-5 shows none because its mantissa is the bare digit
// 1.
TEST(NumberText, CommaFormatAcceptsBothSeparators) {
    EXPECT_TRUE(isNumeric("12,5", kComma));
    EXPECT_TRUE(isNumeric("12.5", kComma));
    EXPECT_FALSE(isNumeric("1,2,5", kComma));
    EXPECT_DOUBLE_EQ(textToFloat("12,5", kComma), 12.5);
    EXPECT_DOUBLE_EQ(textToFloat("12.5", kComma), 12.5);
    EXPECT_THROW(textToFloat("1,2.5", kComma), ConvertError);
    EXPECT_EQ(floatToText(1.25, kComma), "1,25");
    EXPECT_EQ(floatToText(1e-5, kComma), "1E-5");
    EXPECT_EQ(floatToText(1.5e-5, kComma), "1,5E-5");
    double v = 0;
    EXPECT_TRUE(tryTextToFloat("-0,25", kComma, v));
    EXPECT_EQ(v, -0.25);
}

// The text that kComma reads as 12.5 is an error here. The throwing and the trying form must agree
// on that, and the exception keeps the offending text apart from its message.
TEST(NumberText, PointFormatRejectsComma) {
    EXPECT_FALSE(isNumeric("12,5", kPoint));
    double v = 0;
    EXPECT_FALSE(tryTextToFloat("12,5", kPoint, v));
    try {
        textToFloat("12,5", kPoint);
        // Reached if nothing was thrown. FAIL records the failure and returns from the test; it
        // does not throw, so the catch below cannot swallow it.
        FAIL();
    } catch (const ConvertError& e) {
        EXPECT_STREQ(e.what(), "'12,5' is not a valid floating point value");
        EXPECT_EQ(e.text(), "12,5");
    }
}

// Nothing is remembered from one call to the next: each reads and writes with the format
// it is given, whatever an earlier call was given.
TEST(NumberText, EachCallTakesItsOwnFormat) {
    EXPECT_TRUE(isNumeric("1,5", kComma));
    EXPECT_FALSE(isNumeric("1,5", kPoint));
    EXPECT_DOUBLE_EQ(textToFloat("1,5", kComma), 1.5);
    EXPECT_THROW(textToFloat("1,5", kPoint), ConvertError);
    EXPECT_EQ(floatToText(0.5, kComma), "0,5");
    EXPECT_EQ(floatToText(0.5, kPoint), "0.5");
}

// Two different questions: isWholeNumber judges the value, so "4.0" passes, while textToInt judges
// the spelling and refuses "4.0" and "1e3" although both are whole.
TEST(NumberText, WholeNumbersAndIntegers) {
    for (const char* w : {"4", "4.0", "-7", " 12 "}) EXPECT_TRUE(isWholeNumber(w, kPoint)) << w;
    for (const char* n : {"4.5", "abc", "", "800.5"}) EXPECT_FALSE(isWholeNumber(n, kPoint)) << n;
    EXPECT_TRUE(isWholeNumber("4,0", kComma));
    EXPECT_FALSE(isWholeNumber("4,5", kComma));
    EXPECT_EQ(textToInt(" 42 "), 42);
    // The smallest 32-bit value must be read, which a reader that parses 2147483648 first and then
    // negates it in 32 bits cannot do. The same digits without the sign are one past the largest
    // value and are refused below.
    EXPECT_EQ(textToInt("-2147483648"), std::numeric_limits<std::int32_t>::min());
    for (const char* bad : {"10.5", "4.0", "", "2147483648", "1e3", "x"}) {
        try {
            textToInt(bad);
            FAIL() << bad;
        } catch (const ConvertError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("'") + bad + "' is not a valid integer value");
        }
    }
}

// The general form keeps up to 15 significant digits and drops trailing zeros. 0.0001 is still
// written plainly and 0.00001 turns to an exponent; 123456789012345 has 15 digits and stays plain,
// while the 16 digits of 1234567890123456 are rounded to 1.23456789012346E15. The float 0.1f shows
// its binary error because it is written as the double it becomes.
TEST(NumberText, FloatToTextForms) {
    struct Case {
        double v;
        const char* text;
    };
    for (const Case& c : {Case{0.1, "0.1"},
                          {5, "5"},
                          {0.0001, "0.0001"},
                          {0.00001, "1E-5"},
                          {-3e38, "-3E38"},
                          {1.5e20, "1.5E20"},
                          {0, "0"},
                          {-12.25, "-12.25"},
                          {123456789012345.0, "123456789012345"},
                          {1234567890123456.0, "1.23456789012346E15"},
                          {double(0.1f), "0.100000001490116"},
                          {1010, "1010"},
                          {-0.5, "-0.5"}}) {
        EXPECT_EQ(floatToText(c.v, kPoint), c.text) << c.v;
    }
    EXPECT_EQ(intToText(-12), "-12");
}

// Fixed notation pads to the asked decimals, as in 1000.0000, and the fifth argument is the text
// given for NaN. Rounding may carry into the whole part (0.99999 gives 1.0000), and a value that
// rounds to zero loses its minus sign. 1e20 comes out in exponent form even though fixed notation
// was asked for.
TEST(NumberText, FixedNotationWithDecimals) {
    EXPECT_EQ(floatToTextOr(1000, FloatFormat::fixed, 14, 4, "-", kPoint), "1000.0000");
    EXPECT_EQ(floatToTextOr(-2.5, FloatFormat::fixed, 14, 4, "-", kPoint), "-2.5000");
    EXPECT_EQ(floatToTextOr(0.123456789, FloatFormat::fixed, 14, 8, "-", kPoint), "0.12345679");
    EXPECT_EQ(floatToTextOr(0.99999, FloatFormat::fixed, 14, 4, "-", kPoint), "1.0000");
    EXPECT_EQ(floatToTextOr(-0.00001, FloatFormat::fixed, 14, 4, "-", kPoint), "0.0000");
    EXPECT_EQ(floatToTextOr(kNaN, FloatFormat::fixed, 14, 4, "-", kPoint), "-");
    EXPECT_EQ(floatToTextOr(1e20, FloatFormat::fixed, 14, 4, "-", kPoint), "1E20");
    EXPECT_EQ(floatToTextOr(500000.75, FloatFormat::fixed, 14, 4, "-", kComma), "500000,7500");
    EXPECT_EQ(floatToTextOr(0, FloatFormat::fixed, 14, 2, "-", kComma), "0,00");
}

// The group separator goes with the format: a comma beside a decimal point, a narrow no-break
// space (U+202F) beside a decimal comma, so the two cannot be confused.
TEST(NumberText, GroupedByThousands) {
    struct Case {
        double v;
        int decimals;
        NumberFormat format;
        const char* text;
    };
    // The groups belong to the rounded digits: 999.5 has three whole digits, but at 0 decimals it
    // becomes 1000 and needs a separator. The sign is likewise settled after rounding, which is
    // why -0.0004 and -0.0006 differ at 3 decimals.
    const Case cases[] = {
        {1234567.25, 1, kPoint, "1,234,567.2"},  // a half of the binary value, to even
        {1234567.25, 1, kComma, "1\u202f234\u202f567,2"},
        {999.5, 0, kPoint, "1,000"},
        {-1000, 0, kPoint, "-1,000"},
        {-0.0004, 3, kPoint, "0.000"},  // no sign on a zero
        {-0.0006, 3, kPoint, "-0.001"},
        {100, 0, kPoint, "100"},
        {123456, 2, kComma, "123\u202f456,00"},
        {0, 0, kPoint, "0"},
        {kNaN, 0, kPoint, "NAN"},
    };
    for (const Case& c : cases) EXPECT_EQ(groupedNumberText(c.v, c.decimals, c.format), c.text) << c.v;
}

// 0.25 and 3.25 are exact in binary, so they are true halves between two tenths: 0.25 goes to 0.2,
// where rounding halves up would give 0.3. 12.34 is an ordinary value beside them.
TEST(NumberText, RoundToTenthHalvesToEven) {
    EXPECT_DOUBLE_EQ(roundToTenth(12.34), 12.3);
    EXPECT_DOUBLE_EQ(roundToTenth(0.25), 0.2);
    EXPECT_DOUBLE_EQ(roundToTenth(-3.25), -3.2);
}

// The writers' fast form must give exactly the text of floatToText(roundToTenth(x)).
TEST(NumberText, TenthToTextMatchesTheGeneralForm) {
    for (const NumberFormat format : {kPoint, kComma}) {
        // A fixed seed repeats the same draws on each run with the same standard library, so a
        // value that fails can be reproduced.
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> small(-100, 100), big(-1e7, 1e7);
        std::uniform_int_distribution<int> expo(-8, 16);
        char buf[64];
        // The text is taken by the returned length, so nothing here relies on a terminating NUL in
        // buf. ASSERT_EQ returns from this lambda alone: after a mismatch the loops below go on
        // with the next value.
        auto check = [&](double x) {
            const std::size_t n = tenthToText(x, buf, format);
            ASSERT_EQ(std::string(buf, n), floatToText(roundToTenth(x), format)) << x;
        };
        // Three kinds of values per turn: doubles below 100 in size, floats up to ten million
        // whose narrowing leaves odd trailing digits, and doubles scaled by 1e-8 to 1e16, which
        // reach from values that round to zero up to those written with an exponent.
        for (int i = 0; i < 200000; ++i) {
            check(small(rng));
            check(static_cast<float>(big(rng)));
            check(small(rng) * std::pow(10.0, expo(rng)));
        }
        // Edge values that random draws are unlikely to hit: both zeros, values of either sign
        // that round to zero, near halves such as 0.05 and 0.15, and sizes on both sides of 1e14.
        for (double x : {0.0, -0.0, 0.04, -0.04, 0.05, 0.15, 1e14, 9.99999e13, -1e15, 1e300, 12000.0}) check(x);
    }
}

// Unlike fixed notation, this form drops trailing zeros, so 100.0 at 3 decimals is "100". The
// decimals are therefore an upper limit and not a width.
TEST(NumberText, RoundedToTextAnyDecimals) {
    struct Case {
        double x;
        int decimals;
        const char* point;
        const char* comma;
    };
    // Halves go to the even digit where the binary value is an exact half: 2.5 gives 2, 3.5 gives
    // 4 and 0.125 gives 0.12. A negative value that rounds to zero loses its sign at a count of
    // decimals, but kExactDecimals keeps "-0", since it has to give back the same float.
    const Case cases[] = {
        {2.5, 0, "2", "2"},          {3.5, 0, "4", "4"},
        {1.25, 1, "1.2", "1,2"},     {0.125, 2, "0.12", "0,12"},
        {-0.004, 2, "0", "0"},       {-0.005, 3, "-0.005", "-0,005"},
        {100.0, 3, "100", "100"},    {0.1f, 9, "0.100000001", "0,100000001"},
        {1e-9, 9, "0.000000001", "0,000000001"}, {12.5f, 9, "12.5", "12,5"},
        {1e15, 3, "1E15", "1E15"},   {-7, 20, "-7", "-7"},  // decimals beyond 9 count as 9
        // Nine decimals are not every float: a small value loses its last digits.
        {0.0000123456f, 9, "0.000012346", "0,000012346"},
        // Exact: the shortest text that reads back to the same float.
        {0.0000123456f, kExactDecimals, "1.23456e-05", "1,23456e-05"},
        {0.1f, kExactDecimals, "0.1", "0,1"},        {12.5f, kExactDecimals, "12.5", "12,5"},
        {1e7f, kExactDecimals, "1e+07", "1e+07"},    {-0.0f, kExactDecimals, "-0", "-0"},
        {16777217.0, kExactDecimals, "16777216", "16777216"},  // taken as the float it becomes
    };
    char buf[64];
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " to " + std::to_string(c.decimals));
        // The call in the length argument fills buf before the string's constructor copies from
        // it, so one expression can write and read the buffer.
        EXPECT_EQ(std::string(buf, roundedToText(c.x, c.decimals, buf, kPoint)), c.point);
        EXPECT_EQ(std::string(buf, roundedToText(c.x, c.decimals, buf, kComma)), c.comma);
    }
    // Nine decimals keep every float of a depth grid: each reads back as itself.
    std::mt19937_64 rng(7);
    // Floats above 1/64 in size lie at least 2^-29, about 1.9e-9, apart. Rounding to nine decimals
    // moves a value by at most 0.5e-9, less than half that gap, so reading back finds the same
    // float.
    std::uniform_real_distribution<float> depth(-11000.0f, 9000.0f);
    for (int i = 0; i < 100000; ++i) {
        const float v = depth(rng);
        const std::size_t n = roundedToText(v, 9, buf, kPoint);
        EXPECT_EQ(static_cast<float>(textToFloat(std::string_view(buf, n), kPoint)), v) << std::string(buf, n);
    }
    // Exact decimals keep every float from 1e-6 to 1e7 of either sign bit for bit, in both
    // number formats, where nine decimals lose some.
    std::uniform_real_distribution<double> exponent(-6, 7);
    int lostByNine = 0;
    for (int i = 0; i < 100000; ++i) {
        // Drawing the exponent instead of the value gives each decade from 1e-6 to 1e7 an equal
        // share. A plain uniform draw would hardly touch the small values, where nine decimals
        // fall short.
        const float v = static_cast<float>((i % 2 ? -1 : 1) * std::pow(10.0, exponent(rng)));
        for (const NumberFormat format : {kPoint, kComma}) {
            const std::size_t n = roundedToText(v, kExactDecimals, buf, format);
            const auto back = static_cast<float>(textToFloat(std::string_view(buf, n), format));
            // Comparing the bits is stricter than ==, which takes 0.0 and -0.0 as equal.
            ASSERT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(v)) << std::string(buf, n);
        }
        const std::size_t n = roundedToText(v, 9, buf, kPoint);
        lostByNine += static_cast<float>(textToFloat(std::string_view(buf, n), kPoint)) != v;
    }
    // Guards the test itself: if the sample held few values that nine decimals lose, the exact
    // form would not have been put to a harder task than the loop before.
    EXPECT_GT(lostByNine, 1000);
}

// The second argument is the answer for input with no usable result: NaN, an infinity or a value
// outside 32 bits. safeRound(-0.5, 7) gives 0 and not 7, because a result of zero is no failure.
TEST(SafeConversions, FallbacksAndRounding) {
    struct Case {
        int32_t got, want;
    };
    // At the upper limit the input counts, not the result: 2147483647.5 gives the fallback 9
    // although its floor would fit. 2147483646.5 is still inside, and its ceiling is the largest
    // value itself.
    for (const Case& c : {Case{safeRound(2.5, 0), 2},
                          {safeRound(3.5, 0), 4},
                          {safeRound(-2.5, 0), -2},
                          {safeRound(-0.5, 7), 0},
                          {safeRound(kNaN, 7), 7},
                          {safeRound(3e9, -1), -1},
                          {safeRound(kInf, 5), 5},
                          {safeFloor(-1.5, 0), -2},
                          {safeCeil(-1.5, 0), -1},
                          {safeCeil(1.2, 0), 2},
                          {safeTrunc(-1.7, 0), -1},
                          {safeFloor(2147483647.5, 9), 9},
                          {safeFloor(-2147483648.0, 9), std::numeric_limits<int32_t>::min()},
                          {safeCeil(2147483646.5, 3), 2147483647},
                          {safeTrunc(-kInf, 4), 4}}) {
        EXPECT_EQ(c.got, c.want);
    }
}

// Texts from files quoted in messages stay on one short line whatever they hold.
TEST(MessageText, OneShortLine) {
    struct Case {
        std::string text;
        std::string shown;
    };
    // The limit of 40 counts characters, not bytes: 39 x and the first two-byte character are 40
    // characters in 41 bytes, and the cut falls behind them. A text of exactly 40 stays whole. The
    // string with a NUL is built with its length, 9, since a plain literal would end at the NUL.
    const std::vector<Case> cases = {
        {"abc", "abc"},
        {"a\nb\r\tc", "a\\nb\\r\\tc"},
        {std::string("nul\0bell\x07", 9), "nul\\x00bell\\x07"},
        {std::string(1 << 20, 'z'), std::string(40, 'z') + "..."},
        {std::string(39, 'x') + "\xC3\xA9\xC3\xA9", std::string(39, 'x') + "\xC3\xA9..."},  // whole characters
        {std::string(40, 'y'), std::string(40, 'y')},
    };
    for (const Case& c : cases) EXPECT_EQ(shownText(c.text), c.shown);
    // The dots come on top of the limit: 4 characters and then "...".
    EXPECT_EQ(shownText("0123456789", 4), "0123...");
}

// The sought text comes first. In "aaaaa" the search for "aa" goes on behind each match, so it
// finds those at 0 and 2 and has one letter left; overlapping matches would make 4.
TEST(TextSearch, CountsWithoutOverlap) {
    EXPECT_EQ(countOccurrences(",", "1,2,3"), 2);
    EXPECT_EQ(countOccurrences(",", ""), 0);
    EXPECT_EQ(countOccurrences("aa", "aaaaa"), 2);
    EXPECT_EQ(countOccurrencesNoCase("NCOLS", "ncols 5"), 1);
    EXPECT_EQ(countOccurrencesNoCase("ncols", "ncols NCOLS 4"), 2);
}

// The characters are those Windows reserves in file names. They are refused on each platform,
// although Linux itself would accept most of them.
TEST(Files, ValidNames) {
    EXPECT_FALSE(isValidFileName("depth:1.csv"));
    EXPECT_FALSE(isValidFileName(""));
    EXPECT_TRUE(isValidFileName("grid 1.csv"));
    for (char c : std::string("\"*/:<>?\\|")) EXPECT_FALSE(isValidFileName(std::string("a") + c + "b")) << c;
}

TEST(Files, InUseWhenLockedOrUnwritable) {
    // The process id in the folder's name keeps test runs at the same time from locking or
    // removing each other's file.
    const auto dir = std::filesystem::temp_directory_path() / ("df-inuse-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "grid.csv").string();
    // The unnamed stream is closed at the end of this statement. A named one would still hold the
    // file open when the next line asks whether it is in use.
    std::ofstream(path) << "1;2";
    EXPECT_FALSE(isFileInUse(path));

    {
        // The inner block bounds the lock: the holder is destroyed at its end, and the check after
        // it sees the file released.
        FileLockHolder holder(path);
        EXPECT_TRUE(isFileInUse(path));
    }
    EXPECT_FALSE(isFileInUse(path));
    std::filesystem::remove_all(dir);
}

#ifndef _WIN32
TEST(System, VersionBlockAndAppDataFolder) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string v = programVersion();
    // rfind with position 0 can match at the very start alone, so a result of 0 means "begins
    // with".
    EXPECT_EQ(fileVersionText(self).rfind("v", 0), 0u);
    EXPECT_NE(fileVersionText(self).find(" build "), std::string::npos);
    // Cuts the version before its second dot: for "1.2.3" the inner find gives 1, the outer one 3,
    // and "1.2" remains. With fewer dots, find gives npos and the whole text is expected.
    EXPECT_EQ(fileVersionShortText(self), v.substr(0, v.find('.', v.find('.') + 1)));
    try {
        fileVersionText("/nonexistent/program");
        ADD_FAILURE() << "an unreadable program file has no version";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("GetFileVersionInfo failed: (2) ", 0), 0u) << e.what();
    }
    // A file that can be read but holds no version gives an empty text; the exception above is for
    // one that cannot be read.
    EXPECT_EQ(fileVersionText("/etc/hostname"), "");

    // The folder comes back without the trailing slash. With this variable unset, the path is
    // built from HOME instead.
    setenv("XDG_DATA_HOME", "/tmp/xdg-data/", 1);
    EXPECT_EQ(localAppDataFolder(), "/tmp/xdg-data");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(localAppDataFolder(), "/home/someone/.local/share");
}
#else
TEST(System, VersionBlockAndAppDataFolder) {
    char self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, self, MAX_PATH), 0u);
    const std::string v = programVersion();
    EXPECT_EQ(fileVersionText(self).rfind("v", 0), 0u);
    EXPECT_EQ(fileVersionShortText(self), v.substr(0, v.find('.', v.find('.') + 1)));
    try {
        fileVersionText("C:/nonexistent/program.exe");
        ADD_FAILURE() << "an unreadable program file has no version";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("GetFileVersionInfo failed: (2) ", 0), 0u) << e.what();
    }

    // LOCALAPPDATA where it is set; else the folder the system knows for it, not the
    // working folder.
    _putenv_s("LOCALAPPDATA", "C:\\Users\\someone\\AppData\\Local");
    EXPECT_EQ(localAppDataFolder(), "C:\\Users\\someone\\AppData\\Local");
    // An empty value makes _putenv_s remove the variable, which leads to the system's own answer
    // for the folder.
    _putenv_s("LOCALAPPDATA", "");
    const std::string known = localAppDataFolder();
    EXPECT_NE(known, ".");
    EXPECT_TRUE(std::filesystem::is_directory(known)) << known;
    EXPECT_NE(known.back(), '\\');
}
#endif

// The country counts as well as the language: de_DE has a comma, de_CH a point. The encoding after
// the dot and a modifier such as @euro make no difference, and an empty name gives the point.
TEST(System, DecimalSeparatorFromLocaleNames) {
    struct Case {
        const char* name;
        char sep;
    };
    for (const Case& c : {Case{"C", '.'},
                          {"POSIX", '.'},
                          {"en_GB.UTF-8", '.'},
                          {"de_DE.UTF-8", ','},
                          {"fr_FR", ','},
                          {"de_CH.UTF-8", '.'},
                          {"pt_BR.UTF-8", ','},
                          {"nl_NL@euro", ','},
                          {"", '.'}}) {
        EXPECT_EQ(decimalSeparatorForLocaleName(c.name), c.sep) << c.name;
    }
#ifndef _WIN32
    // An empty LC_ALL counts as not set, so LC_NUMERIC decides and beats LANG, which would give a
    // point. Once LC_ALL holds a value, it overrides LC_NUMERIC.
    setenv("LC_ALL", "", 1);
    setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
    setenv("LANG", "en_US.UTF-8", 1);
    EXPECT_EQ(numberFormatFromEnvironment(), kComma);
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(numberFormatFromEnvironment(), kPoint);
#else
    // The variables a POSIX shell sets still rule where they are set.
    _putenv_s("LC_ALL", "");
    _putenv_s("LC_NUMERIC", "de_DE.UTF-8");
    EXPECT_EQ(numberFormatFromEnvironment(), kComma);
    _putenv_s("LC_ALL", "C");
    EXPECT_EQ(numberFormatFromEnvironment(), kPoint);
#endif
}
