/*
 * Chooses which values the colours span and turns each depth into a pixel. A range is read from
 * text, resolved to a span against the grid, and handed with a palette to ColourMap, whose
 * constructor does the costly colour arithmetic once and stores it in two tables. Its colouring
 * methods then only read those tables, all through colourRun, so that a single looked-up value
 * gets the same colour as its cell in the picture. The scale labels are worked out separately from
 * the two end values.
 */
#include "colourScheme.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "depthImage.h"
#include "errors.h"

namespace geo {

namespace {

// Reads with a decimal point whatever the user's regional format, because the comma already
// separates the two numbers of a range.
bool parseNumber(std::string_view s, double& v) { return tryTextToFloat(trimmed(s), NumberFormat{'.'}, v); }

// A colour given in the OKLab space (lightness 0 to 1), so that ramps can run at an even
// step of perceived lightness; out-of-gamut colours are clipped per channel.
Colour fromOklab(double L, double a, double b) {
    // OKLab's matrix gives the cube roots of the cone responses, so they are cubed before the
    // second matrix takes them to linear-light sRGB.
    const double l_ = L + 0.3963377774 * a + 0.2158037573 * b;
    const double m_ = L - 0.1055613458 * a - 0.0638541728 * b;
    const double s_ = L - 0.0894841775 * a - 1.2914855480 * b;
    const double l = l_ * l_ * l_, m = m_ * m_ * m_, s = s_ * s_ * s_;
    const double linear[3] = {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
                              -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
                              -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
    std::uint8_t c[3];
    for (int k = 0; k < 3; ++k) {
        const double x = std::clamp(linear[k], 0.0, 1.0);
        const double encoded = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
        c[k] = static_cast<std::uint8_t>(std::lround(std::clamp(encoded, 0.0, 1.0) * 255));
    }
    return rgb(c[0], c[1], c[2]);
}

// Lightness, chroma and hue (degrees) at a stop of a ramp.
struct Stop {
    // Stops must be listed with t rising. Hue is interpolated as a plain number, so a ramp from
    // 350 to 10 would run back through 180.
    double t, L, C, h;
};

// Lightness, chroma and hue each run straight between the stops.
template <std::size_t N>
Colour alongStops(const Stop (&stops)[N], double t) {
    t = std::clamp(t, 0.0, 1.0);
    // Starting at 1 and halting at the last stop keeps both neighbours inside the array, which
    // needs at least two stops. For the ocean ramp t = 0.25 lies halfway along the first segment,
    // giving lightness 0.785, chroma 0.085 and hue 190.
    std::size_t k = 1;
    while (k + 1 < N && stops[k].t < t) ++k;
    const Stop& a = stops[k - 1];
    const Stop& b = stops[k];
    const double f = b.t > a.t ? (t - a.t) / (b.t - a.t) : 0.0;
    const double L = a.L + (b.L - a.L) * f, C = a.C + (b.C - a.C) * f, h = (a.h + (b.h - a.h) * f) * std::numbers::pi / 180;
    return fromOklab(L, C * std::cos(h), C * std::sin(h));
}

// Shallow water pale green-cyan to the deep in dark blue, lightness falling evenly.
constexpr Stop kOceanStops[] = {{0.0, 0.95, 0.06, 165}, {0.5, 0.62, 0.11, 215}, {1.0, 0.25, 0.08, 268}};
constexpr Stop kSeaStops[] = {{0.0, 0.88, 0.07, 220}, {1.0, 0.30, 0.11, 262}};
// Land from a low green through tan to a pale summit.
constexpr Stop kLandStops[] = {{0.0, 0.66, 0.13, 140}, {0.5, 0.66, 0.09, 75}, {1.0, 0.95, 0.02, 75}};

}  // namespace

ColourRange parseColourRange(std::string_view text) {
    const std::string_view t = trimmed(text);
    auto fail = [](const std::string& why) -> ColourRange { throw Refusal(why); };
    if (t == "specified") return ColourRange{ColourRangeKind::specified, 0, 0};
    if (t == "data") return ColourRange{ColourRangeKind::data, 0, 0};
    if (t == "view") return ColourRange{ColourRangeKind::view, 0, 0};
    const std::string expected =
        "Colour range \"" + std::string(t) + "\" is not specified, data, P1,P2% or MIN,MAX";
    // Only the first comma splits the text, so a further one ends up in the second number. The
    // percent sign is taken off before parsing: 2,98% becomes 2 and 98.
    const std::size_t comma = t.find(',');
    if (comma == std::string_view::npos) return fail(expected);
    std::string_view second = t.substr(comma + 1);
    const bool percent = !second.empty() && second.back() == '%';
    if (percent) second.remove_suffix(1);
    double a = 0, b = 0;
    if (!parseNumber(t.substr(0, comma), a) || !parseNumber(second, b)) return fail(expected);
    if (percent) {
        // The conditions are negated as a whole so that a NaN, for which each comparison is false,
        // is refused too.
        if (!(a >= 0 && b <= 100 && a < b))
            return fail("Colour range percentiles must satisfy 0 <= P1 < P2 <= 100: " + std::string(t));
        return ColourRange{ColourRangeKind::percentiles, a, b};
    }
    if (!(a < b)) return fail("Colour range minimum must be less than its maximum: " + std::string(t));
    return ColourRange{ColourRangeKind::fixed, a, b};
}

std::string colourRangeText(const ColourRange& r) {
    const NumberFormat point{'.'};
    switch (r.kind) {
        case ColourRangeKind::specified: return "specified";
        case ColourRangeKind::data: return "data";
        case ColourRangeKind::view: return "view";
        case ColourRangeKind::percentiles: return floatToText(r.low, point) + "," + floatToText(r.high, point) + "%";
        case ColourRangeKind::fixed: return floatToText(r.low, point) + "," + floatToText(r.high, point);
    }
    return "specified";
}

std::optional<Palette> parsePalette(std::string_view text) {
    const std::string_view t = trimmed(text);
    for (Palette p : {Palette::specified, Palette::ocean, Palette::topoBathy, Palette::grey})
        if (paletteName(p) == t) return p;
    return std::nullopt;
}

std::string_view paletteName(Palette p) {
    switch (p) {
        case Palette::specified: return "specified";
        case Palette::ocean: return "ocean";
        case Palette::topoBathy: return "topo-bathy";
        case Palette::grey: return "grey";
    }
    return "specified";
}

std::vector<double> gridPercentiles(const EditCellMatrix& m, const std::vector<double>& percents) {
    std::vector<double> result(percents.size(), std::numeric_limits<double>::quiet_NaN());
    const double lo = gridMinimum(m), hi = gridMaximum(m);
    if (std::isnan(lo)) return result;
    constexpr int kBins = 65536;
    std::vector<std::uint64_t> bins(kBins, 0);
    // When all values are equal the scale is 0: each cell falls in bin 0 and the result below
    // collapses to that value.
    const double scale = hi > lo ? kBins / (hi - lo) : 0.0;
    std::uint64_t count = 0;
    const EditCell* cells = m.data();
    for (std::size_t i = 0, n = m.size(); i < n; ++i) {
        const float v = cells[i].base + cells[i].diff;
        if (v != v) continue;
        // The greatest value maps to 65536, one past the end, and is pulled back into the last
        // bin; the next line keeps the index from being negative.
        const int bin = std::min(kBins - 1, static_cast<int>((v - lo) * scale));
        ++bins[static_cast<std::size_t>(std::max(bin, 0))];
        ++count;
    }
    for (std::size_t k = 0; k < percents.size(); ++k) {
        const double p = std::clamp(percents[k], 0.0, 100.0);
        if (p <= 0.0) {
            result[k] = lo;
            continue;
        }
        if (p >= 100.0) {
            result[k] = hi;
            continue;
        }
        // Nearest rank: the smallest value with at least p % of the cells at or below it.
        const auto rank = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::ceil(p / 100.0 * count)));
        // With 50 cells and p = 5 the rank is 3, so the walk stops at the bin holding the third
        // smallest value. The middle of that bin stands for it, at most about half a bin off.
        std::uint64_t below = 0;
        int bin = 0;
        for (; bin < kBins; ++bin) {
            below += bins[static_cast<std::size_t>(bin)];
            if (below >= rank) break;
        }
        result[k] = std::clamp(lo + (bin + 0.5) / kBins * (hi - lo), lo, hi);
    }
    return result;
}

