/*
 * Converts numbers to text and text to numbers with a decimal separator the caller passes in,
 * whatever the process's locale is. The throwing readers trim the text first, while tryTextToFloat
 * takes the field as it is; the floating point readers meet in parseWithFlag, which settles the
 * separator, and parseWhole, which reads the digits. On the writing side toDecimal yields
 * significant digits and an exponent, which generalText and floatToTextOr lay out. roundedToText
 * takes a shorter integer path into the caller's buffer and falls back to floatToText for large
 * values. No state is kept between calls.
 */
#include "numberText.h"

#include <charconv>
#include <fast_float/fast_float.h>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <langinfo.h>
#include <locale.h>
#endif

namespace geo {

namespace {

// The cast matters where char is signed: the bytes of a UTF-8 character would be negative there
// and be trimmed as blanks.
bool isBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

bool allDigits(std::string_view s) {
    // An empty text is refused, so a lone sign is no integer in textToInt.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The decimal-number grammar: sign, digits with at most one point, optional exponent.
bool isDecimalNumber(std::string_view t, char point) {
    std::size_t i = 0;
    const std::size_t n = t.size();
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0;
    bool seenPoint = false;
    for (; i < n; ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == point && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    // Digits on both sides of the point count together, so "5." and ".5" pass while "." and "-"
    // fail.
    if (digits == 0) return false;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < n && t[i] >= '0' && t[i] <= '9') {
            ++i;
            ++expDigits;
        }
        // An exponent mark needs at least one digit after it: "1e" and "1e+" fail.
        if (expDigits == 0) return false;
    }
    return i == n;
}

// Parses a whole field as a number with the given point character. fast_float takes no
// leading '+' and accepts "inf"/"nan", which are not numbers here.
bool parseWhole(std::string_view t, char point, double& value) {
    if (t.empty()) return false;
    const char* first = t.data();
    const char* last = t.data() + t.size();
    bool negate = false;
    if (*first == '+' || *first == '-') {
        negate = *first == '-';
        ++first;
        if (first == last) return false;
    }
    const char c = *first;
    // The sign is already off, so what follows must be a digit or the point. This also refuses a
    // second sign such as "+-5", whose minus fast_float would accept.
    if (!((c >= '0' && c <= '9') || c == point)) return false;
    fast_float::parse_options opts{fast_float::chars_format::general, point};
    double v = 0.0;
    auto res = fast_float::from_chars_advanced(first, last, v, opts);
    // The number must use up the whole field, so "12m" fails. The caller's value is set only on
    // success.
    if (res.ec != std::errc() || res.ptr != last) return false;
    value = negate ? -v : v;
    return true;
}

bool parseWithFlag(std::string_view t, bool commaFlag, double& value) {
    if (!commaFlag) return parseWhole(t, '.', value);
    // With a comma locale one separator, comma or point, is accepted.
    const auto points = std::count(t.begin(), t.end(), '.');
    const auto commas = std::count(t.begin(), t.end(), ',');
    // Two separators are refused rather than taken as digit grouping: "3,5" and "3.5" both read as
    // 3.5, but "1.234,5" is an error.
    if (points + commas > 1) return false;
    return parseWhole(t, commas ? ',' : '.', value);
}

[[noreturn]] void throwNotFloat(std::string_view s) {
    // The message quotes a shortened text, while the exception carries the full one.
    throw ConvertError("'" + shownText(s) + "' is not a valid floating point value", std::string(s));
}

[[noreturn]] void throwNotInteger(std::string_view s) {
    throw ConvertError("'" + shownText(s) + "' is not a valid integer value", std::string(s));
}

// 15 (or `precision`) significant digits of |x| with their decimal exponent.
struct Decimal {
    // For 1234.5 the digits are "12345" and the exponent is 3.
    std::string digits;  // without trailing zeros, at least one digit
    int exponent = 0;    // x = 0.d1d2... * 10^(exponent+1), i.e. d1 is at 10^exponent
};

Decimal toDecimal(double x, int precision) {
    char buf[64];
    // The E form gives one digit before the point and precision - 1 after it. It has already
    // rounded and carried into the exponent: 9.9996 at precision 4 prints as 1.000e+01, giving the
    // digit "1" and exponent 1.
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(x));
    Decimal d;
    const char* p = buf;
    // Only digits are copied, so it does not matter which decimal character snprintf takes from
    // the process's locale.
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') d.digits.push_back(*p);
    d.exponent = (*p == 'e') ? std::atoi(p + 1) : 0;
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

std::string nonFiniteText(double x) {
    if (std::isnan(x)) return "NAN";
    return x < 0 ? "-INF" : "INF";
}

std::string generalText(double x, int precision, char sep) {
    if (!std::isfinite(x)) return nonFiniteText(x);
    // Negative zero ends here too and loses its sign.
    if (x == 0.0) return "0";
    Decimal d = toDecimal(x, precision);
    std::string out;
    if (x < 0) out.push_back('-');
    const int e = d.exponent;
    // Plain notation covers exponents from -4 up to precision - 1. At 15 digits 0.00012 stays as
    // it is, while 0.000012 becomes "1.2E-5" and 1e15 becomes "1E15".
    if (e >= -4 && e < precision) {
        if (e >= 0) {
            const std::size_t intLen = static_cast<std::size_t>(e) + 1;
            if (d.digits.size() <= intLen) {
                out += d.digits;
                // toDecimal dropped the trailing zeros, so whole numbers get them back: 1200 has
                // the digits "12" and exponent 3, hence two zeros.
                out.append(intLen - d.digits.size(), '0');
            } else {
                out.append(d.digits, 0, intLen);
                out.push_back(sep);
                out.append(d.digits, intLen);
            }
        } else {
            out.push_back('0');
            out.push_back(sep);
            out.append(static_cast<std::size_t>(-e - 1), '0');
            out += d.digits;
        }
    } else {
        out.push_back(d.digits[0]);
        if (d.digits.size() > 1) {
            out.push_back(sep);
            out.append(d.digits, 1);
        }
        out.push_back('E');
        if (e < 0) out.push_back('-');
        out += std::to_string(std::abs(e));
    }
    return out;
}

// NaN and infinities fail. The range is tested before any rounding, so a value just outside, such
// as 2147483647.2, gives the fallback although it would round to a valid integer.
bool inInt32(double v) { return std::isfinite(v) && v >= -2147483648.0 && v <= 2147483647.0; }

}  // namespace

// --- The user's number format ---------------------------------------------------------

char decimalSeparatorForLocaleName(std::string_view name) {
    if (name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.")) return '.';
#ifndef _WIN32
    // newlocale needs a terminated string, which a string_view does not promise.
    const std::string n(name);
    // Loads a separate locale object with only the numeric category asked for; the locale of the
    // process stays unchanged.
    if (locale_t loc = newlocale(LC_NUMERIC_MASK, n.c_str(), static_cast<locale_t>(nullptr))) {
        const char* radix = nl_langinfo_l(RADIXCHAR, loc);
        // The character is copied before freelocale because radix points into the locale's own
        // data.
        const char sep = (radix && *radix) ? radix[0] : '.';
        freelocale(loc);
        return sep == ',' ? ',' : '.';
    }
#endif
    // Not installed here: judge by language and territory (ll_TT.codeset@modifier).
    const std::string_view tag = name.substr(0, name.find_first_of(".@"));
    // "de_CH.UTF-8" is cut to the tag "de_CH", language "de" and territory "CH".
    const std::string_view lang = tag.substr(0, tag.find('_'));
    const std::string_view territory = tag.find('_') == std::string_view::npos ? "" : tag.substr(tag.find('_') + 1);
    static constexpr std::string_view pointTerritories[] = {"CH", "LI", "MX", "GT", "HN", "NI",
                                                            "PA", "PR", "SV", "DO", "PE"};
    // The territory is tested before the language, so "es_MX" gets a point although "es" is among
    // the comma languages.
    if (std::find(std::begin(pointTerritories), std::end(pointTerritories), territory) != std::end(pointTerritories))
        return '.';
    static constexpr std::string_view commaLanguages[] = {
        "af", "az", "be", "bg", "bs", "ca", "cs", "da", "de", "el", "es", "et", "eu", "fi", "fo", "fr",
        "gl", "hr", "hu", "hy", "id", "is", "it", "ka", "kk", "ky", "lt", "lv", "mk", "mn", "nb", "nl",
        "nn", "no", "pl", "pt", "ro", "ru", "sk", "sl", "sq", "sr", "sv", "tr", "tt", "uk", "uz", "vi"};
    // A language that is not listed gets a point.
    return std::find(std::begin(commaLanguages), std::end(commaLanguages), lang) != std::end(commaLanguages) ? ','
                                                                                                             : '.';
}

NumberFormat numberFormatFromEnvironment() {
    // The order is the POSIX precedence: LC_ALL overrides LC_NUMERIC, which overrides LANG. An
    // empty variable counts as unset, and the first filled one decides alone.
    for (const char* var : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return {decimalSeparatorForLocaleName(v)};
    }
#ifdef _WIN32
    // Windows keeps the user's number format in the regional settings, not in variables.
    wchar_t sep[4] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, sep, 4) > 0 && sep[0] == L',') return {','};
#endif
    return {};
}

