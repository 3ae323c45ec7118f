// Patching surveys into a grid, on small grids with answers known by hand: surveys laid
// exactly on a plane, priorities where they overlap, depth limits and the region, the
// feathered edge's profile, remove-restore's taper, the edge steps reported, the source
// map, undo bit for bit, and the log step's round trip.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

#include "editLog.h"
#include "gridEdits.h"

using namespace geo;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

EditableGrid surface(int rows, int columns, const std::function<double(int, int)>& depth) {
    EditableGrid g;
    g.matrix = EditCellMatrix(rows, columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) g.matrix(r, c).base = static_cast<float>(depth(c, r));
    return g;
}

// A survey on the grid's cells: columns c0..c1 and rows r0..r1 with depth(column, row)
// (NaN: no data there).
PatchSurvey survey(const std::string& label, int priority, CellRange box, const std::function<double(int, int)>& depth) {
    auto values = std::make_shared<SurveyValues>();
    values->cells = box;
    for (int r = box.firstRow; r <= box.lastRow; ++r)
        for (int c = box.firstColumn; c <= box.lastColumn; ++c) values->values.push_back(static_cast<float>(depth(c, r)));
    PatchSurvey s;
    s.label = label;
    s.bytes = 100;
    s.sha256 = std::string(64, 'a');
    s.priority = priority;
    s.resampled = std::move(values);
    return s;
}

PatchSurveys patchOf(const EditableGrid& g, std::vector<PatchSurvey> surveys, PatchOptions options = {}) {
    PatchSurveys p;
    p.surveys = std::move(surveys);
    p.options = options;
    p.region = wholeGridRegion(g.matrix);
    return p;
}

bool sameBits(const EditCellMatrix& a, const EditCellMatrix& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(EditCell)) == 0;
}

double plane(int c, int r) { return 10.0 + 0.5 * c + 0.25 * r; }

}  // namespace

// A survey of a plane shifted 2 m deeper, laid unblended on the plane: its cells read the
// survey exactly, every other cell the base; cells where the survey has no data keep the
// base, and a base cell without data takes the survey's value.
TEST(SurveyPatch, LaysTheSurveyExactlyWhereItHasData) {
    EditableGrid g = surface(7, 9, plane);
    g.matrix(3, 4).base = kNaN;
    const PatchSurveys p = patchOf(g, {survey("s.tif", 0, {2, 6, 1, 5}, [](int c, int r) {
                                           return c == 6 && r == 5 ? kNaN : plane(c, r) + 2.0;
                                       })});
    const PatchReport report = patchSurveys(p, g);
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 9; ++c) {
            const bool inSurvey = c >= 2 && c <= 6 && r >= 1 && r <= 5 && !(c == 6 && r == 5);
            EXPECT_FLOAT_EQ(g.matrix(r, c).val(), plane(c, r) + (inSurvey ? 2.0 : 0.0)) << c << "," << r;
        }
    EXPECT_EQ(report.surveys.at(0).cellsLaid, 24);
    EXPECT_EQ(report.surveys.at(0).cellsBlended, 0);
    EXPECT_NEAR(report.surveys.at(0).largestStepBefore, 2.0, 1e-5);  // the plane's own slope is no step
    EXPECT_NEAR(report.surveys.at(0).largestStepAfter, 2.0, 1e-5);
}

