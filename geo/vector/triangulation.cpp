#include "triangulation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "parallel.h"

namespace geo {

// --- SampleTriangle ---------------------------------------------------------------------------

bool SampleTriangle::containsPoint(double x, double y) const {
    static constexpr int kEdges[3][2] = {{0, 2}, {1, 0}, {2, 1}};
    bool inside = false;
    for (const auto& e : kEdges) {
        const Vertex& a = vertices[static_cast<std::size_t>(e[0])];
        const Vertex& b = vertices[static_cast<std::size_t>(e[1])];
        if ((y >= a.y && b.y > y) || (y >= b.y && a.y > y)) {
            const double cross = a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
            if (cross > x) inside = !inside;
        }
    }
    return inside;
}

void SampleTriangle::barycentricCoordinates(double x, double y, double& u, double& v, double& w) const {
    const Vertex& p0 = vertices[0];
    const double e0x = vertices[1].x - p0.x, e0y = vertices[1].y - p0.y;
    const double e1x = vertices[2].x - p0.x, e1y = vertices[2].y - p0.y;
    const double e2x = x - p0.x, e2y = y - p0.y;
    const double d00 = e0x * e0x + e0y * e0y;
    const double d01 = e0x * e1x + e0y * e1y;
    const double d11 = e1x * e1x + e1y * e1y;
    const double d20 = e2x * e0x + e2y * e0y;
    const double d21 = e2x * e1x + e2y * e1y;
    const double denom = d00 * d11 - d01 * d01;
    v = (d11 * d20 - d01 * d21) / denom;
    w = (d00 * d21 - d01 * d20) / denom;
    u = 1.0 - (v + w);
}

double SampleTriangle::heightAt(double x, double y) const {
    double u = 0, v = 0, w = 0;
    barycentricCoordinates(x, y, u, v, w);
    return u * vertices[0].z + v * vertices[1].z + w * vertices[2].z;
}

double SampleTriangle::minx() const { return std::min({vertices[0].x, vertices[1].x, vertices[2].x}); }
double SampleTriangle::maxx() const { return std::max({vertices[0].x, vertices[1].x, vertices[2].x}); }
double SampleTriangle::miny() const { return std::min({vertices[0].y, vertices[1].y, vertices[2].y}); }
double SampleTriangle::maxy() const { return std::max({vertices[0].y, vertices[1].y, vertices[2].y}); }

bool SampleTriangle::isValid() const { return vertices[0].isValid() && vertices[1].isValid() && vertices[2].isValid(); }

void SampleTriangle::setAllNan() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (Vertex& v : vertices) v = {nan, nan, nan};
}

// --- The sweep --------------------------------------------------------------------------