// --- Number text ----------------------------------------------------------------------

std::string_view trimmed(std::string_view s) {
    // The result is a view into the caller's text and lives no longer than it. A text of blanks
    // only gives an empty view.
    std::size_t b = 0, e = s.size();
    while (b < e && isBlankOrControl(s[b])) ++b;
    while (e > b && isBlankOrControl(s[e - 1])) --e;
    return s.substr(b, e - b);
}

bool isNumeric(std::string_view s, NumberFormat format) {
    std::string t(trimmed(s));
    if (format.readsComma()) {
        // Only the first comma is turned into a point, so a second separator of either kind still
        // fails the grammar: "1.2,3" becomes "1.2.3". The work is done on a copy.
        if (auto pos = t.find(','); pos != std::string::npos) t[pos] = '.';
    }
    return isDecimalNumber(t, '.');
}

bool isWholeNumber(std::string_view s, NumberFormat format) {
    const std::string_view t = trimmed(s);
    if (!isNumeric(t, format)) return false;
    double v = 0.0;
    if (!tryTextToFloat(t, format, v)) return false;
    // The value is judged, not the spelling: "3.0" and "1e3" are whole numbers.
    return v == std::trunc(v);
}

bool tryTextToFloat(std::string_view field, NumberFormat format, double& value) {
    return parseWithFlag(field, format.readsComma(), value);
}

