/*
 * Computes SHA-256 digests of byte runs and files, as hexadecimal text for the log's fingerprints.
 * Bytes given to update are cut into 64-byte blocks, with any remainder held in pending_ until
 * later bytes complete it, and finish pads that remainder and writes out the digest. Blocks go
 * through compress, which picks the processor's SHA instructions or the portable rounds at run
 * time. Both keep the state as the same eight words between calls. fingerprintFile feeds a file
 * through the same path in large pieces, with progress and cancelling.
 */
#include "sha256.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define DF_SHA256_X86 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace geo {

namespace {

// The 16-byte alignment is required: compressWithExtensions reads these constants four at a time
// with an aligned load, which can fault on other addresses.
alignas(16) constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// n must lie from 1 to 31, as a shift by 32 is undefined; the callers here pass 2 to 25.
constexpr std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void compressPortable(std::uint32_t* state, const std::uint8_t* data, std::size_t blocks) {
    std::uint32_t w[64];
    for (; blocks > 0; --blocks, data += 64) {
        // Words are put together byte by byte, most significant first, so the result depends on
        // neither the machine's byte order nor the alignment of data: 61 62 63 80 becomes
        // 0x61626380.
        for (int t = 0; t < 16; ++t)
            w[t] = (std::uint32_t{data[4 * t]} << 24) | (std::uint32_t{data[4 * t + 1]} << 16) |
                   (std::uint32_t{data[4 * t + 2]} << 8) | std::uint32_t{data[4 * t + 3]};
        // Each word needs those 2, 7, 15 and 16 places before it, so the schedule is filled in
        // rising order. Unsigned sums wrap at 32 bits, as the algorithm requires.
        for (int t = 16; t < 64; ++t) {
            const std::uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
            const std::uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
            w[t] = w[t - 16] + s0 + w[t - 7] + s1;
        }
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int t = 0; t < 64; ++t) {
            const std::uint32_t t1 =
                h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[t] + w[t];
            const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            // The shift runs from h back to a; in the other order a value would be overwritten
            // before it was passed on.
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // Adding to the state before the block, rather than replacing it, chains the blocks
        // together.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

#ifdef DF_SHA256_X86
// True only when the processor reports SSSE3, SSE4.1 and SHA together, since
// compressWithExtensions uses instructions of all three. A processor without one of the queried
// leaves counts as lacking them.
bool processorHasShaExtensions() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19);
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    const bool sha = b & (1u << 29);
    return ssse3 && sse41 && sha;
}

// The rounds four at a time with the SHA extensions; the message schedule of each group
// of four words from the four groups before it.
__attribute__((target("sha,sse4.1,ssse3"))) void compressWithExtensions(std::uint32_t* state,
                                                                       const std::uint8_t* data, std::size_t blocks) {
    // Reverses the bytes within each 32-bit lane, giving the big-endian words that the portable
    // code builds by shifts.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    // The round instruction wants the state as ABEF and CDGH, not in the stored order a to h, so
    // it is rearranged once here and put back after the last block.
    tmp = _mm_shuffle_epi32(tmp, 0xB1);            // CDAB
    state1 = _mm_shuffle_epi32(state1, 0x1B);      // EFGH
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);  // ABEF
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);   // CDGH

    for (; blocks > 0; --blocks, data += 64) {
        const __m128i savedAbef = state0, savedCdgh = state1;
        __m128i msg[4];
        for (int i = 0; i < 4; ++i)
            msg[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), byteSwap);
        // Sixteen groups of four rounds. msg is a ring of four groups: before its update, msg[i %
        // 4] still holds the words from 16 rounds earlier. The first four groups are the message
        // itself and need no update.
        for (int i = 0; i < 16; ++i) {
            __m128i& group = msg[i % 4];
            if (i >= 4) {
                // The three steps build on each other: msg1 adds the s0 terms, the alignr supplies
                // the words 7 places back, and msg2 adds the s1 terms, including those that depend
                // on words it has just made.
                const __m128i& previous = msg[(i + 3) % 4];
                group = _mm_sha256msg1_epu32(group, msg[(i + 1) % 4]);
                group = _mm_add_epi32(group, _mm_alignr_epi8(previous, msg[(i + 2) % 4], 4));
                group = _mm_sha256msg2_epu32(group, previous);
            }
            const __m128i words =
                _mm_add_epi32(group, _mm_load_si128(reinterpret_cast<const __m128i*>(kRound + 4 * i)));
            // Each instruction does two rounds with the two low words, hence the shuffle that
            // brings the high pair down. The old ABEF serves as the next CDGH, so the two
            // variables swap roles and are back in place after the second call.
            state1 = _mm_sha256rnds2_epu32(state1, state0, words);
            state0 = _mm_sha256rnds2_epu32(state0, state1, _mm_shuffle_epi32(words, 0x0E));
        }
        state0 = _mm_add_epi32(state0, savedAbef);
        state1 = _mm_add_epi32(state1, savedCdgh);
    }

    tmp = _mm_shuffle_epi32(state0, 0x1B);         // FEBA
    state1 = _mm_shuffle_epi32(state1, 0xB1);      // DCHG
    state0 = _mm_blend_epi16(tmp, state1, 0xF0);   // DCBA
    state1 = _mm_alignr_epi8(state1, tmp, 8);      // HGFE
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), state1);
}
#else
bool processorHasShaExtensions() { return false; }
#endif

