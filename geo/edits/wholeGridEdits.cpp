/*
 * Matches an operation word to the whole-grid edits and hands back the edit it names. The four
 * functions build a default edit and pass it to one shared helper, which gives nothing for a word
 * that is not that edit's.
 */
#include "wholeGridEdits.h"

namespace geo {

namespace {

// A plain operation: its value when the name is one of its operations, refused with a value.
template <class K>
std::optional<K> plain(std::string_view name, std::optional<std::string_view> value, K edit) {
    // The name is compared first, so a value is refused only for a word that matches.
    if (name != edit.operation()) return std::nullopt;
    edits::refuseValue(name, value);
    return edit;
}

}  // namespace

std::optional<ResetEdits> ResetEdits::fromOperation(std::string_view name, std::optional<std::string_view> value,
                                                    NumberFormat) {
    return plain(name, value, ResetEdits{});
}

std::optional<ReverseHeights> ReverseHeights::fromOperation(std::string_view name,
                                                            std::optional<std::string_view> value, NumberFormat) {
    return plain(name, value, ReverseHeights{});
}

std::optional<Mirror> Mirror::fromOperation(std::string_view name, std::optional<std::string_view> value,
                                            NumberFormat) {
    // An edit's operation word follows its axis, so "mirror-ns" fails here and matches on the
    // second try.
    if (auto m = plain(name, value, Mirror{MirrorAxis::eastWest})) return m;
    return plain(name, value, Mirror{MirrorAxis::northSouth});
}

std::optional<RotateClockwise> RotateClockwise::fromOperation(std::string_view name,
                                                              std::optional<std::string_view> value, NumberFormat) {
    return plain(name, value, RotateClockwise{});
}

}  // namespace geo
