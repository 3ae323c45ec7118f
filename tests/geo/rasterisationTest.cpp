#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "triangulation.h"
#include "importLocation.h"
#include "rasterisation.h"
#include "numberText.h"
#include "recordingProgress.h"
#include "systemMemory.h"

using namespace geo;
using geo::test::RecordingProgress;

namespace {

using S = Rasterisation;

struct Parsed {
    PointCloud cloud;
    std::string refusal;  // the message of a text refused, else empty
    std::vector<std::string> messages;
};

Parsed parse(const std::string& text, int ignoreRows = 0, bool xyz = true, NumberFormat format = {}) {
    Parsed r;
    CollectedMessages messages;
    try {
        r.cloud = S::pointCloudFromXyzText(text, ignoreRows, xyz, format, noProgress(), messages);
    } catch (const Refusal& e) {
        r.refusal = e.what();
    }
    r.messages = messages.texts;
    return r;
}

// The total of the first report that said the text.
std::int64_t totalOf(const RecordingProgress& p, const std::string& text) {
    for (const auto& r : p.reports)
        if (r.text == text) return r.total;
    return -1;
}

bool isNan(double v) { return std::isnan(v); }

}  // namespace

TEST(XyzText, FieldsColumnsAndLineEnds) {
    const Parsed xyz = parse("1 2 3\n4,5,6\r\n7\t8\t9");
    ASSERT_EQ(xyz.cloud.size(), 3u);
    EXPECT_EQ(xyz.cloud[1].x, 4);
    EXPECT_EQ(xyz.cloud[2].z, 9);
    EXPECT_TRUE(xyz.messages.empty());
    const Parsed zxy = parse("1 2 3\r4,5,6\r7\t8\t9\n", 0, false);
    ASSERT_EQ(zxy.cloud.size(), 3u);
    EXPECT_EQ(zxy.cloud[0].x, 2);
    EXPECT_EQ(zxy.cloud[0].y, 3);
    EXPECT_EQ(zxy.cloud[0].z, 1);
    EXPECT_EQ(parse("x y z\n1 2 3\n", 1).cloud.size(), 1u);
    EXPECT_EQ(parse("\"1\",\"2\",\"3\"\n").cloud.size(), 1u);
    // A comma and blanks at a line's end make no fourth field.
    const Parsed trailing = parse("1,2,3, \n4,5,6,\t\n");
    EXPECT_EQ(trailing.cloud.size(), 2u);
    EXPECT_TRUE(trailing.messages.empty());
    // Fields split at commas whatever the format; a quoted field is read in the user's.
    const Parsed comma = parse("\"1,5\" 2 3\n", 0, true, NumberFormat{','});
    ASSERT_EQ(comma.cloud.size(), 1u);
    EXPECT_EQ(comma.cloud[0].x, 1.5);
}

TEST(XyzText, WhereReadingStopsAndWhy) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t points;
        bool refused;         // the message is the refusal's, and no points are returned
        std::string message;  // empty: none
    };
    const Case cases[] = {
        {"header not skipped", "x y z\n1 2 3\n", 0, true,
         "Unable to parse input at line 1 field 0, x is not a floating point value"},
        {"letters in the third field", "1 2 3\n4 5 six\n", 0, true,
         "Unable to parse input at line 2 field 2, six is not a floating point value"},
        {"a token of a megabyte", "1 2 " + std::string(1 << 20, 'z') + "\n", 0, true,
         "Unable to parse input at line 1 field 2, " + std::string(40, 'z') + "... is not a floating point value"},
        {"trailing blank lines", "1 2 3\n4 5 6\n\n  \n\n", 2, false, ""},
        {"semicolons make one field", "1 2 3\n1;2;3\n", 1, false,
         "Reading stopped at line 2, which does not hold three fields: the 1 points before it were read and the rest "
         "of the file was left out"},
        {"a fourth column", "1 2 3\n4 5 6\n1 2 3 4\n7 8 9\n", 2, false,
         "Reading stopped at line 3, which does not hold three fields: the 2 points before it were read and the rest "
         "of the file was left out"},
        {"a blank line before more data", "1 2 3\n\n4 5 6\n", 1, false,
         "Reading stopped at line 2, which does not hold three fields: the 1 points before it were read and the rest "
         "of the file was left out"},
        {"a trailing comma adds a field", "1,2,3,\n", 0, false,
         "Reading stopped at line 1, which does not hold three fields: the 0 points before it were read and the rest "
         "of the file was left out"},
        {"empty text", "", 0, false, ""},
    };
    for (const Case& c : cases) {
        const Parsed r = parse(c.text);
        EXPECT_EQ(r.cloud.size(), c.points) << c.name;
        EXPECT_EQ(r.refusal, c.refused ? c.message : "") << c.name;
        if (c.message.empty() || c.refused)
            EXPECT_TRUE(r.messages.empty()) << c.name;
        else
            EXPECT_EQ(r.messages, std::vector<std::string>{c.message}) << c.name;
    }
    EXPECT_THROW(parse("1 2 1e999\n"), ConvertError);
}

