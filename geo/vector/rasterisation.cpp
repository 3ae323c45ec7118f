#include "rasterisation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lineEnds.h"
#include "parallel.h"
#include "triangulation.h"
#include "fieldScan.h"
#include "rasterProbe.h"
#include "importLocation.h"
#include "numberText.h"
#include "systemMemory.h"

namespace geo {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string num(std::int64_t v) { return std::to_string(v); }

// safeRound(v, 0), inlined for the loops over every point: nearest whole number, halves
// to even (the processor's default rounding, as nearbyint uses it); 0 for NaN, infinities
// and values outside the 32-bit range.
inline std::int32_t roundOrZero(double v) {
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) return 0;
#if defined(__SSE2__)
    return _mm_cvtsd_si32(_mm_set_sd(v));
#else
    return static_cast<std::int32_t>(std::nearbyint(v));
#endif
}

// Asks for the cache line at p ahead of a write to it.
inline void prefetchForWrite(const void* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p, 1);
#else
    (void)p;
#endif
}

bool onlyBlank(const char* p, const char* end) {
    return std::all_of(p, end, [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

// The field as a number, as isNumeric and textToFloat read it.
enum class FieldRead { ok, notNumeric, outOfRange };
FieldRead fieldValue(std::string_view field, NumberFormat format, double& v) {
    if (tryTextToFloat(field, format, v) && std::isfinite(v)) return FieldRead::ok;
    return isNumeric(field, format) ? FieldRead::outOfRange : FieldRead::notNumeric;
}

// Below this many points per thread a cloud is put on the working grid by one thread.
constexpr std::size_t kPointsPerThread = 200000;

// Below this much text per thread an xyz text is read by one thread.
constexpr std::size_t kXyzBytesPerThread = std::size_t{1} << 20;

// Where reading a stretch of xyz lines stopped early, and why.
struct XyzStop {
    enum class Kind { none, cancelled, fields, notNumeric, outOfRange };
    Kind kind = Kind::none;
    bool tell = false;  // fields: other than blank lines follow, so the user is told
    int field = 0;      // notNumeric: the field's number, from 0
    std::string text;   // notNumeric, outOfRange: the field
};

// Reads the lines of [p, stop) as points into cloud until one does not hold three
// numbers; textEnd is the end of the whole text. keepGoing(k) runs before line k of the
// stretch (from 0) and ends the reading (cancelled) when false. Returns the number of
// lines read before the one reading stopped at, or all of them.
template <class KeepGoing>
std::int64_t readXyzLines(const char* p, const char* stop, const char* textEnd, char delimiter, bool xyzColumns,
                          NumberFormat format, PointCloud& cloud, XyzStop& why, KeepGoing&& keepGoing) {
    std::string scratch;
    const int depthField = xyzColumns ? 2 : 0;
    // Lines by the rule of lineEnds.h, within the stretch.
    const std::string_view stretch(p, static_cast<std::size_t>(stop - p));
    LineEndFinder ends;
    std::size_t at = 0;
    std::int64_t k = 0;
    for (; at < stretch.size(); ++k) {
        const std::size_t lineStop = ends.stopOf(stretch, at);
        const std::string_view line = stretch.substr(at, lineStop - at);
        at = afterLineBreak(stretch, lineStop);
        if (!keepGoing(k)) {
            why.kind = XyzStop::Kind::cancelled;
            return k;
        }
        double v[3] = {0, 0, 0};
        int fields = 0;
        int bad = -1;
        bool noDepth = false;
        FieldRead badRead = FieldRead::ok;
        detail::forEachNumberField(line, delimiter, scratch, [&](std::string_view f, bool plain, double value) {
            if (fields < 3 && bad < 0) {
                const FieldRead r = plain ? (v[fields] = value, FieldRead::ok) : fieldValue(f, format, v[fields]);
                // The no-data mark of our own xyz export: a position without a depth.
                if (r == FieldRead::notNumeric && fields == depthField && f == "n") {
                    noDepth = true;
                } else if (r != FieldRead::ok) {
                    bad = fields;
                    badRead = r;
                    why.text.assign(f);
                }
            }
            ++fields;
        });
        if (fields != 3) {
            why.kind = XyzStop::Kind::fields;
            why.tell = !(fields == 0 && onlyBlank(stretch.data() + at, textEnd));
            return k;
        }
        if (bad >= 0) {
            why.kind = badRead == FieldRead::outOfRange ? XyzStop::Kind::outOfRange : XyzStop::Kind::notNumeric;
            why.field = bad;
            return k;
        }
        if (noDepth) continue;
        if (xyzColumns)
            cloud.push_back({v[0], v[1], v[2]});
        else
            cloud.push_back({v[1], v[2], v[0]});
    }
    return k;
}

// Kept points of one contour by cell of twice the thinning step, so that two points
// less than one step apart always lie in neighbouring buckets.
class Buckets {
public:
    void reset(std::size_t points) {
        for (std::size_t s : used_) head_[s] = -1;
        used_.clear();
        std::size_t cap = 16;
        while (cap < 2 * points) cap *= 2;
        if (cap > head_.size()) {
            head_.assign(cap, -1);
            keyX_.resize(cap);
            keyY_.resize(cap);
        }
        mask_ = cap - 1;
        next_.assign(points, -1);
    }
    // First kept point in bucket (bx, by), or -1; chained through next().
    std::int32_t first(std::int64_t bx, std::int64_t by) const {
        for (std::size_t s = slot(bx, by);; s = (s + 1) & mask_) {
            if (head_[s] == -1) return -1;
            if (keyX_[s] == bx && keyY_[s] == by) return head_[s];
        }
    }
    std::int32_t next(std::int32_t i) const { return next_[static_cast<std::size_t>(i)]; }
    void add(std::int64_t bx, std::int64_t by, std::int32_t i) {
        std::size_t s = slot(bx, by);
        while (head_[s] != -1 && !(keyX_[s] == bx && keyY_[s] == by)) s = (s + 1) & mask_;
        if (head_[s] == -1) {
            keyX_[s] = bx;
            keyY_[s] = by;
            used_.push_back(s);
        }
        next_[static_cast<std::size_t>(i)] = head_[s];
        head_[s] = i;
    }

private:
    std::size_t slot(std::int64_t bx, std::int64_t by) const {
        auto h = static_cast<std::uint64_t>(bx) * 0x9E3779B97F4A7C15ull ^
                 static_cast<std::uint64_t>(by) * 0xC2B2AE3D27D4EB4Full;
        h ^= h >> 29;
        return static_cast<std::size_t>(h) & mask_;
    }
    std::vector<std::int32_t> head_;
    std::vector<std::int64_t> keyX_, keyY_;
    std::vector<std::int32_t> next_;
    std::vector<std::size_t> used_;
    std::size_t mask_ = 0;
};

// safeFloor(v, 0) and safeCeil(v, 0), inlined: 0 for NaN, infinities and values outside
// the 32-bit range.
inline std::int32_t floorOrZero(double v) {
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) return 0;
    const auto t = static_cast<std::int32_t>(v);  // towards zero
    return t > v ? t - 1 : t;
}
inline std::int32_t ceilOrZero(double v) {
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) return 0;
    const auto t = static_cast<std::int32_t>(v);
    return t < v ? t + 1 : t;
}

// Sets every node (i, j) of the triangle's bounding box with fromX <= i < toX that
// T.containsPoint(i, j) accepts to T.heightAt(i, j), with the same arithmetic
// arranged per row: on a row the edges that count cross at two abscissas, and exactly the
// nodes from the left one (included) to the right one (excluded) are inside; the weights'
// per-triangle terms are computed once. The half-open rule keeps the right and upper
// boundary (x = NX, y = NY among them) out; the clamp to the matrix is only a guard.
void sampleTriangle(const SampleTriangle& T, DoubleMatrix& M, int fromX, int toX, int NY) {
    const Vertex& p0 = T.vertices[0];
    const Vertex& p1 = T.vertices[1];
    const Vertex& p2 = T.vertices[2];
    const int i0 = std::max(floorOrZero(std::min({p0.x, p1.x, p2.x})), fromX);
    const int i1 = std::min(ceilOrZero(std::max({p0.x, p1.x, p2.x})), toX - 1);
    if (i0 > i1) return;
    const int j0 = std::max(floorOrZero(std::min({p0.y, p1.y, p2.y})), 0);
    const int j1 = std::min(ceilOrZero(std::max({p0.y, p1.y, p2.y})), NY - 1);
    if (j0 > j1) return;
    const double e0x = p1.x - p0.x, e0y = p1.y - p0.y;
    const double e1x = p2.x - p0.x, e1y = p2.y - p0.y;
    const double d00 = e0x * e0x + e0y * e0y;
    const double d01 = e0x * e1x + e0y * e1y;
    const double d11 = e1x * e1x + e1y * e1y;
    const double denom = d00 * d11 - d01 * d01;
    const double z0 = p0.z, z1 = p1.z, z2 = p2.z;
    static constexpr int kEdges[3][2] = {{0, 2}, {1, 0}, {2, 1}};
    for (int j = j0; j <= j1; ++j) {
        const double y = j;
        double cross[3];
        int n = 0;
        for (const auto& e : kEdges) {
            const Vertex& a = T.vertices[static_cast<std::size_t>(e[0])];
            const Vertex& b = T.vertices[static_cast<std::size_t>(e[1])];
            if ((y >= a.y && b.y > y) || (y >= b.y && a.y > y))
                cross[n++] = a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
        }
        if (n != 2) {
            for (int i = i0; i <= i1 && n > 0; ++i)
                if (T.containsPoint(i, j)) M(i, j) = T.heightAt(i, j);
            continue;
        }
        const double lo = std::min(cross[0], cross[1]), hi = std::max(cross[0], cross[1]);
        const int from = static_cast<int>(std::max<double>(i0, std::ceil(lo)));
        const int to = static_cast<int>(std::min<double>(i1, std::ceil(hi) - 1));
        for (int i = from; i <= to; ++i) {
            const double e2x = i - p0.x, e2y = y - p0.y;
            const double d20 = e2x * e0x + e2y * e0y;
            const double d21 = e2x * e1x + e2y * e1y;
            const double v = (d11 * d20 - d01 * d21) / denom;
            const double w = (d00 * d21 - d01 * d20) / denom;
            const double u = 1.0 - (v + w);
            M(i, j) = u * z0 + v * z1 + w * z2;
        }
    }
}

// From this many nodes the raster's matrix is made by a helper thread.
constexpr double kHelperMakesNodes = 1 << 18;

// Below this many triangles per thread the sampling runs on one thread.
constexpr std::size_t kTrianglesPerThread = 20000;

// Samples every valid triangle into M (DoubleMatrix: first index i along x, NX x NY nodes)
// as sampleTriangle does, triangle after triangle, with the checkpoint "Get heights from
// triangles t of n" every 200 triangles. False when cancelled at a checkpoint.
//
// The nodes are cut into strips of whole columns (a strip of M is one stretch of memory
// that the caches and the address translation hold), each triangle is listed in order
// under every strip its bounding box meets, and the strips are shared out between
// threads. A node lies in one strip, so one thread writes it, taking the triangles in the
// order a single pass would: the result is the same whatever the threads and strips. The
// calling thread gives the checkpoints in order as the work done passes them.
bool sampleTriangles(const Triangulation& delaunay, DoubleMatrix& M, Progress& progress) {
    const int triangles = delaunay.nTriangles();
    const int NX = M.rows(), NY = M.cols();
    auto checkpointAt = [&](int t) {
        progress.report(t, triangles, std::string(kStepSampling) + " " + num(t) + " of " + num(triangles));
        return !progress.cancelled();
    };
    if (triangles == 0 || NX == 0 || NY == 0) {
        for (int t = 0; t < triangles; t += 200)
            if (!checkpointAt(t)) return false;
        return true;
    }
    // About 256 KB of nodes a strip, and at most 65536 strips.
    const int stripWidth = std::max(std::clamp(32768 / NY, 1, NX), (NX + 65535) / 65536);
    const int strips = (NX + stripWidth - 1) / stripWidth;
    const unsigned threads = threadsFor(static_cast<std::size_t>(triangles), kTrianglesPerThread);

    // Each triangle's strips, first and last packed in 16 bits each; none (first after
    // last) when its columns miss M. Triangles that are not valid are placed by their x
    // alone and skipped when sampled.
    constexpr std::uint32_t kNone = 1;
    WorkVector<std::uint32_t> span(static_cast<std::size_t>(triangles));
    // Lists per strip, in triangle order: each thread counts and then places the
    // triangles of its own share of the triangle numbers.
    auto triangleShare = [&](unsigned k) {
        return static_cast<int>(static_cast<std::int64_t>(triangles) * k / threads);
    };
    std::vector<std::vector<std::int64_t>> counts(threads,
                                                  std::vector<std::int64_t>(static_cast<std::size_t>(strips) + 1));
    forEachPart(threads, [&](unsigned k) {
        std::vector<std::int64_t>& c = counts[k];
        for (int t = triangleShare(k); t < triangleShare(k + 1); ++t) {
            const SampleTriangle T = delaunay.getTriangle(t);
            const double x0 = T.vertices[0].x, x1 = T.vertices[1].x, x2 = T.vertices[2].x;
            const int i0 = std::max(floorOrZero(std::min({x0, x1, x2})), 0);
            const int i1 = std::min(ceilOrZero(std::max({x0, x1, x2})), NX - 1);
            if (i0 > i1) {
                span[static_cast<std::size_t>(t)] = kNone;
                continue;
            }
            const auto s0 = static_cast<std::uint32_t>(i0 / stripWidth),
                       s1 = static_cast<std::uint32_t>(i1 / stripWidth);
            span[static_cast<std::size_t>(t)] = s0 | (s1 << 16);
            for (std::uint32_t st = s0; st <= s1; ++st) ++c[st];
        }
    });
    // start[st] is where strip st's list begins; each share's entries follow those of the
    // shares before it.
    std::vector<std::int64_t> start(static_cast<std::size_t>(strips) + 1);
    std::int64_t total = 0;
    for (int st = 0; st < strips; ++st) {
        start[static_cast<std::size_t>(st)] = total;
        for (unsigned k = 0; k < threads; ++k) {
            const std::int64_t n = counts[k][static_cast<std::size_t>(st)];
            counts[k][static_cast<std::size_t>(st)] = total;  // where share k writes in this strip
            total += n;
        }
    }
    start[static_cast<std::size_t>(strips)] = total;
    WorkVector<std::int32_t> listed(static_cast<std::size_t>(total));
    forEachPart(threads, [&](unsigned k) {
        std::vector<std::int64_t>& at = counts[k];
        for (int t = triangleShare(k); t < triangleShare(k + 1); ++t) {
            const std::uint32_t sp = span[static_cast<std::size_t>(t)];
            for (std::uint32_t st = sp & 0xFFFF; st <= sp >> 16; ++st) listed[static_cast<std::size_t>(at[st]++)] = t;
        }
    });

    // Sampling. Work is counted in listed entries; checkpoint t falls due when the entries
    // done reach t / triangles of all.
    std::atomic<int> nextStrip{0};
    std::atomic<std::int64_t> done{0};
    int checkpoint = 0;  // the next checkpoint's triangle number
    bool cancelled = false;
    auto report = [&](bool all) {
        const std::int64_t d = done.load(std::memory_order_relaxed);
        while (checkpoint < triangles && (all || static_cast<double>(checkpoint) * static_cast<double>(total) <=
                                                     static_cast<double>(d) * static_cast<double>(triangles))) {
            const bool goOn = checkpointAt(checkpoint);
            checkpoint += 200;
            if (!goOn) return false;
        }
        return true;
    };
    ThreadGroup helpers;
    auto work = [&](bool caller) {
        constexpr int kBatch = 256;
        for (int st; (st = nextStrip.fetch_add(1, std::memory_order_relaxed)) < strips;) {
            const int fromX = st * stripWidth, toX = std::min(NX, fromX + stripWidth);
            const std::int64_t first = start[static_cast<std::size_t>(st)],
                               last = start[static_cast<std::size_t>(st) + 1];
            for (std::int64_t e = first; e < last; e += kBatch) {
                if (helpers.stop.load(std::memory_order_relaxed)) return;
                const std::int64_t to = std::min(last, e + kBatch);
                for (std::int64_t q = e; q < to; ++q) {
                    const SampleTriangle T = delaunay.getTriangle(listed[static_cast<std::size_t>(q)]);
                    if (T.isValid()) sampleTriangle(T, M, fromX, toX, NY);
                }
                done.fetch_add(to - e, std::memory_order_relaxed);
                if (caller && !report(false)) {
                    cancelled = true;
                    helpers.stop = true;
                    return;
                }
            }
        }
    };
    if (!report(false)) return false;  // checkpoint 0 is due before any work
    for (unsigned k = 1; k < threads; ++k) helpers.threads.emplace_back([&work] { work(false); });
    work(true);
    helpers.joinAll();
    if (cancelled) return false;
    return report(true);
}

// The grid's last column and row lie on the data's eastern and northern extremes, where
// the half-open rule leaves a node on a triangle's right or upper edge to the neighbour
// beyond it, and there is none: such a node still without a height takes the height of
// the triangle whose closed outline holds it. Nodes inside keep the half-open rule.
void sampleFarEdges(const Triangulation& delaunay, DoubleMatrix& M) {
    const int NX = M.rows(), NY = M.cols();
    if (NX == 0 || NY == 0) return;
    constexpr double kOnTheOutline = -1e-9;  // weights of a node on an edge, from rounding
    auto sampleNode = [&M](const SampleTriangle& T, int i, int j) {
        if (!std::isnan(M(i, j))) return;
        double u = 0, v = 0, w = 0;
        T.barycentricCoordinates(i, j, u, v, w);
        if (u >= kOnTheOutline && v >= kOnTheOutline && w >= kOnTheOutline) M(i, j) = T.heightAt(i, j);
    };
    for (int t = 0; t < delaunay.nTriangles(); ++t) {
        const SampleTriangle T = delaunay.getTriangle(t);
        if (!T.isValid() || (T.maxx() < NX - 1 && T.maxy() < NY - 1)) continue;
        const int i0 = std::max(ceilOrZero(T.minx()), 0), i1 = std::min(floorOrZero(T.maxx()), NX - 1);
        const int j0 = std::max(ceilOrZero(T.miny()), 0), j1 = std::min(floorOrZero(T.maxy()), NY - 1);
        if (T.maxy() >= NY - 1 && j1 == NY - 1)
            for (int i = i0; i <= i1; ++i) sampleNode(T, i, NY - 1);
        if (T.maxx() >= NX - 1 && i1 == NX - 1)
            for (int j = j0; j <= j1; ++j) sampleNode(T, NX - 1, j);
    }
}

}  // namespace

