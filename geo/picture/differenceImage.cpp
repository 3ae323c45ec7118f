#include "differenceImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gridDifference.h"
#include "parallel.h"

namespace geo {

namespace {

// The differences of one grid's edits, and of a grid against a reference.
struct OfEdits {
    const EditCell* grid;
    double at(std::size_t i) const {
        return static_cast<double>(grid[i].val()) - static_cast<double>(grid[i].base);
    }
};
struct AgainstReference {
    const EditCell* reference;
    const EditCell* grid;
    double at(std::size_t i) const {
        return static_cast<double>(grid[i].val()) - static_cast<double>(reference[i].val());
    }
};

// One channel of rampColour for a fraction already within 0..1: the same double
// arithmetic, its truncation a plain conversion since the result lies within 0..255.
inline std::uint32_t channel(std::uint32_t from, std::uint32_t to, double fraction) {
    return static_cast<std::uint32_t>(from + (static_cast<double>(to) - from) * fraction);
}

inline std::uint32_t differencePixel(double d, double limit) {
    if (d != d) return kNoDataColour | opaquePixel;
    const Colour end = d > 0 ? kCutColour : kFillColour;
    const double fraction = std::min(std::fabs(d) / limit, 1.0);
    return channel(255, redOf(end), fraction) | channel(255, greenOf(end), fraction) << 8 |
           channel(255, blueOf(end), fraction) << 16 | opaquePixel;
}

// Cells a thread takes at least: starting a thread costs more than colouring fewer.
constexpr std::size_t kCellsPerThread = std::size_t{1} << 16;
// Rows coloured before the finisher shades them, while they are still in the cache.
constexpr int kRowsPerBlock = 32;

// The greatest |difference| over the cells, NaN skipped (0 without any).
template <class Difference>
double greatestDifference(std::size_t cells, unsigned threads, const Difference& difference) {
    std::vector<double> greatest(threads, 0.0);
    forEachPart(threads, [&](unsigned k) {
        const std::size_t from = cells / threads * k, to = k + 1 == threads ? cells : cells / threads * (k + 1);
        double g = 0.0;
        for (std::size_t i = from; i < to; ++i) {
            const double d = std::fabs(difference.at(i));
            g = d > g ? d : g;  // a NaN fails the comparison
        }
        greatest[k] = g;
    });
    return *std::max_element(greatest.begin(), greatest.end());
}

template <class Difference>
DifferenceRenderResult render(const EditCellMatrix& grid, const PixelAllocator& allocate, unsigned threads,
                              const RowFinisher& finish, const Difference& difference) {
    DifferenceRenderResult result;
    const int rows = grid.rows();
    if (rows == 0) return result;
    const int columns = grid.cols();
    const std::size_t cells = grid.size();
    if (threads == 0) threads = threadsFor(cells, kCellsPerThread);
    threads = std::min<unsigned>(threads, static_cast<unsigned>(rows));

    const double greatest = greatestDifference(cells, threads, difference);
    result.outcome = RenderOutcome::drawn;
    result.changed = greatest > 0.0;
    result.limit = result.changed ? greatest : 1.0;
    const double limit = result.limit;

    std::uint32_t* pixels = allocate(columns, rows);
    const std::size_t width = static_cast<std::size_t>(columns);
    // Each thread a band of whole rows, in blocks that the finisher takes as they are done.
    forEachPart(threads, [&](unsigned k) {
        const int firstRow = static_cast<int>(static_cast<long long>(rows) * k / threads);
        const int endRow = static_cast<int>(static_cast<long long>(rows) * (k + 1) / threads);
        for (int from = firstRow; from < endRow; from += kRowsPerBlock) {
            const int to = std::min(endRow, from + kRowsPerBlock);
            const std::size_t end = static_cast<std::size_t>(to) * width;
            for (std::size_t i = static_cast<std::size_t>(from) * width; i < end; ++i)
                pixels[i] = differencePixel(difference.at(i), limit);
            if (finish) finish(from, to, pixels);
        }
    });
    return result;
}

// Decimals for two significant digits of the limit, 0 to 3.
int labelDecimals(double limit) {
    if (!(limit > 0.0) || !std::isfinite(limit)) return 0;
    return std::clamp(1 - static_cast<int>(std::floor(std::log10(limit))), 0, 3);
}

}  // namespace

Colour differenceColour(double difference, double limit) {
    if (std::isnan(difference)) return kNoDataColour;
    return rampColour(kNoChangeColour, difference > 0 ? kCutColour : kFillColour, std::fabs(difference) / limit);
}

DifferenceRenderResult renderDifferenceImage(const EditCellMatrix& reference, const EditCellMatrix& grid,
                                             const PixelAllocator& allocate, unsigned threads,
                                             const RowFinisher& finish) {
    requireSameSize(reference, grid);
    return render(grid, allocate, threads, finish, AgainstReference{reference.data(), grid.data()});
}

DifferenceRenderResult renderEditDifferenceImage(const EditCellMatrix& grid, const PixelAllocator& allocate,
                                                 unsigned threads, const RowFinisher& finish) {
    return render(grid, allocate, threads, finish, OfEdits{grid.data()});
}

DepthScale renderDifferenceScale(double limit, int width, int height, NumberFormat format) {
    DepthScale scale;
    if (width <= 0 || height <= 0) return scale;
    scale.width = width;
    scale.height = height;
    scale.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    auto valueAt = [&](int i) { return width > 1 ? limit - 2.0 * limit * i / (width - 1) : 0.0; };
    for (int i = 0; i < width; ++i) {
        const std::uint32_t pixel = differenceColour(valueAt(i), limit) | opaquePixel;
        for (int y = 0; y + 1 < height; ++y) scale.pixels[static_cast<std::size_t>(y) * width + i] = pixel;
    }
    // An even number of intervals, so that a label stands at the middle's 0.
    const int decimals = labelDecimals(limit);
    const int intervals = width > 1 ? 2 * std::max(1, safeRound((width - 1) / 200.0, 1)) : 0;
    for (int k = 0; k <= intervals; ++k) {
        const int i = intervals == 0 ? 0 : safeRound(static_cast<double>(k) * (width - 1) / intervals, 0);
        const double value = intervals == 0 ? 0.0 : limit * (1.0 - 2.0 * k / intervals);
        scale.labels.push_back({i, groupedNumberText(std::fabs(value), decimals, format) + " m"});
    }
    return scale;
}

}  // namespace geo