TEST(XyzText, CancelAtEvery1000thLine) {
    std::string text;
    for (int i = 0; i < 2500; ++i) text += std::to_string(i) + " 1 2\n";
    RecordingProgress progress;
    progress.cancelAfterReports = 2;  // pressed during the checkpoint at line index 1000
    CollectedMessages messages;
    const PointCloud cloud = S::pointCloudFromXyzText(text, 0, true, NumberFormat{}, progress, messages);
    EXPECT_EQ(cloud.size(), 1000u);
    ASSERT_EQ(progress.reports.size(), 2u);
    EXPECT_EQ(progress.reports[1].done, 1000);
    EXPECT_EQ(progress.reports[1].total, 2501);  // lines, the empty one after the last break included
}

TEST(XyzText, LongTextsReadInStretchesGiveTheSamePointsAndMessages) {
    // Texts of several megabytes are read by more than one thread; what reading stops at,
    // and the line and point numbers it tells, must not depend on that.
    const int lines = 150000;
    // Values with exact binary forms, so that the expected points are plain sums.
    auto lineText = [](int i, const char* end) {
        return std::to_string(100000 + i) + ".5," + std::to_string(200000 + 7 * i) + ".25,-" +
               std::to_string(i % 1000) + ".75" + end;
    };
    struct Case {
        const char* name;
        int at;            // the line replaced, from 0; -1: none
        std::string with;  // its new text
        const char* end;   // line break
        int ignoreRows;
        std::size_t points;
        bool refused;
        std::string message;
    };
    const std::string stopped =
        "Reading stopped at line 120001, which does not hold three fields: the 120000 points "
        "before it were read and the rest of the file was left out";
    const Case cases[] = {
        {"all lines", -1, "", "\n", 0, lines, false, ""},
        {"CR LF breaks", -1, "", "\r\n", 0, lines, false, ""},
        {"header lines skipped", -1, "", "\n", 3, lines - 3, false, ""},
        {"four fields late", 120000, "1,2,3,4\n", "\n", 0, 120000, false, stopped},
        {"four fields late, CR LF", 120000, "1,2,3,4\r\n", "\r\n", 0, 120000, false, stopped},
        {"a blank line late", 120000, "\n", "\n", 0, 120000, false, stopped},
        {"letters late", 140000, "1,2,x9\n", "\n", 0, 0, true,
         "Unable to parse input at line 140001 field 2, x9 is not a floating point value"},
        {"letters early", 10, "1,b,3\n", "\n", 0, 0, true,
         "Unable to parse input at line 11 field 1, b is not a floating point value"},
        {"letters late after skipped lines", 140000, "1,2,x9\n", "\n", 5, 0, true,
         "Unable to parse input at line 140001 field 2, x9 is not a floating point value"},
    };
    for (const Case& c : cases) {
        std::string text;
        text.reserve(static_cast<std::size_t>(lines) * 30);
        for (int i = 0; i < lines; ++i) text += i == c.at ? c.with : lineText(i, c.end);
        const Parsed r = parse(text, c.ignoreRows);
        ASSERT_EQ(r.cloud.size(), c.points) << c.name;
        EXPECT_EQ(r.refusal, c.refused ? c.message : "") << c.name;
        if (c.message.empty() || c.refused)
            EXPECT_TRUE(r.messages.empty()) << c.name;
        else
            EXPECT_EQ(r.messages, std::vector<std::string>{c.message}) << c.name;
        // Every point in file order.
        for (std::size_t k = 0; k < r.cloud.size(); k += 997) {
            const int i = static_cast<int>(k) + c.ignoreRows;
            EXPECT_EQ(r.cloud[k].x, 100000.5 + i) << c.name << " point " << k;
            EXPECT_EQ(r.cloud[k].y, 200000.25 + 7 * i) << c.name << " point " << k;
            EXPECT_EQ(r.cloud[k].z, -(i % 1000) - 0.75) << c.name << " point " << k;
        }
    }
    // Blank lines at the end are no data and no message; a number too large throws, even
    // late in the text.
    std::string text;
    for (int i = 0; i < lines; ++i) text += lineText(i, "\n");
    const Parsed blanks = parse(text + "\n  \n\n");
    EXPECT_EQ(blanks.cloud.size(), static_cast<std::size_t>(lines));
    EXPECT_TRUE(blanks.messages.empty());
    EXPECT_THROW(parse(text + "1 2 1e999\n" + text), ConvertError);
    // Depth first: z x y.
    const Parsed zxy = parse(text, 0, false);
    ASSERT_EQ(zxy.cloud.size(), static_cast<std::size_t>(lines));
    EXPECT_EQ(zxy.cloud[149999].z, 100000.5 + 149999);
    EXPECT_EQ(zxy.cloud[149999].x, 200000.25 + 7 * 149999);
    EXPECT_EQ(zxy.cloud[149999].y, -999.75);
}