double textToFloat(std::string_view s, NumberFormat format) {
    const std::string_view t = trimmed(s);
    double v = 0.0;
    // A number too large for a double must not come through as infinity, hence the finite check.
    // The error quotes the text as given, before trimming.
    if (!parseWithFlag(t, format.readsComma(), v) || !std::isfinite(v)) throwNotFloat(s);
    return v;
}

std::int32_t textToInt(std::string_view s) {
    const std::string_view t = trimmed(s);
    std::string_view digits = t;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    if (!allDigits(digits)) throwNotInteger(s);
    std::int64_t v = 0;
    for (char c : digits) {
        v = v * 10 + (c - '0');
        // Checking after each digit keeps the 64-bit sum from overflowing however long the text
        // is. The limit is one above the largest int32 so that "-2147483648" passes; the same
        // digits without the minus are refused below.
        if (v > 2147483648LL) throwNotInteger(s);
    }
    if (negative) v = -v;
    if (v > 2147483647LL) throwNotInteger(s);
    return static_cast<std::int32_t>(v);
}

// Fifteen significant digits hide binary noise: 0.1 + 0.2 shows as 0.3.
std::string floatToText(double x, NumberFormat format) { return generalText(x, 15, format.decimalSeparator); }

std::string exactFloatText(double x, NumberFormat format) {
    if (!std::isfinite(x)) return floatToText(x, format);
    // Takes the shortest of 15, 16 or 17 digits that reads back as the same double. 0.1 passes at
    // 15, while 0.1 + 0.2 needs 17, which is enough for any double, so the last return needs no
    // test.
    for (int precision = 15; precision < 17; ++precision) {
        std::string text = generalText(x, precision, '.');
        double back = 0;
        // from_chars knows only the point, so the trial text is made with one and the result is
        // laid out again with the user's separator.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
        if (ec == std::errc() && end == text.data() + text.size() && back == x)
            return generalText(x, precision, format.decimalSeparator);
    }
    return generalText(x, 17, format.decimalSeparator);
}

