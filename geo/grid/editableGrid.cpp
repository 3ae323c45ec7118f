#include "editableGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "fieldScan.h"
#include "lineEnds.h"
#include "parallel.h"
#include "rasterProbe.h"
#include "systemMemory.h"
#include "textReader.h"
#include "numberText.h"

namespace geo {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();


EditCellMatrix allocateGrid(int rows, int cols, std::size_t dataBytes, NumberFormat format) {
    checkGridSize(rows, cols, dataBytes, availableMemory(), format);
    try {
        return EditCellMatrix(rows, cols);
    } catch (const std::bad_alloc&) {
        throw std::length_error("Not enough memory for a grid of " + intToText(rows) + " rows and " + intToText(cols) +
                                " columns (" + memoryText(static_cast<double>(rows) * cols * sizeof(EditCell), format) +
                                ")");
    }
}

// What a field becomes: the no-data rules, the cellvalue factor and the import limits.
struct CellRules {
    bool esri = false;
    std::string_view nodataText;
    bool bigNodata = false;  // |nodataValue| > 1,000,000: larger numbers are no data too
    double absNodata = 0;
    double cellvalue = 1;
    double maxDepth = 0;
    double maxHeight = 0;
    NumberFormat format;

    // False when the field is neither a number nor a no-data token. A plain decimal comes
    // already read (plainValue).
    bool value(std::string_view s, bool plain, double plainValue, float& out) const {
        // The first character settles most comparisons without a call.
        if (esri && s.size() == nodataText.size() && !s.empty() && s[0] == nodataText[0] && s == nodataText) {
            out = kNaN;
            return true;
        }
        double v = plainValue;
        if (!plain && (!tryTextToFloat(s, format, v) || !std::isfinite(v))) {
            // The no-data mark our own semicolon and xyz exports write.
            if (!esri && s.size() == 1 && s[0] == 'n') {
                out = kNaN;
                return true;
            }
            return false;
        }
        if (esri && bigNodata && std::fabs(v) > absNodata) {
            out = kNaN;
            return true;
        }
        if (esri) v *= cellvalue;
        // Beyond what a cell holds is beyond any limit: no data, never an infinite cell.
        const auto f = static_cast<float>(v);
        out = (v > maxDepth || v < -maxHeight || std::isinf(f)) ? kNaN : f;
        return true;
    }
};

// The field at a line and column of the file (both from 1) is not a number.
[[noreturn]] void throwNotANumber(const std::string& text, std::size_t line, std::size_t column) {
    throw ConvertError("'" + shownText(text) + "' at line " + intToText(static_cast<std::int64_t>(line)) +
                           ", column " + intToText(static_cast<std::int64_t>(column)) +
                           " is not a valid floating point value",
                       text);
}

// Where a field's text starts in its line, from 1. Fields are views into the line except
// a quoted one with doubled quotes (its text made anew) and the empty field after a final
// delimiter.
std::size_t columnOf(std::string_view field, std::string_view line) {
    const char* const begin = line.data();
    if (field.data() >= begin && field.data() <= begin + line.size())
        return static_cast<std::size_t>(field.data() - begin) + 1;
    if (field.empty()) return line.size() + 1;
    const std::size_t at = line.find(field.substr(0, field.find('"')));
    return at == std::string_view::npos ? 1 : at + 1;
}

// The outcome of parsing one stretch of the text.
struct ChunkResult {
    std::size_t fields = 0;  // every field of the stretch, converted or not
    std::size_t stored = 0;  // fields handed to the sink: those below the limit
    bool anyData = false;    // a stored value is neither NaN nor 0
    std::size_t lines = 0;   // lines of the stretch, empty ones included
    bool failed = false;     // field number failedAt is not a number
    std::size_t failedAt = 0;
    std::string failedText;
    std::size_t failedLine = 0;    // its line in the stretch, from 0
    std::size_t failedColumn = 0;  // its column in that line, from 1
    bool ragged = false;  // line number raggedLine has raggedFields fields, not the expected count
    std::size_t raggedLine = 0;
    std::size_t raggedFields = 0;
};

constexpr std::size_t kReleaseEvery = std::size_t{8} << 20;

// Parses the lines of text[begin, end) by the reader's line rule (CR, LF or CR LF) and
// the field rule of forEachField. Field q of the stretch is converted and goes to
// sink(q, value) while q is below limit and no field has failed; later fields are only
// counted. A line whose field count is neither 0 nor perLine (when perLine is not 0) is
// noted once. Pages behind the reading position are released as it goes.
template <class Sink>
ChunkResult parseChunk(const TextReader& reader, std::size_t begin, std::size_t end, char delimiter,
                       const CellRules& rules, std::size_t limit, std::size_t perLine, Sink&& sink) {
    ChunkResult res;
    const std::string_view text = reader.text();
    const char* const base = text.data();
    std::string scratch;
    std::size_t pos = begin;
    std::size_t released = begin;
    std::size_t convertUpTo = limit;
    float v = 0;
    const std::string_view stretch = text.substr(0, end);
    LineEndFinder ends;
    while (pos < end) {
        const std::size_t stop = ends.stopOf(stretch, pos);
        const std::string_view line(base + pos, stop - pos);
        const std::size_t next = afterLineBreak(stretch, stop);

        const std::size_t before = res.fields;
        detail::forEachNumberField(trimmed(line), delimiter, scratch,
                                   [&](std::string_view field, bool plain, double plainValue) {
                                       if (res.fields < convertUpTo) {
                                           if (rules.value(field, plain, plainValue, v)) {
                                               sink(res.fields, v);
                                               res.stored = res.fields + 1;
                                               res.anyData |= v != 0.0f && v == v;  // neither zero nor no data
                                           } else {
                                               res.failed = true;
                                               res.failedAt = res.fields;
                                               res.failedText = std::string(field);
                                               res.failedLine = res.lines;
                                               res.failedColumn = columnOf(field, line);
                                               convertUpTo = 0;
                                           }
                                       }
                                       ++res.fields;
                                   });
        const std::size_t n = res.fields - before;
        if (perLine != 0 && n != 0 && n != perLine && !res.ragged) {
            res.ragged = true;
            res.raggedLine = res.lines;
            res.raggedFields = n;
        }
        ++res.lines;
        pos = next;
        if (pos - released >= kReleaseEvery) {
            reader.releasePages(released, pos);
            released = pos;
        }
    }
    reader.releasePages(released, pos);
    return res;
}

// Fields of one later stretch, kept until the stretches before it have been counted.
class FieldStore {
public:
    FieldStore() = default;
    FieldStore(const FieldStore&) = delete;
    FieldStore& operator=(const FieldStore&) = delete;
    ~FieldStore() { release(); }

