#pragma once
// Number text in the user's regional format, safe float-to-integer conversions and text
// search.
//
// The user's format is a value the program is given (read from the locale at start-up)
// and passes to every reader and writer of number text; nothing here keeps state.

#include <cstdint>
#include <string>
#include <string_view>

#include "errors.h"

namespace geo {

// --- The user's number format -------------------------------------------------------
// How numbers are written, and read: with a comma separator, a number may be typed with
// a comma or a point (one of them); with a point separator only with a point.
struct NumberFormat {
    char decimalSeparator = '.';
    bool readsComma() const { return decimalSeparator == ','; }
    friend bool operator==(const NumberFormat&, const NumberFormat&) = default;
};
// The format of the locale named by LC_ALL, LC_NUMERIC or LANG (the first set); a point
// for C/POSIX or when none is set. Locales that are not installed are judged by their
// language and territory.
NumberFormat numberFormatFromEnvironment();
char decimalSeparatorForLocaleName(std::string_view localeName);

// --- Number text ---------------------------------------------------------------------
// Leading and trailing blanks and control characters removed.
std::string_view trimmed(std::string_view s);

bool isNumeric(std::string_view s, NumberFormat format);
bool isWholeNumber(std::string_view s, NumberFormat format);
// ConvertError naming the text when it is not a finite number.
double textToFloat(std::string_view s, NumberFormat format);
std::int32_t textToInt(std::string_view s);

// Status form of textToFloat for hot loops: the field, not trimmed, must be a number as
// a whole. Returns false otherwise.
bool tryTextToFloat(std::string_view field, NumberFormat format, double& value);

std::string floatToText(double x, NumberFormat format);
// A position or step that must read back as the same double: as floatToText where its 15
// digits do (500000, 0.1), else with the 16 or 17 it needs (9110771.408552948).
std::string exactFloatText(double x, NumberFormat format);
enum class FloatFormat { general, fixed };
std::string floatToTextOr(double x, FloatFormat style, int precision, int digits, std::string_view whenNaN,
                          NumberFormat format);
std::string intToText(std::int64_t n);
// x rounded to `decimals` decimals (0 to 9; the nearest, halves of the binary value to
// even), its whole part in groups of three digits: a comma between them with a decimal
// point ("1,234,567.5"), a narrow no-break space with a decimal comma ("1\u202f234\u202f567,5").
// No minus sign on a value that rounds to zero; NaN and infinities in general form.
std::string groupedNumberText(double x, int decimals, NumberFormat format);
double roundToTenth(double x);

// floatToText(roundToTenth(x)) written into out (at least 32 chars); returns the length.
// The fast form the grid writers use for every cell.
std::size_t tenthToText(double x, char* out, NumberFormat format);
// The same for 0 to 9 decimals (kMaxDecimals): x rounded to that many, halves to the
// even neighbour, written without trailing zeros; tenthToText is decimals 1. A value of
// more than 15 digits is written as floatToText writes it. Exact for every float: a
// float times a power of ten up to 10^9 needs no rounding in double.
// decimals kExactDecimals: x as a float in the shortest text that reads back to the same
// float (scientific notation where that is shorter), for text that keeps every value.
inline constexpr int kMaxDecimals = 9;
inline constexpr int kExactDecimals = -1;
std::size_t roundedToText(double x, int decimals, char* out, NumberFormat format);

// --- Safe conversion to integer: fallback for NaN, infinities and values outside the
// 32-bit signed range. Rounding is to the nearest, halves to the even neighbour.
std::int32_t safeRound(double v, std::int32_t fallback);
std::int32_t safeFloor(double v, std::int32_t fallback);
std::int32_t safeCeil(double v, std::int32_t fallback);
std::int32_t safeTrunc(double v, std::int32_t fallback);

inline int minOf(int a, int b) { return a < b ? a : b; }
inline int maxOf(int a, int b) { return a > b ? a : b; }
inline bool inRange(int v, int lo, int hi) { return lo <= v && v <= hi; }

// --- Text search ---------------------------------------------------------------------
int countOccurrences(std::string_view sub, std::string_view s);
int countOccurrencesNoCase(std::string_view sub, std::string_view s);

}  // namespace geo
