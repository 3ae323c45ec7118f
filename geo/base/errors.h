#pragma once
// The core's failures: exceptions whose what() is the message for the user, thrown where
// the failure is found and caught once per command. The window shows a refusal in an
// information box and every other failure in its error report; the CLI prints
// "error: TEXT" and ends with exit code 1.
//
// Besides these: a file that cannot be read or written is a std::system_error naming the
// file, an index outside a matrix std::out_of_range, a size that cannot be held
// std::length_error, memory that cannot be had OutOfMemory (a std::bad_alloc) saying how
// much. Cancel is no failure: a cancelled routine returns (see progress.h).

#include <cstddef>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

namespace geo {

// Every failure of ours.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A check refused what the user typed or chose before any work was done (a range, a
// factor, a depth, a file name, a file that is not what the command reads): nothing
// changed, and the message says what to correct.
class Refusal : public Error {
public:
    using Error::Error;
};

// The memory some work needed could not be had. A std::bad_alloc, so that code that
// handles running out of memory handles this too; what() says how much was needed.
class OutOfMemory : public std::bad_alloc {
public:
    explicit OutOfMemory(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A text from a file or from the user as a message quotes it: on one line (line breaks,
// tabs and other control characters written as \n, \r, \t and \xHH) and, beyond `most`
// characters, cut with "...", so that a bad token of a megabyte or a value holding a line
// break still gives one short error line.
inline std::string shownText(std::string_view text, std::size_t most = 40) {
    std::string out;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80 && characters++ == most) {
            out += "...";
            break;
        }
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// A text that is not a number where one is required. The message names the text.
class ConvertError : public Error {
public:
    ConvertError(const std::string& message, std::string text) : Error(message), text_(std::move(text)) {}
    // The offending text as it was given.
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// A vector import that cannot start with the data and settings it was given.
class ImportError : public Error {
public:
    using Error::Error;
};

// A shape of a shapefile that cannot be read (a truncated or damaged .shp).
class ShapefileError : public Error {
public:
    using Error::Error;
};

}  // namespace geo
