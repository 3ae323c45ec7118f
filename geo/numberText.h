#pragma once
// Number text in the user's regional format, safe float-to-integer conversions and text
// search.
//
// The user's decimal separator is state the program is given (read from the locale at
// start-up with setUserDecimalSeparator); the number readers take it only when called
// with refreshLocale true, and keep their own cached flag otherwise.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace geo {

// A text that is not a number where one is required. The message names the text.
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// --- The user's number format -------------------------------------------------------
void setUserDecimalSeparator(char separator);
char userDecimalSeparator();
// The decimal separator of the locale named by LC_ALL, LC_NUMERIC or LANG (the first set);
// '.' for C/POSIX or when none is set. Locales that are not installed are judged by
// their language and territory.
char decimalSeparatorFromEnvironment();
char decimalSeparatorForLocaleName(std::string_view localeName);

// --- Number text ---------------------------------------------------------------------
// Leading and trailing blanks and control characters removed.
std::string_view trimmed(std::string_view s);

bool isNumeric(std::string_view s, bool refreshLocale = false);
bool isWholeNumber(std::string_view s);
double textToFloat(std::string_view s, bool refreshLocale = false);
std::int32_t textToInt(std::string_view s);

// Status form of textToFloat for hot loops: the trimmed-free field must be a number as a
// whole, read with the cached separator flag of textToFloat. Returns false otherwise.
bool tryTextToFloat(std::string_view field, double& value);

std::string floatToText(double x);
enum class FloatFormat { general, fixed };
std::string floatToTextOr(double x, FloatFormat format, int precision, int digits, std::string_view whenNaN);
std::string intToText(std::int64_t n);
double roundToTenth(double x);

// floatToText(roundToTenth(x)) written into out (at least 32 chars); returns the length.
// The fast form the grid writers use for every cell.
std::size_t tenthToText(double x, char* out);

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
