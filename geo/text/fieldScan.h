#pragma once
// Fast forms of the field rule and the number reader, for the grid fill's hot loop.
//
// The field rule of forEachField (fieldSplitting.h) in one pass over a line: the line is not searched for a NUL first,
// and plain fields are cut without the quote handling. A field that starts with a quote hands the rest of the line to
// forEachField; a NUL ends the line, as the rule says. The fields and their order are exactly those of forEachField.

#include <cstdint>
#include <string>
#include <string_view>

#include "fieldSplitting.h"

namespace geo::detail {

template <class F>
void forEachFieldFast(std::string_view line, char delimiter, std::string& scratch, F&& f) {
    const char* p = line.data();
    const char* const end = p + line.size();
    auto isSkip = [](char c) { return static_cast<unsigned char>(c) - 1u < 32u; };  // codes 1 to 32
    while (p < end && isSkip(*p)) ++p;
    while (p < end) {
        if (*p == '"') {
            forEachField(std::string_view(p, static_cast<std::size_t>(end - p)), delimiter, scratch, f);
            return;
        }
        if (*p == '\0') return;  // the rule ends the line at a NUL
        const char* start = p;
        while (p<end&& * p != delimiter&& static_cast<unsigned char>(*p)> 32) ++p;
        f(std::string_view(start, static_cast<std::size_t>(p - start)));
        while (p < end && isSkip(*p)) ++p;
        if (p < end && *p == delimiter) {
            ++p;
            // A delimiter that is the line's last character (a NUL ends the line) adds one
            // empty field; blanks after it do not make it last.
            if (p == end || *p == '\0') {
                f(std::string_view{});
                return;
            }
            while (p < end && isSkip(*p)) ++p;
        }
    }
}

// The common field forms "[-]digits" and "[-]digits.digits" with at most 15 digits in
// all, read exactly: the digits make an integer below 2^53 and a power of ten up to
// 10^15 is exact, so one division gives the correctly rounded value, the same value
// every correct reader gives. False for every other form, which the caller then reads
// with the general reader.
inline bool readPlainDecimal(std::string_view s, double& value) {
    const char* p = s.data();
    const char* const end = p + s.size();
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    std::uint64_t m = 0;
    int digits = 0, decimals = 0;
    const char* const first = p;
    while (p < end && static_cast<unsigned char>(*p - '0') < 10) m = m * 10 + static_cast<unsigned>(*p++ - '0');
    digits = static_cast<int>(p - first);
    if (digits == 0) return false;
    if (p < end) {
        if (*p != '.') return false;
        const char* const frac = ++p;
        while (p < end && static_cast<unsigned char>(*p - '0') < 10) m = m * 10 + static_cast<unsigned>(*p++ - '0');
        decimals = static_cast<int>(p - frac);
        if (p != end || decimals == 0) return false;
    }
    if (digits + decimals > 15) return false;
    static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double v = static_cast<double>(m) / kPow10[decimals];
    value = negative ? -v : v;
    return true;
}

// forEachFieldFast with the reading of plain decimals done while the field is cut:
// f(field, plain, value) gets each field of the rule, with plain true and value set
// exactly when readPlainDecimal(field, value) would be true.
template <class F>
void forEachNumberField(std::string_view line, char delimiter, std::string& scratch, F&& f) {
    static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = line.data();
    const char* const end = p + line.size();
    auto isSkip = [](char c) { return static_cast<unsigned char>(c) - 1u < 32u; };  // codes 1 to 32
    auto isDigit = [](char c) { return static_cast<unsigned char>(c - '0') < 10u; };
    while (p < end && isSkip(*p)) ++p;
    while (p < end) {
        if (*p == '"') {
            forEachField(std::string_view(p, static_cast<std::size_t>(end - p)), delimiter, scratch,
                         [&](std::string_view field) {
                             double v = 0;
                             const bool plain = readPlainDecimal(field, v);
                             f(field, plain, v);
                         });
            return;
        }
        if (*p == '\0') return;  // the rule ends the line at a NUL
        const char* const start = p;
        const bool negative = *p == '-';
        if (negative) ++p;
        std::uint64_t m = 0;
        const char* const digits = p;
        while (p < end && isDigit(*p)) m = m * 10 + static_cast<unsigned>(*p++ - '0');
        const auto whole = p - digits;
        std::ptrdiff_t decimals = 0;
        bool point = false;
        if (p < end && *p == '.') {
            point = true;
            const char* const frac = ++p;
            while (p < end && isDigit(*p)) m = m * 10 + static_cast<unsigned>(*p++ - '0');
            decimals = p - frac;
        }
        const bool plain = whole > 0 && (!point || decimals > 0) && whole + decimals <= 15 &&
                           (p == end || *p == delimiter || static_cast<unsigned char>(*p) <= 32);
        // Not a plain decimal: the field runs on to its end by the rule.
        if (!plain)
            while (p<end&& * p != delimiter&& static_cast<unsigned char>(*p)> 32) ++p;
        double value = 0;
        if (plain) {
            value = static_cast<double>(m) / kPow10[decimals];
            if (negative) value = -value;
        }
        f(std::string_view(start, static_cast<std::size_t>(p - start)), plain, value);
        while (p < end && isSkip(*p)) ++p;
        if (p < end && *p == delimiter) {
            ++p;
            if (p == end || *p == '\0') {
                f(std::string_view{}, false, 0.0);
                return;
            }
            while (p < end && isSkip(*p)) ++p;
        }
    }
}

}  // namespace geo::detail
