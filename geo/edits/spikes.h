#pragma once
// Spikes ("fliers"): single cells that stand out from their neighbourhood, left by a bad
// sounding that survived the survey's cleaning. The finder lists suspects for a reviewer
// to step through; removing one makes it a cell without data, to be filled.

#include <cstdint>
#include <vector>

#include "editKind.h"

namespace geo {

struct Spike {
    int column = 0;
    int row = 0;
    float depth = 0;     // the cell's value now
    float expected = 0;  // what its neighbourhood says it should be
    friend bool operator==(const Spike&, const Spike&) = default;
};

// A cell is a suspect when it stands out from what its neighbours within 2 cells say by
// more than `threshold` times their local spread:
//   - expected: a quadratic surface fitted (least squares) to the neighbours with data
//     (a plane when fewer than 12 have data), moved by the median of their residuals from
//     it, so that a slope or the curve of smooth terrain is no spike and a few wild
//     neighbours do not drag it;
//   - spread: 1.4826 times the median absolute deviation of those residuals (the standard
//     deviation for normal noise), and at least kSpikeSpreadFloor, so that on a perfectly
//     smooth surface noise below a centimetre or two is not taken for a spike;
//   - it must also stand out from the mean of its 8 nearest neighbours by more than
//     threshold x the floor, a quick test that spares the fit on the smooth cells.
// A cell needs at least kSpikeLeastNeighbours of its 24 neighbours with data to be judged.
// Only cells inside the region are listed, in row-major order.
inline constexpr double kSpikeSpreadFloor = 0.05;  // metres
inline constexpr double kDefaultSpikeThreshold = 5;
inline constexpr int kSpikeLeastNeighbours = 6;
std::vector<Spike> findSpikes(const EditableGrid& grid, const CellPolygon& region, double threshold);

// Finds the spikes inside the region and makes them cells without data (`despike:K`).
struct RemoveSpikes {
    double threshold = kDefaultSpikeThreshold;
    CellPolygon region;
    friend bool operator==(const RemoveSpikes&, const RemoveSpikes&) = default;

    static constexpr double kLeastThreshold = 1;
    static constexpr double kMostThreshold = 1000;
    static constexpr EditReach reach = EditReach::cells;
    static constexpr std::string_view operations[] = {"despike"};
    static constexpr std::string_view syntax[] = {"despike", "despike:K"};
    std::string_view operation() const { return "despike"; }
    std::string describe(NumberFormat format) const;
    void check(const EditableGrid&) const;
    // The spikes are kept whole, so undo gives back their values.
    EditUndo keep(const EditableGrid& grid) const;
    void applyTo(EditableGrid& grid) const;
    void revert(const EditUndo& undo, EditableGrid& grid) const { edits::restoreKept(undo, grid); }
    void write(StepFieldsOut& out) const;
    static RemoveSpikes read(std::string_view op, const StepFieldsIn& in);
    static std::optional<RemoveSpikes> fromOperation(std::string_view name, std::optional<std::string_view> value,
                                                     NumberFormat format);
};

// Chosen cells made cells without data: the window's "remove" of one suspect of the list.
struct ClearCells {
    std::vector<std::pair<int, int>> cells;  // column, row
    friend bool operator==(const ClearCells&, const ClearCells&) = default;

    static constexpr EditReach reach = EditReach::cells;
    static constexpr std::string_view operations[] = {"clear-cells"};
    static constexpr std::string_view syntax[] = {"clear-cells"};
    // The window's step: the CLI removes spikes with despike:K.
    static constexpr bool ownCommand = true;
    std::string_view operation() const { return "clear-cells"; }
    std::string describe(NumberFormat format) const;
    // Refusal for a cell beyond the grid.
    void check(const EditableGrid& grid) const;
    EditUndo keep(const EditableGrid& grid) const;
    void applyTo(EditableGrid& grid) const;
    void revert(const EditUndo& undo, EditableGrid& grid) const { edits::restoreKept(undo, grid); }
    void write(StepFieldsOut& out) const;
    static ClearCells read(std::string_view op, const StepFieldsIn& in);
    static std::optional<ClearCells> fromOperation(std::string_view, std::optional<std::string_view>, NumberFormat) {
        return std::nullopt;
    }
};

}  // namespace geo
