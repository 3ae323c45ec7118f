/*
 * Gives a file, pipe or string as one UTF-8 text that can be read line by line. A regular file
 * with content is mapped into memory where possible; anything else is read to its end into an
 * owned string. Both ways end in setText, which strips a byte-order mark, converts UTF-16 and sets
 * the reading position to the start. The text is a view into either the mapping or the owned
 * string, so whatever replaces or moves one of these must also set the view anew.
 */
#include "textReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace geo {

namespace {

// Each byte after the first carries six bits under the prefix 0x80, and the first holds what is
// left. U+20AC takes the three-byte branch: 0xE2, 0x82, 0xAC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string utf16ToUtf8(std::string_view raw, bool bigEndian) {
    std::string out;
    out.reserve(raw.size() / 2);
    auto unit = [&](std::size_t i) -> char16_t {
        const auto a = static_cast<unsigned char>(raw[i]);
        const auto b = static_cast<unsigned char>(raw[i + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    // Needs both bytes of a unit, so an odd byte at the end is dropped.
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
        char32_t cp = unit(i);
        // A high surrogate is joined with the low one after it: 0xD83D and 0xDE00 give 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. The bound i + 3 makes sure that both bytes of the second
        // unit exist.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < raw.size()) {
            const char32_t lo = unit(i + 2);
            if (lo >= 0xDC00 && lo < 0xE000) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
        }
        appendUtf8(out, cp);
    }
    return out;
}

}  // namespace

namespace {

[[noreturn]] void cannotOpen(const std::string& path, std::error_code error) {
    throw std::system_error(error, "Cannot open file \"" + path + "\"");
}

#ifdef _WIN32
// Has to be called right after the failing call, since a later system call can overwrite the code.
std::error_code lastError() { return {static_cast<int>(::GetLastError()), std::system_category()}; }

struct Handle {
    HANDLE h;
    ~Handle() {
        // Tests both values because CreateFileMapping reports failure with null and CreateFile
        // with INVALID_HANDLE_VALUE.
        if (h && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    }
};

// The whole of what the handle gives until its end, for what cannot be mapped: pipes,
// consoles and files that report no size.
std::string readToEnd(HANDLE h, const std::string& path) {
    std::string data;
    char buf[1 << 16];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(h, buf, sizeof buf, &n, nullptr)) {
            // A pipe whose writer has closed its end reports a broken pipe; that is the normal end
            // of the data, not a failure.
            if (::GetLastError() == ERROR_BROKEN_PIPE || ::GetLastError() == ERROR_HANDLE_EOF) return data;
            throw std::system_error(lastError(), "Cannot read file \"" + path + "\"");
        }
        if (n == 0) return data;
        data.append(buf, n);
    }
}

// The size is not needed here; the parameter gives both platforms the same signature.
void unmap(void* map, std::size_t) { ::UnmapViewOfFile(map); }
#else
// The whole of what the descriptor gives until its end, for what cannot be mapped: pipes,
// FIFOs, terminals, and files such as those of /proc that report no size.
std::string readToEnd(int fd, const std::string& path) {
    std::string data;
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            data.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0) {
            // A read interrupted by a signal (EINTR) matches neither this branch nor the error
            // one, so the loop simply tries again.
            return data;
        } else if (errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "Cannot read file \"" + path + "\"");
        }
    }
}

struct Descriptor {
    int fd;
    ~Descriptor() { ::close(fd); }
};

void unmap(void* map, std::size_t size) { ::munmap(map, size); }
#endif

}  // namespace

#ifdef _WIN32
TextReader::TextReader(const std::string& path) : path_(path) {
    // Tested first, so that a directory is reported as one and not by whatever error opening it
    // would give.
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        cannotOpen(path, std::make_error_code(std::errc::is_a_directory));
    const Handle file{::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)};
    if (file.h == INVALID_HANDLE_VALUE) cannotOpen(path, lastError());
    LARGE_INTEGER size{};
    // An empty file cannot be mapped; it goes on to readToEnd, as does a file whose mapping fails.
    if (::GetFileType(file.h) == FILE_TYPE_DISK && ::GetFileSizeEx(file.h, &size) && size.QuadPart > 0) {
        const Handle mapping{::CreateFileMappingA(file.h, nullptr, PAGE_READONLY, 0, 0, nullptr)};
        if (mapping.h) {
            // The view stays valid after both handles are closed on return; only unmap ends it.
            if (void* m = ::MapViewOfFile(mapping.h, FILE_MAP_READ, 0, 0, 0)) {
                map_ = m;
                mapSize_ = static_cast<std::size_t>(size.QuadPart);
                setText(std::string_view(static_cast<const char*>(map_), mapSize_));
                return;
            }
        }
    }
    owned_ = readToEnd(file.h, path);
    setText(owned_);
}
#else
TextReader::TextReader(const std::string& path) : path_(path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) cannotOpen(path, {errno, std::generic_category()});
    const Descriptor file{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) cannotOpen(path, {errno, std::generic_category()});
    if (S_ISDIR(st.st_mode)) cannotOpen(path, {EISDIR, std::generic_category()});
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        // The mapping outlives the descriptor, which is closed on return.
        void* m = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (m != MAP_FAILED) {
            ::madvise(m, static_cast<std::size_t>(st.st_size), MADV_SEQUENTIAL);
            // Both members are set before setText, which unmaps through them when the text turns
            // out to be UTF-16.
            map_ = m;
            mapSize_ = static_cast<std::size_t>(st.st_size);
            setText(std::string_view(static_cast<const char*>(map_), mapSize_));
            return;
        }
    }
    // Read once, as a stream: a pipe or a FIFO gives its text only once, and a file that
    // reports no size may still have some.
    owned_ = readToEnd(fd, path);
    setText(owned_);
}
#endif