namespace {

using i64 = std::int64_t;
__extension__ typedef __int128 i128;

// The sweep's own arrays, read close to where they were last written.
template <class T>
using Big = WorkVector<T>;

// Positive when a, b, c turn counter-clockwise (y up). Coordinate differences stay
// below 2^31, so the products fit in 64 bits.
inline i64 orient(i64 ax, i64 ay, i64 bx, i64 by, i64 cx, i64 cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Positive when p lies strictly inside the circumcircle of the counter-clockwise
// triangle a, b, c. W is wide enough for the coordinate range in use (fitsInt64 tells
// when 64 bits are).
template <class W>
inline bool inCircle(i64 ax, i64 ay, i64 bx, i64 by, i64 cx, i64 cy, i64 px, i64 py) {
    const i64 adx = ax - px, ady = ay - py;
    const i64 bdx = bx - px, bdy = by - py;
    const i64 cdx = cx - px, cdy = cy - py;
    const W alift = static_cast<W>(adx * adx + ady * ady);
    const W blift = static_cast<W>(bdx * bdx + bdy * bdy);
    const W clift = static_cast<W>(cdx * cdx + cdy * cdy);
    const W det = alift * static_cast<W>(bdx * cdy - cdx * bdy) + blift * static_cast<W>(cdx * ady - adx * cdy) +
                  clift * static_cast<W>(adx * bdy - bdx * ady);
    return det > 0;
}

// Whether the 64-bit in-circle test is exact for points whose coordinates spread over
// at most width in x and height in y: every difference is then at most that, each lift
// at most width^2 + height^2, each cross product at most 2 width height, and the
// determinant, three such products, at most 6 (width^2 + height^2) width height.
inline bool fitsInt64(double width, double height) {
    if (!(width >= 0 && height >= 0 && width <= 2147483648.0 && height <= 2147483648.0)) return false;
    const auto w = static_cast<i128>(width), h = static_cast<i128>(height);
    return 6 * (w * w + h * h) * w * h <= static_cast<i128>(std::numeric_limits<i64>::max());
}

// Stable LSD radix sort of records by their unsigned field `key`, 11 bits a pass, as
// many passes as the largest key needs.
template <class Rec>
void radixSortByKey(Big<Rec>& a, std::uint64_t largest) {
    constexpr int kBits = 11;
    constexpr std::size_t kBuckets = std::size_t{1} << kBits;
    if (a.size() < 2 || largest == 0) return;
    Big<Rec> tmp(a.size());
    std::vector<std::size_t> count(kBuckets);
    for (int shift = 0; shift < 64 && (largest >> shift) != 0; shift += kBits) {
        auto digit = [shift](const Rec& r) { return static_cast<std::size_t>((r.key >> shift) & (kBuckets - 1)); };
        std::fill(count.begin(), count.end(), 0);
        for (const Rec& r : a) ++count[digit(r)];
        std::size_t sum = 0;
        for (std::size_t& c : count) {
            const std::size_t here = c;
            c = sum;
            sum += here;
        }
        for (const Rec& r : a) tmp[count[digit(r)]++] = r;
        a.swap(tmp);
    }
}

// Monotone in the angle of (dx, dy) around the centre, counter-clockwise, in [0, 1).
inline double pseudoAngle(double dx, double dy) {
    const double p = dx / (std::fabs(dx) + std::fabs(dy));
    return (dy > 0 ? 3 - p : 1 + p) / 4;
}

// Radial sweep over points ordered by exact distance from the circumcentre of a seed
// triangle whose circumcircle holds no other point: every point then lies strictly
// outside the hull of the points before it (or on one of them), is joined to the hull
// edges it sees, and the new triangles are legalised by flips on a strict in-circle
// test. Triangles are counter-clockwise here; halfedge e belongs to triangle e / 3.
template <class W>
class Sweep {
public:
    // Points 0 .. n - 1 are vertices[0 .. n - 1], whole numbers that fit 32 bits; the first
    // nReal are real, the others the super triangle's corners.
    Sweep(const Vertex* vertices, std::int32_t n, std::int32_t nReal, Progress& progress)
        : v_(vertices), n_(n), nReal_(nReal), progress_(progress) {}

    // False when cancelled at a checkpoint.
    bool run();

    // Halfedge e: the label of the point it starts from and its twin in the neighbouring
    // triangle (-1 on the hull), side by side: legalising reads both of an edge at once.
    struct HalfEdge {
        std::int32_t start;
        std::int32_t twin;
    };
    Big<HalfEdge> edges;  // labels in insertion order
    std::int32_t trianglesLen = 0;
    Big<std::int32_t> order;  // label -> index of the point as given

private:
    std::int32_t addTriangle(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t ha, std::int32_t hb,
                             std::int32_t hc) {
        const std::int32_t t = trianglesLen;
        edges[static_cast<std::size_t>(t)].start = a;
        edges[static_cast<std::size_t>(t) + 1].start = b;
        edges[static_cast<std::size_t>(t) + 2].start = c;
        link(t, ha);
        link(t + 1, hb);
        link(t + 2, hc);
        trianglesLen += 3;
        return t;
    }
    void link(std::int32_t a, std::int32_t b) {
        edges[static_cast<std::size_t>(a)].twin = b;
        if (b != -1) edges[static_cast<std::size_t>(b)].twin = a;
    }
    // p strictly right of the hull edge a -> b, that is outside the hull there.
    bool visible(std::int32_t p, std::int32_t a, std::int32_t b) const {
        const Point pa = pts_[static_cast<std::size_t>(a)], pb = pts_[static_cast<std::size_t>(b)],
                    pp = pts_[static_cast<std::size_t>(p)];
        return orient(pa.x, pa.y, pb.x, pb.y, pp.x, pp.y) < 0;
    }
    std::size_t hashKey(std::int32_t i) const {
        const Point q = pts_[static_cast<std::size_t>(i)];
        double a = pseudoAngle(q.x - cx_, q.y - cy_);
        if (!(a >= 0.0)) a = 0.0;  // a point on the centre itself: any bucket does
        // a < 1, so k is at most hashSize_ (by rounding), which wraps to 0.
        const auto k = static_cast<std::size_t>(std::floor(a * static_cast<double>(hashSize_)));
        return k >= hashSize_ ? k - hashSize_ : k;
    }
    // The first hull edge that p sees, walking forward from `start`; -1 when it sees none.
    std::int32_t firstVisibleEdge(std::int32_t p, std::int32_t start) const;
    std::int32_t legalize(std::int32_t a);
    // Counts a real point; false when cancelled at a checkpoint.
    bool checkpoint();

    // Coordinates of point i as given (before the points are relabelled).
    std::int32_t X(std::int32_t i) const { return given_[static_cast<std::size_t>(i)].x; }
    std::int32_t Y(std::int32_t i) const { return given_[static_cast<std::size_t>(i)].y; }

    const Vertex* v_;
    std::int32_t n_;
    std::int32_t nReal_;
    Progress& progress_;
    std::int32_t inserted_ = 0;

    Big<std::int32_t> hullPrev_, hullNext_, hullTri_;
    std::vector<std::int32_t> hullHash_;
    std::vector<std::int32_t> stack_;
    // The points by label (insertion order), x and y side by side: one cache line holds
    // both coordinates of a point.
    struct Point {
        std::int32_t x, y;
    };
    Big<Point> pts_;
    Big<Point> given_;  // the points as given, while the insertion order is found
    std::int32_t hullStart_ = 0;
    std::size_t hashSize_ = 1;
    double cx_ = 0, cy_ = 0;
};

template <class W>
bool Sweep<W>::checkpoint() {
    ++inserted_;
    if (inserted_ % 2000 != 0) return true;
    if (progress_.cancelled()) return false;
    progress_.report(inserted_, nReal_);
    return true;
}

template <class W>
std::int32_t Sweep<W>::legalize(std::int32_t a) {
    // The edge a of a new triangle faces its new point. When the point across it lies
    // strictly inside the circle, the edge is flipped and the two edges it leaves facing
    // the new point are checked in turn. Cocircular quadruples are not flipped, which
    // keeps the flips finite and the result deterministic.
    std::int32_t ar = 0;
    stack_.clear();
    for (;;) {
        const std::int32_t b = edges[static_cast<std::size_t>(a)].twin;
        const std::int32_t a0 = a - a % 3;
        ar = a0 + (a + 2) % 3;
        if (b == -1) {
            if (stack_.empty()) break;
            a = stack_.back();
            stack_.pop_back();
            continue;
        }
        const std::int32_t b0 = b - b % 3;
        const std::int32_t al = a0 + (a + 1) % 3;
        const std::int32_t bl = b0 + (b + 2) % 3;
        const std::int32_t p0 = edges[static_cast<std::size_t>(ar)].start;
        const std::int32_t pr = edges[static_cast<std::size_t>(a)].start;
        const std::int32_t pl = edges[static_cast<std::size_t>(al)].start;
        const std::int32_t p1 = edges[static_cast<std::size_t>(bl)].start;
        const Point q0 = pts_[static_cast<std::size_t>(p0)], qr = pts_[static_cast<std::size_t>(pr)],
                    ql = pts_[static_cast<std::size_t>(pl)], q1 = pts_[static_cast<std::size_t>(p1)];
        if (inCircle<W>(q0.x, q0.y, qr.x, qr.y, ql.x, ql.y, q1.x, q1.y)) {
            edges[static_cast<std::size_t>(a)].start = p1;
            edges[static_cast<std::size_t>(b)].start = p0;
            const std::int32_t hbl = edges[static_cast<std::size_t>(bl)].twin;
            if (hbl == -1) {
                // The flipped edge touched the hull on the far side: repoint its hull entry.
                std::int32_t e = hullStart_;
                do {
                    if (hullTri_[static_cast<std::size_t>(e)] == bl) {
                        hullTri_[static_cast<std::size_t>(e)] = a;
                        break;
                    }
                    e = hullPrev_[static_cast<std::size_t>(e)];
                } while (e != hullStart_);
            }
            link(a, hbl);
            link(b, edges[static_cast<std::size_t>(ar)].twin);
            link(ar, bl);
            stack_.push_back(b0 + (b + 1) % 3);
        } else {
            if (stack_.empty()) break;
            a = stack_.back();
            stack_.pop_back();
        }
    }
    return ar;
}

template <class W>
std::int32_t Sweep<W>::firstVisibleEdge(std::int32_t p, std::int32_t start) const {
    // The edges p sees form one run along the convex hull. When start's edge is among
    // them, the answer is start; otherwise it is the first edge of the run, whichever way
    // the run is found. The hash start is mostly just before the run, but now and then
    // just after it, where walking forward alone goes round the whole hull: so the search
    // goes both ways, one edge at a time, and from an edge found backwards steps back to
    // the first of its run.
    auto next = [this](std::int32_t v) { return hullNext_[static_cast<std::size_t>(v)]; };
    auto prev = [this](std::int32_t v) { return hullPrev_[static_cast<std::size_t>(v)]; };
    if (visible(p, start, next(start))) return start;
    std::int32_t f = start, b = start;  // the edges from f and from b are known not to be seen
    for (;;) {
        const std::int32_t nf = next(f);
        if (nf == b) return -1;  // every edge tried
        if (visible(p, nf, next(nf))) return nf;
        f = nf;
        const std::int32_t pb = prev(b);
        if (pb == f) return -1;
        if (visible(p, pb, b)) {
            std::int32_t e = pb;
            while (visible(p, prev(e), e)) e = prev(e);
            return e;
        }
        b = pb;
    }
}

template <class W>
bool Sweep<W>::run() {
    const std::int32_t n = n_;
    if (n < 3) return true;
    const auto N = static_cast<std::size_t>(n);
    given_.resize(N);
    for (std::size_t i = 0; i < N; ++i)
        given_[i] = {static_cast<std::int32_t>(v_[i].x), static_cast<std::int32_t>(v_[i].y)};

    // Seed: i0 near the middle, i1 its nearest point, i2 the point that makes the
    // smallest circumcircle with them. That circle then holds no other point, which the
    // radial order below relies on.
    i64 minX = X(0), maxX = X(0), minY = Y(0), maxY = Y(0);
    for (std::int32_t i = 1; i < n; ++i) {
        minX = std::min<i64>(minX, X(i));
        maxX = std::max<i64>(maxX, X(i));
        minY = std::min<i64>(minY, Y(i));
        maxY = std::max<i64>(maxY, Y(i));
    }
    const double bcx = (static_cast<double>(minX) + static_cast<double>(maxX)) / 2;
    const double bcy = (static_cast<double>(minY) + static_cast<double>(maxY)) / 2;
    std::int32_t i0 = 0;
    double best = std::numeric_limits<double>::infinity();
    for (std::int32_t i = 0; i < n; ++i) {
        const double dx = X(i) - bcx, dy = Y(i) - bcy;
        const double d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            i0 = i;
        }
    }
    std::int32_t i1 = -1;
    i64 bestD = std::numeric_limits<i64>::max();
    for (std::int32_t i = 0; i < n; ++i) {
        const i64 dx = X(i) - X(i0), dy = Y(i) - Y(i0);
        const i64 d = dx * dx + dy * dy;
        if (d > 0 && d < bestD) {
            bestD = d;
            i1 = i;
        }
    }
    if (i1 < 0) return true;  // all points at one position
    const i64 ax = X(i1) - X(i0), ay = Y(i1) - Y(i0);
    // Circle through i0, i1 and q (relative to i0): its centre sits |q.(q - a)| / (2 |a x q|)
    // of |a| off the chord; the smallest offset is the smallest circle.
    std::int32_t i2 = -1;
    i128 bestNum = 0, bestDen = 1;
    for (std::int32_t i = 0; i < n; ++i) {
        const i64 qx = X(i) - X(i0), qy = Y(i) - Y(i0);
        const i64 cr = ax * qy - ay * qx;
        if (cr == 0) continue;
        const i128 num = static_cast<i128>(qx) * (qx - ax) + static_cast<i128>(qy) * (qy - ay);
        const i128 absNum = num < 0 ? -num : num;
        const i128 absDen = cr < 0 ? -static_cast<i128>(cr) : static_cast<i128>(cr);
        if (i2 < 0 || absNum * bestDen < bestNum * absDen) {
            i2 = i;
            bestNum = absNum;
            bestDen = absDen;
        }
    }
    if (i2 < 0) return true;  // all points on one line
    if (orient(X(i0), Y(i0), X(i1), Y(i1), X(i2), Y(i2)) < 0) std::swap(i1, i2);

    // Exact order by distance from the seed's circumcentre c = i0 + (numX, numY) / den:
    // den * (|q - c|^2 - |c|^2) = den |q|^2 - 2 q.(numX, numY), with den > 0. The terms
    // pass 64 bits for spreads the 64-bit in-circle test still takes, so 128 bits here.
    const i64 bx = X(i2) - X(i0), by = Y(i2) - Y(i0);
    const i64 ax2 = X(i1) - X(i0), ay2 = Y(i1) - Y(i0);
    const i128 la = ax2 * ax2 + ay2 * ay2;
    const i128 lb = bx * bx + by * by;
    const i128 den = 2 * static_cast<i128>(ax2 * by - ay2 * bx);
    const i128 numX = static_cast<i128>(by) * la - static_cast<i128>(ay2) * lb;
    const i128 numY = static_cast<i128>(ax2) * lb - static_cast<i128>(bx) * la;
    cx_ = static_cast<double>(X(i0)) + static_cast<double>(numX) / static_cast<double>(den);
    cy_ = static_cast<double>(Y(i0)) + static_cast<double>(numY) / static_cast<double>(den);

    Big<std::int32_t> ids(N);
    std::int32_t s0 = 0, s1 = 0, s2 = 0;
    {
        auto key = [&](std::int32_t i) {
            const i64 qx = X(i) - X(i0), qy = Y(i) - Y(i0);
            const i128 q2 = qx * qx + qy * qy;
            return den * q2 - 2 * (static_cast<i128>(qx) * numX + static_cast<i128>(qy) * numY);
        };
        i128 lo = key(0), hi = lo;
        for (std::int32_t i = 1; i < n; ++i) {
            const i128 k = key(i);
            lo = std::min(lo, k);
            hi = std::max(hi, k);
        }
        // Ids ascend, and a radix sort keeps the order of equal keys: the order by (key, id).
        // Keys spread over less than 2^32 (or 2^64) sort as 32-bit (64-bit) offsets from
        // the smallest.
        if (hi - lo <= static_cast<i128>(0xFFFFFFFFu)) {
            struct Keyed {
                std::uint32_t key;
                std::int32_t id;
            };
            Big<Keyed> keyed(N);
            for (std::int32_t i = 0; i < n; ++i)
                keyed[static_cast<std::size_t>(i)] = {static_cast<std::uint32_t>(key(i) - lo), i};
            radixSortByKey(keyed, static_cast<std::uint64_t>(hi - lo));
            for (std::size_t k = 0; k < N; ++k) ids[k] = keyed[k].id;
        } else if (hi - lo <= static_cast<i128>(std::numeric_limits<std::uint64_t>::max())) {
            struct Keyed {
                std::uint64_t key;
                std::int32_t id;
            };
            Big<Keyed> keyed(N);
            for (std::int32_t i = 0; i < n; ++i)
                keyed[static_cast<std::size_t>(i)] = {static_cast<std::uint64_t>(key(i) - lo), i};
            radixSortByKey(keyed, static_cast<std::uint64_t>(hi - lo));
            for (std::size_t k = 0; k < N; ++k) ids[k] = keyed[k].id;
        } else {
            struct Keyed {
                i128 key;
                std::int32_t id;
            };
            Big<Keyed> keyed(N);
            for (std::int32_t i = 0; i < n; ++i) keyed[static_cast<std::size_t>(i)] = {key(i), i};
            std::sort(keyed.begin(), keyed.end(),
                      [](const Keyed& l, const Keyed& r) { return l.key < r.key || (l.key == r.key && l.id < r.id); });
            for (std::size_t k = 0; k < N; ++k) ids[k] = keyed[k].id;
        }
    }
    // From here on the points are labelled in insertion order, so that the hull and the
    // newest triangles stay close together in memory; `order` maps labels back.
    pts_.resize(N);
    for (std::size_t k = 0; k < N; ++k) {
        pts_[k] = {X(ids[k]), Y(ids[k])};
        if (ids[k] == i0) s0 = static_cast<std::int32_t>(k);
        if (ids[k] == i1) s1 = static_cast<std::int32_t>(k);
        if (ids[k] == i2) s2 = static_cast<std::int32_t>(k);
    }
    order = std::move(ids);
    Big<Point>().swap(given_);
    i0 = s0;
    i1 = s1;
    i2 = s2;

    // At most 2N - 5 triangles; with N below kMaxPoints + 4 their half-edges are
    // numbered in 32 bits.
    const std::size_t maxTriangles = N < 3 ? 1 : 2 * N - 5;
    edges.assign(maxTriangles * 3, HalfEdge{0, -1});
    hullPrev_.assign(N, 0);
    hullNext_.assign(N, 0);
    hullTri_.assign(N, 0);
    hashSize_ = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(n))));
    hullHash_.assign(hashSize_, -1);

    hullStart_ = i0;
    hullNext_[static_cast<std::size_t>(i0)] = hullPrev_[static_cast<std::size_t>(i2)] = i1;
    hullNext_[static_cast<std::size_t>(i1)] = hullPrev_[static_cast<std::size_t>(i0)] = i2;
    hullNext_[static_cast<std::size_t>(i2)] = hullPrev_[static_cast<std::size_t>(i1)] = i0;
    hullTri_[static_cast<std::size_t>(i0)] = 0;
    hullTri_[static_cast<std::size_t>(i1)] = 1;
    hullTri_[static_cast<std::size_t>(i2)] = 2;
    hullHash_[hashKey(i0)] = i0;
    hullHash_[hashKey(i1)] = i1;
    hullHash_[hashKey(i2)] = i2;
    addTriangle(i0, i1, i2, -1, -1, -1);
    for (std::int32_t s : {i0, i1, i2})
        if (order[static_cast<std::size_t>(s)] < nReal_ && !checkpoint()) return false;

    for (std::int32_t i = 0; i < n; ++i) {
        if (i == i0 || i == i1 || i == i2) continue;
        if (order[static_cast<std::size_t>(i)] < nReal_ && !checkpoint()) return false;

        // A hull vertex near the point's angle, then the first hull edge that sees it.
        std::int32_t start = 0;
        const std::size_t key = hashKey(i);
        for (std::size_t j = 0, slot = key; j < hashSize_; ++j, slot = slot + 1 == hashSize_ ? 0 : slot + 1) {
            start = hullHash_[slot];
            if (start != -1 && start != hullNext_[static_cast<std::size_t>(start)]) break;
        }
        start = hullPrev_[static_cast<std::size_t>(start)];
        std::int32_t e = firstVisibleEdge(i, start);
        // Only a second point at the position of an earlier one sees no edge.
        if (e == -1) continue;
        std::int32_t q = 0;

        std::int32_t t =
            addTriangle(e, i, hullNext_[static_cast<std::size_t>(e)], -1, -1, hullTri_[static_cast<std::size_t>(e)]);
        hullTri_[static_cast<std::size_t>(i)] = legalize(t + 2);
        hullTri_[static_cast<std::size_t>(e)] = t;

        std::int32_t nx = hullNext_[static_cast<std::size_t>(e)];
        while (q = hullNext_[static_cast<std::size_t>(nx)], visible(i, nx, q)) {
            t = addTriangle(nx, i, q, hullTri_[static_cast<std::size_t>(i)], -1,
                            hullTri_[static_cast<std::size_t>(nx)]);
            hullTri_[static_cast<std::size_t>(i)] = legalize(t + 2);
            hullNext_[static_cast<std::size_t>(nx)] = nx;  // removed from the hull
            nx = q;
        }
        if (e == start) {
            while (q = hullPrev_[static_cast<std::size_t>(e)], visible(i, q, e)) {
                t = addTriangle(q, i, e, -1, hullTri_[static_cast<std::size_t>(e)],
                                hullTri_[static_cast<std::size_t>(q)]);
                legalize(t + 2);
                hullTri_[static_cast<std::size_t>(q)] = t;
                hullNext_[static_cast<std::size_t>(e)] = e;
                e = q;
            }
        }
        hullStart_ = hullPrev_[static_cast<std::size_t>(i)] = e;
        hullNext_[static_cast<std::size_t>(e)] = hullPrev_[static_cast<std::size_t>(nx)] = i;
        hullNext_[static_cast<std::size_t>(i)] = nx;
        hullHash_[hashKey(i)] = i;
        hullHash_[hashKey(e)] = e;
    }
    return true;
}

}  // namespace