TEST(WorkingGrid, DimensionsAndMapping) {
    struct Case {
        Extents e;
        int nx, ny;
    };
    // One step on both axes, the longer side over 799: the shorter side gets the nodes of
    // that step that reach across it.
    const Case cases[] = {{{0, 799, 0, 300}, 800, 301},
                          {{0, 300, 0, 799}, 301, 800},
                          {{0, 7, 3, 10}, 800, 800},
                          {{0, 1598, -50, 51.2}, 800, 52},
                          {{0, 1598, -50, 50.8}, 800, 51}};
    for (const Case& c : cases) {
        int nx = 0, ny = 0;
        S::gridDimensions(c.e, 800, nx, ny);
        EXPECT_EQ(nx, c.nx);
        EXPECT_EQ(ny, c.ny);
    }
    // Extents 0..4 by 0..3 with target 5: nx 5, ny 4, so cx = cy = 1; 2.5 rounds to 2.
    const PointCloud cloud = {{0, 0, 1}, {4, 3, 2}, {2.5, 1.5, 3}, {0.4, 0.6, 4}};
    const WorkingGrid working = S::ontoWorkingGrid(5, cloud);
    const WorkingGridCloud& g = working.points;
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(working.extents.xmax, 4);
    EXPECT_EQ(g[1].x, 4);
    EXPECT_EQ(g[1].y, 3);
    EXPECT_EQ(g[2].x, 2);
    EXPECT_EQ(g[2].y, 2);
    EXPECT_EQ(g[3].x, 0);
    EXPECT_EQ(g[3].y, 1);
    EXPECT_EQ(working.stepX, 1.0);
    EXPECT_EQ(working.stepY, 1.0);

    // Merging, on a compact grid and on a spread too wide for one bucket per cell.
    for (const std::int32_t far : {5, 2000000000}) {
        WorkingGridCloud merge = {{far, 1, 7}, {2, 3, 1}, {2, 3, 2}};
        S::mergePointsPerCell(merge);
        ASSERT_EQ(merge.size(), 2u);
        EXPECT_EQ(merge[0].x, 2);
        EXPECT_EQ(merge[0].y, 3);
        EXPECT_EQ(merge[0].z, 1.5);
        EXPECT_EQ(merge[1].x, far);
        EXPECT_EQ(merge[1].z, 7);
    }
}