double gridPercentile(const EditCellMatrix& m, double percent) { return gridPercentiles(m, {percent}).front(); }

ValueSpan resolveSpan(const ColourRange& range, const EditCellMatrix& m, double minimum, double maximum) {
    switch (range.kind) {
        case ColourRangeKind::percentiles: {
            const std::vector<double> p = gridPercentiles(m, {range.low, range.high});
            return {p[0], p[1]};
        }
        case ColourRangeKind::fixed: return {range.low, range.high};
        default: return {minimum, maximum};
    }
}

Colour paletteWaterColour(Palette palette, double t) {
    switch (palette) {
        case Palette::specified: return rampColour(kWaterStartColour, kWaterEndColour, t);
        case Palette::ocean: return alongStops(kOceanStops, t);
        case Palette::topoBathy: return alongStops(kSeaStops, t);
        case Palette::grey: return fromOklab(0.96 - 0.82 * std::clamp(t, 0.0, 1.0), 0, 0);
    }
    return 0;
}

Colour paletteLandColour(Palette palette, double t) {
    switch (palette) {
        case Palette::specified: return rampColour(kLandStartColour, kLandEndColour, t);
        case Palette::topoBathy: return alongStops(kLandStops, t);
        // Ocean and grey have no land ramp; ColourMap does not split them at 0 m either, so their
        // land table is filled but never read.
        default: return paletteWaterColour(palette, t);
    }
}

