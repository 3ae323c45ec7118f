#pragma once
// The one error type of the launcher: the text of a failed step. A step that wraps
// another prefixes its own text, so the printed message reads from the outermost step
// down to the system's own text.

#include <stdexcept>
#include <string>
#include <string_view>

namespace launcher {

class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `prefix` followed by the text of `inner`, e.g. wrapped("failed to load runtime args: ", f).
inline Failure wrapped(std::string_view prefix, const std::exception& inner) {
    return Failure(std::string(prefix) + inner.what());
}

}  // namespace launcher
