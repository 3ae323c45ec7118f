#pragma once
// The CLI's built-in bitmap font for the depth scale's labels ("N m"): digits, space,
// "m", "-" and the decimal point or comma, 5 x 7 font pixels a character, each font pixel drawn as a square of
// kPixelSize x kPixelSize image pixels, characters kAdvance image pixels apart.

#include <array>
#include <cstdint>
#include <string_view>

namespace cli::labelFont {

inline constexpr int kGlyphWidth = 5;   // font pixels
inline constexpr int kGlyphHeight = 7;
inline constexpr int kPixelSize = 2;    // image pixels per font pixel, about the editor's label size
inline constexpr int kAdvance = (kGlyphWidth + 1) * kPixelSize;
inline constexpr int kHeight = kGlyphHeight * kPixelSize;  // image pixels

// Each row a 5-bit mask, bit 4 the leftmost font pixel; row 0 at the top.
struct Glyph {
    char c;
    std::array<std::uint8_t, kGlyphHeight> rows;
};

inline constexpr std::array<Glyph, 15> kGlyphs = {{
    {'0', {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110}},
    {'1', {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'2', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111}},
    {'3', {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110}},
    {'4', {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010}},
    {'5', {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110}},
    {'6', {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110}},
    {'7', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000}},
    {'8', {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110}},
    {'9', {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
    {'m', {0b00000, 0b00000, 0b11010, 0b10101, 0b10101, 0b10101, 0b10101}},
    {'-', {0b00000, 0b00000, 0b00000, 0b11111, 0b00000, 0b00000, 0b00000}},
    {'.', {0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b01100}},
    {',', {0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b00100, 0b01000}},
}};

// Drawn for a character the font lacks, so that it shows instead of vanishing.
inline constexpr Glyph kMissing = {'?', {0b11111, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b11111}};

constexpr const Glyph& glyphOf(char c) {
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return g;
    return kMissing;
}

// Image pixels from the left edge of the first character to the right edge of the last.
constexpr int textWidth(std::string_view text) {
    return text.empty() ? 0 : static_cast<int>(text.size()) * kAdvance - kPixelSize;
}

}  // namespace cli::labelFont