namespace {

// The thinning rule taken literally: each kept anchor flags every later point of its contour.
void slowThin(ContourList& shapes, int targetLength) {
    const Extents e = S::contourExtents(shapes);
    // The working grid's one step on both axes.
    const double cx = std::max(e.xmax - e.xmin, e.ymax - e.ymin) / (targetLength - 1), cy = cx;
    for (Contour& c : shapes) {
        std::vector<bool> flagged(c.points.size());
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            if (flagged[i]) continue;
            for (std::size_t j = i + 1; j < c.points.size(); ++j)
                if (!flagged[j] && std::fabs(c.points[j].x - c.points[i].x) < cx &&
                    std::fabs(c.points[j].y - c.points[i].y) < cy)
                    flagged[j] = true;
        }
        for (std::size_t i = c.points.size(); i-- > 0;)
            if (flagged[i]) c.points.erase(c.points.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

}  // namespace

TEST(Contours, ThinningKeepsOnePointPerCellAlongEachContour) {
    ContourList one = {Contour(5)};
    one[0].points = {{0, 0}, {0.5, 0}, {1, 0}, {2, 2}};
    S::thinContours(one, 3);
    ASSERT_EQ(one[0].points.size(), 3u);
    EXPECT_EQ(one[0].points[1].x, 1);

    // Wandering contours (revisiting cells, exact cell-step distances) against the slow form.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> step(-1.5, 1.5);
    std::uniform_int_distribution<int> grid(0, 40);
    for (int round = 0; round < 4; ++round) {
        ContourList shapes;
        for (int c = 0; c < 6; ++c) {
            Contour contour(c);
            double x = 50, y = 30;
            for (int i = 0; i < 400; ++i) {
                if (round % 2) {
                    contour.points.push_back({double(grid(rng)) / 4, double(grid(rng)) / 8});
                } else {
                    x += step(rng);
                    y += step(rng);
                    contour.points.push_back({x, y});
                }
            }
            shapes.push_back(contour);
        }
        ContourList expected = shapes;
        slowThin(expected, 10 + round * 7);
        S::thinContours(shapes, 10 + round * 7);
        for (std::size_t c = 0; c < shapes.size(); ++c) {
            ASSERT_EQ(shapes[c].points.size(), expected[c].points.size()) << "round " << round << " contour " << c;
            for (std::size_t i = 0; i < shapes[c].points.size(); ++i) {
                EXPECT_EQ(shapes[c].points[i].x, expected[c].points[i].x);
                EXPECT_EQ(shapes[c].points[i].y, expected[c].points[i].y);
            }
        }
    }

    // Zero height: the step is the longer side's on both axes, so points along the line
    // closer than it are thinned (no grid is made of such data; the import refuses it).
    ContourList flat = {Contour(1)};
    flat[0].points = {{0, 0}, {0.001, 0}, {10, 0}};
    S::thinContours(flat, 800);
    EXPECT_EQ(flat[0].points.size(), 2u);

    // Cancel at the checkpoint of point 2000: the first contour stays thinned, the
    // second (current) one untouched.
    ContourList two = {Contour(1), Contour(2)};
    for (int i = 0; i < 1500; ++i) {
        two[0].points.push_back({i * 0.01, 0});
        two[1].points.push_back({i * 0.01, 1});
    }
    RecordingProgress progress;
    progress.cancelAfterReports = 2;
    S::thinContours(two, 10, progress);
    EXPECT_EQ(progress.reports.back().done, 2000);
    EXPECT_EQ(progress.reports.back().total, 3000);
    EXPECT_LT(two[0].points.size(), 1500u);
    EXPECT_EQ(two[1].points.size(), 1500u);
}

TEST(Raster, PassSamplesTrianglesOntoNodes) {
    // A right triangle of extent 10 with target 11, node for node: node (i, j) = j below the
    // long edge, NaN on and beyond it; the corners on the grid's far column and row are on
    // the data's outline and keep their heights.
    const WorkingGridCloud tri = {{0, 0, 0}, {10, 0, 0}, {0, 10, 10}};
    RecordingProgress progress;
    const DoubleMatrix m = S::triangulateToGrid(tri, 11, progress);
    ASSERT_EQ(m.rows(), 11);
    ASSERT_EQ(m.cols(), 11);
    for (int i = 0; i < 11; ++i)
        for (int j = 0; j < 11; ++j) {
            if (i + j < 10 || (i + j == 10 && (i == 10 || j == 10)))
                EXPECT_DOUBLE_EQ(m.at(i, j), j) << i << "," << j;
            else
                EXPECT_TRUE(isNan(m.at(i, j))) << i << "," << j;
        }
    EXPECT_EQ(totalOf(progress, kStepMeshing), 4) << "the triangulator's nPoints, as the dialog shows it";

    // Four corners of a 4 x 2 extent with target 5, node for node: a 5 x 3 matrix, every
    // node 1, the far column and row included. With target 9 the cloud is scaled alike on
    // both axes: 9 x 5 nodes.
    const WorkingGridCloud corners = {{0, 0, 1}, {4, 0, 1}, {0, 2, 1}, {4, 2, 1}};
    const DoubleMatrix c = S::triangulateToGrid(corners, 5, noProgress());
    ASSERT_EQ(c.rows(), 5);
    ASSERT_EQ(c.cols(), 3);
    for (double v : c.cells()) EXPECT_EQ(v, 1);
    const DoubleMatrix doubled = S::triangulateToGrid(corners, 9, noProgress());
    ASSERT_EQ(doubled.rows(), 9);
    ASSERT_EQ(doubled.cols(), 5);
    for (double v : doubled.cells()) EXPECT_EQ(v, 1);

    // A NaN height leaves its triangles' nodes without data.
    const WorkingGridCloud withNan = {{0, 0, 0}, {10, 0, 0}, {0, 10, std::nan("")}};
    const DoubleMatrix nan = S::triangulateToGrid(withNan, 11, noProgress());
    for (double v : nan.cells()) EXPECT_TRUE(isNan(v));
}

TEST(Raster, RowSamplingEqualsTheNodeByNodeTests) {
    // Extents 0..300 by 0..170 with target 301 map every point onto itself. The far column
    // and row lie on the data's outline: a node there without a triangle by the half-open
    // rule takes the one whose closed outline holds it.
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> ux(1, 299), uy(1, 169);
    std::uniform_real_distribution<double> uz(-50, 50);
    WorkingGridCloud cloud = {{0, 0, 1}, {300, 170, 2}, {0, 170, 3}, {300, 0, 4}};
    for (int k = 0; k < 4000; ++k) cloud.push_back({ux(rng), uy(rng), uz(rng)});
    S::mergePointsPerCell(cloud);
    const DoubleMatrix fast = S::triangulateToGrid(cloud, 301, noProgress());
    ASSERT_EQ(fast.rows(), 301);
    ASSERT_EQ(fast.cols(), 171);

    Triangulation d;
    for (const WorkingGridPoint& p : cloud) d.addPoint(p.x, p.y, p.z);
    d.mesh();
    DoubleMatrix slow(301, 171, std::nan(""));
    for (int t = 0; t < d.nTriangles(); ++t) {
        const SampleTriangle T = d.getTriangle(t);
        for (int i = static_cast<int>(T.minx()); i <= static_cast<int>(T.maxx()); ++i)
            for (int j = static_cast<int>(T.miny()); j <= static_cast<int>(T.maxy()); ++j)
                if (i <= 300 && j <= 170 && T.containsPoint(i, j)) slow.at(i, j) = T.heightAt(i, j);
    }
    auto closedOutline = [&](int i, int j) {
        for (int t = 0; t < d.nTriangles() && isNan(slow.at(i, j)); ++t) {
            const SampleTriangle T = d.getTriangle(t);
            double u = 0, v = 0, w = 0;
            T.barycentricCoordinates(i, j, u, v, w);
            if (T.isValid() && u >= -1e-9 && v >= -1e-9 && w >= -1e-9) slow.at(i, j) = T.heightAt(i, j);
        }
    };
    for (int i = 0; i <= 300; ++i) closedOutline(i, 170);
    for (int j = 0; j <= 170; ++j) closedOutline(300, j);
    int filled = 0, farEdge = 0;
    for (int i = 0; i <= 300; ++i)
        for (int j = 0; j <= 170; ++j) {
            const double a = fast.at(i, j), b = slow.at(i, j);
            ASSERT_TRUE(a == b || (isNan(a) && isNan(b))) << i << "," << j;
            filled += !isNan(a);
            farEdge += !isNan(a) && (i == 300 || j == 170);
        }
    EXPECT_GT(filled, 300 * 170 * 8 / 10);
    EXPECT_GT(farEdge, 0);
}

TEST(Raster, SamplingSharedOutEqualsTheNodeByNodeTestsAndKeepsItsCheckpoints) {
    // Enough triangles for the sampling to be shared between threads, on an odd-sized
    // grid, with some heights NaN.
    std::mt19937 rng(21);
    std::uniform_int_distribution<int> ux(1, 698), uy(1, 332);
    std::uniform_real_distribution<double> uz(-50, 50);
    WorkingGridCloud cloud = {{0, 0, 1}, {699, 333, 2}, {0, 333, 3}, {699, 0, 4}};
    for (int k = 0; k < 60000; ++k) cloud.push_back({ux(rng), uy(rng), k % 5000 == 0 ? std::nan("") : uz(rng)});
    S::mergePointsPerCell(cloud);
    RecordingProgress progress;
    const DoubleMatrix fast = S::triangulateToGrid(cloud, 700, progress);
    ASSERT_EQ(fast.rows(), 700);
    ASSERT_EQ(fast.cols(), 334);

    Triangulation d;
    for (const WorkingGridPoint& p : cloud) d.addPoint(p.x, p.y, p.z);
    d.mesh();
    ASSERT_GT(d.nTriangles(), 80000);
    DoubleMatrix slow(699, 333, std::nan(""));
    for (int t = 0; t < d.nTriangles(); ++t) {
        const SampleTriangle T = d.getTriangle(t);
        if (!T.isValid()) continue;
        for (int i = static_cast<int>(T.minx()); i <= static_cast<int>(T.maxx()); ++i)
            for (int j = static_cast<int>(T.miny()); j <= static_cast<int>(T.maxy()); ++j)
                if (i < 699 && j < 333 && T.containsPoint(i, j)) slow.at(i, j) = T.heightAt(i, j);
    }
    int filled = 0;
    for (int i = 0; i < 699; ++i)
        for (int j = 0; j < 333; ++j) {
            const double a = fast.at(i, j), b = slow.at(i, j);
            ASSERT_TRUE(a == b || (isNan(a) && isNan(b))) << i << "," << j;
            filled += !isNan(a);
        }
    EXPECT_GT(filled, 699 * 333 * 8 / 10);

    // The checkpoint texts are those of one pass, every 200 triangles, in order.
    std::vector<std::string> sampling;
    for (const std::string& t : progress.texts)
        if (t.rfind("Get heights from triangles ", 0) == 0) sampling.push_back(t);
    ASSERT_EQ(sampling.size(), static_cast<std::size_t>((d.nTriangles() + 199) / 200));
    for (std::size_t k = 0; k < sampling.size(); ++k)
        ASSERT_EQ(sampling[k],
                  "Get heights from triangles " + std::to_string(200 * k) + " of " + std::to_string(d.nTriangles()));

    // The sampling's checkpoints report the triangles done.
    for (const auto& r : progress.reports) {
        if (r.text.rfind("Get heights from triangles ", 0) == 0) {
            EXPECT_EQ(r.total, d.nTriangles());
        }
    }

    // Cancel pressed at a checkpoint of the sampling: an empty matrix.
    RecordingProgress cancelling;
    cancelling.cancelAfterReports = static_cast<int>(progress.reports.size()) - 100;
    EXPECT_TRUE(S::triangulateToGrid(cloud, 700, cancelling).empty());
    EXPECT_EQ(cancelling.reports.size(), progress.reports.size() - 100);
}

TEST(Raster, PipelineProgressCancelAndResult) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 1000);
    PointCloud cloud = {{0, 0, 0}, {1000, 500, 0}};  // extents 1000 x 500
    for (int i = 0; i < 3000; ++i) {
        const double x = u(rng), y = u(rng) / 2;
        cloud.push_back({x, y, std::sin(x / 100) * 50 + y / 10});
    }
    RecordingProgress progress;
    const ImportRaster raster = S::gridFromPointCloud(cloud, 200, progress);
    const DoubleMatrix& dem = raster.heights;
    // Working grid of one step, 1000 / 199, on both axes: 200 columns, and the rows of that
    // step that reach across 500, the matrix node for node.
    ASSERT_EQ(dem.rows(), 200);
    const int rows = dem.cols();
    EXPECT_NEAR((rows - 1) * 1000.0 / 199, 500.0, 1000.0 / 199 / 2);
    EXPECT_EQ(raster.extents.xmax, 1000);
    EXPECT_DOUBLE_EQ(raster.stepX, 1000.0 / 199);
    EXPECT_DOUBLE_EQ(raster.stepY, 1000.0 / 199);
    const std::int64_t meshTotal = totalOf(progress, kStepMeshing);
    EXPECT_GT(meshTotal, 2000);
    EXPECT_EQ(progress.ends, 1);
    const std::vector<std::string> wanted = {
        "Rationalising pointcloud", "Delaunay triangulation",
        "Delaunay triangulation pass 1 of 1: 0 of " + std::to_string(meshTotal - 1), "Meshing...",
        "Get heights from triangles"};
    for (const std::string& t : wanted)
        EXPECT_NE(std::find(progress.texts.begin(), progress.texts.end(), t), progress.texts.end()) << t;

