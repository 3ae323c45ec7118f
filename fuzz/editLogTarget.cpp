// Fuzz target: the edit log as a stranger may hand it over. The reader either refuses the
// text with its own error or gives a log that is written back as text that reads as the
// same log; and the steps of a log replay on a small grid of the source's size without
// leaving the grid.
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "editLog.h"
#include "errors.h"
#include "fuzzSupport.h"

namespace {

// NaN never equals itself: a log holding one compares by its text instead.
bool sameSteps(const std::vector<geo::GridEdit>& a, const std::vector<geo::GridEdit>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (!(a[k] == b[k])) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    geo::EditLog log;
    try {
        log = geo::parseEditLog(bytes);
    } catch (const geo::Error&) {
        return 0;  // refused with our message
    }
    const std::string text = geo::editLogText(log);
    geo::EditLog again;
    try {
        again = geo::parseEditLog(text);
    } catch (const geo::Error& e) {
        fuzzing::broken(std::string("a log read does not read back once written: ") + e.what());
    }
    if (!(again.source == log.source)) fuzzing::broken("a log's source reads back changed");
    if (!sameSteps(again.steps, log.steps)) fuzzing::broken("a log's steps read back changed");

    // The replay on a grid of the log's size, where that is small.
    const std::int64_t cells = static_cast<std::int64_t>(log.source.rows) * log.source.columns;
    if (log.source.rows < 1 || log.source.columns < 1 || cells > 4096 || log.steps.size() > 64) return 0;
    geo::EditableGrid grid;
    grid.matrix = geo::EditCellMatrix(log.source.rows, log.source.columns);
    for (std::size_t k = 0; k < grid.matrix.size(); ++k) grid.matrix.data()[k].base = static_cast<float>(k % 7);
    geo::replaySteps(log.steps, grid);
    return 0;
}
