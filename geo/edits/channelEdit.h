#pragma once
// A dredged channel by design: a trapezoid (bottom width, design depth, side slopes of
// 1 vertical to N horizontal) swept along a centreline, cut square at its two ends. The
// edit lowers every cell whose centre stands above the design surface onto it and never
// raises one; the allowed overdepth is measured, not dredged. Volumes as the dredging
// trade pays them: above the design depth and within the overdepth, per cell and per
// section by the average end areas.
//
// Distances are in metres: the centreline is kept in cell units (so that it replays on the
// same cells) with the metres of a column and a row. A cell's distance is that of its
// centre to the nearest point of the centreline; around an inner vertex the slopes join
// round on the outer side of the bend. The side slopes are planes running outward from
// the bottom: a bank beyond a trough that stands above the plane's continuation is cut
// too, as far as the reach.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "editKind.h"
#include "rasterHeader.h"

namespace geo {

struct ChannelDesign {
    double bottomWidth = 0;  // metres, above 0
    double depth = 0;        // the design depth, metres positive down
    double slope = 0;        // side slopes 1 : slope (horizontal per vertical); 0: vertical walls
    double overdepth = 0;    // the allowed overdepth below the design surface, metres, 0 or more
    friend bool operator==(const ChannelDesign&, const ChannelDesign&) = default;
};

struct DredgeChannel {
    // Vertices in cell units: x columns from the western edge, y rows from the northern
    // edge (a cell's centre at (column + 0.5, row + 0.5)).
    std::vector<std::pair<double, double>> centreline;
    double columnMetres = 1;  // the width of a column and the height of a row, metres
    double rowMetres = 1;
    ChannelDesign design;
    // How far from the centreline the slopes (and the overdepth below them) can meet the
    // bed, metres: fixed when the channel is laid on a grid (from its shallowest cell), so
    // that the edit and its replay visit the same cells without a pass over the grid.
    double reachMetres = 0;
    friend bool operator==(const DredgeChannel&, const DredgeChannel&) = default;

    static constexpr EditReach reach = EditReach::cells;
    static constexpr std::string_view operations[] = {"channel"};
    static constexpr std::string_view syntax[] = {"channel"};
    // A command of its own on the CLI (channel), not an export OP.
    static constexpr bool ownCommand = true;
    std::string_view operation() const { return "channel"; }
    std::string describe(NumberFormat format) const;
    // Refusal for a design or centreline that makes no channel.
    void check(const EditableGrid& grid) const;
    EditUndo keep(const EditableGrid& grid) const;
    void applyTo(EditableGrid& grid) const;
    void revert(const EditUndo& undo, EditableGrid& grid) const { edits::restoreKept(undo, grid); }
    void write(StepFieldsOut& out) const;
    static DredgeChannel read(std::string_view op, const StepFieldsIn& in);
    static std::optional<DredgeChannel> fromOperation(std::string_view, std::optional<std::string_view>, NumberFormat) {
        return std::nullopt;
    }
};

// The channel of a centreline in the grid's map coordinates, laid on the grid as it is.
// Refusal where the grid has no place in map coordinates or the design makes no channel.
// The design is in metres: callers refuse grids in degrees.
DredgeChannel channelOnGrid(const std::vector<Point2>& centreline, const RasterHeader& header,
                            const EditCellMatrix& grid, const ChannelDesign& design);

// The centreline's length in metres.
double channelLength(const DredgeChannel& channel);

struct ChannelVolumes {
    double aboveDesign = 0;      // m3 the edit removes: above the design surface
    double withinOverdepth = 0;  // m3 between the design surface and the overdepth below it
    std::int64_t cellsLowered = 0;
    std::int64_t cellsUntouched = 0;   // in the bottom width, already at the design depth or deeper
    std::int64_t cellsWithoutData = 0; // in the bottom width, without data
    // The same two volumes by the average end areas of the sections (zero without sections).
    double aboveDesignByEndAreas = 0;
    double withinOverdepthByEndAreas = 0;
    struct Section {
        double from = 0, to = 0;  // chainage along the centreline, metres
        double aboveDesign = 0, withinOverdepth = 0;                  // the cells whose centres' chainage falls here
        double aboveDesignByEndAreas = 0, withinOverdepthByEndAreas = 0;  // (A1 + A2) / 2 x length
        double areaAboveAtEnd = 0, areaOverdepthAtEnd = 0;            // m2 of the cross-section at `to`
    };
    std::vector<Section> sections;
    double areaAboveAtStart = 0, areaOverdepthAtStart = 0;  // m2 of the cross-section at chainage 0
};

// The volumes the channel takes from the grid as it stands (before the edit), per cell,
// and per section every sectionSpacing metres along the centreline (none for 0): the
// cross-sections sample the bed bilinearly across the channel. Cells without data count
// for nothing.
ChannelVolumes channelVolumes(const DredgeChannel& channel, const EditableGrid& grid, double sectionSpacing);

// The volumes as CSV for a spreadsheet: "section,from,to,above_design_cells,
// above_design_end_areas,within_overdepth_cells,within_overdepth_end_areas", one line a
// section (numbered from 1) and a last line "total" from 0 to the centreline's length
// (empty end-area fields without sections); metres and m3 to the millimetre, a decimal
// point.
std::string channelVolumesCsv(const ChannelVolumes& volumes, double length);

}  // namespace geo