// --- Triangulation --------------------------------------------------------------------------

namespace {
std::atomic<std::int64_t> capacityLimit{0};
}  // namespace

std::int64_t Triangulation::capacity() {
    const std::int64_t limit = capacityLimit.load(std::memory_order_relaxed);
    return limit > 0 ? std::min<std::int64_t>(limit, kMaxPoints) : kMaxPoints;
}

void Triangulation::limitCapacity(std::int64_t points) { capacityLimit.store(points, std::memory_order_relaxed); }

Triangulation::Triangulation() : vertex_(1), triangle_(1), capacity_(capacity()) {}

void Triangulation::reserve(std::int32_t n) {
    if (n > 0) vertex_.reserve(static_cast<std::size_t>(std::min<std::int64_t>(n, capacity_)) + 4);
}

void Triangulation::addPoint(double x, double y, double z) {
    if (nPoints_ > capacity_)
        throw std::out_of_range("A triangulation takes at most " + std::to_string(capacity_) + " points");
    vertex_.resize(static_cast<std::size_t>(nPoints_));
    vertex_.push_back({x, y, z});
    ++nPoints_;
}

namespace {

// One Hoare partition of slots low..high on x around the middle slot's x: afterwards the
// slots up to j hold x no greater than it, those from i on x no smaller, and j < i.
// Inlined into the sort's loop, whose speed depends on it (40 % slower as a call).
[[gnu::always_inline]] inline void partitionByX(std::span<Vertex> a, std::int32_t low, std::int32_t high,
                                                std::int32_t& i, std::int32_t& j) {
    const double pivot = a[static_cast<std::size_t>((low + high) / 2)].x;
    i = low;
    j = high;
    do {
        while (a[static_cast<std::size_t>(i)].x < pivot) ++i;
        while (a[static_cast<std::size_t>(j)].x > pivot) --j;
        if (i <= j) {
            std::swap(a[static_cast<std::size_t>(i)], a[static_cast<std::size_t>(j)]);
            ++i;
            --j;
        }
    } while (i <= j);
}

// Sorting and listing are shared between threads only in stretches of this many.
constexpr std::size_t kPointsPerThread = 100'000;

}  // namespace

