#pragma once
// Delaunay triangulation of points with heights on the whole-number working grid of a
// vector import, and the triangle record whose operations sample it into a grid.
//
// Result: the Delaunay triangulation of the added points together with the three
// corners of a super triangle around them, less every triangle that uses a corner. The
// corners lie only about twice the larger extent from the middle, so thin triangles
// along the convex hull whose circumcircle holds a corner are not in the result.
// It is computed in O(n log n) with exact integer predicates (see mesh).
//
// Degenerate input:
// - fewer than three points: no triangles;
// - all points on one line: no triangles (every triangle would use a corner);
// - four or more points on one circle: one valid Delaunay triangulation, always the
//   same one for the same points added in the same order; never overlapping or
//   zero-area triangles;
// - two points at one position: the caller guarantees there are none (the rasterisation
//   feeds a cloud with one point per cell); should one slip through, the second is left
//   out of the triangulation;
// - coordinates must be whole numbers of at most 2^27 in size; mesh refuses others with
//   std::invalid_argument.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "baseTypes.h"
#include "progress.h"

namespace geo {

// The working arrays of a triangulation and of its sampling. They are read in the order
// they were written, so huge pages save little address translation there, while their
// first touch costs several times that of small pages (measured on our benchmark machine:
// 1 to 2 s a gigabyte against 0.35 s): plain vectors.
template <class T>
using WorkVector = std::vector<T>;

struct Vertex {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    // None of x, y, z is NaN (infinities count as valid).
    bool isValid() const { return !std::isnan(x) && !std::isnan(y) && !std::isnan(z); }
    // Sets the position only; z keeps its value.
    void setWith(double ax, double ay) {
        x = ax;
        y = ay;
    }
};

// A triangle by its vertex slot numbers, corners in clockwise order (y up).
struct Triangle {
    std::int32_t v0 = 0;
    std::int32_t v1 = 0;
    std::int32_t v2 = 0;
    void setWith(std::int32_t a, std::int32_t b, std::int32_t c) {
        v0 = a;
        v1 = b;
        v2 = c;
    }
    friend bool operator==(const Triangle&, const Triangle&) = default;
};

// One triangle with its corners' positions and heights, for sampling.
struct SampleTriangle {
    std::array<Vertex, 3> vertices{};

    // Crossing-number test over the edges (0,2), (1,0), (2,1), each taken from its lower
    // end (included) to its upper end (excluded): a point on a left or lower boundary is
    // inside, one on a right or upper boundary is outside, so a node on an edge shared
    // by two triangles belongs to exactly one; a triangle on one line contains nothing.
    bool containsPoint(double x, double y) const;
    // Weights u, v, w of corners 0, 1, 2 at (x, y) (planar parts only).
    void barycentricCoordinates(double x, double y, double& u, double& v, double& w) const;
    // Height of the triangle's plane at (x, y).
    double heightAt(double x, double y) const;
    double minx() const;
    double maxx() const;
    double miny() const;
    double maxy() const;
    // All three corners are valid (no NaN coordinate or height).
    bool isValid() const;
    void setAllNan();
};

using SampleTriangleArray = std::vector<SampleTriangle>;

class Triangulation {
public:
    // Point slots run from 1; the super triangle takes the three slots after the last
    // point. The half-edges of a run (six a point) are numbered in 32 bits, which bounds
    // the points; memory usually bounds them far lower (see kBytesPerPoint).
    static constexpr std::int32_t kMaxPoints = 350'000'000;
    // Memory a triangulation of n points takes at its peak, and the sampling of its
    // triangles after it, is at most about n times this.
    static constexpr std::int64_t kBytesPerPoint = 160;
    // Largest coordinate size the exact predicates take.
    static constexpr double kMaxCoordinate = 134'217'728.0;  // 2^27

    // The most points a triangulation takes: kMaxPoints, or the lower limit set with
    // limitCapacity. Objects created afterwards hold to it.
    static std::int64_t capacity();
    // Lowers capacity() to `points` (0 or less: back to kMaxPoints). Lets tests reach the
    // limit with a few points, and a caller hold imports under a budget of its own.
    static void limitCapacity(std::int64_t points);

    Triangulation();  // nPoints 1, nTriangles 0, no slots taken

    // Room for n points without reallocation.
    void reserve(std::int32_t n);
    // Stores the point in slot nPoints and increments nPoints; throws std::out_of_range,
    // in words for the user, when the triangulation already holds capacity() points.
    // It does not look for an earlier point at the same position.
    void addPoint(double x, double y, double z);

    // Sorts the point slots by x (quickSort), then, unless cancelled, and when there are
    // at least three points, triangulates. Every 2000th point inserted is a checkpoint:
    // cancelled, the run ends with no triangles; otherwise it reports (points inserted,
    // points added). Throws std::invalid_argument for a coordinate that is not a whole
    // number of at most kMaxCoordinate in size. The triangles come listed by their lowest
    // corner slot (in blocks of 256 slots), so that reading them in turn reads the slots in
    // order.
    void mesh(Progress& progress = noProgress());

    // Partition sort of slots Low to High by x (pivot the middle slot's x; not stable).
    static void quickSort(std::span<Vertex> a, std::int32_t Low, std::int32_t High);

    // The triangle in slot ind + 1 with its corners' positions and heights; for an ind
    // outside 0 .. nTriangles - 1 all nine coordinates are NaN.
    SampleTriangle getTriangle(std::int32_t ind) const {
        SampleTriangle tri;
        if (ind < 0 || ind >= nTriangles_) {
            tri.setAllNan();
            return tri;
        }
        const Triangle& t = triangle_[static_cast<std::size_t>(ind) + 1];
        tri.vertices[0] = vertex_[static_cast<std::size_t>(t.v0)];
        tri.vertices[1] = vertex_[static_cast<std::size_t>(t.v1)];
        tri.vertices[2] = vertex_[static_cast<std::size_t>(t.v2)];
        return tri;
    }

    std::int32_t nTriangles() const { return nTriangles_; }
    // One more than the number of points added.
    std::int32_t nPoints() const { return nPoints_; }

    // Slot access, checked (std::out_of_range). After mesh the point slots are in x
    // order and the three slots after the last point hold the super triangle's corners
    // (left-bottom, top, right-bottom).
    const Vertex& vertex(std::int32_t slot) const;
    const Triangle& triangle(std::int32_t slot) const;

private:
    WorkVector<Vertex> vertex_;      // slot 0 unused
    WorkVector<Triangle> triangle_;  // slot 0 unused
    std::int32_t nTriangles_ = 0;
    std::int32_t nPoints_ = 1;
    std::int64_t capacity_;
};

}  // namespace geo