// --- xyz text ---------------------------------------------------------------------------

PointCloud Rasterisation::pointCloudFromXyzText(std::string_view text, int ignoreRows, bool xyzOrder,
                                                NumberFormat format, Progress& progress, Messages& messages) {
    const char* p = text.data();
    const char* const end = text.data() + text.size();
    // Sized once: one point per line at most.
    std::size_t lines = static_cast<std::size_t>(std::count(p, end, '\n')) + 1;
    if (lines == 1) lines += static_cast<std::size_t>(std::count(p, end, '\r'));
    const auto skipped = static_cast<std::size_t>(std::max(ignoreRows, 0));
    // Refused before the work, and before the memory for the points is taken.
    checkReadingCapacity(static_cast<std::int64_t>(lines > skipped ? lines - skipped : 0), readingCapacity());
    PointCloud cloud;
    cloud.reserve(lines > skipped ? lines - skipped : 0);

    std::int64_t first = 0;  // the number of the first line read
    for (; first < ignoreRows && p < end; ++first)
        p = text.data() + nextLineStart(text, static_cast<std::size_t>(p - text.data()));
    const std::size_t firstLineAt = static_cast<std::size_t>(p - text.data());
    const char delimiter = xyzFieldDelimiter(
        text.substr(firstLineAt, LineEndFinder().stopOf(text, firstLineAt) - firstLineAt));

    // A long text is read in stretches of whole lines, the first here with its checkpoints
    // and the others by helper threads into clouds of their own; the stretches are then
    // taken in order, so the points, their order and where and why reading stops are
    // exactly those of reading the lines one after another.
    const unsigned threads = threadsFor(static_cast<std::size_t>(end - p), kXyzBytesPerThread);
    std::vector<const char*> bounds{p};
    for (unsigned t = 1; t < threads; ++t) {
        const char* mid = p + (end - p) / threads * t;
        const auto* lf = static_cast<const char*>(std::memchr(mid, '\n', static_cast<std::size_t>(end - mid)));
        if (lf && lf + 1 < end && lf + 1 > bounds.back()) bounds.push_back(lf + 1);
    }
    bounds.push_back(end);
    const std::size_t stretches = bounds.size() - 1;

    struct Stretch {
        PointCloud cloud;
        XyzStop stop;
        std::int64_t lines = 0;
        std::exception_ptr error;  // out of memory, passed on after the join
    };
    std::vector<Stretch> tails(stretches);
    ThreadGroup helpers;
    helpers.threads.reserve(stretches - 1);
    for (std::size_t t = 1; t < stretches; ++t)
        helpers.threads.emplace_back([&, t] {
            Stretch& st = tails[t];
            try {
                st.cloud.reserve(static_cast<std::size_t>(std::count(bounds[t], bounds[t + 1], '\n')) + 1);
                st.lines = readXyzLines(
                    bounds[t], bounds[t + 1], end, delimiter, xyzOrder, format, st.cloud, st.stop,
                    [&](std::int64_t k) { return k % 1024 != 0 || !helpers.stop.load(std::memory_order_relaxed); });
            } catch (...) {
                st.error = std::current_exception();
            }
        });

    XyzStop stop;
    const auto allLines = static_cast<std::int64_t>(lines);
    std::int64_t read = readXyzLines(bounds[0], bounds[1], end, delimiter, xyzOrder, format, cloud, stop,
                                     [&](std::int64_t k) {
        if ((first + k) % 1000 != 0) return true;
        progress.report(first + k, allLines);
        return !progress.cancelled();
    });
    if (stop.kind != XyzStop::Kind::none) helpers.stop = true;
    helpers.joinAll();
    std::int64_t line = first + read;  // the number of the line where reading stopped, or the next
    for (std::size_t t = 1; t < stretches && stop.kind == XyzStop::Kind::none; ++t) {
        const Stretch& st = tails[t];
        if (st.error) std::rethrow_exception(st.error);
        cloud.insert(cloud.end(), st.cloud.begin(), st.cloud.end());
        stop = st.stop;
        line += st.lines;
    }

    switch (stop.kind) {
        case XyzStop::Kind::none:
        case XyzStop::Kind::cancelled:
            break;
        case XyzStop::Kind::fields:
            // The data ends here; say so unless the rest is blank lines.
            if (stop.tell)
                messages.information("Reading stopped at line " + num(line + 1) +
                                     ", which does not hold three fields: the " +
                                     num(static_cast<std::int64_t>(cloud.size())) +
                                     " points before it were read and the rest of the file was left out");
            break;
        case XyzStop::Kind::outOfRange:
            textToFloat(stop.text, format);  // throws, naming the text
            [[fallthrough]];
        case XyzStop::Kind::notNumeric:
            throw Refusal("Unable to parse input at line " + num(line + 1) + " field " + num(stop.field) + ", " +
                          shownText(stop.text) + " is not a floating point value");
    }
    return cloud;
}

