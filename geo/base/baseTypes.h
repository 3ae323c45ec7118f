#pragma once
// Shared value types of the grid editor: matrices, the editable cell, points, contours,
// extents, and the routines over whole matrices.
//
// Grid conventions: row 0 is the northern row, column 0 the western column; values are
// metres, positive below the water surface; NaN marks a cell without data.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "largeMemory.h"

namespace geo {

namespace detail {

// Blocks of kLargeBlock or more come from allocateLarge, on huge pages.
template <class T>
struct GridAllocator {
    using value_type = T;
    GridAllocator() = default;
    template <class U>
    GridAllocator(const GridAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        if (n * sizeof(T) >= kLargeBlock) return static_cast<T*>(allocateLarge(n * sizeof(T)));
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) >= kLargeBlock)
            freeLarge(p, n * sizeof(T));
        else
            std::allocator<T>().deallocate(p, n);
    }
    friend bool operator==(const GridAllocator&, const GridAllocator&) { return true; }
};

}  // namespace detail

// Rectangular row-major matrix in one allocation. `at` checks its indices and throws
// std::out_of_range; `operator()` is the unchecked form for hot loops whose bounds are
// already known. A matrix may have rows but no columns (a degenerate raster result).
template <class T>
class Matrix {
public:
    Matrix() = default;
    Matrix(int rows, int cols, const T& fill = T{}) { resize(rows, cols, fill); }

    void resize(int rows, int cols, const T& fill = T{}) {
        if (rows < 0 || cols < 0) throw std::out_of_range("Matrix size is negative");
        const auto n = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
        if (n > data_.max_size()) throw std::length_error("Matrix size is too large");
        data_.assign(n, fill);
        rows_ = rows;
        cols_ = cols;
    }
    void clear() {
        data_.clear();
        data_.shrink_to_fit();
        rows_ = cols_ = 0;
    }

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    bool empty() const { return rows_ == 0; }
    std::size_t size() const { return data_.size(); }

    T& at(int r, int c) {
        check(r, c);
        return data_[index(r, c)];
    }
    const T& at(int r, int c) const {
        check(r, c);
        return data_[index(r, c)];
    }
    T& operator()(int r, int c) { return data_[index(r, c)]; }
    const T& operator()(int r, int c) const { return data_[index(r, c)]; }

    std::span<T> row(int r) {
        checkRow(r);
        return {data_.data() + index(r, 0), static_cast<std::size_t>(cols_)};
    }
    std::span<const T> row(int r) const {
        checkRow(r);
        return {data_.data() + index(r, 0), static_cast<std::size_t>(cols_)};
    }
    T* data() { return data_.data(); }
    const T* data() const { return data_.data(); }
    std::span<T> cells() { return data_; }
    std::span<const T> cells() const { return data_; }

    friend bool operator==(const Matrix& a, const Matrix& b) {
        return a.rows_ == b.rows_ && a.cols_ == b.cols_ && a.data_ == b.data_;
    }

private:
    std::size_t index(int r, int c) const {
        return static_cast<std::size_t>(r) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(c);
    }
    void checkRow(int r) const {
        if (r < 0 || r >= rows_) throw std::out_of_range("Range check error: row " + std::to_string(r));
    }
    void check(int r, int c) const {
        checkRow(r);
        if (c < 0 || c >= cols_) throw std::out_of_range("Range check error: column " + std::to_string(c));
    }

    int rows_ = 0;
    int cols_ = 0;
    std::vector<T, detail::GridAllocator<T>> data_;
};

// One cell of the editable depth grid: the loaded value and the sum of the user's edits.
struct EditCell {
    float base = 0.0f;
    float diff = 0.0f;
    // base + diff, added in double and rounded once; a cell without data stays without data.
    float val() const {
        if (std::isnan(base)) return std::numeric_limits<float>::quiet_NaN();
        return static_cast<float>(static_cast<double>(base) + static_cast<double>(diff));
    }
    friend bool operator==(const EditCell&, const EditCell&) = default;
};

using FloatMatrix = Matrix<float>;
using DoubleMatrix = Matrix<double>;
using IntMatrix = Matrix<std::int32_t>;
using EditCellMatrix = Matrix<EditCell>;

struct CellPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    friend bool operator==(const CellPoint&, const CellPoint&) = default;
};
using CellPolygon = std::vector<CellPoint>;