std::string floatToTextOr(double x, FloatFormat style, int precision, int digits, std::string_view whenNaN,
                          NumberFormat format) {
    const char sep = format.decimalSeparator;
    if (std::isnan(x)) return std::string(whenNaN);
    if (style == FloatFormat::general || !std::isfinite(x)) return generalText(x, precision, sep);
    if (x == 0.0) {
        std::string out = "0";
        if (digits > 0) {
            out.push_back(sep);
            out.append(static_cast<std::size_t>(digits), '0');
        }
        return out;
    }
    // The value is first taken to `precision` significant digits, then shown with
    // exactly `digits` decimals; too many integer digits fall back to general form.
    Decimal d = toDecimal(x, precision);
    // With precision 15 a value of 1e15 has more integer digits than are known, so it is not shown
    // with decimals.
    if (d.exponent >= precision) return generalText(x, precision, sep);
    // Round the significant digits to `digits` decimals.
    const int keep = d.exponent + 1 + digits;  // digits kept counted from the first one
    std::string sig = d.digits;
    int exponent = d.exponent;
    if (keep < static_cast<int>(sig.size())) {
        // The first digit lies more than one place beyond the last decimal shown, so the value
        // rounds to zero: 0.0004 with two decimals has exponent -4 and keep -1.
        if (keep < 0) {
            sig.assign(1, '0');
            exponent = 0;
        } else {
            // Halves round away from zero on the decimal digits, not on the binary value: 2.675
            // with two decimals gives 2.68, although the stored double lies slightly below 2.675.
            const bool up = sig[static_cast<std::size_t>(keep)] >= '5';
            sig.resize(static_cast<std::size_t>(keep));
            if (up) {
                int i = keep - 1;
                for (; i >= 0; --i) {
                    if (sig[static_cast<std::size_t>(i)] == '9') {
                        sig[static_cast<std::size_t>(i)] = '0';
                    } else {
                        ++sig[static_cast<std::size_t>(i)];
                        break;
                    }
                }
                // The carry ran through all the kept digits. 9.99 with one decimal goes from "99"
                // to "00" and then "100" with exponent 1, which is 10.0. With keep 0 there are no
                // digits left and the same step turns 0.006 at two decimals into 0.01.
                if (i < 0) {
                    sig.insert(sig.begin(), '1');
                    ++exponent;
                }
            }
            // Nothing was kept and nothing carried, as for 0.004 with two decimals.
            if (sig.empty()) {
                sig.assign(1, '0');
                exponent = 0;
            }
        }
    }
    // Lay the digits out around the decimal separator.
    std::string intPart, fracPart;
    if (exponent >= 0) {
        const std::size_t intLen = static_cast<std::size_t>(exponent) + 1;
        if (sig.size() <= intLen) {
            intPart = sig + std::string(intLen - sig.size(), '0');
        } else {
            intPart = sig.substr(0, intLen);
            fracPart = sig.substr(intLen);
        }
    } else {
        intPart = "0";
        // A negative exponent means zeros between the separator and the first digit: exponent -2
        // gives one, as in 0.01.
        fracPart = std::string(static_cast<std::size_t>(-exponent - 1), '0') + sig;
    }
    // The padding length on the next line is an unsigned difference, so the fraction must not be
    // longer than digits by then.
    if (static_cast<int>(fracPart.size()) > digits) fracPart.resize(static_cast<std::size_t>(digits));
    fracPart.append(static_cast<std::size_t>(digits) - fracPart.size(), '0');
    // Decided on the finished digits, so that -0.004 with two decimals shows as 0.00 without a
    // minus.
    const bool allZero = std::all_of(intPart.begin(), intPart.end(), [](char c) { return c == '0'; }) &&
                         std::all_of(fracPart.begin(), fracPart.end(), [](char c) { return c == '0'; });
    std::string out;
    if (x < 0 && !allZero) out.push_back('-');
    out += intPart;
    if (digits > 0) {
        out.push_back(sep);
        out += fracPart;
    }
    return out;
}

std::string intToText(std::int64_t n) { return std::to_string(n); }

std::string groupedNumberText(double x, int decimals, NumberFormat format) {
    if (!std::isfinite(x)) return floatToText(x, format);
    decimals = std::clamp(decimals, 0, 9);
    // fmt writes a point whatever the process's locale (the window's toolkit sets it).
    std::string plain = fmt::format("{:.{}f}", x, decimals);
    const bool negative = plain.front() == '-';
    if (negative) plain.erase(0, 1);
    const std::size_t point = plain.find('.');
    const std::string_view whole = std::string_view(plain).substr(0, point);
    // As in floatToTextOr, a negative value that rounds to zero loses its sign.
    const bool zero = plain.find_first_not_of("0.") == std::string::npos;
    // The group mark must differ from the decimal separator: a narrow no-break space with a
    // decimal comma, otherwise a comma.
    const std::string_view group = format.readsComma() ? "\u202f" : ",";
    std::string out = negative && !zero ? "-" : "";
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A mark goes in wherever the digits still to come are a multiple of three: 1234567 gets
        // one before index 1 and one before index 4, giving 1,234,567.
        if (i > 0 && (whole.size() - i) % 3 == 0) out += group;
        out += whole[i];
    }
    if (point != std::string::npos) {
        out += format.decimalSeparator;
        out += std::string_view(plain).substr(point + 1);
    }
    return out;
}

// Multiplying by 0.1 and dividing by 10 can differ in the last bit, so roundedToText uses the same
// product for its large values to agree with this.
double roundToTenth(double x) { return std::nearbyint(x * 10.0) * 0.1; }

std::size_t tenthToText(double x, char* out, NumberFormat format) { return roundedToText(x, 1, out, format); }