TextReader TextReader::fromText(std::string text, std::string path) {
    TextReader r;
    r.path_ = std::move(path);
    r.owned_ = std::move(text);
    // The view must be taken from r.owned_ after the move into it, not from the parameter.
    r.setText(r.owned_);
    return r;
}

void TextReader::setText(std::string_view raw) {
    if (raw.size() >= 3 && raw.substr(0, 3) == "\xEF\xBB\xBF") {
        text_ = raw.substr(3);
    } else if (raw.size() >= 2 && (raw.substr(0, 2) == "\xFF\xFE" || raw.substr(0, 2) == "\xFE\xFF")) {
        const bool bigEndian = raw[0] == '\xFE';
        // raw may view the mapping or owned_, so the conversion has to be complete before either
        // is released or replaced below.
        std::string converted = utf16ToUtf8(raw.substr(2), bigEndian);
        if (map_) {
            unmap(map_, mapSize_);
            map_ = nullptr;
            mapSize_ = 0;
        }
        owned_ = std::move(converted);
        text_ = owned_;
    } else {
        text_ = raw;
    }
    // Offsets and remembered line ends belong to the previous text, so both start afresh.
    pos_ = 0;
    lineEnds_ = {};
}

TextReader::TextReader(TextReader&& o) noexcept { *this = std::move(o); }

TextReader& TextReader::operator=(TextReader&& o) noexcept {
    if (this == &o) return *this;
    if (map_) unmap(map_, mapSize_);
    // Moving a string can change the address of its characters, as short ones are stored inside
    // the object itself. The view is therefore kept as an offset, for example 3 after a UTF-8
    // byte-order mark, and rebuilt on the new owned_. A view into a mapping stays as it is,
    // because the mapping does not move.
    const bool viewsOwned = !o.map_ && !o.text_.empty() && o.text_.data() >= o.owned_.data() &&
                            o.text_.data() <= o.owned_.data() + o.owned_.size();
    const std::size_t offset = viewsOwned ? static_cast<std::size_t>(o.text_.data() - o.owned_.data()) : 0;
    path_ = std::move(o.path_);
    // Leaves the source without a mapping, so its destructor does not unmap what now belongs here.
    map_ = std::exchange(o.map_, nullptr);
    mapSize_ = std::exchange(o.mapSize_, 0);
    const std::size_t len = o.text_.size();
    owned_ = std::move(o.owned_);
    text_ = viewsOwned ? std::string_view(owned_).substr(offset, len) : o.text_;
    pos_ = o.pos_;
    lineEnds_ = {};
    o.text_ = {};
    o.pos_ = 0;
    return *this;
}

TextReader::~TextReader() {
    if (map_) unmap(map_, mapSize_);
}

// Takes offsets into the text, as line positions are, and does nothing for text held in owned_.
void TextReader::releasePages(std::size_t from, std::size_t to) const {
    if (!map_ || from >= to) return;
    const auto* base = static_cast<const char*>(map_);
    const auto offset = static_cast<std::size_t>(text_.data() - base);  // after a byte-order mark
    const std::size_t end = std::min(to, text_.size()) + offset;
#ifdef _WIN32
    static const std::size_t page = [] {
        SYSTEM_INFO info;
        ::GetSystemInfo(&info);
        return static_cast<std::size_t>(info.dwPageSize);
    }();
#else
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
#endif
    // Rounds inwards, so a page only partly in the range is kept. With pages of 4096, a mark of 3
    // bytes, from 100 and to 10000, the bytes 103 to 10003 shrink to 4096 to 8192: one page is
    // dropped.
    const std::size_t first = (from + offset + page - 1) / page * page;
    const std::size_t last = end / page * page;
    if (first >= last) return;
    // A read-only mapping holds no changes: dropped pages come back from the file.
#ifdef _WIN32
    // Unlocking pages that are not locked takes them out of the working set.
    ::VirtualUnlock(const_cast<char*>(base) + first, last - first);
#else
    ::madvise(const_cast<char*>(base) + first, last - first, MADV_DONTNEED);
#endif
}

// The line is a view without its break, good only as long as the reader keeps its text. A blank
// line gives an empty view and true; only the end of the text gives false. For "a\r\nb" the calls
// give "a", "b" and then false.
bool TextReader::readLine(std::string_view& line) {
    if (pos_ >= text_.size()) {
        line = {};
        return false;
    }
    const std::size_t stop = lineEnds_.stopOf(text_, pos_);
    line = text_.substr(pos_, stop - pos_);
    // Steps over CR LF as one break; a break at the very end puts pos_ at the size, so no extra
    // empty line follows.
    pos_ = afterLineBreak(text_, stop);
    return true;
}

}  // namespace geo