ColourMap::ColourMap(const ColourScheme& scheme, const ValueSpan& span) : span_(span) {
    const Palette palette = scheme.palette;
    split_ = palette == Palette::specified || palette == Palette::topoBathy;
    const bool specifiedRange = scheme.range.kind == ColourRangeKind::specified;
    // A ramp from `from` (t = 0) to `to` (t = 1); over a single value every value takes
    // t = 1, except land at 0 m, which takes t = 0 (the specified rule's land start).
    auto ramp = [](double from, double to, float& origin, float& scale) {
        // The scale carries the sign of the direction: land from 0 to -50 gets -0.02, so -25 m
        // gives t = 0.5.
        if (to != from && std::isfinite(to - from)) {
            origin = static_cast<float>(from);
            scale = static_cast<float>(1.0 / (to - from));
        } else {
            // With no width to divide by, an origin one below the value and a scale of 1 put the
            // value at t = 1: for 3 m, 3 - 2.
            origin = static_cast<float>(from == 0.0 ? 0.0 : from - 1.0);
            scale = from == 0.0 ? 0.0f : 1.0f;
        }
    };
    if (split_) {
        // A fixed span of 5 to 20 starts the water at 5, so 12.5 m takes t = 0.5; under the
        // specified range it starts at 0 whatever the minimum.
        const double waterFrom = specifiedRange ? 0.0 : std::max(span.minimum, 0.0);
        const double landFrom = specifiedRange ? 0.0 : std::min(span.maximum, 0.0);
        ramp(waterFrom, span.maximum, waterFrom_, waterScale_);
        ramp(landFrom, span.minimum, landFrom_, landScale_);
        if (span.maximum == waterFrom && waterFrom == 0.0) waterScale_ = 0.0f, waterFrom_ = -1.0f;
    } else {
        ramp(span.minimum, span.maximum, waterFrom_, waterScale_);
    }
    water_.resize(kEntries);
    land_.resize(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        const double t = static_cast<double>(i) / (kEntries - 1);
        water_[static_cast<std::size_t>(i)] = paletteWaterColour(palette, t) | opaquePixel;
        land_[static_cast<std::size_t>(i)] = paletteLandColour(palette, t) | opaquePixel;
    }
}

namespace {
inline float valueOf(float v) { return v; }
inline float valueOf(const EditCell& c) { return c.base + c.diff; }
}  // namespace