    // The pipeline's matrix is the pass's over the same working grid.
    WorkingGrid g = S::ontoWorkingGrid(200, cloud);
    S::mergePointsPerCell(g.points);
    const DoubleMatrix pass = S::triangulateToGrid(g.points, 200, noProgress());
    ASSERT_EQ(pass.rows(), dem.rows());
    for (std::size_t k = 0; k < pass.size(); ++k)
        EXPECT_TRUE(pass.cells()[k] == dem.cells()[k] || (isNan(pass.cells()[k]) && isNan(dem.cells()[k])));
    int inside = 0;
    for (double v : dem.cells()) inside += !isNan(v);
    EXPECT_GT(inside, 200 * rows * 9 / 10);

    // Cancel pressed as the triangulation starts: empty result, the reports ended.
    RecordingProgress cancelling;
    cancelling.cancelAfterReports = 4;
    const ImportRaster none = S::gridFromPointCloud(cloud, 200, cancelling);
    EXPECT_TRUE(none.heights.empty());
    EXPECT_EQ(cancelling.reports.size(), 5u);
    EXPECT_EQ(cancelling.reports.back().text,
              "Delaunay triangulation pass 1 of 1: 0 of " + std::to_string(meshTotal - 1));
    EXPECT_EQ(cancelling.ends, 1);
}

