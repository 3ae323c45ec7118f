#pragma once
// A progress that records what long work reports, and answers "cancelled" after a chosen
// number of reports: the tests' stand-in for the window's bar and Cancel button.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "progress.h"

namespace geo::test {

struct RecordingProgress : Progress {
    struct Report {
        std::int64_t done, total;
        std::string text;
    };
    std::vector<Report> reports;
    std::vector<std::string> texts;  // the texts said, in order
    int ends = 0;
    // cancelled() is true once this many reports were made (0: from the start, -1: never),
    // as if the user pressed Cancel while the last of them let events run.
    int cancelAfterReports = -1;

    void report(std::int64_t done, std::int64_t total, std::string_view text = {}) override {
        reports.push_back({done, total, std::string(text)});
        if (!text.empty()) texts.emplace_back(text);
    }
    void end() override { ++ends; }
    bool cancelled() const override {
        return cancelAfterReports >= 0 && static_cast<int>(reports.size()) >= cancelAfterReports;
    }
};

}  // namespace geo::test