PointCloud Rasterisation::pointCloudFromContours(const ContourList& shapes) {
    std::size_t total = 0;
    for (const Contour& c : shapes) total += c.points.size();
    PointCloud cloud;
    cloud.reserve(total);
    for (const Contour& c : shapes)
        for (const Point2& p : c.points) cloud.push_back({p.x, p.y, c.z});
    return cloud;
}

// --- Extents and the working grid ------------------------------------------------------

Extents Rasterisation::cloudExtents(const PointCloud& cloud) {
    if (cloud.empty()) throw ImportError("The point cloud holds no points");
    return extentsOf(cloud, [](const Point3& p) { return p; });
}

Extents Rasterisation::contourExtents(const ContourList& shapes) {
    const auto first = std::find_if(shapes.begin(), shapes.end(), [](const Contour& c) { return !c.points.empty(); });
    if (first == shapes.end()) throw ImportError("The contour lines hold no points");
    const Point2& p0 = first->points.front();
    Extents e = Extents::around(p0.x, p0.y);
    for (const Contour& c : shapes)
        for (const Point2& p : c.points) e.include(p.x, p.y);
    return e;
}

double Rasterisation::nodeStep(const Extents& extents, int targetLength) {
    return std::max(std::fabs(extents.width()), std::fabs(extents.height())) / (targetLength - 1);
}