TEST(Raster, DegenerateInputIsRefusedBeforeWork) {
    struct Case {
        const char* name;
        PointCloud cloud;
        int target;
        const char* message;
    };
    const PointCloud square = {{0, 0, 1}, {10, 0, 2}, {0, 10, 3}, {10, 10, 4}};
    const Case cases[] = {
        {"empty", {}, 800, "The point cloud holds no points"},
        {"one point", {{5, 5, 1}}, 800, "All points lie at one position: no grid can be made from them"},
        {"all equal",
         {{5, 5, 1}, {5, 5, 2}, {5, 5, 3}},
         800,
         "All points lie at one position: no grid can be made from them"},
        {"vertical line",
         {{5, 0, 1}, {5, 3, 2}, {5, 9, 3}},
         800,
         "The points have no extent in x (they all lie on one north-south line): no grid can be made from them"},
        {"horizontal line",
         {{0, 5, 1}, {3, 5, 2}, {9, 5, 3}},
         800,
         "The points have no extent in y (they all lie on one east-west line): no grid can be made from them"},
        {"target 0", square, 0, "Target x or y length must be at least 2, not 0"},
        {"target negative", square, -5, "Target x or y length must be at least 2, not -5"},
        {"absurd target", square, 100000000,
         "Target x or y length 100000000 would make a grid of 100000000 x 100000000 nodes, more than the 250000000 an "
         "import can make"},
        {"too elongated",
         {{0, 0, 1}, {1000, 0.1, 2}, {500, 0, 3}},
         800,
         "Target x or y length 800 is too small for data of this shape: the grid would be 800 x 1 nodes"},
        {"NaN position",
         {{0, 0, 1}, {std::nan(""), 1, 2}, {5, 5, 3}},
         800,
         "Point 2 of the cloud has a position that is not a finite number"},
    };
    for (const Case& c : cases) {
        RecordingProgress progress;
        try {
            S::gridFromPointCloud(c.cloud, c.target, progress);
            ADD_FAILURE() << c.name << ": not refused";
        } catch (const ImportError& err) {
            EXPECT_EQ(std::string(err.what()), c.message) << c.name;
        }
        EXPECT_TRUE(progress.reports.empty()) << c.name;
    }
}

