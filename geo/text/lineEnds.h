#pragma once
// The line rule of every text the program reads: a line ends at CR, LF or CR LF (one
// break), and a break at the very end of the text makes no extra line.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace geo {

// The start of the line after a line that ends at `stop` (its CR or LF, or the end of the
// text).
inline std::size_t afterLineBreak(std::string_view text, std::size_t stop) {
    if (stop >= text.size()) return text.size();
    return stop + ((text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n') ? 2 : 1);
}

// The end of the line through pos: its first CR or LF at or after pos, or the end of the text.
inline std::size_t lineStopFrom(std::string_view text, std::size_t pos) {
    while (pos < text.size() && text[pos] != '\n' && text[pos] != '\r') ++pos;
    return std::min(pos, text.size());
}

// The start of the line after the one through pos.
inline std::size_t nextLineStart(std::string_view text, std::size_t pos) {
    return afterLineBreak(text, lineStopFrom(text, pos));
}

// The start of the first whole line at or after pos, for a text whose lines start at
// begin: pos itself when a break ends just before it, never between the CR and LF of
// one break.
inline std::size_t lineStartAtOrAfter(std::string_view text, std::size_t begin, std::size_t pos) {
    if (pos <= begin) return begin;
    return nextLineStart(text, pos - 1);
}

// Where lines end, for a reader that goes through a text line after line: in linear time
// with a bounded look-ahead. The next LF, once found, is remembered, and so is a stretch
// known to hold none, so that a text with CR line ends neither searches the rest of the
// text for every line nor touches (and maps into memory) the whole of it at once. Going
// back (a rewind) starts the search afresh. Holds no pointer into the text: each call is
// given the text, which may have grown at its end since the last.
class LineEndFinder {
public:
    // The end of the line that starts at pos (see lineStopFrom).
    std::size_t stopOf(std::string_view text, std::size_t pos) {
        const std::size_t end = text.size();
        if (pos < from_ || pos > to_ || (!lfFound_ && to_ > end)) {
            from_ = to_ = std::min(pos, end);
            lfFound_ = false;
        }
        if (pos >= end) return end;
        // [pos, to_) holds no LF; with lfFound_, text[to_] is one.
        if (lfFound_) return firstCR(text, pos, to_, to_);
        if (const std::size_t cr = firstCR(text, pos, to_, kNone); cr != kNone) return cr;
        while (to_ < end) {
            const std::size_t start = to_;
            const std::size_t until = std::min(end, start + kWindow);
            if (const void* lf = std::memchr(text.data() + start, '\n', until - start)) {
                to_ = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
                lfFound_ = true;
                return firstCR(text, start, to_, to_);
            }
            to_ = until;
            if (const std::size_t cr = firstCR(text, start, until, kNone); cr != kNone) return cr;
        }
        return end;
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    static constexpr std::size_t kWindow = std::size_t{1} << 20;

    // The first CR in [from, to), or otherwise. The search runs a window ahead and is
    // remembered, so that a text without CRs is searched for them once, not once a line.
    std::size_t firstCR(std::string_view text, std::size_t from, std::size_t to, std::size_t otherwise) {
        if (from >= to) return otherwise;
        if (from < crFrom_ || from > crTo_) {
            crFrom_ = crTo_ = from;
            crFound_ = false;
        }
        if (!crFound_ && crTo_ < to) {
            const std::size_t until = std::min(text.size(), std::max(to, crTo_ + kWindow));
            if (const void* cr = std::memchr(text.data() + crTo_, '\r', until - crTo_)) {
                crTo_ = static_cast<std::size_t>(static_cast<const char*>(cr) - text.data());
                crFound_ = true;
            } else {
                crTo_ = until;
            }
        }
        return crFound_ && crTo_ < to ? crTo_ : otherwise;
    }

    std::size_t from_ = 0, to_ = 0;      // [from_, to_) holds no LF
    bool lfFound_ = false;               // text[to_] is an LF
    std::size_t crFrom_ = 0, crTo_ = 0;  // [crFrom_, crTo_) holds no CR
    bool crFound_ = false;               // text[crTo_] is a CR
};

}  // namespace geo
