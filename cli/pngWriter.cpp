/*
 * Encodes pixel rows as a PNG stream: the constructor writes the signature and IHDR, each writeRow
 * feeds one packed row to a single zlib stream, and finish ends that stream and writes IEND.
 * Compressed bytes gather in chunk_, which deflateInto sends out as an IDAT chunk whenever it is
 * full. The fill position lives in next_out and avail_out between calls, so chunk borders fall
 * anywhere within the rows. finish belongs after exactly height_ rows.
 */
#include "pngWriter.h"

#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include <zlib.h>

#include "atomicFileWriter.h"

namespace cli {

namespace {

constexpr std::size_t kChunkSize = std::size_t{1} << 18;  // image data per IDAT chunk

// Most significant byte first, as PNG stores its integers: 640 is 0x00000280 and becomes 00 00 02
// 80.
void putBigEndian(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

std::string_view bytesOf(const unsigned char* p, std::size_t n) {
    return {reinterpret_cast<const char*>(p), n};
}

}  // namespace

struct PngWriter::Stream {
    z_stream z{};
    // Set only after deflateInit has succeeded, so the destructor ends only a started stream, also
    // when the constructor throws later on.
    bool open = false;
    ~Stream() {
        if (open) deflateEnd(&z);
    }
};

PngWriter::PngWriter(geo::AtomicFileWriter& out, int width, int height)
    : out_(out), z_(std::make_unique<Stream>()), width_(width), height_(height) {
    if (width < 1 || height < 1)
        throw std::invalid_argument("A PNG image needs at least one pixel in each direction, not " +
                                    std::to_string(width) + " x " + std::to_string(height));
    if (deflateInit(&z_->z, Z_DEFAULT_COMPRESSION) != Z_OK) throw std::runtime_error("Cannot start PNG compression");
    z_->open = true;
    // Widened before multiplying, because three times a large width overflows int; 1000 pixels
    // take 3001 bytes.
    row_.resize(1 + 3 * static_cast<std::size_t>(width));
    chunk_.resize(kChunkSize);

    static constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out_.write(bytesOf(signature, sizeof signature));
    unsigned char header[13];
    putBigEndian(header, static_cast<std::uint32_t>(width));
    putBigEndian(header + 4, static_cast<std::uint32_t>(height));
    header[8] = 8;   // bits per channel
    header[9] = 2;   // RGB
    header[10] = 0;  // deflate
    header[11] = 0;  // adaptive filtering (each row says its filter)
    header[12] = 0;  // no interlace
    writeChunk("IHDR", header, sizeof header);
    z_->z.next_out = chunk_.data();
    z_->z.avail_out = static_cast<uInt>(chunk_.size());
}

PngWriter::~PngWriter() = default;

void PngWriter::writeRow(const std::uint32_t* pixels) {
    if (rowsWritten_ >= height_) throw std::logic_error("PNG image: more rows than its height");
    row_[0] = 0;  // no filter: the rows go out as they are
    unsigned char* p = row_.data() + 1;
    for (int x = 0; x < width_; ++x, p += 3) {
        const std::uint32_t v = pixels[x];
        p[0] = static_cast<unsigned char>(v);
        p[1] = static_cast<unsigned char>(v >> 8);
        p[2] = static_cast<unsigned char>(v >> 16);
    }
    // A row of a very wide picture can exceed what one deflate call takes.
    const unsigned char* in = row_.data();
    std::size_t left = row_.size();
    while (left > 0) {
        // With a 32-bit uInt, a width of 1431655765 makes a row of 4294967296 bytes: one call
        // takes 4294967295, the next the last byte.
        const std::size_t n = left < std::numeric_limits<uInt>::max() ? left : std::numeric_limits<uInt>::max();
        z_->z.next_in = const_cast<unsigned char*>(in);
        z_->z.avail_in = static_cast<uInt>(n);
        // Returns only once these n bytes are consumed, so `in` may move on; zlib may still hold
        // their output back for later calls.
        deflateInto(Z_NO_FLUSH);
        in += n;
        left -= n;
    }
    ++rowsWritten_;
}

void PngWriter::finish() {
    if (rowsWritten_ != height_)
        throw std::logic_error("PNG image: " + std::to_string(rowsWritten_) + " rows written of " +
                               std::to_string(height_));
    z_->z.next_in = nullptr;
    z_->z.avail_in = 0;
    deflateInto(Z_FINISH);
    // What the last, partly filled buffer holds; full ones have already gone out in deflateInto.
    const std::size_t pending = chunk_.size() - z_->z.avail_out;
    if (pending > 0) writeChunk("IDAT", chunk_.data(), pending);
    writeChunk("IEND", nullptr, 0);
}

void PngWriter::deflateInto(int flush) {
    for (;;) {
        const int rc = deflate(&z_->z, flush);
        // Z_BUF_ERROR passes on purpose: the extra call after a full buffer may find neither input
        // nor output left, which is no failure.
        if (rc == Z_STREAM_ERROR) throw std::runtime_error("PNG compression failed");
        // A full buffer may mean that zlib has more to give, so it is emptied and deflate called
        // again even when the input is used up.
        if (z_->z.avail_out == 0) {
            writeChunk("IDAT", chunk_.data(), chunk_.size());
            z_->z.next_out = chunk_.data();
            z_->z.avail_out = static_cast<uInt>(chunk_.size());
            continue;
        }
        // Room left in the output: all input was taken, and at the end the stream is closed.
        if (flush != Z_FINISH || rc == Z_STREAM_END) return;
    }
}

void PngWriter::writeChunk(const char type[4], const unsigned char* data, std::size_t size) {
    unsigned char head[8];
    // The length counts the data alone, without type and checksum.
    putBigEndian(head, static_cast<std::uint32_t>(size));
    for (int k = 0; k < 4; ++k) head[4 + k] = static_cast<unsigned char>(type[k]);
    // The checksum covers the type and the data but not the length.
    uLong crc = crc32(0L, head + 4, 4);
    // Skipped for an empty chunk: crc32 given a null pointer returns its start value and would
    // lose the checksum of the type.
    if (size > 0) crc = crc32(crc, data, static_cast<uInt>(size));
    unsigned char tail[4];
    putBigEndian(tail, static_cast<std::uint32_t>(crc));
    out_.write(bytesOf(head, sizeof head));
    if (size > 0) out_.write(bytesOf(data, size));
    out_.write(bytesOf(tail, sizeof tail));
}

}  // namespace cli