// Three overlapping surveys of constant depths 1, 2 and 3: the higher priority wins
// wherever they overlap, whatever their order; equal priorities: the later one.
TEST(SurveyPatch, HigherPriorityWinsWhereSurveysOverlap) {
    struct Case {
        const char* name;
        int priorities[3];
        float overlapAB, overlapBC, overlapAll;
    };
    const Case cases[] = {
        {"order given", {0, 1, 2}, 2, 3, 3},
        {"reversed", {2, 1, 0}, 1, 2, 1},
        {"middle first", {0, 5, 1}, 2, 2, 2},
        {"equal: later wins", {0, 0, 0}, 2, 3, 3},
    };
    for (const Case& k : cases) {
        EditableGrid g = surface(6, 10, [](int, int) { return 50.0; });
        // A: columns 0-5, B: 3-8, C: 5-9; all rows 1-4.
        PatchSurveys p = patchOf(g, {survey("a", k.priorities[0], {0, 5, 1, 4}, [](int, int) { return 1.0; }),
                                     survey("b", k.priorities[1], {3, 8, 1, 4}, [](int, int) { return 2.0; }),
                                     survey("c", k.priorities[2], {5, 9, 1, 4}, [](int, int) { return 3.0; })});
        patchSurveys(p, g);
        EXPECT_EQ(g.matrix(2, 4).val(), k.overlapAB) << k.name;
        EXPECT_EQ(g.matrix(2, 7).val(), k.overlapBC) << k.name;
        EXPECT_EQ(g.matrix(2, 5).val(), k.overlapAll) << k.name;
        EXPECT_EQ(g.matrix(0, 4).val(), 50.0f) << k.name;
        const IntMatrix sources = patchSources(p, surface(6, 10, [](int, int) { return 50.0; }));
        EXPECT_EQ(sources(2, 5), k.overlapAll) << k.name;  // survey k has depth k
        EXPECT_EQ(sources(0, 0), 0) << k.name;
    }
}

// Depth limits keep survey depths outside them off the grid; the region keeps the patch
// inside it, blend zone and all.
TEST(SurveyPatch, DepthLimitsAndRegionBoundWhatIsLaid) {
    EditableGrid g = surface(5, 8, [](int, int) { return 20.0; });
    PatchOptions limits;
    limits.shallowest = 3.0;
    limits.deepest = 6.0;
    patchSurveys(patchOf(g, {survey("s", 0, {0, 7, 0, 4}, [](int c, int) { return double(c); })}, limits), g);
    for (int c = 0; c < 8; ++c) EXPECT_EQ(g.matrix(2, c).val(), c >= 3 && c <= 6 ? float(c) : 20.0f) << c;

    EditableGrid h = surface(5, 8, [](int, int) { return 20.0; });
    PatchOptions feather;
    feather.blend = PatchBlend::feather;
    feather.blendWidth = 3;
    PatchSurveys p = patchOf(h, {survey("s", 0, {2, 3, 0, 4}, [](int, int) { return 10.0; })}, feather);
    p.region = {{0, 0}, {4, 0}, {4, 5}, {0, 5}};  // columns 0-3
    patchSurveys(p, h);
    for (int c = 4; c < 8; ++c) EXPECT_EQ(h.matrix(2, c).val(), 20.0f) << c;
    EXPECT_LT(h.matrix(2, 1).val(), 20.0f);  // blended, inside the region
}

// The feathered edge's profile: a survey 4 m shallower over a flat base, blended over 3
// cells: outside its edge the change falls by a quarter a cell, 3, 2, 1 m, then nothing;
// its own cells keep its value, and the largest step falls from 4 m to 1 m.
TEST(SurveyPatch, FeatherTapersTheChangeAcrossTheWidth) {
    EditableGrid g = surface(3, 12, [](int, int) { return 10.0; });
    PatchOptions o;
    o.blend = PatchBlend::feather;
    o.blendWidth = 3;
    const PatchReport report = patchSurveys(patchOf(g, {survey("s", 0, {0, 3, 0, 2}, [](int, int) { return 6.0; })}, o), g);
    const float expected[12] = {6, 6, 6, 6, 7, 8, 9, 10, 10, 10, 10, 10};
    for (int c = 0; c < 12; ++c) EXPECT_FLOAT_EQ(g.matrix(1, c).val(), expected[c]) << c;
    EXPECT_EQ(report.surveys[0].cellsBlended, 9);
    EXPECT_FLOAT_EQ(report.surveys[0].largestStepBefore, 4.0);
    EXPECT_FLOAT_EQ(report.surveys[0].largestStepAfter, 1.0);
}