void Rasterisation::gridDimensions(const Extents& extents, int targetLength, int& nx, int& ny) {
    // One step on both axes: the longer side's targetLength nodes span it, the shorter
    // side has the nodes of the same step that reach across it.
    const double step = nodeStep(extents, targetLength);
    nx = safeRound(std::fabs(extents.width()) / step, 0) + 1;
    ny = safeRound(std::fabs(extents.height()) / step, 0) + 1;
}

void Rasterisation::checkTargetLength(int targetLength) {
    if (targetLength < 2) throw ImportError("Target x or y length must be at least 2, not " + num(targetLength));
}

void Rasterisation::checkGridSize(const Extents& extents, int targetLength) {
    checkTargetLength(targetLength);
    const double w = extents.width(), h = extents.height();
    if (!std::isfinite(w) || !std::isfinite(h))
        throw ImportError("The points' positions are not all finite numbers: no grid can be made from them");
    if (w == 0 && h == 0) throw ImportError("All points lie at one position: no grid can be made from them");
    if (w == 0)
        throw ImportError(
            "The points have no extent in x (they all lie on one north-south line): no grid can be made "
            "from them");
    if (h == 0)
        throw ImportError(
            "The points have no extent in y (they all lie on one east-west line): no grid can be made "
            "from them");
    // The grid's header holds its corner and cell size as floats: data beyond them, or so
    // close together that the cell size rounds to 0, would give a file no one can read.
    auto holds = [](double v) { return std::isfinite(static_cast<float>(v)); };
    if (!holds(extents.xmin) || !holds(extents.xmax) || !holds(extents.ymin) || !holds(extents.ymax) ||
        !holds(w) || !holds(h))
        throw ImportError(
            "The points' positions lie beyond what a grid's header holds (between -3.4E38 and 3.4E38): no grid can "
            "be made from them");
    if (!(static_cast<float>(std::max(w, h) / targetLength) > 0))
        throw ImportError("The points lie too close together for a grid: with target x or y length " +
                          num(targetLength) + " its cell size would be 0");
    int nx = 0, ny = 0;
    gridDimensions(extents, targetLength, nx, ny);
    const std::string size = num(nx) + " x " + num(ny);
    if (nx < 2 || ny < 2)
        throw ImportError("Target x or y length " + num(targetLength) +
                          " is too small for data of this shape: the grid would be " + size + " nodes");
    if (static_cast<double>(nx) * static_cast<double>(ny) > static_cast<double>(kMaxGridNodes))
        throw ImportError("Target x or y length " + num(targetLength) + " would make a grid of " + size +
                          " nodes, more than the " + num(kMaxGridNodes) + " an import can make");
    // Within the node limit, a few bytes of points can still ask for gigabytes: the grid's
    // working copies (heights in double, the imported depths, the editor's cells) are
    // weighed against the memory there is before any of them is made.
    constexpr double kBytesPerNode = 8 + 8 + 4 + 8;
    const double needed = static_cast<double>(nx) * static_cast<double>(ny) * kBytesPerNode;
    if (const std::uint64_t available = availableMemory(); available > 0 && needed > static_cast<double>(available))
        throw outOfMemory(needed, "a grid of " + size + " nodes (target x or y length " + num(targetLength) + ")");
}

