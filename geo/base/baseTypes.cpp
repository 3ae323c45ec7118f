/*
 * Whole-matrix routines behind the grid editor: conversion between plain values and editable
 * cells, mirroring, transposing, rotating, scaling and block averaging. Most of them size a result
 * once, fill it in one pass and return it by value; the in-place mirror, the two scalings and the
 * fill change their argument instead. The transpose and both rotations share one tiled copy loop
 * and differ only in the index mapping they hand it, while the copying mirrors share a template
 * that moves whole rows. Nothing is shared between calls, so they need no particular order.
 */
#include "baseTypes.h"

#include <algorithm>

#include "numberText.h"

namespace geo {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Rotations and transpositions read along rows and write along columns; square tiles
// keep both sides in cache, which makes a 25M-cell rotation cost about one plain copy.
constexpr int kTile = 64;

// dst(map(i, j)) := src(i, j) for every cell, tile by tile.
template <class T, class Map>
void tiledScatter(const Matrix<T>& src, Matrix<T>& dst, Map map) {
    // The map must stay within dst, which the caller has sized for it: the write below uses the
    // unchecked operator(). The last tile of each direction is cut short, so 100 rows are taken as
    // 0 to 63 and 64 to 99.
    const int rows = src.rows();
    const int cols = src.cols();
    for (int i0 = 0; i0 < rows; i0 += kTile) {
        const int i1 = std::min(rows, i0 + kTile);
        for (int j0 = 0; j0 < cols; j0 += kTile) {
            const int j1 = std::min(cols, j0 + kTile);
            for (int i = i0; i < i1; ++i) {
                // Widened before multiplying, since a cell offset can exceed the range of int.
                const T* in = src.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(cols);
                for (int j = j0; j < j1; ++j) {
                    const auto [r, c] = map(i, j);
                    dst(r, c) = in[j];
                }
            }
        }
    }
}

// The result is a separate matrix, so source rows are never overwritten while still needed. With 3
// rows, northSouth sends row 0 to row 2 and leaves row 1 where it is.
template <class T>
Matrix<T> mirrored(const Matrix<T>& m, MirrorAxis axis) {
    Matrix<T> out(m.rows(), m.cols());
    const int rows = m.rows();
    const auto cols = static_cast<std::size_t>(m.cols());
    for (int r = 0; r < rows; ++r) {
        const T* in = m.data() + static_cast<std::size_t>(r) * cols;
        switch (axis) {
            case MirrorAxis::northSouth:
                std::copy(in, in + cols, out.data() + static_cast<std::size_t>(rows - 1 - r) * cols);
                break;
            case MirrorAxis::eastWest:
                std::reverse_copy(in, in + cols, out.data() + static_cast<std::size_t>(r) * cols);
                break;
        }
    }
    return out;
}

}  // namespace

FloatMatrix toFloatMatrix(const DoubleMatrix& m) {
    FloatMatrix out(m.rows(), m.cols());
    std::transform(m.cells().begin(), m.cells().end(), out.cells().begin(),
                   [](double v) { return static_cast<float>(v); });
    return out;
}

FloatMatrix transposeMatrix(const FloatMatrix& m) {
    // A matrix without rows has no first row to take a column count from: empty result.
    if (m.rows() == 0) return {};
    FloatMatrix out(m.cols(), m.rows());
    tiledScatter(m, out, [](int i, int j) { return std::pair{j, i}; });
    return out;
}

FloatMatrix mirrorMatrix(const FloatMatrix& m, MirrorAxis axis) { return mirrored(m, axis); }

EditCellMatrix mirrorMatrix(const EditCellMatrix& m, MirrorAxis axis) { return mirrored(m, axis); }

void mirrorInPlace(EditCellMatrix& m, MirrorAxis axis) noexcept {
    const int rows = m.rows();
    const auto cols = static_cast<std::size_t>(m.cols());
    EditCell* cells = m.data();
    switch (axis) {
        case MirrorAxis::northSouth:
            // The two rows meet in the middle: of 5 rows, 0 and 4 then 1 and 3 change places and
            // row 2 stays. Without rows, bottom starts at -1 and nothing is touched.
            for (int top = 0, bottom = rows - 1; top < bottom; ++top, --bottom)
                std::swap_ranges(cells + static_cast<std::size_t>(top) * cols,
                                 cells + static_cast<std::size_t>(top + 1) * cols,
                                 cells + static_cast<std::size_t>(bottom) * cols);
            break;
        case MirrorAxis::eastWest:
            for (int r = 0; r < rows; ++r)
                std::reverse(cells + static_cast<std::size_t>(r) * cols, cells + static_cast<std::size_t>(r + 1) * cols);
            break;
    }
}