    void push(std::size_t q, float v) {
        if ((q & (kBlock - 1)) == 0) {
            blocks_.reserve(blocks_.size() + 1);
            blocks_.push_back(static_cast<float*>(allocateLarge(kBlock * sizeof(float))));
        }
        blocks_.back()[q & (kBlock - 1)] = v;
    }
    // Copies fields [0, n) to out[0..n) and frees the store; true when one of them is
    // neither NaN nor 0.
    bool moveTo(EditCell* out, std::size_t n) {
        bool anyData = false;
        for (std::size_t b = 0; b < blocks_.size() && b * kBlock < n; ++b) {
            const std::size_t count = std::min(kBlock, n - b * kBlock);
            const float* in = blocks_[b];
            for (std::size_t i = 0; i < count; ++i) {
                out[b * kBlock + i].base = in[i];
                anyData |= in[i] != 0.0f && in[i] == in[i];
            }
        }
        release();
        return anyData;
    }

private:
    void release() {
        for (float* b : blocks_) freeLarge(b, kBlock * sizeof(float));
        blocks_.clear();
    }
    // Blocks of 4 MB: whole huge pages (a smaller block would still take a 2 MB page),
    // and a power of two for the index arithmetic.
    static constexpr std::size_t kBlock = (std::size_t{4} << 20) / sizeof(float);
    std::vector<float*> blocks_;
};

// allocateGrid, for a big grid on a helper thread while this one keeps the window
// painting (reports of no rows filled yet): the grid's memory is touched for the first
// time as it is allocated, which for hundreds of megabytes took long enough to freeze the
// window.
EditCellMatrix allocateGridReporting(int rows, int cols, std::size_t dataBytes, NumberFormat format,
                                     Progress& progress) {
    constexpr double kHelperFromCells = 4 << 20;
    if (static_cast<double>(rows) * static_cast<double>(cols) < kHelperFromCells)
        return allocateGrid(rows, cols, dataBytes, format);
    checkGridSize(rows, cols, dataBytes, availableMemory(), format);
    EditCellMatrix m;
    std::exception_ptr error;
    std::atomic<bool> done{false};
    std::thread helper([&] {
        try {
            m = allocateGrid(rows, cols, dataBytes, format);
        } catch (...) {
            error = std::current_exception();
        }
        done.store(true, std::memory_order_release);
    });
    struct JoinOnExit {
        std::thread& t;
        ~JoinOnExit() { t.join(); }
    } join{helper};
    while (!done.load(std::memory_order_acquire)) {
        progress.report(0, rows);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (error) std::rethrow_exception(error);
    return m;
}

// What the fill found besides the cells.
struct FillSummary {
    std::size_t fields = 0;
    bool anyData = false;  // some cell holds a value that is neither NaN nor 0
    bool ragged = false;
    std::size_t raggedLine = 0;  // counted from the first data line, 0-based
    std::size_t raggedFields = 0;
};

// Fills m from the data text that starts at `begin`: the stream fill, with the text
// split between threads when it is large. Stretches after the first are parsed into
// their own stores and placed once the fields before them are counted, so the cells are
// exactly those of one reading from the start. Throws the first conversion error in
// stream order that falls inside the grid, naming its line (the text at `begin` is line
// firstLine of the file) and column.
FillSummary fillGrid(TextReader& reader, std::size_t begin, std::size_t firstLine, char delimiter,
                     const CellRules& rules, std::size_t perLine, EditCellMatrix& m, Progress& progress,
                     const FillOptions& fill) {
    const std::string_view text = reader.text();
    const std::size_t end = text.size();
    const std::size_t limit = m.size();
    EditCell* cells = m.data();
    const int cols = m.cols();

    // Each thread takes at least parallelMinBytes of text.
    const unsigned threads = threadsFor(end - begin, fill.parallelMinBytes, fill.maxThreads);
    // Cells the other stretches have read so far, so that the bar shows the whole file's
    // rows and not only the first stretch's.
    std::vector<std::atomic<std::size_t>> othersDone(threads);
    auto rowsDone = [&](int ownRows) {
        std::size_t others = 0;
        for (unsigned t = 1; t < threads; ++t) others += othersDone[t].load(std::memory_order_relaxed);
        const std::size_t rows =
            static_cast<std::size_t>(ownRows) + others / static_cast<std::size_t>(std::max(cols, 1));
        return static_cast<int>(std::min(rows, static_cast<std::size_t>(std::max(m.rows(), 0))));
    };

    // The first stretch fills the grid directly and reports progress every 50 rows.
    const int rows = m.rows();
    int j = 0, i = 0;
    auto direct = [&](std::size_t q, float v) {
        cells[q].base = v;
        if (++j == cols) {
            j = 0;
            if (++i % 50 == 0) progress.report(threads == 1 ? i : rowsDone(i), rows);
        }
    };

    std::vector<std::size_t> bounds(threads + 1);
    bounds[0] = begin;
    bounds[threads] = end;
    for (unsigned t = 1; t < threads; ++t)
        bounds[t] = lineStartAtOrAfter(text, bounds[t - 1], begin + (end - begin) / threads * t);

    std::vector<FieldStore> stores(threads);
    std::vector<ChunkResult> results(threads);
    std::vector<std::exception_ptr> errors(threads);
    std::atomic<unsigned> finished{0};
    std::mutex finishing;
    std::condition_variable allFinished;
    ThreadGroup workers;  // joined on every way out, before what they write to goes
    workers.threads.reserve(threads - 1);
    for (unsigned t = 1; t < threads; ++t) {
        workers.threads.emplace_back([&, t] {
            try {
                results[t] = parseChunk(reader, bounds[t], bounds[t + 1], delimiter, rules, limit, perLine,
                                        [&](std::size_t q, float v) {
                                            stores[t].push(q, v);
                                            if ((q & 0xFFFF) == 0) othersDone[t].store(q, std::memory_order_relaxed);
                                        });
            } catch (...) {
                errors[t] = std::current_exception();
            }
            othersDone[t].store(results[t].fields, std::memory_order_relaxed);
            {
                const std::lock_guard<std::mutex> lock(finishing);
                finished.fetch_add(1, std::memory_order_release);
            }
            allFinished.notify_one();
        });
    }
    try {
        results[0] = parseChunk(reader, bounds[0], bounds[1], delimiter, rules, limit, perLine, direct);
    } catch (...) {
        errors[0] = std::current_exception();
    }
    // Keep the window painting while the other stretches finish, and go on as soon as they
    // have: a small text split between threads must not wait out a whole pause.
    for (std::unique_lock<std::mutex> lock(finishing); finished.load(std::memory_order_acquire) < threads - 1;) {
        lock.unlock();
        progress.report(rowsDone(i), rows);
        lock.lock();
        allFinished.wait_for(lock, std::chrono::milliseconds(5),
                             [&] { return finished.load(std::memory_order_acquire) >= threads - 1; });
    }
    workers.joinAll();
    if (threads > 1) progress.report(rowsDone(i), rows);

    FillSummary sum;
    std::size_t lines = 0;
    for (unsigned t = 0; t < threads; ++t) {
        if (errors[t]) std::rethrow_exception(errors[t]);
        const ChunkResult& r = results[t];
        const std::size_t k = sum.fields;  // fields before this stretch
        if (t == 0)
            sum.anyData = r.anyData;  // the first stretch stores inside the grid only
        else if (k < limit && stores[t].moveTo(cells + k, std::min(r.stored, limit - k)))
            sum.anyData = true;
        if (r.failed && k + r.failedAt < limit)
            throwNotANumber(r.failedText, firstLine + lines + r.failedLine, r.failedColumn);
        if (r.ragged && !sum.ragged) {
            sum.ragged = true;
            sum.raggedLine = lines + r.raggedLine;
            sum.raggedFields = r.raggedFields;
        }
        sum.fields += r.fields;
        lines += r.lines;
    }
    return sum;
}

}  // namespace

void checkGridSize(int rows, int columns, std::size_t dataBytes, std::uint64_t availableBytes, NumberFormat format) {
    const std::string size = intToText(rows) + " rows and " + intToText(columns) + " columns";
    if (rows < 0 || columns < 0) throw std::length_error("The grid size of " + size + " is not valid");
    const double cells = static_cast<double>(rows) * static_cast<double>(columns);
    // A value takes at least a character and a separator.
    const double values = static_cast<double>(dataBytes / 2 + 1);
    if (cells > kPlausibleCells && cells > kMostCellsPerValue * values)
        throw std::length_error("The file declares a grid of " + size + " (" + intToText(static_cast<std::int64_t>(cells)) +
                                " cells), far more than its " + intToText(static_cast<std::int64_t>(dataBytes)) +
                                " bytes of values can hold");
    const double bytes = cells * sizeof(EditCell);
    if (availableBytes > 0 && bytes > static_cast<double>(availableBytes))
        throw std::length_error("A grid of " + size + " needs " + memoryText(bytes, format) +
                                " of memory, more than is available (" +
                                memoryText(static_cast<double>(availableBytes), format) + ")");
}

void EditableGrid::fillFromText(TextReader& text, const RasterLayout& layout, const ImportLimits& limits,
                                NumberFormat format, RasterHeader& header, const LocationChoice& location, Progress& progress,
                                Messages& messages, const FillOptions& fill) {
    ProgressScope scope(progress);
    // Earlier passes (line counting) touched the whole text; let it go before the grid
    // takes its memory.
    text.releasePages(0, text.text().size());
    text.rewind();
    for (int h = 0; h < layout.headerRows; ++h) text.readLine();
    EditCellMatrix m =
        allocateGridReporting(layout.rows, layout.columns, text.text().size() - text.position(), format, progress);
    progress.report(0, layout.rows);

    CellRules rules;
    rules.esri = header.isEsri;
    rules.nodataText = header.nodataText;
    rules.absNodata = std::fabs(static_cast<double>(header.nodataValue));
    rules.bigNodata = rules.absNodata > RasterHeader::kBigNodata;
    rules.cellvalue = header.cellvalue;
    rules.maxDepth = limits.maxDepth;
    rules.maxHeight = limits.maxHeight;
    rules.format = format;
    // Rows of a bare matrix are lines; an ESRI file may wrap a row over several lines.
    const auto perLine = static_cast<std::size_t>(header.isEsri ? 0 : std::max(layout.columns, 0));
    const FillSummary sum =
        fillGrid(text, text.position(), static_cast<std::size_t>(std::max(layout.headerRows, 0)) + 1, layout.delimiter,
                 rules, perLine, m, progress, fill);

    // The fill takes the values as one stream whatever the file's shape; say when the
    // shape does not match, since values then sit in other cells than the file shows.
    const std::string size = intToText(m.rows()) + " rows and " + intToText(m.cols()) + " columns";
    if (sum.ragged)
        messages.information("Line " + intToText(static_cast<std::int64_t>(layout.headerRows + sum.raggedLine + 1)) +
                             " has " + intToText(static_cast<std::int64_t>(sum.raggedFields)) +
                             " values where the first data line has " + intToText(layout.columns) +
                             ": the values fill the grid row after row as one stream");
    // A file without any value is reported by the not-parsed message alone.
    if (sum.fields > 0 && sum.fields < m.size())
        messages.information("The file has " + intToText(static_cast<std::int64_t>(sum.fields)) +
                             " values for a grid of " + size + ": the cells without a value are 0");
    if (m.size() > 0 && sum.fields > m.size())
        messages.information("The file has " + intToText(static_cast<std::int64_t>(sum.fields)) +
                             " values for a grid of " + size + ": the values beyond the last cell are ignored");

    // The fill saw every stored value, and cells it did not reach stay 0: the same
    // answer as isAllNaNOrZero without another pass over the grid.
    if (!sum.anyData) messages.information(kMsgFileNotParsed);

    RasterHeader newHeader = header;
    ImportLocation newLocation(location);
    if (newHeader.isEsri && newLocation.hasZone() && newLocation.positionsInDegrees) {
        newLocation.setCornerFromHeader(newHeader);
        // One grid at a time besides the result: the flat copy replaces the cells.
        FloatMatrix flat = editedValues(m);
        m.clear();
        const FloatMatrix reshaped = newLocation.regridOntoUtm(flat, newHeader, messages);
        flat.clear();
        m = toEditCells(reshaped);
    }
    matrix = std::move(m);
    header = std::move(newHeader);
}

float EditableGrid::valueAt(int i, int j) const { return matrix.at(j, i).val(); }

namespace {

__extension__ typedef __int128 Wide;

// The rule's crossing of edge a-b with row y. The product of the two whole-number
// differences is formed exactly: in 64 bits, or in 128 where 32-bit vertices far apart
// (33-bit differences) need it.
inline double crossingX(const CellPoint& a, const CellPoint& b, int y) {
    const std::int64_t dx = static_cast<std::int64_t>(b.X) - a.X, dy = static_cast<std::int64_t>(y) - a.Y;
    std::int64_t product;
    const double num = __builtin_mul_overflow(dx, dy, &product) ? static_cast<double>(static_cast<Wide>(dx) * dy)
                                                                : static_cast<double>(product);
    return a.X + num / static_cast<double>(static_cast<std::int64_t>(b.Y) - a.Y);
}

}  // namespace

bool EditableGrid::pointInPolygon(const CellPolygon& v, int x, int y) {
    bool inside = false;
    const std::size_t n = v.size();
    for (std::size_t k = 0, l = n - 1; k < n; l = k++) {
        if ((v[k].Y > y) != (v[l].Y > y)) {
            if (x < crossingX(v[k], v[l], y)) inside = !inside;
        }
    }
    return inside;
}

namespace {

// The polygon's bounding box within a grid of rows x columns. Every crossing of the rule
// lies within the polygon's x range and every counted edge within its y range, so cells
// outside the box are never inside.
std::optional<CellRange> boxWithin(const CellPolygon& v, int rows, int columns) {
    if (v.empty() || rows <= 0 || columns <= 0) return std::nullopt;
    int minX = v[0].X, maxX = v[0].X, minY = v[0].Y, maxY = v[0].Y;
    for (const CellPoint& p : v) {
        minX = std::min(minX, p.X);
        maxX = std::max(maxX, p.X);
        minY = std::min(minY, p.Y);
        maxY = std::max(maxY, p.Y);
    }
    const int x0 = std::max(minX, 0), x1 = std::min(maxX, columns - 1);
    const int y0 = std::max(minY, 0), y1 = std::min(maxY, rows - 1);
    if (x0 > x1 || y0 > y1) return std::nullopt;
    return CellRange{x0, x1, y0, y1};
}

}  // namespace

std::optional<CellRange> EditableGrid::cellsAround(const CellPolygon& v) const {
    return boxWithin(v, matrix.rows(), matrix.cols());
}

std::vector<CellRun> EditableGrid::insideRuns(const CellPolygon& v, int rows, int columns) {
    std::vector<CellRun> runs;
    const std::optional<CellRange> box = boxWithin(v, rows, columns);
    if (!box) return runs;
    const int x0 = box->firstColumn, x1 = box->lastColumn;
    const int y0 = box->firstRow, y1 = box->lastRow;

    // Per row, the crossings of the rule sorted once. A whole x has passed crossing c when
    // c <= x, that is from ceil(c) on; cell x is inside when an odd number of crossings
    // lie strictly right of it. So the inside changes only at the ceilings, and the
    // stretches between them are the runs: the same cells as testing each one.
    const std::size_t n = v.size();
    std::vector<double> xs;
    xs.reserve(n);
    for (int y = y0; y <= y1; ++y) {
        xs.clear();
        for (std::size_t k = 0, l = n - 1; k < n; l = k++) {
            if ((v[k].Y > y) != (v[l].Y > y)) {
                xs.push_back(crossingX(v[k], v[l], y));
            }
        }
        if (xs.empty()) continue;
        std::sort(xs.begin(), xs.end());
        // Where crossing k is passed, clamped to the box: x0 when already passed at its
        // left edge, x1 + 1 when not passed within it.
        auto passedFrom = [&](double c) {
            if (c <= x0) return x0;
            if (c > x1) return x1 + 1;
            return static_cast<int>(std::ceil(c));
        };
        int from = x0;  // start of the stretch where `passed` crossings are passed
        for (std::size_t passed = 0; passed <= xs.size(); ++passed) {
            const int to = passed < xs.size() ? passedFrom(xs[passed]) : x1 + 1;
            if ((xs.size() - passed) % 2 == 1 && from < to) {
                if (!runs.empty() && runs.back().row == y && runs.back().lastColumn + 1 == from)
                    runs.back().lastColumn = to - 1;
                else
                    runs.push_back({y, from, to - 1});
            }
            from = std::max(from, to);
        }
    }
    return runs;
}

template <class Edit>
void EditableGrid::editInside(const CellPolygon& v, Edit edit) {
    const std::size_t columns = static_cast<std::size_t>(matrix.cols());
    for (const CellRun& run : insideRuns(v, matrix.rows(), matrix.cols())) {
        EditCell* row = matrix.data() + static_cast<std::size_t>(run.row) * columns;
        for (int x = run.firstColumn; x <= run.lastColumn; ++x) edit(row[x]);
    }
}

void EditableGrid::raiseTerrain(double metres, const CellPolygon& region) {
    editInside(region, [metres](EditCell& c) { c.diff = static_cast<float>(static_cast<double>(c.diff) - metres); });
}

void EditableGrid::setDepth(double depth, const CellPolygon& region) {
    editInside(region, [depth](EditCell& c) { c.diff = static_cast<float>(depth - static_cast<double>(c.base)); });
}

void EditableGrid::resetEdits() {
    for (EditCell& c : matrix.cells()) c.diff = 0.0f;
}

}  // namespace geo