void Rasterisation::thinContours(ContourList& shapes, int targetLength, Progress& progress) {
    const Extents e = contourExtents(shapes);
    std::int64_t total = 0;
    for (const Contour& c : shapes) total += static_cast<std::int64_t>(c.points.size());
    int nx = 0, ny = 0;
    gridDimensions(e, targetLength, nx, ny);
    const double cx = nodeStep(e, targetLength);
    const double cy = cx;
    // A step of zero, below zero or NaN makes the cell test false for every pair.
    const bool thin = cx > 0 && cy > 0;
    const double bucketX = 2 * cx, bucketY = 2 * cy;

    Buckets buckets;
    std::vector<char> keep;
    std::int64_t n = 0;
    for (Contour& contour : shapes) {
        std::vector<Point2>& pts = contour.points;
        const std::size_t m = pts.size();
        keep.assign(m, 1);
        if (thin) buckets.reset(m);
        for (std::size_t i = 0; i < m; ++i) {
            if (n % 2000 == 0) {
                progress.report(n, total);
                if (progress.cancelled()) return;
            }
            ++n;
            if (!thin) continue;
            const Point2 p = pts[i];
            const double ux = std::floor((p.x - e.xmin) / bucketX), uy = std::floor((p.y - e.ymin) / bucketY);
            // A position that is not a number is never within a cell of another.
            if (!(std::fabs(ux) < 1e15 && std::fabs(uy) < 1e15)) continue;
            const auto bx = static_cast<std::int64_t>(ux), by = static_cast<std::int64_t>(uy);
            bool near = false;
            for (std::int64_t ox = -1; ox <= 1 && !near; ++ox)
                for (std::int64_t oy = -1; oy <= 1 && !near; ++oy)
                    for (std::int32_t k = buckets.first(bx + ox, by + oy); k != -1; k = buckets.next(k)) {
                        const Point2 q = pts[static_cast<std::size_t>(k)];
                        if (std::fabs(p.x - q.x) < cx && std::fabs(p.y - q.y) < cy) {
                            near = true;
                            break;
                        }
                    }
            if (near)
                keep[i] = 0;
            else
                buckets.add(bx, by, static_cast<std::int32_t>(i));
        }
        std::size_t w = 0;
        for (std::size_t i = 0; i < m; ++i)
            if (keep[i]) pts[w++] = pts[i];
        pts.resize(w);
    }
}

