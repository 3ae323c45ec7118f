#pragma once
// Progress of long work, as one small object. The core reports how far it is at fixed
// checkpoints and asks there whether the user cancelled; the window's adapter puts the
// reports on its bar and label (it chooses colours and when the bar shows) and lets
// pending events run, the CLI's draws a terminal line, the default does nothing.
//
// Cancel is an answer, not a failure: a routine that finds cancelled() true at a
// checkpoint returns (what it says it returns then) and leaves the caller's data as it was.

#include <cstdint>
#include <string_view>

namespace geo {

class Progress {
public:
    virtual ~Progress() = default;

    // done of total units of the work (total 0: not known), and what is being done (empty:
    // as last said). Each call is a checkpoint: the window lets pending events run here.
    virtual void report(std::int64_t done, std::int64_t total, std::string_view text = {}) {
        (void)done;
        (void)total;
        (void)text;
    }
    // The work reported on has ended, done or not.
    virtual void end() {}
    // True once the user asked to stop.
    virtual bool cancelled() const { return false; }
};

// The do-nothing progress, for callers that want none.
inline Progress& noProgress() {
    static Progress none;
    return none;
}

// Ends a routine's reports on every way out of it.
class ProgressScope {
public:
    explicit ProgressScope(Progress& progress) : progress_(progress) {}
    ~ProgressScope() { progress_.end(); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    Progress& progress_;
};

// A part of a larger work: the reports of the part, done of total, go to the parent as
// the same share of the units from..to of the parent's total; texts and cancel pass
// through, and the part's end is not the parent's. For example a load that counts lines
// on the first tenth of one bar and fills the grid on the rest.
class SubProgress : public Progress {
public:
    SubProgress(Progress& parent, std::int64_t from, std::int64_t to, std::int64_t parentTotal)
        : parent_(parent), from_(from), to_(to), parentTotal_(parentTotal) {}

    void report(std::int64_t done, std::int64_t total, std::string_view text = {}) override {
        // A part of unknown size stays at its start.
        const double share = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0.0;
        const double clamped = share < 0 ? 0 : share > 1 ? 1 : share;
        parent_.report(from_ + static_cast<std::int64_t>(clamped * static_cast<double>(to_ - from_)), parentTotal_,
                       text);
    }
    bool cancelled() const override { return parent_.cancelled(); }

private:
    Progress& parent_;
    std::int64_t from_, to_, parentTotal_;
};

}  // namespace geo
