// Progress as reports and an answer: a part of a work mapped onto its share of one bar.

#include <gtest/gtest.h>

#include <stdexcept>

#include "progress.h"
#include "recordingProgress.h"

using namespace geo;
using geo::test::RecordingProgress;

TEST(Progress, APartReportsItsShareOfTheWhole) {
    RecordingProgress bar;
    {
        // Counting on the first tenth of a bar of 1000, filling on the rest.
        SubProgress counting(bar, 0, 100, 1000);
        counting.report(0, 0, "Counting lines");  // size not known: the part's start
        SubProgress filling(bar, 100, 1000, 1000);
        filling.report(0, 300);
        filling.report(150, 300);
        filling.report(300, 300, "Loading");
        filling.report(400, 300);  // beyond the part: its end
        filling.end();
    }
    struct Want {
        std::int64_t done;
        const char* text;
    };
    const Want want[] = {{0, "Counting lines"}, {100, ""}, {550, ""}, {1000, "Loading"}, {1000, ""}};
    ASSERT_EQ(bar.reports.size(), std::size(want));
    for (std::size_t k = 0; k < bar.reports.size(); ++k) {
        EXPECT_EQ(bar.reports[k].done, want[k].done) << k;
        EXPECT_EQ(bar.reports[k].total, 1000) << k;
        EXPECT_EQ(bar.reports[k].text, want[k].text) << k;
    }
    EXPECT_EQ(bar.ends, 0) << "a part's end is not the whole's";

    bar.cancelAfterReports = 0;
    EXPECT_TRUE(SubProgress(bar, 0, 10, 10).cancelled()) << "cancel is the whole's";
}

TEST(Progress, AScopeEndsTheReportsOnEveryWayOut) {
    RecordingProgress p;
    try {
        ProgressScope scope(p);
        p.report(1, 2);
        throw std::runtime_error("fails half-way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(p.ends, 1);
    EXPECT_FALSE(noProgress().cancelled());
}