namespace {

// ontoWorkingGrid with the cloud's extents already known.
WorkingGrid mapToGrid(int targetLength, const PointCloud& cloud, const Extents& extents, Progress& progress) {
    int nx = 0, ny = 0;
    Rasterisation::gridDimensions(extents, targetLength, nx, ny);
    WorkingGrid grid;
    grid.extents = extents;
    grid.stepX = Rasterisation::nodeStep(extents, targetLength);
    grid.stepY = grid.stepX;
    const double cx = grid.stepX, cy = grid.stepY;

    WorkingGridCloud& points = grid.points;
    points.reserve(cloud.size());
    const double xmin = extents.xmin, ymin = extents.ymin;
    const auto total = static_cast<std::int64_t>(cloud.size());
    for (std::size_t k = 0; k < cloud.size(); ++k) {
        if (k % 2000 == 0) {
            progress.report(static_cast<std::int64_t>(k), total);
            if (progress.cancelled()) break;
        }
        const Point3& p = cloud[k];
        WorkingGridPoint g;
        g.x = roundOrZero((p.x - xmin) / cx);
        g.y = roundOrZero((p.y - ymin) / cy);
        g.z = p.z;
        points.push_back(g);
    }
    return grid;
}

}  // namespace

WorkingGrid Rasterisation::ontoWorkingGrid(int targetLength, const PointCloud& cloud, Progress& progress) {
    return mapToGrid(targetLength, cloud, cloudExtents(cloud), progress);
}

