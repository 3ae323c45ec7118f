#pragma once
// A text file read as lines: memory-mapped (or held in memory), lines handed out as views,
// rewinding free. The text is UTF-8; a byte-order mark at the start selects the encoding
// (UTF-16 files are converted once on opening) and is not part of the text. Lines by the
// rule of lineEnds.h.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "lineEnds.h"

namespace geo {

class TextReader {
public:
    // Opens the file; throws std::system_error naming the file when it cannot be read. A
    // regular file is mapped; anything else (a pipe, a FIFO, a terminal) is read to its end
    // into memory once, so that it is never opened twice.
    explicit TextReader(const std::string& path);
    // A reader over text already in memory; path names it in messages.
    static TextReader fromText(std::string text, std::string path = {});

    TextReader(TextReader&&) noexcept;
    TextReader& operator=(TextReader&&) noexcept;
    ~TextReader();

    void rewind() { pos_ = 0; }
    bool endOfStream() const { return pos_ >= text_.size(); }
    // The next line without its break; false (and an empty view) at the end of the text.
    bool readLine(std::string_view& line);
    // The next line, or an empty one at the end of the text.
    std::string_view readLine() {
        std::string_view l;
        readLine(l);
        return l;
    }

    std::string_view text() const { return text_; }
    std::size_t position() const { return pos_; }
    void seek(std::size_t pos) { pos_ = pos < text_.size() ? pos : text_.size(); }
    const std::string& path() const { return path_; }

    // Lets the system drop the mapped pages wholly inside text()[from, to) from this
    // process's memory; they are read from the file again when next touched, so the text
    // stays valid. Long loads call it behind their reading position to keep the text out
    // of their peak memory. Text held in memory is left alone. Safe from several threads.
    void releasePages(std::size_t from, std::size_t to) const;

private:
    TextReader() = default;
    void setText(std::string_view raw);

    std::string path_;
    void* map_ = nullptr;
    std::size_t mapSize_ = 0;
    std::string owned_;      // converted or in-memory text
    std::string_view text_;  // the text after the byte-order mark
    std::size_t pos_ = 0;
    LineEndFinder lineEnds_;
};

}  // namespace geo