void Triangulation::quickSort(std::span<Vertex> a, std::int32_t Low, std::int32_t High) {
    // The smaller side recurses and the larger one loops, which bounds the stack without
    // changing the resulting order.
    while (Low < High) {
        std::int32_t i = 0, j = 0;
        partitionByX(a, Low, High, i, j);
        if (j - Low < High - i) {
            if (j > Low) quickSort(a, Low, j);
            Low = i;
        } else {
            if (i < High) quickSort(a, i, High);
            High = j;
        }
    }
}

void Triangulation::mesh(Progress& progress) {
    nTriangles_ = 0;
    triangle_.assign(1, Triangle{});
    const std::int32_t n = nPoints_ - 1;
    vertex_.resize(static_cast<std::size_t>(nPoints_));
    if (threadsFor(static_cast<std::size_t>(n), kPointsPerThread) > 1) {
        // The two sides of the first partition never meet again: sorted at once, they end
        // as quickSort alone leaves them.
        std::int32_t i = 0, j = 0;
        partitionByX(vertex_, 1, n, i, j);
        forEachPart(2, [&](unsigned side) {
            if (side == 0 && j > 1) quickSort(vertex_, 1, j);
            if (side == 1 && i < n) quickSort(vertex_, i, n);
        });
    } else if (n > 1) {
        quickSort(vertex_, 1, n);
    }
    if (progress.cancelled()) return;
    if (nPoints_ <= 3) return;
    // Super triangle around the points, with its middle truncated to whole numbers.
    double xmin = vertex_[1].x, xmax = xmin, ymin = vertex_[1].y, ymax = ymin;
    for (std::int32_t s = 1; s <= n; ++s) {
        const Vertex& v = vertex_[static_cast<std::size_t>(s)];
        if (!(std::fabs(v.x) <= kMaxCoordinate && std::fabs(v.y) <= kMaxCoordinate) || v.x != std::trunc(v.x) ||
            v.y != std::trunc(v.y))
            throw std::invalid_argument("Triangulation needs whole-number coordinates of at most " +
                                        std::to_string(static_cast<std::int64_t>(kMaxCoordinate)) + " in size, not (" +
                                        std::to_string(v.x) + ", " + std::to_string(v.y) + ")");
        xmin = std::min(xmin, v.x);
        xmax = std::max(xmax, v.x);
        ymin = std::min(ymin, v.y);
        ymax = std::max(ymax, v.y);
    }
    const double dx = xmax - xmin, dy = ymax - ymin;
    const double dmax = dx > dy ? dx : dy;
    const double xmid = std::trunc((xmax + xmin) / 2), ymid = std::trunc((ymax + ymin) / 2);
    vertex_.resize(static_cast<std::size_t>(n) + 4);
    vertex_[static_cast<std::size_t>(n) + 1].setWith(xmid - 2 * dmax, ymid - dmax);
    vertex_[static_cast<std::size_t>(n) + 2].setWith(xmid, ymid + 2 * dmax);
    vertex_[static_cast<std::size_t>(n) + 3].setWith(xmid + 2 * dmax, ymid - dmax);

    const std::int32_t total = n + 3;

    const bool small = fitsInt64(std::max(xmax, vertex_[static_cast<std::size_t>(n) + 3].x) -
                                     std::min(xmin, vertex_[static_cast<std::size_t>(n) + 1].x),
                                 std::max(ymax, vertex_[static_cast<std::size_t>(n) + 2].y) -
                                     std::min(ymin, vertex_[static_cast<std::size_t>(n) + 1].y));
    auto runWith = [&](auto tag) {
        using W = decltype(tag);
        Sweep<W> sweep(vertex_.data() + 1, total, n, progress);
        if (!sweep.run()) return;
        // Keep the triangles of real points, clockwise like the super triangle, in slots
        // from 1: listed by their lowest corner slot in blocks of 256 slots, each block in
        // the sweep's order. The sampling then reads the point slots (in x order) and
        // writes the nodes in order, instead of jumping across both for every triangle.
        const std::int32_t len = sweep.trianglesLen;
        auto corner = [&](std::int32_t e) {
            const std::int32_t label = sweep.edges[static_cast<std::size_t>(e)].start;
            return sweep.order.empty() ? label : sweep.order[static_cast<std::size_t>(label)];
        };
        constexpr int kBlockShift = 8;
        const std::size_t blocks = (static_cast<std::size_t>(n) >> kBlockShift) + 1;
        // The block of the lowest corner's slot (one more than its index), or `blocks`
        // for a triangle with a corner of the super triangle.
        auto blockOf = [&](std::int32_t t, std::int32_t& a, std::int32_t& b, std::int32_t& c) {
            a = corner(t);
            b = corner(t + 1);
            c = corner(t + 2);
            return a < n && b < n && c < n ? static_cast<std::size_t>(std::min({a, b, c}) + 1) >> kBlockShift : blocks;
        };
        // Each thread counts, then places, the triangles of its share of the sweep's;
        // within a block the shares follow one another, so the order is the same for any
        // number of threads.
        const unsigned threads = threadsFor(static_cast<std::size_t>(len) / 3, kPointsPerThread);
        auto share = [&](unsigned k) {
            return static_cast<std::int32_t>(static_cast<std::int64_t>(len / 3) * k / threads * 3);
        };
        std::vector<std::vector<std::int32_t>> at(threads, std::vector<std::int32_t>(blocks + 1, 0));
        forEachPart(threads, [&](unsigned k) {
            std::vector<std::int32_t>& count = at[k];
            std::int32_t a = 0, b = 0, c = 0;
            for (std::int32_t t = share(k); t < share(k + 1); t += 3) ++count[blockOf(t, a, b, c)];
        });
        std::int32_t kept = 0;
        for (std::size_t block = 0; block < blocks; ++block)
            for (unsigned k = 0; k < threads; ++k) {
                const std::int32_t here = at[k][block];
                at[k][block] = kept + 1;  // where share k's triangles of this block go
                kept += here;
            }
        triangle_.resize(static_cast<std::size_t>(kept) + 1);
        forEachPart(threads, [&](unsigned k) {
            std::vector<std::int32_t>& next = at[k];
            std::int32_t a = 0, b = 0, c = 0;
            for (std::int32_t t = share(k); t < share(k + 1); t += 3) {
                const std::size_t block = blockOf(t, a, b, c);
                if (block < blocks) triangle_[static_cast<std::size_t>(next[block]++)] = {a + 1, c + 1, b + 1};
            }
        });
        nTriangles_ = kept;
    };
    if (small)
        runWith(i64{});
    else
        runWith(i128{});
}

const Vertex& Triangulation::vertex(std::int32_t slot) const {
    if (slot < 0 || static_cast<std::size_t>(slot) >= vertex_.size())
        throw std::out_of_range("Range check error: vertex slot " + std::to_string(slot));
    return vertex_[static_cast<std::size_t>(slot)];
}

const Triangle& Triangulation::triangle(std::int32_t slot) const {
    if (slot < 0 || slot > nTriangles_)
        throw std::out_of_range("Range check error: triangle slot " + std::to_string(slot));
    return triangle_[static_cast<std::size_t>(slot)];
}

}  // namespace geo