template <class Cell>
void ColourMap::colourRun(const Cell* cells, std::size_t n, std::uint32_t* out) const {
    const float top = kEntries - 1;
    const std::uint32_t grey = kNoDataColour | opaquePixel;
    const std::uint32_t* water = water_.data();
    const std::uint32_t* land = land_.data();
    for (std::size_t i = 0; i < n; ++i) {
        const float v = valueOf(cells[i]);
        // On a split palette exactly 0 m counts as land.
        const bool wet = !split_ || v > 0.0f;
        float t = wet ? (v - waterFrom_) * waterScale_ : (v - landFrom_) * landScale_;
        t = t > 0.0f ? t : 0.0f;  // a NaN goes to 0 here and is greyed below
        t = t < 1.0f ? t : 1.0f;
        // Adding 0.5 rounds to the nearest entry: t = 0.25 gives index 1024. The limits above must
        // come first, since converting a NaN or out-of-range float to an integer is undefined.
        const auto index = static_cast<std::uint32_t>(t * top + 0.5f);
        const std::uint32_t pixel = wet ? water[index] : land[index];
        out[i] = v == v ? pixel : grey;
    }
}

void ColourMap::colourValues(const float* values, std::size_t n, std::uint32_t* out) const {
    colourRun(values, n, out);
}
void ColourMap::colourCells(const EditCell* cells, std::size_t n, std::uint32_t* out) const {
    colourRun(cells, n, out);
}

Colour ColourMap::colourOf(double v) const {
    // Narrowed to float so that it takes the same path as the grid's values; the top byte is then
    // dropped to leave a plain Colour. NaN gives the no-data colour.
    const float f = static_cast<float>(v);
    std::uint32_t pixel = 0;
    colourRun(&f, 1, &pixel);
    return pixel & 0xFFFFFFu;
}

std::vector<ScaleTick> scaleTicks(double maximum, double minimum, int count, NumberFormat format) {
    std::vector<ScaleTick> ticks;
    if (!std::isfinite(maximum) || !std::isfinite(minimum)) return ticks;
    const double hi = std::max(maximum, minimum), lo = std::min(maximum, minimum);
    auto text = [&](double v, int decimals) {
        char buffer[64];
        const std::size_t n = roundedToText(std::fabs(v), decimals, buffer, format);
        return std::string(buffer, n) + " m";
    };
    count = std::max(count, 2);
    const double range = hi - lo;
    if (!(range > 0.0)) {
        ticks.push_back({hi, text(hi, std::fabs(hi - std::round(hi)) < 1e-9 ? 0 : 2)});
        return ticks;
    }
    // 1, 2 and 5 times powers of ten, from the step that gives about `count` labels down to
    // one that gives at least two.
    const double raw = range / count;
    // Rounds the raw step up to a neat one: 0 to 20 with count 5 gives raw 4 and magnitude 1, so
    // the step is 5 and the labels are 20, 15, 10, 5 and 0.
    double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    static constexpr double kFactors[] = {1, 2, 5, 10};
    double step = 10 * magnitude;
    for (double f : kFactors)
        if (f * magnitude >= raw) {
            step = f * magnitude;
            break;
        }
    // Counts the multiples of s within the span. The tolerance keeps a multiple that division puts
    // just short, as 0.3 / 0.1 comes out slightly under 3.
    auto stepsIn = [&](double s) { return std::floor(hi / s + 1e-9) - std::ceil(lo / s - 1e-9) + 1; };
    // A span of 1 to 9 with count 2 starts at step 5, which holds only the label 5; step 2 then
    // gives 8, 6, 4 and 2. The guard bounds the loop.
    for (int guard = 0; stepsIn(step) < 2 && guard < 60; ++guard) {
        const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
        step *= mantissa > 4.5 ? 0.4 : 0.5;  // 5 to 2, 2 to 1, 1 to 0.5
    }
    // Step 0.5 needs one decimal and 0.02 two; steps of 1 or more need none.
    const int decimals = std::clamp(static_cast<int>(-std::floor(std::log10(step) + 1e-9)), 0, kMaxDecimals);
    const auto first = static_cast<long long>(std::floor(hi / step + 1e-9));
    const auto last = static_cast<long long>(std::ceil(lo / step - 1e-9));
    // Each value is computed from a whole multiple, so rounding errors do not build up from label
    // to label.
    for (long long k = first; k >= last; --k) {
        const double v = static_cast<double>(k) * step;
        ticks.push_back({v, text(v, decimals)});
    }
    return ticks;
}

}  // namespace geo
