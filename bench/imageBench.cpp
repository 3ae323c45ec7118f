// Opens a big grid the way the editor starts on its start-up grid, and reports:
// - the load: time, how often the event loop ran, the longest time without it, and how
//   many different positions the splash window's progress bar showed;
// - the first image (colouring, scale, stretching into the window) against one plain
//   pass over the cells that writes a pixel each, and the colouring alone.
// Usage: bench_image GRID_FILE SCRATCH_FOLDER   (on the offscreen platform)

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <set>

#include "depthImage.h"
#include "depthViews.h"
#include "mainWindow.h"
#include "scriptedPrompt.h"
#include "splashWindow.h"
#include "startup.h"

namespace {

// Watches the event loop from a 1 ms timer: the turns, the longest gap between them and
// the progress positions seen.
struct LoopWatch {
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    int turns = 0;
    std::set<int> positions;
    QProgressBar* bar = nullptr;

    void start() {
        clock.start();
        last = 0;
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
        timer.start();
    }
    void tick() {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
        ++turns;
        if (bar) positions.insert(bar->value());
    }
    void stop() {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        timer.stop();
    }
};

template <class F>
double bestMs(int runs, F f) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_image GRID_FILE SCRATCH_FOLDER\n");
        return 2;
    }
    QApplication app(argc, argv);
    const QString grid = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    QDir scratch(QString::fromLocal8Bit(argv[2]));
    scratch.mkpath(QStringLiteral("image-work"));
    const QString work = scratch.filePath(QStringLiteral("image-work"));
    QFile::remove(work + QStringLiteral("/GB-IRL.csv"));
    if (!QFile::link(grid, work + QStringLiteral("/GB-IRL.csv"))) {
        std::fprintf(stderr, "cannot link %s into %s\n", argv[1], qPrintable(work));
        return 1;
    }
    QDir::setCurrent(work);

    geoui::ScriptedPrompt prompt;
    LoopWatch load;
    // The watch starts with the event loop's first turn inside the load: it sees the splash
    // window's bar once the program has made it.
    QTimer::singleShot(0, [&] {
        if (!load.bar) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* s = qobject_cast<geoui::SplashWindow*>(w)) load.bar = s->progressBar();
        }
    });
    load.start();
    QElapsedTimer t;
    t.start();
    geoui::Editor program(prompt);
    const double loadMs = t.nsecsElapsed() / 1e6;
    load.stop();
    geoui::MainWindow& w = program.mainWindow();
    if (!prompt.calls.empty()) {
        std::fprintf(stderr, "the load reported: %s\n", qPrintable(prompt.calls.front().text));
        return 1;
    }
    const geo::EditCellMatrix& matrix = w.dataSet().grid.matrix;
    const int rows = matrix.rows(), cols = matrix.cols();
    std::printf("Grid %d x %d opened at start-up in %.0f ms\n", rows, cols, loadMs);
    std::printf("  event loop ran %d times, longest gap %lld ms; splash progress showed %zu positions\n", load.turns,
                static_cast<long long>(load.longest), load.positions.size());

    // The first image, as the start-up timer draws it, in the shown window.
    program.show(false);
    w.findChild<QTimer*>(QStringLiteral("tmStartupRedraw"))->stop();
    // The window paints itself first, as it does in the 200 ms before the timer fires.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 50);
    LoopWatch image;
    image.start();
    t.restart();
    w.drawFirstImage();
    const double firstImageMs = t.nsecsElapsed() / 1e6;
    image.stop();
    if (!w.findChild<geoui::DepthImageView*>(QStringLiteral("imgDepths"))->hasPicture()) {
        std::fprintf(stderr, "no first image\n");
        return 1;
    }

    // One plain pass over the cells writing a pixel each: into a new picture, as a first
    // image must, and into one already in memory.
    const geo::EditCell* cells = matrix.data();
    const std::size_t n = matrix.size();
    auto plainPass = [&](std::uint32_t* out) {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = 0xFF000000u |
                     (static_cast<std::uint32_t>(static_cast<std::int32_t>(cells[i].base + cells[i].diff)) & 0xFFu);
    };
    const double plainFreshMs = bestMs(3, [&] {
        QImage fresh = geoui::newCellPicture(cols, rows);
        plainPass(reinterpret_cast<std::uint32_t*>(fresh.bits()));
    });
    QImage plain(cols, rows, QImage::Format_RGBX8888);
    auto* out = reinterpret_cast<std::uint32_t*>(plain.bits());
    const double plainMs = bestMs(3, [&] { plainPass(out); });
    const double colourMs =
        bestMs(3, [&] { geo::renderDepthImage(matrix, geo::DepthColours{}, [&](int, int) { return out; }); });
    const double redrawMs = bestMs(3, [&] { w.redrawImage(); });

    std::printf("First image %.0f ms (event loop ran %d times, longest gap %lld ms)\n", firstImageMs, image.turns,
                static_cast<long long>(image.longest));
    std::printf("  plain pass writing a pixel per cell: %.1f ms into a new picture, %.1f ms into one in memory\n",
                plainFreshMs, plainMs);
    std::printf("  first image / plain pass into a new picture = %.2f (target < 3)\n", firstImageMs / plainFreshMs);
    std::printf("  colouring alone %.1f ms (%.2f x the plain pass); a later redraw %.1f ms (%.2f x)\n", colourMs,
                colourMs / plainMs, redrawMs, redrawMs / plainMs);
    return 0;
}