TEST(Raster, PipelineEqualsItsStepsOnDenseAndSparseGrids) {
    // 3000 points on a grid of 200 x 100 cells are merged into it cell by cell; a grid of
    // 1600 x 800 is so large beside them that they are sorted instead; 450,000 points are
    // summed into their cells by several threads where the machine has them.
    struct Case {
        int points;
        int target;
    };
    for (const Case c : {Case{3000, 200}, Case{3000, 1600}, Case{450000, 300}}) {
        std::mt19937 rng(17);
        std::uniform_real_distribution<double> u(0, 1000);
        PointCloud cloud = {{0, 0, 0}, {1000, 500, 0}};
        for (int i = 0; i < c.points; ++i) {
            const double x = std::round(u(rng) / 4) * 4, y = std::round(u(rng) / 8) * 4;  // repeated positions
            cloud.push_back({x, y, std::cos(x / 70) * 30 + y / 7 + i % 3 * 0.1});
        }
        const int target = c.target;
        WorkingGrid g = S::ontoWorkingGrid(target, cloud);
        S::mergePointsPerCell(g.points);
        const DoubleMatrix steps = S::triangulateToGrid(g.points, target, noProgress());
        for (const bool handOver : {false, true}) {
            const std::string name = std::to_string(c.points) + " points, target " + std::to_string(target) +
                                     (handOver ? ", cloud handed over" : "");
            PointCloud copy = cloud;
            RecordingProgress progress;
            const ImportRaster raster = handOver ? S::gridFromPointCloud(std::move(copy), target, progress)
                                                 : S::gridFromPointCloud(copy, target, progress);
            EXPECT_EQ(raster.stepX, g.stepX) << name;
            EXPECT_EQ(raster.stepY, g.stepY) << name;
            EXPECT_EQ(raster.extents.xmax, g.extents.xmax) << name;
            EXPECT_EQ(totalOf(progress, kStepMeshing), static_cast<std::int64_t>(g.points.size()) + 1) << name;
            const DoubleMatrix& dem = raster.heights;
            ASSERT_EQ(dem.rows(), steps.rows()) << name;
            ASSERT_EQ(dem.cols(), steps.cols()) << name;
            for (std::size_t k = 0; k < dem.size(); ++k)
                ASSERT_TRUE(dem.cells()[k] == steps.cells()[k] || (isNan(dem.cells()[k]) && isNan(steps.cells()[k])))
                    << name << ", node " << k;
            if (handOver) {
                EXPECT_TRUE(copy.empty()) << name << ": the cloud is kept";
            }
        }
    }
}

