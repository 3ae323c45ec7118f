#pragma once
// A PNG encoder for the CLI, which links no drawing toolkit: 8-bit RGB, no interlace,
// rows given one at a time and deflated straight into the output, so that a picture of
// tens of millions of pixels needs no second copy.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace geo {
class AtomicFileWriter;
}

namespace cli {

class PngWriter {
public:
    // Writes the signature and the header chunk. Throws std::invalid_argument for a size
    // outside 1 .. 2^31 - 1 in either direction.
    PngWriter(geo::AtomicFileWriter& out, int width, int height);
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;
    ~PngWriter();

    // The next row, north first: `width` pixels as the core's colouring gives them, red in
    // the lowest byte, then green, then blue (the top byte is ignored).
    // Throws std::logic_error past the last row.
    void writeRow(const std::uint32_t* pixels);

    // After the last row: the end of the image data and the end chunk. Throws
    // std::logic_error when rows are missing. The caller then commits the file.
    void finish();

private:
    void deflateInto(int flush);
    void writeChunk(const char type[4], const unsigned char* data, std::size_t size);

    struct Stream;
    geo::AtomicFileWriter& out_;
    std::unique_ptr<Stream> z_;
    int width_;
    int height_;
    int rowsWritten_ = 0;
    std::vector<unsigned char> row_;    // filter byte + RGB of one row
    std::vector<unsigned char> chunk_;  // deflated bytes waiting for their chunk
};

}  // namespace cli
