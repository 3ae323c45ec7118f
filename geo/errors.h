#pragma once
// The core's failures: exceptions whose what() is the message for the user, thrown where
// the failure is found and caught once per command. The window shows a refusal in an
// information box and every other failure in its error report; the CLI prints
// "error: TEXT" and ends with exit code 1.
//
// Besides these: a file that cannot be read or written is a std::system_error naming the
// file, an index outside a matrix std::out_of_range, a size that cannot be held
// std::length_error. Cancel is no failure: a cancelled routine returns (see progress.h).

#include <stdexcept>
#include <string>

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
