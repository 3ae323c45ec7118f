/*
 * Samples grid values along a line in map coordinates and writes the samples as CSV. sampleProfile
 * walks the segments with a running distance, interpolating the depth and, on request, a second
 * value from another grid or from the base values. Values that were not obtained are NaN, which
 * profileCsv writes as empty fields.
 */
#include "profile.h"

#include <cmath>

#include <fmt/format.h>

#include "errors.h"
#include "mapRegion.h"

namespace geo {

std::vector<Point2> parseMapLine(std::string_view text, NumberFormat format) {
    std::vector<Point2> line = parseMapVertices(text, format);
    if (line.size() < 2)
        throw Refusal("A line needs at least 2 vertices, not " + std::to_string(line.size()));
    return line;
}

double defaultProfileStep(const RasterHeader& header) { return std::min(header.dx, header.dy); }

std::vector<ProfileSample> sampleProfile(const EditCellMatrix& grid, const RasterHeader& header,
                                         const std::vector<Point2>& line, double step,
                                         const EditCellMatrix* against, std::size_t maxSamples,
                                         ProfileReference reference) {
    // Written as a negation so that a NaN step is refused as well.
    if (!(step > 0) || !std::isfinite(step)) throw Refusal("The step of a profile must be above 0");
    if (!hasMapPlace(header))
        throw Refusal("The grid has no place in map coordinates (no georeferenced header): a profile needs one");
    if (line.size() < 2) throw Refusal("A line needs at least 2 vertices");
    double length = 0;
    for (std::size_t k = 1; k < line.size(); ++k) length += std::hypot(line[k].x - line[k - 1].x, line[k].y - line[k - 1].y);
    // An upper bound on the samples: whole steps, vertices and one spare. A two-vertex line of
    // length 25 with step 10 gives 2 + 2 + 1 = 5, while the samples are the four at 0, 10, 20 and
    // 25.
    const double count = std::floor(length / step) + static_cast<double>(line.size()) + 1;
    // Checked before the reserve below, so a tiny step cannot ask for huge memory; a NaN or
    // infinite count is refused too.
    if (!(count <= static_cast<double>(maxSamples)))
        throw Refusal(fmt::format("A profile of {:.0f} samples is too many: take a larger step", count));

    const int rows = grid.rows(), columns = rows > 0 ? grid.cols() : 0;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto current = [&](int r, int c) { return grid(r, c).val(); };
    auto other = [&](int r, int c) { return (*against)(r, c).val(); };
    auto loaded = [&](int r, int c) { return grid(r, c).base; };
    std::vector<ProfileSample> samples;
    samples.reserve(static_cast<std::size_t>(count));
    auto add = [&](double distance, Point2 p) {
        ProfileSample s{distance, p.x, p.y, nan, nan};
        if (rows > 0) s.depth = bilinearAt(header, rows, columns, p, current);
        if (rows > 0 && reference == ProfileReference::grid && against)
            s.against = bilinearAt(header, rows, columns, p, other);
        if (rows > 0 && reference == ProfileReference::loaded) s.against = bilinearAt(header, rows, columns, p, loaded);
        samples.push_back(s);
    };
    // Samples at whole steps of the distance along the line, and at each vertex, where
    // the line turns.
    double start = 0;   // distance at the segment's first vertex
    double next = 0;    // the next whole step to sample
    // Each distance is this count times the step, so rounding errors do not add up along a long
    // line.
    std::int64_t stepsTaken = 0;
    for (std::size_t k = 1; k < line.size(); ++k) {
        const Point2 a = line[k - 1], b = line[k];
        const double segment = std::hypot(b.x - a.x, b.y - a.y);
        // A repeated vertex makes a segment of length zero and is not sampled twice, but the
        // line's first vertex is sampled in any case.
        if (k == 1 || segment > 0) add(start, a);
        // A whole step that falls on a vertex is covered by the vertex's own sample. With vertices
        // at 0, 20 and 35 and step 10, the samples are 0, 10, 20, 30 and 35. Being past start here
        // also keeps a zero-length segment out of the loop and its division.
        if (next <= start) next = static_cast<double>(++stepsTaken) * step;
        while (next < start + segment) {
            const double t = (next - start) / segment;
            add(next, {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
            next = static_cast<double>(++stepsTaken) * step;
        }
        start += segment;
    }
    // The loop adds only the first vertex of a segment, so the line's end is still due.
    add(start, line.back());
    return samples;
}

std::string profileCsv(const std::vector<ProfileSample>& samples, bool withAgainst, std::string_view againstName) {
    std::string out = "distance,x,y,depth";
    if (withAgainst) out += "," + std::string(againstName);
    out += '\n';
    // Only NaN differs from itself, so this leaves the field empty and keeps the column count the
    // same in every row.
    auto value = [](float v) { return v == v ? fmt::format("{}", v) : std::string(); };
    for (const ProfileSample& s : samples) {
        out += fmt::format("{},{},{},{}", s.distance, s.x, s.y, value(s.depth));
        if (withAgainst) out += "," + value(s.against);
        out += '\n';
    }
    return out;
}

}  // namespace geo
