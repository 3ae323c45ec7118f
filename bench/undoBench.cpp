// The undo history on a 5000 x 5000 editable grid, in memory (Google Benchmark): a
// 100-vertex polygon edit as the window makes it (keeping what undoes it) and its undo;
// a rotation and its undo; one plain copy of the grid as the yardstick; the journal's
// write after the last step of a 100-step session. With --memory FOLDER: the history's
// memory after ten polygon edits against the cells of their bounding boxes, as JSON.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "editHistory.h"
#include "editLog.h"
#include "gridEdits.h"
#include "sessionJournal.h"

namespace {

constexpr int kSize = 5000;
// Where the journal is written: the benchmark's scratch folder, on the disk a user's
// application-data folder would be on.
std::string gJournalFolder = ".";

geo::EditCellMatrix& sourceGrid() {
    static geo::EditCellMatrix m = [] {
        geo::EditCellMatrix g(kSize, kSize);
        for (int r = 0; r < kSize; ++r)
            for (int c = 0; c < kSize; ++c) g(r, c).base = static_cast<float>((r * 7 + c * 3) % 1000);
        return g;
    }();
    return m;
}

// A star of 100 vertices around (x, y), its points alternately at the two radii.
geo::CellPolygon star(double x, double y, double outer, double inner) {
    geo::CellPolygon p;
    for (int k = 0; k < 100; ++k) {
        const double a = 2 * M_PI * k / 100;
        const double radius = k % 2 ? outer : inner;
        p.push_back({static_cast<int>(x + radius * std::cos(a)), static_cast<int>(y + radius * std::sin(a))});
    }
    return p;
}

// The star of the grid benchmark: around the middle, reaching most of the grid.
const geo::GridEdit kBigEdit = geo::ChangeHeight{1.0, star(2500, 2500, 2450, 1900)};

void BM_PlainCopy(benchmark::State& state) {
    const geo::EditCellMatrix& m = sourceGrid();
    for (auto _ : state) {
        geo::EditCellMatrix copy = m;
        benchmark::DoNotOptimize(copy.data());
    }
}

void BM_PolygonEditKeepingUndo(benchmark::State& state) {
    geo::EditableGrid g;
    g.matrix = sourceGrid();
    for (auto _ : state) {
        geo::EditUndo undo = geo::applyKeepingUndo(kBigEdit, g);
        benchmark::DoNotOptimize(undo.editLayer.data());
    }
}

void BM_PolygonUndo(benchmark::State& state) {
    geo::EditableGrid g;
    g.matrix = sourceGrid();
    for (auto _ : state) {
        state.PauseTiming();
        const geo::EditUndo undo = geo::applyKeepingUndo(kBigEdit, g);
        state.ResumeTiming();
        geo::revert(kBigEdit, undo, g);
        benchmark::DoNotOptimize(g.matrix.data());
    }
}

void BM_Rotate(benchmark::State& state) {
    geo::EditableGrid g;
    g.matrix = sourceGrid();
    for (auto _ : state) {
        geo::apply(geo::RotateClockwise{}, g);
        benchmark::DoNotOptimize(g.matrix.data());
    }
}

void BM_RotateUndo(benchmark::State& state) {
    geo::EditableGrid g;
    g.matrix = sourceGrid();
    for (auto _ : state) {
        geo::revert(geo::RotateClockwise{}, geo::EditUndo{true, {0, -1, 0, -1}, {}}, g);
        benchmark::DoNotOptimize(g.matrix.data());
    }
}

// A source like the window's for a 5000 x 5000 ESRI grid.
geo::EditLogSource benchSource() {
    geo::EditLogSource s;
    s.files.push_back({"/data/survey/grid5000.asc", {150000000, std::string(64, 'a')}});
    s.rows = s.columns = kSize;
    s.georeferenced = true;
    s.easting = 500000;
    s.northing = 6000000;
    s.dx = s.dy = 2.5;
    return s;
}

// The journal after the 100th step of a session of 100-vertex polygon edits: what the
// step costs the window (the log's text from the steps kept as text, handed to the
// journal's thread), and, with onDisk, the time until the atomic write with its flush to
// the disk is done.
void journalAfterStep100(benchmark::State& state, bool onDisk) {
    geo::DataSet data;
    data.grid.matrix = geo::EditCellMatrix(600, 800);
    geo::Document document;
    geoui::EditHistory history(document);
    geoui::DataSetOrigin origin;
    origin.source = benchSource();
    history.start(std::move(data), origin, true);
    for (int k = 0; k < 100; ++k)
        history.apply(geo::ChangeHeight{0.5, star(100 + 6 * k, 300, 60, 45)});
    geoui::SessionJournal journal(QString::fromStdString(gJournalFolder));
    for (auto _ : state) {
        journal.write(history.logText());
        if (onDisk) journal.flush();
        state.PauseTiming();
        // Each write starts with the last one done, as steps a user makes do.
        journal.flush();
        state.ResumeTiming();
    }
    state.counters["log_kB"] = static_cast<double>(history.logText().size()) / 1e3;
    journal.remove();
    journal.flush();
}
void BM_JournalAfterStep100(benchmark::State& state) { journalAfterStep100(state, false); }
void BM_JournalOnDiskAfterStep100(benchmark::State& state) { journalAfterStep100(state, true); }

// Bytes held by the allocator: small blocks and mapped large ones.
std::int64_t bytesInUse() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<std::int64_t>(m.uordblks + m.hblkhd);
}

// Ten polygon edits of 100 vertices at different places and sizes, pushed on the history;
// what the history took against the cells of their bounding boxes.
int measureMemory() {
    geo::DataSet start;
    start.grid.matrix = sourceGrid();
    geo::Document document;
    geoui::EditHistory history(document);
    geoui::DataSetOrigin origin;
    origin.source = benchSource();
    history.start(std::move(start), origin, true);
    const geo::DataSet& data = document.dataSet();
    std::int64_t boxCells = 0;
    const std::int64_t before = bytesInUse();
    for (int k = 0; k < 10; ++k) {
        const geo::CellPolygon region = star(400 + 420 * k, 600 + 380 * k, 150 + 60 * k, 100 + 40 * k);
        const std::optional<geo::CellRange> box = data.grid.cellsAround(region);
        boxCells += static_cast<std::int64_t>(box->lastRow - box->firstRow + 1) *
                    (box->lastColumn - box->firstColumn + 1);
        history.apply(geo::ChangeHeight{1.0 + k, region});
    }
    const std::int64_t used = bytesInUse() - before;
    std::printf("{\"history_bytes\": %lld, \"accounted_bytes\": %lld, \"box_cells\": %lld, \"limit_bytes\": %lld}\n",
                static_cast<long long>(used), static_cast<long long>(history.memoryUsed()),
                static_cast<long long>(boxCells), static_cast<long long>(boxCells * 4 + 1024 * 1024));
    return 0;
}

}  // namespace

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PolygonEditKeepingUndo)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PolygonUndo)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Rotate)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RotateUndo)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_JournalAfterStep100)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_JournalOnDiskAfterStep100)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv) {
    // bench_undo --memory | bench_undo FOLDER [benchmark options]: FOLDER takes the journal.
    if (argc > 1 && std::strcmp(argv[1], "--memory") == 0) return measureMemory();
    if (argc > 1 && argv[1][0] != '-') {
        gJournalFolder = argv[1];
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