EditCellMatrix rotateClockwise(const EditCellMatrix& m) {
    if (m.rows() == 0) return {};
    EditCellMatrix out(m.cols(), m.rows());
    // For 2 rows and 3 columns last is 1: cell (0, 0) goes to (0, 1) and cell (1, 2) to (2, 0) of
    // a 3 by 2 result.
    const int last = m.rows() - 1;
    tiledScatter(m, out, [last](int i, int j) { return std::pair{j, last - i}; });
    return out;
}

EditCellMatrix rotateCounterClockwise(const EditCellMatrix& m) {
    // No early return for a matrix without rows: 0 rows by 5 columns must become 5 by 0, or
    // undoing the clockwise turn of a 5 by 0 matrix would lose its row count.
    EditCellMatrix out(m.cols(), m.rows());
    const int lastColumn = m.cols() - 1;
    tiledScatter(m, out, [lastColumn](int i, int j) { return std::pair{lastColumn - j, i}; });
    return out;
}

void scaleMatrix(FloatMatrix& m, double factor) {
    for (float& v : m.cells()) v = static_cast<float>(static_cast<double>(v) * factor);
}

// The edits keep their size: base 2 with diff 0.5 and factor -1 changes val() from 2.5 to -1.5.
void scaleBaseValues(EditCellMatrix& m, double factor) {
    for (EditCell& c : m.cells()) c.base = static_cast<float>(static_cast<double>(c.base) * factor);
}

FloatMatrix editedValues(const EditCellMatrix& m) {
    FloatMatrix out(m.rows(), m.cols());
    std::transform(m.cells().begin(), m.cells().end(), out.cells().begin(), [](const EditCell& c) { return c.val(); });
    return out;
}

EditCellMatrix toEditCells(const FloatMatrix& m) {
    EditCellMatrix out(m.rows(), m.cols());
    std::transform(m.cells().begin(), m.cells().end(), out.cells().begin(), [](float v) { return EditCell{v, 0.0f}; });
    return out;
}

// A cell with base 0 counts as zero even when its diff is not.
bool isAllNaNOrZero(const EditCellMatrix& m) {
    return std::all_of(m.cells().begin(), m.cells().end(),
                       [](const EditCell& c) { return std::isnan(c.base) || c.base == 0.0f; });
}

void fillMatrix(FloatMatrix& m, float value) { std::fill(m.cells().begin(), m.cells().end(), value); }

FloatMatrix decimateMatrix(const FloatMatrix& m, int factor) {
    if (factor < 1) throw std::out_of_range("Decimation factor " + std::to_string(factor) + " is below 1");
    // With factor 3, 10 rows give 3 result rows and the last source row is not read.
    const int rows = safeFloor(static_cast<double>(m.rows()) / factor, 0);
    const int cols = safeFloor(static_cast<double>(m.cols()) / factor, 0);
    FloatMatrix out(rows, cols);
    // NaN means "no value yet" to the summing below, where a block's first value replaces it
    // instead of being added, which would leave the sum NaN.
    fillMatrix(out, kNaN);
    if (rows == 0 || cols == 0) return out;
    // Counters for one result row at a time: the blocks of a result row are finished
    // before the next row starts.
    std::vector<std::int32_t> counts(static_cast<std::size_t>(cols));
    for (int r = 0; r < rows; ++r) {
        std::fill(counts.begin(), counts.end(), 0);
        // The result row itself holds the running sums until the division at the end.
        float* acc = out.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(cols);
        for (int a = 0; a < factor; ++a) {
            const float* in = m.data() + static_cast<std::size_t>(r * factor + a) * static_cast<std::size_t>(m.cols());
            for (int c = 0; c < cols; ++c) {
                const float* block = in + static_cast<std::size_t>(c) * static_cast<std::size_t>(factor);
                for (int b = 0; b < factor; ++b) {
                    const float v = block[b];
                    if (std::isnan(v)) continue;
                    // The running sum is kept as a Single, as each addition stores it.
                    acc[c] = std::isnan(acc[c]) ? v : static_cast<float>(static_cast<double>(acc[c]) + v);
                    ++counts[static_cast<std::size_t>(c)];
                }
            }
        }
        for (int c = 0; c < cols; ++c) {
            const auto n = counts[static_cast<std::size_t>(c)];
            // Divides by the values found, not by the block's area: 1, NaN, 3 and 5 sum to 9 over
            // 3 values and give 3. A block without values stays NaN.
            acc[c] = n != 0 ? static_cast<float>(static_cast<double>(acc[c]) / n) : kNaN;
        }
    }
    return out;
}

}  // namespace geo
