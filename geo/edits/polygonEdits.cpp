/*
 * Turns the raise, lower and set-depth edits into text and stored fields and back, and has the
 * diff that each edit would produce tested for overflow. The parsers fill in the number only and
 * leave the region empty.
 */
#include "polygonEdits.h"

#include <cmath>
#include <stdexcept>

#include "errors.h"
#include "userMessages.h"

namespace geo {

std::string ChangeHeight::describe(NumberFormat format) const {
    return (metres < 0 ? "Lower " : "Raise ") + edits::metresText(std::fabs(metres), format);
}

// The lambda gives the diff a cell would get. Depth shrinks as terrain rises, so raising by 2
// turns a diff of 0.5 into -1.5.
void ChangeHeight::check(const EditableGrid& grid) const {
    edits::refuseOverflow(describe(NumberFormat{}), grid, region,
                          [&](const EditCell& c) { return static_cast<double>(c.diff) - metres; });
}

// Only the size is stored, since the operation's name carries the sign: metres -3 is written as 3,
// and read makes it -3 again under "lower".
void ChangeHeight::write(StepFieldsOut& out) const { out.number("metres", std::fabs(metres)); }

ChangeHeight ChangeHeight::read(std::string_view op, const StepFieldsIn& in) {
    const double m = in.number("metres");
    return ChangeHeight{op == "raise" ? m : -m, {}};
}

std::optional<ChangeHeight> ChangeHeight::fromOperation(std::string_view name, std::optional<std::string_view> value,
                                                        NumberFormat format) {
    // A foreign name gives nullopt and not an exception, so a caller can tell it from a bad value.
    if (name != "raise" && name != "lower") return std::nullopt;
    if (!value)
        throw std::invalid_argument("Operation '" + std::string(name) + "' needs a value in metres: " +
                                    std::string(name) + ":M");
    const double m = textToFloat(*value, format);
    return ChangeHeight{name == "raise" ? m : -m, {}};
}

std::string SetDepth::describe(NumberFormat format) const { return "Set depth " + edits::metresText(depth, format); }

void SetDepth::check(const EditableGrid& grid) const {
    // The cell's present diff plays no part: base 12 and depth 10 give -2 whatever was edited
    // before.
    edits::refuseOverflow(describe(NumberFormat{}), grid, region,
                          [&](const EditCell& c) { return depth - static_cast<double>(c.base); });
}

std::optional<SetDepth> SetDepth::fromOperation(std::string_view name, std::optional<std::string_view> value,
                                                NumberFormat format) {
    if (name != "set") return std::nullopt;
    return SetDepth{depthFromText(value.value_or(""), format), {}};
}

double depthFromText(std::string_view text, NumberFormat format) {
    if (!isNumeric(text, format)) throw Refusal(kMsgEnterValidDepth);
    return textToFloat(text, format);
}

}  // namespace geo
