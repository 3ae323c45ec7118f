// Opens a big grid the way the editor starts on its start-up grid, and reports:
// - the load: time, how often the event loop ran, the longest time without it, and how
//   many different positions the splash window's progress bar showed;
// - the first image (colouring, scale, showing it in the window) against one plain pass
//   over the cells that writes a pixel each, and the colouring alone;
// - the shaded relief: a redraw with it on, and the shading alone, against the plain pass;
// - the status bar's volumes of the edit region after an edit, the whole grid being the
//   region (the most cells an edit takes), and a redraw of the difference picture;
// - a brush dab with its redraw;
// - the frames of a scripted zoom in, pan and zoom out (wheel and middle-button events
//   sent to the picture, each frame painted): median, 95th percentile and longest; then
//   the same with the colours following the cells in view and isobaths at 20 levels.
// Usage: bench_image GRID_FILE SCRATCH_FOLDER   (on the offscreen platform)

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <set>
#include <vector>

#include "depthImage.h"
#include "depthViews.h"
#include "reliefShading.h"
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

// The processor time this thread has used.
double threadMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The processor time all threads of the process have used.
double processMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The best of `runs`: elapsed, and the processor time of that run in cpuMs when given (on
// a machine shared with other work the elapsed time of the threads' work grows first).
template <class F>
double bestMs(int runs, F f, double* cpuMs = nullptr) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        const double cpu = processMilliseconds();
        t.start();
        f();
        const double elapsed = t.nsecsElapsed() / 1e6;
        if (elapsed < best) {
            best = elapsed;
            if (cpuMs) *cpuMs = processMilliseconds() - cpu;
        }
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
    double plainCpu = 0, colourCpu = 0, redrawCpu = 0, shadedRedrawCpu = 0;
    const double plainMs = bestMs(
        3, [&] { plainPass(out); }, &plainCpu);
    const double colourMs = bestMs(
        3, [&] { geo::renderDepthImage(matrix, geo::DepthColours{}, [&](int, int) { return out; }); }, &colourCpu);
    const double redrawMs = bestMs(
        3, [&] { w.redrawImage(); }, &redrawCpu);

    // The shaded relief: a whole redraw with it on, and the shading alone.
    geoui::MainWindow::ViewSettings shaded = w.viewSettings();
    shaded.shadedRelief = true;
    w.applyViewSettings(shaded);
    const double shadedRedrawMs = bestMs(
        3, [&] { w.redrawImage(); }, &shadedRedrawCpu);
    const double shadeMs = bestMs(3, [&] { geo::shadeRelief(matrix, 1, 1, geo::ReliefShading{}, out); });
    shaded.shadedRelief = false;
    w.applyViewSettings(shaded);

    // The edit region's volumes: an edit of the whole grid (its redraw and the volumes
    // after it), the volumes alone as they follow each edit, and the difference picture.
    w.findChild<QPushButton*>(QStringLiteral("btSelectAllTerrain"))->click();
    QAction* raiseOneMetre =
        w.findChild<QMenu*>(QStringLiteral("puAlterTerrain"))->findChild<QAction*>(QStringLiteral("miAlter1"));
    double editCpu = 0, volumesCpu = 0, differenceCpu = 0;
    const double editMs = bestMs(
        3, [&] { raiseOneMetre->trigger(); }, &editCpu);
    const double volumesMs = bestMs(
        10, [&] { w.difference().showVolumes(); }, &volumesCpu);
    const QString volumesText = w.findChild<QLabel*>(QStringLiteral("lbStatusVolumes"))->text();
    w.difference().setOn(true);
    const double differenceRedrawMs = bestMs(
        3, [&] { w.redrawImage(); }, &differenceCpu);
    w.difference().setOn(false);

    // A brush dab (a click with Tools > Brush on, radius 10 cells): the stroke as a step of
    // the history, and the redraw it brings, until the event loop has run.
    QAction* brushAction = w.findChild<QAction*>(QStringLiteral("miBrush"));
    brushAction->trigger();
    w.findChild<QDoubleSpinBox*>(QStringLiteral("edBrushRadius"))->setValue(10);
    auto* paintBox = w.findChild<QWidget*>(QStringLiteral("PaintBox"));
    const QPointF dabAt(paintBox->width() / 2.0, paintBox->height() / 2.0);
    double dabCpu = 0;
    const double dabMs = bestMs(
        3,
        [&] {
            QMouseEvent press(QEvent::MouseButtonPress, dabAt, paintBox->mapToGlobal(dabAt), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(paintBox, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, dabAt, paintBox->mapToGlobal(dabAt), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(paintBox, &release);
            QApplication::processEvents();
        },
        &dabCpu);
    brushAction->trigger();

    // Frames of a scripted zoom in, pan and zoom out around the picture's middle: each
    // step is the user's event sent to the picture, then the event loop's turn that paints.
    // In a window of a full-HD screen, as a maximized editor has it.
    w.resize(1920, 1080);
    QApplication::processEvents();
    auto* picture = w.findChild<QWidget*>(QStringLiteral("PaintBox"));
    auto* view = w.findChild<geoui::DepthImageView*>(QStringLiteral("imgDepths"));
    // Wall time, and the processor time of this thread (what the frame costs when the
    // machine is shared).
    std::vector<double> frames, frameCpu;
    auto frame = [&](auto&& send) {
        QElapsedTimer f;
        const double cpuBefore = threadMilliseconds();
        f.start();
        send();
        QApplication::processEvents();
        frames.push_back(f.nsecsElapsed() / 1e6);
        frameCpu.push_back(threadMilliseconds() - cpuBefore);
    };
    auto wheelAt = [&](QPointF at, int notches) {
        QWheelEvent e(at, picture->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(picture, &e);
    };
    auto mouse = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, picture->mapToGlobal(at), Qt::MiddleButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(picture, &e);
    };
    const QPointF middle(view->width() / 2.0, view->height() / 3.0);
    double deepest = 0;
    QSize zoomedView;
    bool backToFit = false;
    auto zoomPanZoomOut = [&] {
        frames.clear();
        frameCpu.clear();
        for (int i = 0; i < 20; ++i) frame([&] { wheelAt(middle, 1); });  // to 100 and more pixels a cell
        deepest = w.view().screenPixelsPerCell();
        zoomedView = view->size();
        mouse(QEvent::MouseButtonPress, middle, Qt::MiddleButton);
        QPointF at = middle;
        for (int i = 0; i < 40; ++i) {
            const QPointF by(i < 20 ? -25 : 20, i % 2 ? 15 : -10);
            at += by;
            frame([&] { mouse(QEvent::MouseMove, at, Qt::MiddleButton); });
        }
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
        for (int i = 0; i < 24; ++i) frame([&] { wheelAt(middle, -1); });  // back to the whole grid
        backToFit = w.view().isFitted();
    };
    zoomPanZoomOut();
    const std::vector<double> plainFrames = frames, plainFrameCpu = frameCpu;

    // The same with the colours following the cells in view and isobaths at 20 levels over
    // the grid's range.
    geoui::MainWindow::ViewSettings stretched = w.viewSettings();
    stretched.colours = {{geo::ColourRangeKind::view, 0, 0}, geo::Palette::ocean};
    const double low = geo::gridMinimum(matrix), high = geo::gridMaximum(matrix);
    stretched.isobaths = true;
    stretched.isobathLevels = {(high - low) / 21, {}};
    for (int k = 1; k <= 20; ++k) stretched.isobathLevels.levels.push_back(low + (high - low) * k / 21);
    w.applyViewSettings(stretched);
    QApplication::processEvents();
    zoomPanZoomOut();
    const std::vector<double> stretchedFrames = frames, stretchedFrameCpu = frameCpu;
    frames = plainFrames;
    frameCpu = plainFrameCpu;
    auto percentile = [](std::vector<double> v, double p) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()))];
    };

    std::printf("First image %.0f ms (event loop ran %d times, longest gap %lld ms)\n", firstImageMs, image.turns,
                static_cast<long long>(image.longest));
    std::printf("  plain pass writing a pixel per cell: %.1f ms into a new picture, %.1f ms into one in memory\n",
                plainFreshMs, plainMs);
    std::printf("  first image / plain pass into a new picture = %.2f (target < 3)\n", firstImageMs / plainFreshMs);
    std::printf("  colouring alone %.1f ms (%.2f x the plain pass); a later redraw %.1f ms (%.2f x)\n", colourMs,
                colourMs / plainMs, redrawMs, redrawMs / plainMs);
    std::printf("  processor time: plain pass %.1f ms, colouring %.1f ms (%.2f x), a later redraw %.1f ms (%.2f x)\n",
                plainCpu, colourCpu, colourCpu / plainCpu, redrawCpu, redrawCpu / plainCpu);
    const double shadingMs = shadedRedrawMs - redrawMs, shadingCpu = shadedRedrawCpu - redrawCpu;
    std::printf(
        "Shaded relief of %d x %d cells: a redraw with it %.1f ms, %.1f ms more than without = %.2f x the plain "
        "pass (target <= 3); processor time %.1f ms more = %.2f x; the shading as a pass of its own %.1f ms (%.2f x)\n",
        rows, cols, shadedRedrawMs, shadingMs, shadingMs / plainMs, shadingCpu, shadingCpu / plainCpu, shadeMs,
        shadeMs / plainMs);
    std::printf("Edit region's volumes on the status bar, the whole %d x %d grid as the region (\"%s\"):\n", rows, cols,
                qPrintable(volumesText));
    std::printf(
        "  after an edit: %.1f ms (processor time %.1f ms; target <= 50 ms); the edit with its redraw and "
        "volumes %.1f ms (processor time %.1f ms)\n",
        volumesMs, volumesCpu, editMs, editCpu);
    std::printf(
        "  a redraw of the difference picture %.1f ms = %.2f x the plain pass, %.2f x a depth redraw; processor "
        "time %.1f ms\n",
        differenceRedrawMs, differenceRedrawMs / plainMs, differenceRedrawMs / redrawMs, differenceCpu);
    std::printf("A brush dab of radius 10 cells with its redraw: %.1f ms (processor time %.1f ms; target <= 16 ms)\n",
                dabMs, dabCpu);
    std::printf(
        "Zoom in, pan, zoom out: %zu frames, the whole grid %d x %d pixels, zoomed %d x %d, down to %.0f "
        "screen pixels a cell%s\n",
        frames.size(), view->width(), view->height(), zoomedView.width(), zoomedView.height(), deepest,
        backToFit ? ", back to the whole grid" : "");
    std::printf(
        "  frame time median %.2f ms, 95th percentile %.2f ms, longest %.2f ms (target: median <= 8, "
        "95th <= 16)\n",
        percentile(frames, 0.5), percentile(frames, 0.95), percentile(frames, 1));
    std::printf("  processor time a frame: median %.2f ms, 95th percentile %.2f ms\n", percentile(frameCpu, 0.5),
                percentile(frameCpu, 0.95));
    std::printf(
        "The same with the colours following the cells in view (ocean palette) and isobaths at 20 levels:\n"
        "  frame time median %.2f ms, 95th percentile %.2f ms, longest %.2f ms (target: median <= 8, 95th <= 16); "
        "processor time median %.2f ms, 95th percentile %.2f ms\n",
        percentile(stretchedFrames, 0.5), percentile(stretchedFrames, 0.95), percentile(stretchedFrames, 1),
        percentile(stretchedFrameCpu, 0.5), percentile(stretchedFrameCpu, 0.95));
    return 0;
}