// A range of cells, all bounds included. Rows count from the north: firstRow is the
// range's northernmost row, lastRow its southernmost.
struct CellRange {
    std::int32_t firstColumn = 0;
    std::int32_t lastColumn = 0;
    std::int32_t firstRow = 0;
    std::int32_t lastRow = 0;
    friend bool operator==(const CellRange&, const CellRange&) = default;
};

struct EastNorth {
    double easting = 0.0;
    double northing = 0.0;
};

struct Extents {
    double xmin = 0.0;
    double xmax = 0.0;
    double ymin = 0.0;
    double ymax = 0.0;
    double width() const { return xmax - xmin; }  // no absolute value: may be negative
    double height() const { return ymax - ymin; }

    // The extents of the one point (x, y).
    static Extents around(double x, double y) { return {x, x, y, y}; }
    // Grows to take in (x, y). Comparisons with NaN are false, so a NaN coordinate leaves
    // the bounds as they are (a NaN first point makes NaN bounds that stay NaN).
    void include(double x, double y) {
        if (x < xmin) xmin = x;
        if (x > xmax) xmax = x;
        if (y < ymin) ymin = y;
        if (y > ymax) ymax = y;
    }
};

// The extents of the points' positions, from the first point on: position(point) gives
// its x and y (anything with members x and y). The points must not be empty.
template <class Points, class Position>
Extents extentsOf(const Points& points, Position position) {
    auto it = std::begin(points);
    const auto first = position(*it);
    Extents e = Extents::around(first.x, first.y);
    for (; it != std::end(points); ++it) {
        const auto p = position(*it);
        e.include(p.x, p.y);
    }
    return e;
}

struct Point2 {
    double x = 0.0;
    double y = 0.0;
};

struct Point3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// A point on the whole-number working grid of a vector import.
struct WorkingGridPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    double z = 0.0;
    double sortDist = 0.0;
    bool sameXY(const WorkingGridPoint& p) const { return x == p.x && y == p.y; }
};

// One contour line: its vertices in order and the height they share.
struct Contour {
    std::vector<Point2> points;
    double z = 0.0;
    Contour() = default;
    explicit Contour(double az) : z(az) {}
};

using PointCloud = std::vector<Point3>;
using WorkingGridCloud = std::vector<WorkingGridPoint>;
using ContourList = std::vector<Contour>;

enum class MirrorAxis {
    eastWest,    // east becomes west: the cells of each row reversed
    northSouth,  // north becomes south: the rows reversed
};

// --- Whole-matrix routines (baseTypes.cpp) -------------------------------------------
// Each makes one pass over the cells and sizes its result once; an empty input gives an
// empty result.
FloatMatrix toFloatMatrix(const DoubleMatrix& m);
FloatMatrix transposeMatrix(const FloatMatrix& m);
FloatMatrix mirrorMatrix(const FloatMatrix& m, MirrorAxis axis);
EditCellMatrix mirrorMatrix(const EditCellMatrix& m, MirrorAxis axis);
// The same mirror in place: no second grid, so it cannot fail for want of memory (an
// undo or redo of a mirror must not).
void mirrorInPlace(EditCellMatrix& m, MirrorAxis axis) noexcept;
// Cell (j, R - 1 - i) of the result is cell (i, j) of m: the old northern row becomes the
// eastern column.
EditCellMatrix rotateClockwise(const EditCellMatrix& m);
// The inverse of rotateClockwise: cell (C - 1 - j, i) of the result is cell (i, j) of m.
// A matrix of R rows and no columns gives one of no rows and R columns, and back.
EditCellMatrix rotateCounterClockwise(const EditCellMatrix& m);
void scaleMatrix(FloatMatrix& m, double factor);         // in place, double arithmetic
void scaleBaseValues(EditCellMatrix& m, double factor);  // in place, base only
// base + diff of every cell (EditCell::val).
FloatMatrix editedValues(const EditCellMatrix& m);
// Cells with these base values and no edits.
EditCellMatrix toEditCells(const FloatMatrix& m);
bool isAllNaNOrZero(const EditCellMatrix& m);  // base only; true when empty
void fillMatrix(FloatMatrix& m, float value);
// Block means of factor x factor cells, ignoring cells without data; rows and columns
// beyond a whole block are dropped.
FloatMatrix decimateMatrix(const FloatMatrix& m, int factor);

}  // namespace geo