void Rasterisation::mergePointsPerCell(WorkingGridCloud& cloud) {
    if (cloud.empty()) return;
    // Whole numbers of 32 bits: their bounds in double are exact.
    const Extents bounds = extentsOf(cloud, [](const WorkingGridPoint& p) { return Point2{double(p.x), double(p.y)}; });
    const auto xmin = static_cast<std::int64_t>(bounds.xmin), xmax = static_cast<std::int64_t>(bounds.xmax);
    const auto ymin = static_cast<std::int64_t>(bounds.ymin), ymax = static_cast<std::int64_t>(bounds.ymax);
    const std::int64_t width = xmax - xmin + 1, height = ymax - ymin + 1;
    if (width * height <= 4 * static_cast<std::int64_t>(cloud.size()) + (std::int64_t{1} << 20)) {
        // A working-grid cloud: sum and count per cell in input order (the order a
        // stable sort keeps), then the occupied cells in (x, y) order.
        const auto cells = static_cast<std::size_t>(width * height);
        WorkVector<double> sum(cells, 0.0);
        WorkVector<std::int32_t> count(cells, 0);
        for (const WorkingGridPoint& p : cloud) {
            const auto c = static_cast<std::size_t>((p.x - xmin) * height + (p.y - ymin));
            sum[c] += p.z;
            ++count[c];
        }
        std::size_t w = 0;
        for (std::size_t c = 0; c < cells; ++c) {
            if (count[c] == 0) continue;
            WorkingGridPoint merged;
            merged.x = static_cast<std::int32_t>(xmin + static_cast<std::int64_t>(c) / height);
            merged.y = static_cast<std::int32_t>(ymin + static_cast<std::int64_t>(c) % height);
            merged.z = sum[c] / count[c];
            cloud[w++] = merged;
        }
        cloud.resize(w);
        return;
    }
    std::sort(cloud.begin(), cloud.end(), [](const WorkingGridPoint& a, const WorkingGridPoint& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    std::size_t w = 0;
    for (std::size_t i = 0; i < cloud.size();) {
        std::size_t j = i;
        double sum = 0;
        while (j < cloud.size() && cloud[j].sameXY(cloud[i])) sum += cloud[j++].z;
        WorkingGridPoint merged;
        merged.x = cloud[i].x;
        merged.y = cloud[i].y;
        merged.z = sum / static_cast<double>(j - i);
        cloud[w++] = merged;
        i = j;
    }
    cloud.resize(w);
}

// --- Rasterisation ----------------------------------------------------------------------

std::int64_t Rasterisation::triangulationCapacity(std::int64_t gridNodes) {
    std::int64_t capacity = Triangulation::capacity();
    if (const std::uint64_t available = availableMemory(); available > 0) {
        const double forPoints =
            static_cast<double>(available) - static_cast<double>(gridNodes) * static_cast<double>(sizeof(double));
        const double fitting =
            std::floor(std::max(forPoints, 0.0) / static_cast<double>(Triangulation::kBytesPerPoint));
        capacity = std::min(capacity, static_cast<std::int64_t>(std::min(fitting, 9e18)));
    }
    return capacity;
}

void Rasterisation::checkTriangulationCapacity(std::int64_t nodes, std::int64_t capacity) {
    if (nodes > capacity)
        throw ImportError("The points fall on " + num(nodes) + " nodes of the grid, more than the " + num(capacity) +
                          " this computer's memory can triangulate: thin the point cloud or lower the target x or y "
                          "length");
}

std::int64_t Rasterisation::readingCapacity() {
    const std::uint64_t available = availableMemory();
    if (available == 0) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(available / kBytesPerPointRead);
}

void Rasterisation::checkReadingCapacity(std::int64_t lines, std::int64_t capacity) {
    if (lines > capacity)
        throw ImportError("The file has " + num(lines) + " lines, more than the " + num(capacity) +
                          " points this computer's memory can read: thin the point cloud");
}

namespace {

// triangulateToGrid's pass; owned, when given, is the cloud itself, freed once its points
// are in the triangulation, so that its memory serves the triangulation.
DoubleMatrix trianglesOntoGrid(const WorkingGridCloud& cloud, WorkingGridCloud* owned, int targetLength,
                               Progress& progress, int skip, int offset) {
    const Extents bounds = cloud.empty() ? Extents{} : extentsOf(cloud, [](const WorkingGridPoint& p) {
        return Point2{double(p.x), double(p.y)};
    });
    const double xmin = bounds.xmin, ymin = bounds.ymin;
    const double w = bounds.width(), h = bounds.height();
    // One scale for both axes, so that the matrix's nodes keep the cloud's square cells:
    // the longer side gets targetLength nodes (a working grid of that length is taken
    // node for node), the shorter the nodes of the same step across it.
    const double longer = std::max(std::fabs(w), std::fabs(h));
    const double scale = longer > 0 ? (targetLength - 1) / longer : 0.0;
    const int NX = safeRound(std::fabs(w) * scale, 0) + 1;
    const int NY = safeRound(std::fabs(h) * scale, 0) + 1;
    const double nodes = static_cast<double>(NX) * static_cast<double>(NY);
    if (NX < 0 || NY < 0 || nodes > static_cast<double>(Rasterisation::kMaxGridNodes))
        throw ImportError("Target x or y length " + num(targetLength) + " would make a grid of " + num(NX) + " x " +
                          num(NY) + " nodes, more than the " + num(Rasterisation::kMaxGridNodes) +
                          " an import can make");
    // Before any work: a grid that alone would not fit says how much it needs, and a cloud
    // the triangulation cannot take is refused in the user's words, not when its slots run
    // out.
    const double gridBytes = nodes * static_cast<double>(sizeof(double));
    if (const std::uint64_t available = availableMemory(); available > 0 && gridBytes > static_cast<double>(available))
        throw outOfMemory(gridBytes, "a grid of " + num(NX) + " x " + num(NY) + " nodes");
    const auto n = static_cast<std::int64_t>(cloud.size());
    Rasterisation::checkTriangulationCapacity(
        n, Rasterisation::triangulationCapacity(static_cast<std::int64_t>(NX) * static_cast<std::int64_t>(NY)));

    // A large matrix is made (every node NaN) by a helper while the points are added and
    // triangulated: first touching that much memory is slow, and the matrix is needed only
    // for the sampling.
    DoubleMatrix M;
    std::exception_ptr makeError;
    ThreadGroup maker;
    auto make = [&] {
        try {
            M = DoubleMatrix(NX, NY, kNaN);
        } catch (...) {
            makeError = std::current_exception();
        }
    };
    if (nodes >= kHelperMakesNodes)
        maker.threads.emplace_back(make);
    else
        make();

    Triangulation delaunay;
    delaunay.reserve(static_cast<std::int32_t>(n));  // at most the capacity checked above
    progress.report(0, n, kStepTriangulation);
    for (std::int64_t k = 0; k < n; ++k) {
        if (k % 1000 == 0) {
            progress.report(k, n,
                            std::string(kStepTriangulation) + " pass " + num(offset + 1) + " of " + num(skip) + ": " +
                                num(k) + " of " + num(n));
            if (progress.cancelled()) return {};
        }
        const WorkingGridPoint& p = cloud[static_cast<std::size_t>(k)];
        const int xi = roundOrZero((p.x - xmin) * scale);
        const int yi = roundOrZero((p.y - ymin) * scale);
        delaunay.addPoint(xi, yi, p.z);
    }
    if (owned) WorkingGridCloud().swap(*owned);
    // The step's total is the triangulator's nPoints, one more than the points, as the
    // import dialog has always shown it ("Meshing point k of nPoints").
    progress.report(0, delaunay.nPoints(), kStepMeshing);
    delaunay.mesh(progress);
    if (progress.cancelled()) return {};

    const int triangles = delaunay.nTriangles();
    progress.report(0, triangles, kStepSampling);
    if (progress.cancelled()) return {};
    maker.joinAll();
    if (makeError) std::rethrow_exception(makeError);
    if (!sampleTriangles(delaunay, M, progress)) return {};
    sampleFarEdges(delaunay, M);
    return M;
}

// ontoWorkingGrid followed by mergePointsPerCell, in one pass over the cloud where the
// working grid is small beside it (the case mergePointsPerCell handles by cells): the
// points are summed and counted straight into their cells, in the cloud's order, so that
// the cloud of every point on the grid is never made. The checkpoints are mapToGrid's
// (every 2000th point, reporting (k, points)); cancelled, the points are incomplete.
WorkingGrid mergedOntoWorkingGrid(int targetLength, const PointCloud& cloud, const Extents& extents,
                                  Progress& progress) {
    auto stepByStep = [&] {
        WorkingGrid grid = mapToGrid(targetLength, cloud, extents, progress);
        if (!progress.cancelled()) Rasterisation::mergePointsPerCell(grid.points);
        return grid;
    };
    int nx = 0, ny = 0;
    Rasterisation::gridDimensions(extents, targetLength, nx, ny);
    const auto cells = static_cast<std::int64_t>(nx) * ny;
    const std::size_t n = cloud.size();
    if (nx < 2 || ny < 2 || cells > 4 * static_cast<std::int64_t>(n) + (std::int64_t{1} << 20)) return stepByStep();

    WorkingGrid grid;
    grid.extents = extents;
    grid.stepX = Rasterisation::nodeStep(extents, targetLength);
    grid.stepY = grid.stepX;
    const double cx = grid.stepX, cy = grid.stepY;

    // Sum and count side by side: one cache miss a point. The columns are shared out
    // between threads; each reads every point and takes those of its own columns, in the
    // cloud's order, so a cell's sum is the one a single pass makes. The calling thread
    // keeps the checkpoints.
    struct Cell {
        double sum = 0;
        std::int64_t count = 0;
    };
    WorkVector<Cell> cell(static_cast<std::size_t>(cells));
    const unsigned threads = threadsFor(n, kPointsPerThread);
    const double xmin = extents.xmin, ymin = extents.ymin;
    const Point3* const points = cloud.data();
    const auto total = static_cast<std::int64_t>(n);
    std::atomic<bool> stop{false}, outside{false};
    bool cancelled = false;
    // Points go in batches: the cells of the next batch are found and fetched while those
    // of this one are summed. A checkpoint every 2000 points (125 batches).
    constexpr std::size_t kBatch = 16;
    static_assert(2000 % kBatch == 0);
    constexpr std::size_t kNoCell = ~std::size_t{0};
    forEachPart(threads, [&](unsigned t) {
        const auto from = static_cast<std::int32_t>(static_cast<std::int64_t>(nx) * t / threads);
        const auto to = static_cast<std::int32_t>(static_cast<std::int64_t>(nx) * (t + 1) / threads);
        std::size_t batch[2][kBatch];
        // The cells of points [k, k + kBatch) that are this thread's (kNoCell for the
        // others'), fetched; false when one lies outside the grid.
        auto findCells = [&](std::size_t k, std::size_t* out) {
            for (std::size_t a = 0; a < kBatch; ++a) {
                out[a] = kNoCell;
                if (k + a >= n) continue;
                const Point3& p = points[k + a];
                const std::int32_t gx = roundOrZero((p.x - xmin) / cx);
                const std::int32_t gy = roundOrZero((p.y - ymin) / cy);
                // Finite positions inside the extents land inside the grid; anything
                // else takes the general way rather than a cell that does not exist.
                if (gx < 0 || gx >= nx || gy < 0 || gy >= ny) return false;
                if (gx < from || gx >= to) continue;
                out[a] = static_cast<std::size_t>(static_cast<std::int64_t>(gx) * ny + gy);
                prefetchForWrite(&cell[out[a]]);
            }
            return true;
        };
        auto leaveOutside = [&] {
            outside = true;
            stop = true;
        };
        if (!findCells(0, batch[0])) return leaveOutside();
        for (std::size_t k = 0, b = 0; k < n; k += kBatch, b ^= 1) {
            if (k % 2000 == 0) {
                if (stop.load(std::memory_order_relaxed)) return;
                if (t == 0) {
                    progress.report(static_cast<std::int64_t>(k), total);
                    if (progress.cancelled()) {
                        cancelled = true;
                        stop = true;
                        return;
                    }
                }
            }
            if (k + kBatch < n && !findCells(k + kBatch, batch[b ^ 1])) return leaveOutside();
            for (std::size_t a = 0; a < kBatch; ++a) {
                const std::size_t c = batch[b][a];
                if (c == kNoCell) continue;
                cell[c].sum += points[k + a].z;
                ++cell[c].count;
            }
        }
    });
    if (outside) {
        WorkVector<Cell>().swap(cell);
        return stepByStep();
    }
    if (cancelled) return grid;

    std::size_t occupied = 0;
    for (const Cell& c : cell) occupied += c.count != 0;
    WorkingGridCloud& merged = grid.points;
    merged.resize(occupied);
    std::size_t w = 0;
    for (std::int64_t c = 0; c < cells; ++c) {
        const Cell& m = cell[static_cast<std::size_t>(c)];
        if (m.count == 0) continue;
        WorkingGridPoint& g = merged[w++];
        g.x = static_cast<std::int32_t>(c / ny);
        g.y = static_cast<std::int32_t>(c % ny);
        g.z = m.sum / static_cast<double>(m.count);
    }
    return grid;
}

// gridFromPointCloud; owned, when given, is the cloud itself, freed once it is on the
// working grid.
ImportRaster rasterFromCloud(const PointCloud& cloud, PointCloud* owned, int targetLength, Progress& progress) {
    if (cloud.empty()) throw ImportError("The point cloud holds no points");
    // One pass finds the first point without a finite position and the extents.
    Extents e = Extents::around(cloud[0].x, cloud[0].y);
    for (std::size_t k = 0; k < cloud.size(); ++k) {
        const Point3& p = cloud[k];
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            throw ImportError("Point " + num(static_cast<std::int64_t>(k) + 1) +
                              " of the cloud has a position that is not a finite number");
        e.include(p.x, p.y);
    }
    Rasterisation::checkGridSize(e, targetLength);

    ImportRaster raster;
    WorkingGrid grid = mergedOntoWorkingGrid(targetLength, cloud, e, progress);
    if (owned) PointCloud().swap(*owned);
    ProgressScope scope(progress);
    if (progress.cancelled()) return raster;
    progress.report(0, 0, kStepRationalisingCloud);

    DoubleMatrix M = trianglesOntoGrid(grid.points, &grid.points, targetLength, progress, 1, 0);
    if (progress.cancelled()) return raster;
    raster.heights = std::move(M);
    raster.extents = grid.extents;
    raster.stepX = grid.stepX;
    raster.stepY = grid.stepY;
    return raster;
}

}  // namespace

DoubleMatrix Rasterisation::triangulateToGrid(const WorkingGridCloud& cloud, int targetLength, Progress& progress,
                                              int skip, int offset) {
    return trianglesOntoGrid(cloud, nullptr, targetLength, progress, skip, offset);
}

ImportRaster Rasterisation::gridFromPointCloud(const PointCloud& cloud, int targetLength, Progress& progress) {
    return rasterFromCloud(cloud, nullptr, targetLength, progress);
}

ImportRaster Rasterisation::gridFromPointCloud(PointCloud&& cloud, int targetLength, Progress& progress) {
    return rasterFromCloud(cloud, &cloud, targetLength, progress);
}

}  // namespace geo
