/*
 * Checks the Delaunay triangulation on whole-number points, so every geometric test can be decided
 * exactly in integers. Most clouds and lattices go through meshOf, which collects the triangles
 * and the points, and expectValid then checks winding, empty circumcircles and overlaps. Where no
 * four points share a circle the answer is unique, and referenceSweep, a plain sweep in doubles,
 * must give the same set of triangles. Other tests pin down slot numbering, capacity, listing
 * order, cancelling, and the containment and height arithmetic of a single triangle.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "recordingProgress.h"
#include "triangulation.h"
#include "messages.h"

using namespace geo;

namespace {

using i64 = std::int64_t;
// 128-bit integers are a compiler extension; __extension__ keeps pedantic builds from warning
// about them.
__extension__ typedef __int128 i128;

// The defaulted comparison orders by x and then y and also supplies equality, which the sorting,
// the sets and the comparisons of whole triangles below rely on.
struct P {
    i64 x, y;
    auto operator<=>(const P&) const = default;
};
using Tri = std::array<P, 3>;  // corners sorted, for set comparison

// Sorting the corners drops rotation and winding, so a triangle found by either method compares
// equal. The casts lose nothing as long as the coordinates are whole numbers.
Tri sortedTri(const SampleTriangle& t) {
    Tri r{};
    for (std::size_t k = 0; k < 3; ++k) r[k] = {static_cast<i64>(t.vertices[k].x), static_cast<i64>(t.vertices[k].y)};
    std::sort(r.begin(), r.end());
    return r;
}

// Twice the signed area: positive anticlockwise with y upwards, negative clockwise, 0 when flat.
// For (0,0), (1,0), (0,1) it is 1*1 - 0*0 = 1.
i64 orient(P a, P b, P c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// Sign of the in-circle determinant for the triangle a, b, c in any orientation:
// positive inside, zero on the circle, negative outside.
int inCircleSign(P a, P b, P c, P p) {
    // The determinant is of fourth degree in these differences: at 100000 apart a single term
    // reaches 1e20, past the 64-bit limit of about 9.2e18, so the products are formed in 128 bits.
    const i128 adx = a.x - p.x, ady = a.y - p.y, bdx = b.x - p.x, bdy = b.y - p.y, cdx = c.x - p.x, cdy = c.y - p.y;
    const i128 det = (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) +
                     (bdx * bdx + bdy * bdy) * (cdx * ady - adx * cdy) +
                     (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
    const int s = det > 0 ? 1 : (det < 0 ? -1 : 0);
    // The determinant changes sign with the winding; flipping it for clockwise triangles makes
    // "inside" positive for both.
    return orient(a, b, c) > 0 ? s : -s;
}

// --- The slow reference: the circumcircle sweep, step by step ----------------------------

struct RefTriangle {
    // The corners are slots in the sweep's vertex array. The circle in xc, yc and r may be read
    // only once preCalc is set; completed takes the triangle out of all later steps.
    int v0 = 0, v1 = 0, v2 = 0;
    bool preCalc = false, completed = false;
    double xc = 0, yc = 0, r = 0;
};

// Tells whether (xp, yp) lies in or on the circle through the three corners, and keeps the circle
// in t for later points. The centre is where two perpendicular bisectors meet. For (0,0), (10,10),
// (20,0) the slopes are -1 and 1, the midpoints (5,5) and (15,5), so xc = -20 / -2 = 10, yc = 0
// and the squared radius is 100.
bool refInCircle(double xp, double yp, double x1, double y1, double x2, double y2, double x3, double y3, RefTriangle& t,
                 Messages& messages) {
    const double eps = 1e-6;
    if (t.preCalc) return t.r * t.r >= (xp - t.xc) * (xp - t.xc) + (yp - t.yc) * (yp - t.yc);
    // All three corners at one height have no circle. This leaves the cache unfilled and puts out
    // a message; the comparing test expects no messages at all.
    if (std::fabs(y1 - y2) < eps && std::fabs(y2 - y3) < eps) {
        messages.information("INCIRCUM - F - Points are coincident !!");
        return false;
    }
    // A horizontal edge divides by zero here and its slope is not finite; the branches below then
    // use only the other edge's slope.
    const double m1 = -(x2 - x1) / (y2 - y1), m2 = -(x3 - x2) / (y3 - y2);
    const double mx1 = (x1 + x2) / 2, mx2 = (x2 + x3) / 2, my1 = (y1 + y2) / 2, my2 = (y2 + y3) / 2;
    double xc, yc;
    if (std::fabs(y2 - y1) < eps) {
        xc = (x2 + x1) / 2;
        yc = m2 * (xc - mx2) + my2;
    } else if (std::fabs(y3 - y2) < eps) {
        xc = (x3 + x2) / 2;
        yc = m1 * (xc - mx1) + my1;
    } else if (m1 - m2 != 0) {
        xc = (m1 * mx1 - m2 * mx2 + my2 - my1) / (m1 - m2);
        yc = m1 * (xc - mx1) + my1;
    } else {
        // Parallel bisectors never meet, so the mean of the corners stands in for the centre.
        xc = (x1 + x2 + x3) / 3;
        yc = (y1 + y2 + y3) / 3;
    }
    const double rsqr = (x2 - xc) * (x2 - xc) + (y2 - yc) * (y2 - yc);
    t.xc = xc;
    t.yc = yc;
    t.r = std::sqrt(rsqr);
    t.preCalc = true;
    return rsqr >= (xp - xc) * (xp - xc) + (yp - yc) * (yp - yc);
}

// Triangles of the sweep over points (x, y) added in this order.
std::set<Tri> referenceSweep(const std::vector<P>& pts, Messages& messages) {
    const int n = static_cast<int>(pts.size());
    // Slot 0 stays unused, the points take slots 1 to n, and the super triangle's corners take n+1
    // to n+3.
    std::vector<Vertex> v(static_cast<std::size_t>(n) + 4);
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i) + 1] = {double(pts[i].x), double(pts[i].y), 0};
    // The sweep needs the points in ascending x: a triangle is retired for good once its circle
    // lies wholly to the left of the current point.
    Triangulation::quickSort(v, 1, n);
    double xmin = v[1].x, xmax = xmin, ymin = v[1].y, ymax = ymin;
    for (int i = 1; i <= n; ++i) {
        xmin = std::min(xmin, v[i].x);
        xmax = std::max(xmax, v[i].x);
        ymin = std::min(ymin, v[i].y);
        ymax = std::max(ymax, v[i].y);
    }
    const double dx = xmax - xmin, dy = ymax - ymin, dmax = dx > dy ? dx : dy;
    // Truncating keeps the super triangle's corners whole numbers. The corners must be the ones
    // Triangulation uses, because a super triangle this small influences which triangles remain
    // along the outline.
    const double xmid = std::trunc((xmax + xmin) / 2), ymid = std::trunc((ymax + ymin) / 2);
    v[n + 1].setWith(xmid - 2 * dmax, ymid - dmax);
    v[n + 2].setWith(xmid, ymid + 2 * dmax);
    v[n + 3].setWith(xmid + 2 * dmax, ymid - dmax);

    std::vector<RefTriangle> tri(static_cast<std::size_t>(4 * n) + 10);
    // Left, top, right: the first triangle is clockwise. The triangles built later inherit this
    // winding, which the cancelling of shared edges depends on.
    tri[1] = {n + 1, n + 2, n + 3};
    int ntri = 1;
    struct Edge {
        int a, b;
    };
    std::vector<Edge> edges;
    for (int i = 1; i <= n; ++i) {
        edges.clear();
        int j = 0;
        do {
            ++j;
            RefTriangle& t = tri[static_cast<std::size_t>(j)];
            if (t.completed) continue;
            const Vertex &p1 = v[t.v0], &p2 = v[t.v1], &p3 = v[t.v2];
            const bool inside = refInCircle(v[i].x, v[i].y, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, t, messages);
            // The circle ends to the left of this point, and later points lie no further left, so
            // none of them can fall inside it.
            if (v[i].x > t.xc + t.r) {
                t.completed = true;
            } else if (inside) {
                // The triangle is broken up by the new point. Its edges are kept in their
                // direction, so an edge shared by two broken triangles appears once each way.
                edges.push_back({t.v0, t.v1});
                edges.push_back({t.v1, t.v2});
                edges.push_back({t.v2, t.v0});
                // The last triangle fills the gap, its cached circle coming with it, and j steps
                // back so that the moved triangle is tested too.
                tri[static_cast<std::size_t>(j)] = tri[static_cast<std::size_t>(ntri)];
                tri[static_cast<std::size_t>(ntri)].preCalc = false;
                --j;
                --ntri;
            }
        } while (j < ntri);
        // Edges present in both directions are inside the hole and cancel out, leaving its
        // outline. The later index b is erased first, so that a still points at its partner.
        for (int a = static_cast<int>(edges.size()) - 2; a >= 0; --a) {
            for (int b = static_cast<int>(edges.size()) - 1; b >= a + 1; --b) {
                if (edges[a].a == edges[b].b && edges[a].b == edges[b].a) {
                    edges.erase(edges.begin() + b);
                    edges.erase(edges.begin() + a);
                    break;
                }
            }
        }
        // Each outline edge is joined to the new point in the edge's own direction, which keeps
        // the new triangles clockwise. Their circles start out uncomputed.
        for (const Edge& e : edges) {
            ++ntri;
            tri[static_cast<std::size_t>(ntri)] = {e.a, e.b, i};
        }
    }
    // Drops the triangles that touch a super triangle corner, that is, any slot above n. The last
    // triangle takes the free place and k steps back to examine it in turn.
    int k = 0;
    do {
        ++k;
        const RefTriangle& t = tri[static_cast<std::size_t>(k)];
        if (t.v0 > n || t.v1 > n || t.v2 > n) {
            const RefTriangle last = tri[static_cast<std::size_t>(ntri)];
            tri[static_cast<std::size_t>(k)] = {last.v0, last.v1, last.v2};
            --k;
            --ntri;
        }
    } while (k < ntri);

    std::set<Tri> out;
    for (int t = 1; t <= ntri; ++t) {
        SampleTriangle m;
        m.vertices = {v[tri[t].v0], v[tri[t].v1], v[tri[t].v2]};
        out.insert(sortedTri(m));
    }
    return out;
}

// --- Checks on our result ------------------------------------------------------------------

struct Meshed {
    std::vector<Tri> tris;     // as returned, corners in slot order
    std::vector<P> allPoints;  // the points and the super triangle's corners
};

// Meshes the points and gathers what the checks need. getTriangle counts from 0, while vertex
// slots count from 1.
Meshed meshOf(const std::vector<P>& pts) {
    Triangulation d;
    for (const P& p : pts) d.addPoint(double(p.x), double(p.y), 0);
    d.mesh();
    Meshed m;
    for (int t = 0; t < d.nTriangles(); ++t) {
        const SampleTriangle tri = d.getTriangle(t);
        Tri r{};
        for (std::size_t k = 0; k < 3; ++k)
            r[k] = {static_cast<i64>(tri.vertices[k].x), static_cast<i64>(tri.vertices[k].y)};
        m.tris.push_back(r);
    }
    // nPoints() is one more than the number added. Three points give 4, their corners sit in slots
    // 4 to 6, and 4 + 2 = 6 is the last; two points give 3, and the last slot is 2.
    const int lastSlot = d.nPoints() > 3 ? d.nPoints() + 2 : d.nPoints() - 1;  // corners only when meshed
    for (int s = 1; s <= lastSlot; ++s)
        m.allPoints.push_back({static_cast<i64>(d.vertex(s).x), static_cast<i64>(d.vertex(s).y)});
    return m;
}

// Interiors of two triangles are disjoint when an edge line of one has the other wholly
// on its outer side (touching allowed).
bool separated(const Tri& a, const Tri& b) {
    // For two triangles, trying the six edge lines is enough to find a separating line if there is
    // one. A triangle compared with itself is never separated, so a triangle listed twice counts
    // as an overlap.
    for (const Tri* s : {&a, &b}) {
        const Tri& o = s == &a ? b : a;
        for (int e = 0; e < 3; ++e) {
            const P p = (*s)[e], q = (*s)[(e + 1) % 3], r = (*s)[(e + 2) % 3];
            const i64 side = orient(p, q, r);
            bool allOut = true;
            for (const P& v : o) {
                const i64 ov = orient(p, q, v);
                if ((side > 0 && ov > 0) || (side < 0 && ov < 0)) allOut = false;
            }
            if (allOut) return true;
        }
    }
    return false;
}

// Clockwise and not flat, circumcircles empty of every point, no two interiors overlap.
void expectValid(const Meshed& m, const std::string& name) {
    // A failed ASSERT leaves only this function; the calling test carries on with its next case.
    for (const Tri& t : m.tris) {
        ASSERT_LT(orient(t[0], t[1], t[2]), 0) << name << ": a triangle is not clockwise or is flat";
        for (const P& p : m.allPoints)
            ASSERT_LE(inCircleSign(t[0], t[1], t[2], p), 0) << name << ": a point lies inside a circumcircle";
    }
    // The pair check grows with the square of the count: 1500 triangles already make about 1.1
    // million pairs. Larger meshes get only the checks above.
    if (m.tris.size() > 1500) return;
    for (std::size_t i = 0; i < m.tris.size(); ++i)
        for (std::size_t j = i + 1; j < m.tris.size(); ++j)
            ASSERT_TRUE(separated(m.tris[i], m.tris[j])) << name << ": triangles " << i << " and " << j << " overlap";
}

// True when some point lies exactly on the circumcircle of one of the triangles: the
// Delaunay triangulation is then not unique.
bool hasCocircular(const Meshed& m) {
    // The super triangle's corners count as well, since a tie with one of them can also change
    // which triangles are kept.
    for (const Tri& t : m.tris)
        for (const P& p : m.allPoints)
            if (p != t[0] && p != t[1] && p != t[2] && inCircleSign(t[0], t[1], t[2], p) == 0) return true;
    return false;
}

// Distinct points, the same for the same seed on a given standard library. The range must offer at
// least n positions, (range + 1) squared, or the loop would never end; 200 points in a range of 30
// have 961 to choose from.
std::vector<P> randomCloud(int n, i64 range, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<i64> d(0, range);
    std::set<P> seen;
    std::vector<P> pts;
    while (static_cast<int>(pts.size()) < n) {
        const P p{d(rng), d(rng)};
        if (seen.insert(p).second) pts.push_back(p);
    }
    return pts;
}

// The sizes are added regardless of winding, so a gap lowers the sum and an overlap raises it.
double area(const std::vector<Tri>& tris) {
    double a = 0;
    for (const Tri& t : tris) a += std::fabs(static_cast<double>(orient(t[0], t[1], t[2]))) / 2;
    return a;
}

}  // namespace

TEST(Delaunay, RandomCloudsMatchTheSweepWhereUnique) {
    struct Case {
        int n;
        i64 range;  // 8000, the widest the 64-bit predicates take; 100000 takes 128 bits
        unsigned seed;
    };
    const Case cases[] = {{3, 50, 1},      {10, 40, 2},      {60, 1000, 3}, {300, 1000, 4},
                          {1000, 2000, 5}, {400, 100000, 6}, {200, 30, 7},  {500, 5000, 8},
                          {500, 8000, 9}};
    int compared = 0;
    for (const Case& c : cases) {
        const std::string name = "n=" + std::to_string(c.n) + " range=" + std::to_string(c.range);
        const std::vector<P> pts = randomCloud(c.n, c.range, c.seed);
        const Meshed m = meshOf(pts);
        expectValid(m, name);
        // With a tie both methods may be right and still split the same points differently, so
        // only the validity checks apply.
        if (hasCocircular(m)) continue;
        CollectedMessages messages;
        const std::set<Tri> ref = referenceSweep(pts, messages);
        std::set<Tri> ours;
        for (Tri t : m.tris) {
            std::sort(t.begin(), t.end());
            ours.insert(t);
        }
        // The set merges equal triangles, so a smaller set means that one was listed more than
        // once.
        EXPECT_EQ(ours.size(), m.tris.size()) << name << ": a triangle is listed twice";
        EXPECT_EQ(ours, ref) << name;
        EXPECT_TRUE(messages.texts.empty()) << name;
        ++compared;
    }
    // Keeps the test from passing emptily: at least six of the nine clouds must have got as far as
    // the comparison.
    EXPECT_GE(compared, 6);
}

TEST(Delaunay, CocircularAndCollinearSetsGiveValidTriangulations) {
    struct Case {
        std::string name;
        std::vector<P> pts;
        double area;  // covered area where it is fixed, else -1
    };
    std::vector<Case> cases;
    // nx by ny points span (nx - 1) by (ny - 1) steps, which is where areas such as 19 * 12 come
    // from.
    auto lattice = [](int nx, int ny, i64 step, i64 x0, i64 y0) {
        std::vector<P> pts;
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) pts.push_back({x0 + i * step, y0 + j * step});
        return pts;
    };
    cases.push_back({"lattice 20x13", lattice(20, 13, 1, 0, 0), 19.0 * 12.0});
    cases.push_back({"lattice 9x7 step 9000", lattice(9, 7, 9000, 3, 5), 8.0 * 6.0 * 9000.0 * 9000.0});
    // 8 * 1050 = 8400 wide, just beyond the 8000 that the 64-bit predicates take.
    cases.push_back({"lattice 9x7 step 1050", lattice(9, 7, 1050, 0, 0), 8.0 * 6.0 * 1050.0 * 1050.0});
    {
        // 625 is 25² + 0², 24² + 7² or 20² + 15², which with signs and swaps gives 4 + 8 + 8 = 20
        // points.
        std::vector<P> ring;  // every whole-number point on a circle of radius 25 around (40, 40)
        for (i64 x = -25; x <= 25; ++x)
            for (i64 y = -25; y <= 25; ++y)
                if (x * x + y * y == 625) ring.push_back({40 + x, 40 + y});
        ring.push_back({40, 40});
        cases.push_back({"ring of 20 and its centre", ring, -1});
    }
    {
        std::vector<P> pts = lattice(8, 8, 2, 0, 0);  // a coarse lattice with a fine one inside
        // Points with both coordinates even are already in the coarse lattice; leaving them out
        // avoids duplicates and adds 21 of the 25.
        for (const P& p : lattice(5, 5, 1, 5, 5))
            if (p.x % 2 || p.y % 2) pts.push_back(p);
        cases.push_back({"nested lattices", pts, 14.0 * 14.0});
    }
    cases.push_back({"horizontal line", lattice(30, 1, 1, 0, 0), 0});
    cases.push_back({"vertical line", lattice(1, 30, 3, 0, 0), 0});
    cases.push_back({"diagonal line", {{0, 0}, {1, 1}, {2, 2}, {5, 5}, {9, 9}}, 0});
    for (const Case& c : cases) {
        const Meshed m = meshOf(c.pts);
        expectValid(m, c.name);
        if (c.area >= 0) {
            EXPECT_DOUBLE_EQ(area(m.tris), c.area) << c.name;
        }
        // Compares the lists themselves, so the order of the triangles and of their corners must
        // repeat too.
        EXPECT_EQ(meshOf(c.pts).tris, m.tris) << c.name << ": not deterministic";
    }
}

TEST(Delaunay, SmallCasesAndSlots) {
    // One triangle; a flat triple whose circumcircle holds super-triangle corners: none.
    EXPECT_EQ(meshOf({{0, 0}, {10, 10}, {20, 0}}).tris.size(), 1u);
    // The circle through these has its centre near (100, -5000) and a radius of about 5000, so it
    // takes in the super triangle corner (-300, -200).
    EXPECT_EQ(meshOf({{0, 0}, {100, 1}, {200, 0}}).tris.size(), 0u);
    EXPECT_EQ(meshOf({{0, 0}, {10, 10}}).tris.size(), 0u);
    // Points outside the super triangle (it is only twice the extent wide): still valid.
    expectValid(meshOf({{0, 0}, {1, 0}, {0, 1}, {1, 1}}), "unit square");

    Triangulation d;
    // Added out of x order, each with its own z, so that the slots after mesh() show both the
    // sorting and that z travels with its point.
    d.addPoint(20, 0, 3);
    d.addPoint(0, 0, 1);
    d.addPoint(10, 10, 2);
    EXPECT_EQ(d.nPoints(), 4);
    EXPECT_EQ(d.nTriangles(), 0);
    d.mesh();
    ASSERT_EQ(d.nTriangles(), 1);
    // Slots in x order, the super triangle's corners after them: dmax 20, middle (10, 5).
    EXPECT_EQ(d.vertex(1).x, 0);
    EXPECT_EQ(d.vertex(1).z, 1);
    EXPECT_EQ(d.vertex(3).x, 20);
    // The corners are 10 - 2 * 20 = -30 and 5 - 20 = -15, then 10 and 5 + 2 * 20 = 45, then 10 + 2
    // * 20 = 50.
    EXPECT_EQ(d.vertex(4).x, -30);
    EXPECT_EQ(d.vertex(4).y, -15);
    EXPECT_EQ(d.vertex(5).x, 10);
    EXPECT_EQ(d.vertex(5).y, 45);
    EXPECT_EQ(d.vertex(6).x, 50);
    const Triangle t1 = d.triangle(1);  // clockwise: (0,0), (10,10), (20,0) in some rotation
    EXPECT_TRUE(t1 == (Triangle{1, 2, 3}) || t1 == (Triangle{2, 3, 1}) || t1 == (Triangle{3, 1, 2}));
    const SampleTriangle t = d.getTriangle(0);
    EXPECT_TRUE(t.isValid());
    // getTriangle answers an index past the end with a triangle of NaNs, whereas vertex and
    // triangle throw.
    EXPECT_FALSE(d.getTriangle(1).isValid());
    EXPECT_TRUE(std::isnan(d.getTriangle(1).vertices[2].z));
    EXPECT_THROW(d.vertex(7), std::out_of_range);
    EXPECT_THROW(d.triangle(2), std::out_of_range);

    // Fractional coordinates are accepted by addPoint and refused only when meshing.
    Triangulation fractional;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {1.5, 0.0}, {0.0, 2.0}}) fractional.addPoint(x, y, 0);
    EXPECT_THROW(fractional.mesh(), std::invalid_argument);
}

TEST(Delaunay, DuplicatePointsNeverMakeFlatTriangles) {
    std::vector<P> pts = randomCloud(200, 60, 11);
    const std::vector<P> copy = pts;
    // The first 50 points come a second time. A triangle using both copies of a point would have
    // zero area and fail the strict clockwise check.
    pts.insert(pts.end(), copy.begin(), copy.begin() + 50);
    const Meshed m = meshOf(pts);
    expectValid(m, "with duplicates");
}

TEST(Delaunay, CapacityIsTheLimitSetAndTheRefusalIsInPlainWords) {
    EXPECT_EQ(Triangulation::capacity(), Triangulation::kMaxPoints);
    Triangulation::limitCapacity(5);
    // The limit belongs to the class, not to one triangulation, so it is reset on every way out of
    // the test, or it would carry over into later ones.
    struct Unlimit {
        ~Unlimit() { Triangulation::limitCapacity(0); }
    } unlimit;
    EXPECT_EQ(Triangulation::capacity(), 5);
    Triangulation d;
    for (int i = 0; i < 5; ++i) d.addPoint(i, i * i % 7, 0);
    try {
        d.addPoint(9, 9, 0);
        ADD_FAILURE() << "a sixth point was taken";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "A triangulation takes at most 5 points");
    }
    // All five triangulate: the super triangle's slots come after them.
    d.mesh();
    EXPECT_GT(d.nTriangles(), 0);
    EXPECT_EQ(d.nPoints(), 6);
    // Slots 6 to 8 hold the super triangle's corners after the five points, so the limit on points
    // must not count them.
    EXPECT_NO_THROW(d.vertex(8));
}

// A full lattice, the most degenerate working grid there is (every unit square on one
// circle): every square is split into two clockwise unit triangles, and nothing else is
// made. Clouds beyond the 2,000,000 points the slots once held are the benchmark's.
TEST(Delaunay, LatticeSplitsEverySquareIntoTwoUnitTriangles) {
    constexpr int kWidth = 700, kHeight = 301;
    Triangulation d;
    d.reserve(kWidth * kHeight);
    std::vector<Vertex> sorted(1);  // slot 0 unused
    for (int x = 0; x < kWidth; ++x)
        for (int y = 0; y < kHeight; ++y) {
            // With y below 1000 this z is unique to each point, so comparing z below also checks
            // the order among the many points that share an x.
            d.addPoint(x, y, x * 1000 + y);
            sorted.push_back({double(x), double(y), double(x * 1000 + y)});
        }
    d.mesh();
    // The slots are in the order quickSort gives (the sort is shared between threads).
    Triangulation::quickSort(sorted, 1, kWidth * kHeight);
    for (int s = 1; s <= kWidth * kHeight; ++s)
        ASSERT_EQ(d.vertex(s).z, sorted[static_cast<std::size_t>(s)].z) << "slot " << s;
    ASSERT_EQ(d.nTriangles(), 2 * (kWidth - 1) * (kHeight - 1));
    // Listed by their lowest slot, in blocks of 256.
    std::int32_t lastBlock = 0;
    for (int t = 1; t <= d.nTriangles(); ++t) {
        const Triangle& tri = d.triangle(t);
        const std::int32_t block = std::min({tri.v0, tri.v1, tri.v2}) / 256;
        ASSERT_GE(block, lastBlock) << "triangle " << t;
        lastBlock = block;
    }
    std::vector<std::int32_t> perSquare(static_cast<std::size_t>(kWidth - 1) * (kHeight - 1));
    for (int t = 1; t <= d.nTriangles(); ++t) {
        const Triangle& tri = d.triangle(t);
        const Vertex &a = d.vertex(tri.v0), &b = d.vertex(tri.v1), &c = d.vertex(tri.v2);
        const P pa{i64(a.x), i64(a.y)}, pb{i64(b.x), i64(b.y)}, pc{i64(c.x), i64(c.y)};
        // An area of one half alone is not enough: (0,0), (2,1), (3,1) also gives 2*1 - 1*3 = -1.
        // The extent checks below confine the triangle to one unit square.
        ASSERT_EQ(orient(pa, pb, pc), -1) << "triangle " << t << " is not a clockwise unit triangle";
        const i64 x0 = std::min({pa.x, pb.x, pc.x}), y0 = std::min({pa.y, pb.y, pc.y});
        ASSERT_EQ(std::max({pa.x, pb.x, pc.x}) - x0, 1);
        ASSERT_EQ(std::max({pa.y, pb.y, pc.y}) - y0, 1);
        // Squares are numbered column by column, 300 to a column. Two half-unit triangles in each
        // fill it, given the total already checked.
        ++perSquare[static_cast<std::size_t>(x0 * (kHeight - 1) + y0)];
    }
    EXPECT_TRUE(std::all_of(perSquare.begin(), perSquare.end(), [](std::int32_t k) { return k == 2; }));
}

TEST(Delaunay, CancelIsSeenAtEvery2000thPoint) {
    const std::vector<P> pts = randomCloud(5000, 3000, 12);
    // Cancel pressed while the first checkpoint lets events run: seen at the next.
    test::RecordingProgress progress;
    progress.cancelAfterReports = 1;
    Triangulation d;
    for (const P& p : pts) d.addPoint(double(p.x), double(p.y), 0);
    d.mesh(progress);
    ASSERT_EQ(progress.reports.size(), 1u);
    EXPECT_EQ(progress.reports[0].done, 2000);
    EXPECT_EQ(progress.reports[0].total, 5000);
    // A cancelled run leaves no partial triangulation behind.
    EXPECT_EQ(d.nTriangles(), 0);

    // Not cancelled: the count reaches the last multiple of 2000.
    test::RecordingProgress idle;
    Triangulation full;
    for (const P& p : pts) full.addPoint(double(p.x), double(p.y), 0);
    full.mesh(idle);
    ASSERT_EQ(idle.reports.size(), 2u);
    EXPECT_EQ(idle.reports.back().done, 4000);
    // A full triangulation of 5000 points has a little under 10000 triangles, so 9000 shows that
    // the run went through to the end.
    EXPECT_GT(full.nTriangles(), 9000);

    // Cancelled before the run: the triangulation is skipped after the sort.
    Triangulation pre;
    for (const P& p : pts) pre.addPoint(double(p.x), double(p.y), 0);
    test::RecordingProgress cancelled;
    cancelled.cancelAfterReports = 0;
    pre.mesh(cancelled);
    EXPECT_EQ(pre.nTriangles(), 0);
    EXPECT_LE(pre.vertex(1).x, pre.vertex(2).x);
}

TEST(MyTri, ContainmentWeightsAndHeights) {
    SampleTriangle unit;
    unit.vertices = {Vertex{0, 0, 1}, Vertex{1, 0, 2}, Vertex{0, 1, 3}};
    struct Case {
        double x, y;
        bool inside;
    };
    // The corner (0, 0) and the edge along y = 0 count as inside, while the other two corners and
    // the slanted edge between them do not.
    const Case cases[] = {{0, 0, true},  {0.5, 0, true},    {0.2, 0.2, true},  {1, 0, false},
                          {0, 1, false}, {0.5, 0.5, false}, {-0.1, 0.2, false}};
    for (const Case& c : cases) EXPECT_EQ(unit.containsPoint(c.x, c.y), c.inside) << c.x << "," << c.y;
    // The heights lie on the plane 1 + x + 2y, and a corner that containsPoint leaves out still
    // gets its height: 1 + 1 = 2. At (1/3, 1/3) it is 1 + 1/3 + 2/3 = 2.
    EXPECT_DOUBLE_EQ(unit.heightAt(1, 0), 2);
    EXPECT_DOUBLE_EQ(unit.heightAt(1.0 / 3, 1.0 / 3), 2);
    double u, v, w;
    unit.barycentricCoordinates(0, 1, u, v, w);
    EXPECT_DOUBLE_EQ(w, 1);
    EXPECT_EQ(unit.minx(), 0);
    EXPECT_EQ(unit.maxy(), 1);

    // A node on an edge shared by two triangles belongs to exactly one.
    SampleTriangle other;
    other.vertices = {Vertex{1, 0, 0}, Vertex{1, 1, 0}, Vertex{0, 1, 0}};
    // The cases above show that unit leaves this point out, so other has to take it; otherwise a
    // grid node there would get no height, or two.
    EXPECT_NE(unit.containsPoint(0.5, 0.5), other.containsPoint(0.5, 0.5));

    SampleTriangle flat;
    flat.vertices = {Vertex{0, 0, 0}, Vertex{1, 1, 0}, Vertex{2, 2, 0}};
    // A flat triangle contains nothing, not even the point that is its own middle corner.
    EXPECT_FALSE(flat.containsPoint(1, 1));
    unit.vertices[1].z = std::nan("");
    EXPECT_FALSE(unit.isValid());
    unit.setAllNan();
    EXPECT_TRUE(std::isnan(unit.vertices[0].x));
}
