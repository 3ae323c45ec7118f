// Profiles and the channel by design (Google Benchmark): the profile along a 10,000-cell
// polyline of a 5000 x 5000 grid, the profile panel's redraw of it, one plain pass over the
// grid as the yardstick; a channel of 20 km on 2 m cells with 100 sections (its volumes,
// what undoes it and the edit) against one plain pass over that grid.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <cmath>
#include <cstdlib>

#include "channelEdit.h"
#include "designTools.h"
#include "gridEdits.h"
#include "profile.h"

namespace {

struct Survey {
    geo::EditableGrid grid;
    geo::RasterHeader header;
};

// rows x columns cells of `cell` metres, an uneven bed between 2 and 14 m.
Survey makeSurvey(int rows, int columns, double cell) {
    Survey s;
    s.grid.matrix = geo::EditCellMatrix(rows, columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            s.grid.matrix(r, c).base = static_cast<float>(8 + 4 * std::sin(r * 0.01) + 2 * std::cos(c * 0.003));
    s.header.isEsri = true;
    s.header.easting = 500000;
    s.header.northing = 5700000;
    s.header.dx = s.header.dy = s.header.cellsize = cell;
    s.header.nrows = rows;
    s.header.ncols = columns;
    return s;
}

Survey& grid5000() {
    static Survey s = makeSurvey(5000, 5000, 1);
    return s;
}
// 21 km by 1 km of 2 m cells.
Survey& channelGrid() {
    static Survey s = makeSurvey(500, 10500, 2);
    return s;
}

double plainPass(const geo::EditCellMatrix& m) {
    double sum = 0;
    for (const geo::EditCell& c : m.cells()) {
        const float v = c.val();
        if (v == v) sum += v;
    }
    return sum;
}

// Along the grid's north, down its east side and back west: 4900 + 4850 + 250 cells.
std::vector<geo::Point2> tenThousandCells() {
    const double w = 500000, n = 5700000 + 5000;
    return {{w + 50, n - 100}, {w + 4950, n - 100}, {w + 4950, n - 4950}, {w + 4700, n - 4950}};
}

void BM_PlainPass5000(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(plainPass(grid5000().grid.matrix));
}

void BM_Profile10000Cells(benchmark::State& state) {
    const Survey& s = grid5000();
    const std::vector<geo::Point2> line = tenThousandCells();
    for (auto _ : state) {
        auto samples = geo::sampleProfile(s.grid.matrix, s.header, line, 1.0, nullptr, 50'000'000,
                                          geo::ProfileReference::loaded);
        benchmark::DoNotOptimize(samples.data());
    }
}

void BM_ProfilePanelRedraw(benchmark::State& state) {
    const Survey& s = grid5000();
    geoui::ProfileChart chart;
    chart.resize(1200, 300);
    chart.setSamples(geo::sampleProfile(s.grid.matrix, s.header, tenThousandCells(), 1.0, nullptr, 50'000'000,
                                        geo::ProfileReference::loaded),
                     true, QStringLiteral("as loaded"));
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        chart.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}

void BM_PlainPassChannelGrid(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(plainPass(channelGrid().grid.matrix));
}

// The whole step as the window takes it: laid on the grid (its reach from the shallowest
// cell), volumes with 100 sections, what undoes it, the edit.
void BM_Channel20km(benchmark::State& state) {
    Survey& s = channelGrid();
    const double y = 5700000 + 500;
    for (auto _ : state) {
        const geo::DredgeChannel channel = geo::channelOnGrid({{500000 + 500, y}, {500000 + 20500, y}}, s.header,
                                                              s.grid.matrix, {100, 12, 3, 0.5});
        const geo::ChannelVolumes v = geo::channelVolumes(channel, s.grid, 200);
        benchmark::DoNotOptimize(v.aboveDesign);
        const geo::EditUndo undo = geo::applyKeepingUndo(channel, s.grid);
        state.PauseTiming();
        geo::revert(channel, undo, s.grid);
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_PlainPass5000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Profile10000Cells)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ProfilePanelRedraw)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PlainPassChannelGrid)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Channel20km)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