// The buffer needs room for 32 characters. No terminating zero is written; the returned length is
// the only end mark.
std::size_t roundedToText(double x, int decimals, char* out, NumberFormat format) {
    static constexpr double kScale[kMaxDecimals + 1] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    static constexpr double kStep[kMaxDecimals + 1] = {1e0,  1e-1, 1e-2, 1e-3, 1e-4,
                                                       1e-5, 1e-6, 1e-7, 1e-8, 1e-9};
    if (decimals == kExactDecimals) {
        // Gives the shortest text that reads back as the same float. Without the cast, a double
        // that came from the float 0.1 would show as 0.10000000149011612.
        const auto res = std::to_chars(out, out + 32, static_cast<float>(x));
        const auto length = static_cast<std::size_t>(res.ptr - out);
        if (format.decimalSeparator != '.') std::replace(out, res.ptr, '.', format.decimalSeparator);
        return length;
    }
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    // The value counted in units of the last decimal. In the default rounding mode a tie goes to
    // the even neighbour, so 0.25 with one decimal becomes 2 and shows as 0.2. The negated
    // comparison below also sends NaN to the fallback.
    const double n = std::nearbyint(x * kScale[decimals]);
    // n / 10^decimals carries at most 15 significant digits here, so its 15-digit text
    // is n's digits with the separator put in.
    if (!(std::fabs(n) < 1e15)) {
        // Times the step, as roundToTenth computes its tenths.
        const std::string s = floatToText(n * kStep[decimals], format);
        std::memcpy(out, s.data(), s.size());
        return s.size();
    }
    // Covers negative zero too, which is what -0.04 rounds to with one decimal.
    if (n == 0.0) {
        out[0] = '0';
        return 1;
    }
    // Below 1e15 the whole number fits the integer exactly, and its digits fit tmp with room to
    // spare.
    auto v = static_cast<std::int64_t>(n);
    char* p = out;
    if (v < 0) {
        *p++ = '-';
        v = -v;
    }
    char tmp[24];
    int len = 0;
    while (v > 0) {
        tmp[len++] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    // tmp holds the digits reversed; tmp[0] is the last decimal. Leading zeros up to the
    // unit digit, then the whole part, then the decimals without trailing zeros.
    while (len <= decimals) tmp[len++] = '0';
    // 0.05 with two decimals has n = 5; padding makes tmp "500", so index 2 gives the unit "0" and
    // the rest "05". 1.50 has n = 150 and tmp "051": the unit is "1", last becomes 1, and only
    // ".5" follows.
    for (int i = len - 1; i >= decimals; --i) *p++ = tmp[i];
    int last = 0;
    while (last < decimals && tmp[last] == '0') ++last;
    if (last < decimals) {
        *p++ = format.decimalSeparator;
        for (int i = decimals - 1; i >= last; --i) *p++ = tmp[i];
    }
    return static_cast<std::size_t>(p - out);
}

std::int32_t safeRound(double v, std::int32_t fallback) {
    // In the default rounding mode ties go to the even integer: 2.5 gives 2 and 3.5 gives 4.
    return inInt32(v) ? static_cast<std::int32_t>(std::nearbyint(v)) : fallback;
}
std::int32_t safeFloor(double v, std::int32_t fallback) {
    return inInt32(v) ? static_cast<std::int32_t>(std::floor(v)) : fallback;
}
std::int32_t safeCeil(double v, std::int32_t fallback) {
    if (!inInt32(v)) return fallback;
    const double c = std::ceil(v);
    return c > 2147483647.0 ? fallback : static_cast<std::int32_t>(c);
}
std::int32_t safeTrunc(double v, std::int32_t fallback) {
    // Cuts toward zero, so -2.7 gives -2 where safeFloor gives -3.
    return inInt32(v) ? static_cast<std::int32_t>(std::trunc(v)) : fallback;
}

// --- Text search ------------------------------------------------------------------------

int countOccurrences(std::string_view sub, std::string_view s) {
    // An empty sub would be found at every position without moving the search on, so the loop
    // below would never end.
    if (sub.empty()) return 0;
    int count = 0;
    // The search goes on after the whole match, so overlapping ones are not counted: "aa" occurs
    // once in "aaa" and twice in "aaaa".
    for (std::size_t pos = s.find(sub); pos != std::string_view::npos; pos = s.find(sub, pos + sub.size())) ++count;
    return count;
}

int countOccurrencesNoCase(std::string_view sub, std::string_view s) {
    // Only ASCII letters are folded, so accented letters must match exactly.
    auto lower = [](std::string_view t) {
        std::string r(t);
        for (char& c : r)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return r;
    };
    return countOccurrences(lower(sub), lower(s));
}

}  // namespace geo