std::atomic<bool> gExtensionsAllowed{true};

// The processor is asked once, at the first call. Relaxed order is enough because the flag guards
// no other data, and a change between blocks does not alter the digest.
bool useExtensions() {
    static const bool available = processorHasShaExtensions();
    return available && gExtensionsAllowed.load(std::memory_order_relaxed);
}

}  // namespace

Sha256::Sha256()
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

bool Sha256::usesProcessorExtensions() { return useExtensions(); }

void Sha256::setProcessorExtensionsAllowed(bool allowed) { gExtensionsAllowed.store(allowed); }

void Sha256::compress(const std::uint8_t* blocks, std::size_t count) {
#ifdef DF_SHA256_X86
    if (useExtensions()) {
        compressWithExtensions(state_.data(), blocks, count);
        return;
    }
#endif
    compressPortable(state_.data(), blocks, count);
}

// Input may come in pieces of any size. After 100 bytes, one block is compressed and 36 bytes
// wait; 50 more complete that block with 28 and leave 22 waiting.
void Sha256::update(const void* bytes, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    totalBytes_ += size;
    if (pendingSize_ > 0) {
        const std::size_t n = std::min(size, pending_.size() - pendingSize_);
        std::memcpy(pending_.data() + pendingSize_, p, n);
        pendingSize_ += n;
        p += n;
        size -= n;
        // Returning here keeps a still incomplete block; going on would set pendingSize_ to 0 and
        // lose it.
        if (pendingSize_ < pending_.size()) return;
        compress(pending_.data(), 1);
        pendingSize_ = 0;
    }
    const std::size_t whole = size / 64;
    if (whole > 0) compress(p, whole);
    p += whole * 64;
    size -= whole * 64;
    // Fewer than 64 bytes are left at this point, so pending_ never stays full between calls;
    // finish relies on that for its padding.
    std::memcpy(pending_.data(), p, size);
    pendingSize_ = size;
}

Sha256::Digest Sha256::finish() {
    const std::uint64_t bits = totalBytes_ * 8;
    std::uint8_t tail[128] = {};
    std::memcpy(tail, pending_.data(), pendingSize_);
    tail[pendingSize_] = 0x80;
    // The padding needs one marker byte and eight length bytes. With 55 bytes pending they just
    // fit in one block; with 56 a second block is needed.
    const std::size_t length = pendingSize_ + 1 + 8 <= 64 ? 64 : 128;
    // The length in bits goes in the last eight bytes, lowest byte last.
    for (int i = 0; i < 8; ++i) tail[length - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    compress(tail, length / 64);
    Digest digest;
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 4; ++k) digest[4 * i + k] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * k));
    return digest;
}

// The high half of a byte comes first and zeros are kept, so 0x0a gives "0a" and the text always
// has 64 digits.
std::string toHex(const Sha256::Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (std::uint8_t b : digest) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 15]);
    }
    return text;
}

std::string sha256Hex(std::string_view bytes) {
    Sha256 hash;
    hash.update(bytes);
    return toHex(hash.finish());
}

FileFingerprint fingerprintFile(const std::string& path, Progress& progress) {
    const auto fail = [&](int error) {
        throw std::system_error(error, std::generic_category(), "Cannot read file \"" + path + "\"");
    };
    // The owner closes the file on each way out, including a throw from fail and a cancelled read.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) fail(errno);
    ProgressScope scope(progress);
    std::int64_t total = 0;
    // The size found here serves the progress report only. If seeking to the end fails, total
    // stays 0 and the file is still read.
    if (std::fseek(file.get(), 0, SEEK_END) == 0) {
        total = static_cast<std::int64_t>(std::ftell(file.get()));
        std::fseek(file.get(), 0, SEEK_SET);
    }
    std::vector<char> block(std::size_t{4} << 20);
    Sha256 hash;
    FileFingerprint print;
    for (;;) {
        const std::size_t n = std::fread(block.data(), 1, block.size(), file.get());
        if (n > 0) {
            hash.update(block.data(), n);
            print.size += n;
            progress.report(static_cast<std::int64_t>(print.size), total);
            // The partial hash is dropped: the caller gets size 0 and an empty string, whereas an
            // empty file gives size 0 with a full 64-digit digest.
            if (progress.cancelled()) return {};
        }
        // A short read means the end or an error, and only ferror tells them apart. A file of
        // exactly 4 MiB takes a second read that returns 0 bytes.
        if (n < block.size()) {
            if (std::ferror(file.get())) fail(errno != 0 ? errno : EIO);
            break;
        }
    }
    print.sha256 = toHex(hash.finish());
    return print;
}

}  // namespace geo