TEST(Raster, CancelWhileThePointsGoOntoTheWorkingGridGivesNoGrid) {
    // Summed into the cells (by several threads where the machine has them for 450,000
    // points), or mapped and sorted on a grid too large beside the points: cancel pressed
    // at the checkpoint of point 2000 ends the import there.
    struct Case {
        int points;
        int target;
    };
    for (const Case c : {Case{450000, 300}, Case{3000, 1600}}) {
        const std::string name = std::to_string(c.points) + " points, target " + std::to_string(c.target);
        std::mt19937 rng(23);
        std::uniform_real_distribution<double> u(0, 1000);
        PointCloud cloud = {{0, 0, 0}, {1000, 500, 0}};
        for (int i = 0; i < c.points; ++i) cloud.push_back({u(rng), u(rng) / 2, i % 7 * 1.0});
        RecordingProgress progress;
        progress.cancelAfterReports = 2;
        const ImportRaster raster = S::gridFromPointCloud(std::move(cloud), c.target, progress);
        EXPECT_TRUE(raster.heights.empty()) << name;
        ASSERT_EQ(progress.reports.size(), 2u) << name;
        EXPECT_EQ(progress.reports[1].done, 2000) << name;
        EXPECT_EQ(progress.reports[1].total, c.points + 2) << name;
        EXPECT_EQ(progress.ends, 1) << name;
    }
}

TEST(Raster, CloudsBeyondTheCapacityAreRefusedBeforeTheTriangulation) {
    struct Unlimit {
        ~Unlimit() { Triangulation::limitCapacity(0); }
    } unlimit;
    // 60 soundings on 30 distinct cells of a 30 x 30 grid: two at each.
    PointCloud cloud;
    for (int i = 0; i < 30; ++i)
        for (const double dz : {0.0, 1.0}) cloud.push_back({i * 10.0, (i * 7 % 30) * 10.0, i + dz});
    struct Case {
        std::int64_t capacity;
        const char* refusal;  // nullptr: gridded
    };
    const Case cases[] = {
        {29,
         "The points fall on 30 nodes of the grid, more than the 29 this computer's memory can triangulate: thin the "
         "point cloud or lower the target x or y length"},
        {30, nullptr},
    };
    for (const Case& c : cases) {
        Triangulation::limitCapacity(c.capacity);
        RecordingProgress progress;
        if (!c.refusal) {
            EXPECT_EQ(S::gridFromPointCloud(cloud, 30, progress).heights.rows(), 30);
            continue;
        }
        try {
            S::gridFromPointCloud(cloud, 30, progress);
            ADD_FAILURE() << "capacity " << c.capacity << ": not refused";
        } catch (const ImportError& err) {
            EXPECT_EQ(std::string(err.what()), c.refusal);
        }
        // Refused before the triangulation's progress runs, the reports ended.
        EXPECT_EQ(progress.texts, std::vector<std::string>{kStepRationalisingCloud});
        EXPECT_EQ(progress.ends, 1);
        // The pass alone refuses the same way, before any report.
        WorkingGrid g = S::ontoWorkingGrid(30, cloud);
        S::mergePointsPerCell(g.points);
        RecordingProgress pass;
        EXPECT_THROW(S::triangulateToGrid(g.points, 30, pass), ImportError);
        EXPECT_TRUE(pass.reports.empty());
    }

    // The memory available bounds the capacity: a matrix larger than it leaves room for
    // no point.
    EXPECT_LE(S::triangulationCapacity(0), Triangulation::capacity());
    if (availableMemory() > 0) {
        EXPECT_EQ(S::triangulationCapacity(std::int64_t{1'000'000'000'000'000'000}), 0);
    }
}

TEST(XyzText, MoreLinesThanMemoryCanReadAreRefusedBeforeParsing) {
    EXPECT_NO_THROW(S::checkReadingCapacity(10, 10));
    try {
        S::checkReadingCapacity(3000000000, 2500000000);
        ADD_FAILURE() << "not refused";
    } catch (const ImportError& err) {
        EXPECT_STREQ(err.what(),
                     "The file has 3000000000 lines, more than the 2500000000 points this computer's memory can read: "
                     "thin the point cloud");
    }
    EXPECT_GT(S::readingCapacity(), 1000000);
}
