#pragma once
// Progress of long work, as one small object. The core reports at fixed checkpoints and
// calls yield() there; the window's adapter lets pending events run (so Cancel buttons
// and timers work), the CLI's draws a terminal line, and the default does nothing.
// Cancel is not part of this object: it is the TWrappedBool cell the caller shares.

#include <cstdint>
#include <string>

namespace geo {

// Colours are 32-bit values with red in the lowest byte, then green, then blue.
using Colour = std::uint32_t;
constexpr Colour rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<Colour>(r) | (static_cast<Colour>(g) << 8) | (static_cast<Colour>(b) << 16);
}
constexpr std::uint8_t redOf(Colour c) { return c & 0xFF; }
constexpr std::uint8_t greenOf(Colour c) { return (c >> 8) & 0xFF; }
constexpr std::uint8_t blueOf(Colour c) { return (c >> 16) & 0xFF; }

class Progress {
public:
    virtual ~Progress() = default;

    // The progress bar.
    virtual void setColour(Colour) {}
    virtual void setMaximum(int) {}
    virtual void setPosition(int) {}
    virtual void setStep(int) {}
    virtual void stepIt() {}        // one step of the set size; past the maximum it wraps to 0
    virtual void stepBy(int) {}
    virtual void show() {}
    virtual void hide() {}

    // The information line beside the bar (vector import).
    virtual void setText(const std::string&) {}
    virtual void showText() {}
    virtual void hideText() {}

    // The periodic progress timer of the vector import dialog.
    virtual void setTimerEnabled(bool) {}

    // A checkpoint: pending window events may run here.
    virtual void yield() {}
};

// The do-nothing progress, for callers that want none.
inline Progress& noProgress() {
    static Progress none;
    return none;
}

}  // namespace geo
