// The patch section's measuring program (bench/patch.sh runs it beside gdalwarp):
//   bench_patch BASE SURVEY1 SURVEY2 SURVEY3
//       loads BASE (not timed), then prints the seconds of: bringing the three surveys onto
//       its cells (read and warped, bilinear), laying them unblended, laying them feathered
//       over 20 cells, laying them by remove-restore over 20 cells, one plain pass over the
//       grid (every cell read and written), and one plain pass over the surveys' cells.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "dataSetFiles.h"
#include "gridEdits.h"

namespace {

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

class Quiet : public geo::Messages {
public:
    void information(const std::string&) override {}
};

// Every cell of the range read and written: the yardstick a patch's passes are held to.
double plainPass(geo::EditableGrid& grid, const geo::CellRange& range) {
    const auto start = std::chrono::steady_clock::now();
    geo::EditCell* cells = grid.matrix.data();
    const std::size_t columns = static_cast<std::size_t>(grid.matrix.cols());
    for (int r = range.firstRow; r <= range.lastRow; ++r) {
        geo::EditCell* row = cells + static_cast<std::size_t>(r) * columns;
        for (int c = range.firstColumn; c <= range.lastColumn; ++c) row[c].diff = row[c].val() * 0.5f - row[c].base;
    }
    return seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench_patch BASE SURVEY1 SURVEY2 SURVEY3\n");
        return 2;
    }
    Quiet quiet;
    geo::DataSet base;
    geo::RasterLoadOptions load;
    geo::loadDataSetFile(argv[1], load, {}, base, geo::noProgress(), geo::noProgress(), quiet);

    auto start = std::chrono::steady_clock::now();
    geo::PatchSurveys patch;
    for (int k = 2; k < 5; ++k) {
        geo::PatchSurvey s = geo::surveyOnGrid(argv[k], load.limits, {}, {}, base, geo::PatchResampling::bilinear,
                                               geo::noProgress(), quiet);
        s.priority = k;
        patch.surveys.push_back(std::move(s));
    }
    const double resample = seconds(start);
    patch.region = geo::wholeGridRegion(base.grid.matrix);

    double lay[3] = {};
    const geo::PatchBlend blends[3] = {geo::PatchBlend::none, geo::PatchBlend::feather, geo::PatchBlend::removeRestore};
    for (int b = 0; b < 3; ++b) {
        geo::EditableGrid grid = base.grid;
        patch.options.blend = blends[b];
        patch.options.blendWidth = b == 0 ? 0 : 20;
        start = std::chrono::steady_clock::now();
        geo::patchSurveys(patch, grid);
        lay[b] = seconds(start);
    }
    geo::EditableGrid grid = base.grid;
    const double whole = plainPass(grid, geo::CellRange{0, grid.matrix.cols() - 1, 0, grid.matrix.rows() - 1});
    double surveyed = 0;
    for (const geo::PatchSurvey& s : patch.surveys) surveyed += plainPass(grid, s.resampled->cells);
    std::printf("%.4f %.4f %.4f %.4f %.4f %.4f\n", resample, lay[0], lay[1], lay[2], whole, surveyed);
    return 0;
}