// Remove-restore: the difference gridded across the zone falls from the survey's edge to
// 0 beyond the width, monotonically here, without touching the survey's cells; a plane's
// difference on a plane base stays within the step the taper allows.
TEST(SurveyPatch, RemoveRestoreTapersTheGriddedDifference) {
    EditableGrid g = surface(21, 21, plane);
    PatchOptions o;
    o.blend = PatchBlend::removeRestore;
    o.blendWidth = 4;
    const PatchSurveys p = patchOf(g, {survey("s", 0, {8, 12, 8, 12}, [](int c, int r) { return plane(c, r) - 3.0; })}, o);
    const PatchReport report = patchSurveys(p, g);
    for (int r = 8; r <= 12; ++r)
        for (int c = 8; c <= 12; ++c) EXPECT_FLOAT_EQ(g.matrix(r, c).val(), plane(c, r) - 3.0);
    double previous = -3.0;
    for (int c = 13; c <= 18; ++c) {
        const double change = g.matrix(10, c).val() - plane(c, 10);
        EXPECT_GE(change, previous - 1e-4) << c;
        EXPECT_LE(change, 1e-4) << c;
        previous = change;
    }
    EXPECT_NEAR(g.matrix(10, 17).val(), plane(17, 10), 1e-4);  // beyond the width
    EXPECT_NEAR(report.surveys[0].largestStepBefore, 3.0, 1e-5);
    EXPECT_NEAR(report.surveys[0].largestStepAfter, 3.0 / 5, 1e-4);  // the first fifth of the taper
}

// A lower survey's blend never reaches a higher survey's cells; the higher one's blend
// changes the lower one's.
TEST(SurveyPatch, BlendsNeverChangeAHigherSurvey) {
    EditableGrid g = surface(5, 16, [](int, int) { return 30.0; });
    PatchOptions o;
    o.blend = PatchBlend::feather;
    o.blendWidth = 4;
    // Low: columns 0-7 at 10 m; high: columns 8-15 at 20 m.
    patchSurveys(patchOf(g, {survey("low", 0, {0, 7, 0, 4}, [](int, int) { return 10.0; }),
                             survey("high", 1, {8, 15, 0, 4}, [](int, int) { return 20.0; })},
                         o),
                 g);
    for (int c = 8; c < 16; ++c) EXPECT_EQ(g.matrix(2, c).val(), 20.0f) << c;
    EXPECT_FLOAT_EQ(g.matrix(2, 7).val(), 18.0f);  // 10 + 4/5 of 10
    EXPECT_FLOAT_EQ(g.matrix(2, 3).val(), 10.0f);
}

// Undo gives back every cell bit for bit, cells without data included; a patch read from
// a log without its survey values is refused before any cell changes.
TEST(SurveyPatch, UndoRestoresAndUnboundSurveysAreRefused) {
    EditableGrid g = surface(6, 7, plane);
    g.matrix(2, 2).base = kNaN;
    g.matrix(1, 1).diff = 0.75f;
    const EditableGrid before = g;
    PatchOptions o;
    o.blend = PatchBlend::removeRestore;
    o.blendWidth = 2;
    const GridEdit edit = patchOf(g, {survey("s", 0, {1, 3, 1, 3}, [](int, int) { return 4.0; })}, o);
    const EditUndo undo = applyKeepingUndo(edit, g);
    EXPECT_EQ(g.matrix(2, 2).val(), 4.0f);
    revert(edit, undo, g);
    EXPECT_TRUE(sameBits(g.matrix, before.matrix));

    PatchSurveys unbound = std::get<PatchSurveys>(edit);
    unbound.surveys[0].resampled.reset();
    EXPECT_THROW(apply(unbound, g), Refusal);
    EXPECT_TRUE(sameBits(g.matrix, before.matrix));
}

// The log step keeps each survey's label, size, SHA-256 and priority and the options, and
// reads back to the same patch without its values.
TEST(SurveyPatch, LogStepRoundTrips) {
    const EditableGrid g = surface(4, 4, plane);
    PatchOptions o;
    o.resampling = PatchResampling::cubic;
    o.shallowest = 2.5;
    o.blend = PatchBlend::feather;
    o.blendWidth = 6;
    o.surveysHoldDepths = true;
    PatchSurveys p = patchOf(g, {survey("a b.tif", 3, {0, 1, 0, 1}, plane), survey("c.nc", -1, {1, 2, 1, 2}, plane)}, o);
    EditLog log;
    log.source.files.push_back({"base.asc", {10, std::string(64, 'b')}});
    log.source.rows = log.source.columns = 4;
    log.steps.push_back(p);
    const EditLog back = parseEditLog(editLogText(log));
    ASSERT_EQ(back.steps.size(), 1u);
    for (PatchSurvey& s : p.surveys) s.resampled.reset();
    EXPECT_EQ(std::get<PatchSurveys>(back.steps[0]), p);
}
