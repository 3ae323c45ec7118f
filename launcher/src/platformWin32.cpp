// Windows platform layer.

#include "platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <bcrypt.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>

#include "failure.h"

namespace launcher {

// The first call, with no buffer, returns the byte count, and the second fills a string of that
// size. Because the length is passed explicitly, no terminator is counted. An empty string returns
// early, as the conversion call rejects a length of zero.
std::string toUtf8(const OsString& s) {
    if (s.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr,
                                      0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

OsString fromUtf8(std::string_view s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

namespace platform {

namespace {

// Takes the code as a parameter so that a caller can save it before further calls replace it. A
// code for which the system has no text is reported by its number.
Failure systemFailure(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n ? std::wstring(text, n) : std::wstring();
    // FormatMessageW allocated this buffer, so it is freed here, after the text has been copied.
    if (text) LocalFree(text);
    // System messages end in a line break, which would split the single line printError writes.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' '))
        message.pop_back();
    if (message.empty()) return Failure("system error " + std::to_string(error));
    return Failure(toUtf8(message));
}

// Call it directly after the failing call, since a later system call may replace the error code.
// In a throw it runs before the stack unwinds, so closing handles cannot disturb the code.
Failure lastFailure() { return systemFailure(GetLastError()); }

// Sole owner of a handle. Copying is deleted because two owners would close the same handle twice.
class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    // Both values count as empty: CreateFileW reports failure with INVALID_HANDLE_VALUE, other
    // calls use null.
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    void reset(HANDLE h = INVALID_HANDLE_VALUE) {
        if (valid()) CloseHandle(h_);
        h_ = h;
    }

private:
    HANDLE h_;
};

// ReadFile may deliver less than asked, so the loop advances by what arrived: of 10 bytes wanted,
// a read of 6 leaves 4 to be read at buffer + 6.
void readExactly(HANDLE file, char* buffer, DWORD size) {
    while (size > 0) {
        DWORD n = 0;
        if (!ReadFile(file, buffer, size, &n, nullptr)) throw lastFailure();
        // A successful read of zero bytes means the end of the file; without this check the loop
        // would never end.
        if (n == 0) throw Failure("the program file ended early");
        buffer += n;
        size -= n;
    }
}

void writeAll(HANDLE file, const char* data, DWORD size) {
    while (size > 0) {
        DWORD n = 0;
        if (!WriteFile(file, data, size, &n, nullptr)) throw lastFailure();
        data += n;
        size -= n;
    }
}

void seek(HANDLE file, std::uint64_t offset) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file, to, nullptr, FILE_BEGIN)) throw lastFailure();
}

// A security descriptor whose DACL grants the current user alone full access; protected,
// so the temporary folder's inheritable entries are not added.
class OwnerOnlySecurity {
public:
    // The structures point into each other: attributes_ to descriptor_, descriptor_ to the storage
    // of acl_. The object must therefore stay alive and in place while attributes() is in use.
    OwnerOnlySecurity() {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) throw lastFailure();
        const Handle tokenHandle(token);
        DWORD size = 0;
        // This call is expected to fail; it only reports the size the buffer needs.
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        user_.resize(size);
        if (!GetTokenInformation(token, TokenUser, user_.data(), size, &size)) throw lastFailure();
        // The SID lies inside user_, so that buffer must not be resized from here on.
        PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
        // ACCESS_ALLOWED_ACE already includes the first four bytes of the SID, so the sum is
        // slightly generous: for a SID of 28 bytes it is 8 + 12 + 28 = 48, where 44 would do.
        acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid));
        auto* acl = reinterpret_cast<ACL*>(acl_.data());
        if (!InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) ||
            !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid) ||
            !InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
            !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
            !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
            throw lastFailure();
        attributes_.nLength = sizeof attributes_;
        attributes_.lpSecurityDescriptor = &descriptor_;
        attributes_.bInheritHandle = FALSE;
    }
    SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

private:
    std::vector<unsigned char> user_;
    std::vector<unsigned char> acl_;  // ACL needs DWORD alignment; vector storage has it
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
};

// Each byte picks one of 36 characters: 10 gives 'a', and 40 gives 40 % 36 = 4, so '4'. The index
// stops at 35, short of the literal's terminator. Digits and lower-case letters keep names
// distinct on file systems that ignore case.
std::wstring randomName() {
    static constexpr wchar_t alphabet[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
    unsigned char bytes[12];
    if (BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
        throw Failure("the system's random number generator failed");
    std::wstring name;
    for (unsigned char b : bytes) name.push_back(alphabet[b % 36]);
    return name;
}

// Quoting for the rules by which a Windows program splits its command line into
// arguments, so that each argument arrives exactly as given.
void appendQuoted(std::wstring& line, const std::wstring& argument) {
    // An empty argument must take the quoted path, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    // Backslashes are special only in front of a quote, so each run of them is counted first and
    // written once the character after it is known.
    for (std::size_t i = 0;; ++i) {
        std::size_t backslashes = 0;
        while (i < argument.size() && argument[i] == L'\\') {
            ++i;
            ++backslashes;
        }
        if (i == argument.size()) {
            line.append(backslashes * 2, L'\\');
            break;
        }
        // Doubling keeps the run literal and one more backslash escapes the quote: one backslash
        // before a quote becomes three.
        if (argument[i] == L'"') {
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        line += argument[i];
    }
    line += L'"';
}

// A standard handle as the application inherits it: an inheritable duplicate where one
// can be made (closed again once the application has started), else the handle itself.
class InheritedStream {
public:
    explicit InheritedStream(DWORD which) : handle_(GetStdHandle(which)) {
        // A process may have no such stream; the value is then passed on unchanged and nothing is
        // owned.
        if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) return;
        HANDLE copy = nullptr;
        if (DuplicateHandle(GetCurrentProcess(), handle_, GetCurrentProcess(), &copy, 0, TRUE,
                            DUPLICATE_SAME_ACCESS)) {
            handle_ = copy;
            owned_ = true;
        }
    }
    // Only the duplicate is closed; the original remains the launcher's own standard handle.
    ~InheritedStream() {
        if (owned_) CloseHandle(handle_);
    }
    InheritedStream(const InheritedStream&) = delete;
    InheritedStream& operator=(const InheritedStream&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
    bool owned_ = false;
};

void reopenOn(const wchar_t* device, DWORD access, DWORD which) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE h = CreateFileW(device, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, 0, nullptr);
    // The handle stays open, since it now serves as the process's standard stream. If the device
    // cannot be opened, the previous handle stays in place.
    if (h != INVALID_HANDLE_VALUE) SetStdHandle(which, h);
}

// Shared with the console control handler, which the system runs on a thread of its own.
std::atomic<DWORD> childPid{0};
// Holds the event type plus one, because CTRL_C_EVENT is itself 0 and 0 here means that nothing
// was caught.
std::atomic<int> firstSignal{0};
// Both the handler thread and runApplication may try to forward; the exchange lets just one of
// them send.
std::atomic<bool> forwarded{false};

void forwardOnce() {
    const DWORD pid = childPid.load();
    // The interrupt, outcome ignored. The system does not deliver Ctrl+C into a group of its
    // own, so the application reacts only through its own console handling; Ctrl+Break would
    // get through, but a Java runtime answers it with a thread dump and carries on.
    if (pid != 0 && !forwarded.exchange(true)) GenerateConsoleCtrlEvent(CTRL_C_EVENT, pid);
}

BOOL WINAPI onConsoleEvent(DWORD type) {
    int none = 0;
    // The exchange succeeds only from 0, so the first event is kept and later ones neither replace
    // it nor forward again.
    if (firstSignal.compare_exchange_strong(none, static_cast<int>(type) + 1)) forwardOnce();
    if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) {
        // The system ends the launcher as soon as this returns. Holding on lets the main
        // flow see the application end and remove the archive within the grace period.
        Sleep(INFINITE);
    }
    // TRUE marks the event as handled, which keeps the default handler from ending the launcher.
    return TRUE;
}

}  // namespace

// The narrow arguments are ignored in favour of the wide command line, which keeps characters
// outside the ANSI code page. The program name is skipped, and a failed split yields an empty
// list.
std::vector<OsString> arguments(int, char**) {
    int count = 0;
    wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<OsString> args;
    if (!list) return args;
    for (int i = 1; i < count; ++i) args.emplace_back(list[i]);
    LocalFree(list);
    return args;
}

// Prefers the console of the parent process and creates one only if that fails. If neither works,
// the standard handles are left alone.
void attachConsole() {
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && !AllocConsole()) return;
    // Read access is needed on the output too, because GetConsoleMode, which printError relies on,
    // requires it.
    reopenOn(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, STD_OUTPUT_HANDLE);
    reopenOn(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, STD_ERROR_HANDLE);
    reopenOn(L"CONIN$", GENERIC_READ, STD_INPUT_HANDLE);
}

OsString executablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) throw lastFailure();
        // A path that does not fit is cut and the buffer size returned, so only a smaller result
        // is complete. The buffer grows from 260 to 520, 1040 and so on.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// The separator itself is dropped: C:\app\run.exe gives C:\app. A bare file name gives the current
// folder.
OsString parentFolder(const OsString& path) {
    const auto slash = path.find_last_of(L"\\/");
    if (slash == OsString::npos) return L".";
    return path.substr(0, slash);
}

OsString runtimeProgram(const OsString& base) { return base + L"\\runtime\\bin\\java.exe"; }
OsString runtimeArgsFile(const OsString& base) { return base + L"\\static\\runtime-args.txt"; }

std::string readFile(const OsString& path) {
    const Handle file(CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) throw lastFailure();
    std::string text;
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) throw lastFailure();
        if (n == 0) return text;
        text.append(buffer, n);
    }
}

// True only when the system says the path does not exist. Other failures, such as denied access,
// give false, so false does not prove that the file can be opened.
bool reportedMissing(const OsString& path) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

void catchSignals() { SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

int caughtSignal() { return firstSignal.load(); }

// ExitProcess does not unwind the stack, so a TemporaryArchive still alive in a caller would leave
// its file behind.
void endBySignal(int) {
    // What the system's own handler would have done with the event.
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

TemporaryArchive::TemporaryArchive() {
    std::wstring folder(MAX_PATH + 1, L'\0');
    for (;;) {
        const DWORD n = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
        if (n == 0) throw lastFailure();
        // On success n excludes the terminator and is below the buffer size; otherwise it is the
        // size required, and the loop tries again with more room.
        if (n < folder.size()) {
            folder.resize(n);
            break;
        }
        folder.resize(n + 1);
    }
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    OwnerOnlySecurity security;
    // Only a name collision is retried, with a fresh name and at most 100 attempts; other errors
    // are thrown at once.
    for (int attempt = 0;; ++attempt) {
        std::wstring name = folder + L"vantor-" + randomName() + L".jar";
        // CREATE_NEW fails on an existing file instead of opening it.
        const HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, security.attributes(),
                                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            handle_ = h;
            path_ = std::move(name);
            return;
        }
        const DWORD error = GetLastError();
        if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 99)
            throw systemFailure(error);
    }
}

// The handle was opened without sharing, so it must be closed before the file can be deleted. It
// is null if close() has already run.
TemporaryArchive::~TemporaryArchive() {
    if (handle_) CloseHandle(handle_);
    DeleteFileW(path_.c_str());
}

void TemporaryArchive::writeFrom(const OsString& program) {
    const Handle in(CreateFileW(program.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in.valid()) throw lastFailure();
    LARGE_INTEGER size;
    if (!GetFileSizeEx(in.get(), &size)) throw lastFailure();
    const auto fileSize = static_cast<std::uint64_t>(size.QuadPart);
    char tail[trailerSize] = {};
    std::optional<ArchiveRange> range;
    // Keeps the unsigned subtraction below from wrapping around on a file shorter than the
    // trailer.
    if (fileSize >= trailerSize) {
        seek(in.get(), fileSize - trailerSize);
        readExactly(in.get(), tail, trailerSize);
        range = locateArchive(fileSize, std::string_view(tail, trailerSize));
    }
    if (!range) throw Failure("no application archive is attached to " + toUtf8(program));
    seek(in.get(), range->offset);
    constexpr DWORD blockSize = 1u << 20;
    const auto block = std::make_unique<char[]>(blockSize);
    // A caught control event stops the copy: the archive is then removed, not finished.
    for (std::uint64_t left = range->size; left > 0 && caughtSignal() == 0;) {
        // With 2,500,000 bytes to copy, the blocks are 1,048,576, 1,048,576 and 402,848 bytes.
        const DWORD n = static_cast<DWORD>(std::min<std::uint64_t>(left, blockSize));
        readExactly(in.get(), block.get(), n);
        writeAll(static_cast<HANDLE>(handle_), block.get(), n);
        left -= n;
    }
}

// Ends the exclusive access, so that another process can open the archive; nothing can be written
// afterwards. The member is cleared first so that the destructor does not close the handle again
// if this throws.
void TemporaryArchive::close() {
    const HANDLE h = static_cast<HANDLE>(handle_);
    handle_ = nullptr;
    if (!CloseHandle(h)) throw lastFailure();
}

// Starts the program and blocks until it ends, then returns its exit code, or -1 if that cannot be
// read. commandLine must hold at least the program path.
int runApplication(const std::vector<OsString>& commandLine, bool showWindow) {
    // The program path is given separately, so the system runs exactly that file; its
    // copy at the head of the command line only tells the application its own name.
    std::wstring line = L"\"" + commandLine[0] + L"\"";
    for (std::size_t i = 1; i < commandLine.size(); ++i) {
        line += L' ';
        appendQuoted(line, commandLine[i]);
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    const InheritedStream input(STD_INPUT_HANDLE), output(STD_OUTPUT_HANDLE),
        error(STD_ERROR_HANDLE);
    startup.hStdInput = input.get();
    startup.hStdOutput = output.get();
    startup.hStdError = error.get();
    if (!showWindow) {
        startup.dwFlags |= STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
    }
    PROCESS_INFORMATION process{};
    // CreateProcessW may modify the command line, so it gets the writable buffer. The new group's
    // id equals the process id, which is why forwardOnce can address it by childPid.
    if (!CreateProcessW(commandLine[0].c_str(), line.data(), nullptr, nullptr, TRUE,
                        CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &process))
        throw lastFailure();

    CloseHandle(process.hThread);
    // The id is stored before firstSignal is read, while the handler sets firstSignal before
    // reading the id. Whichever runs later sees both, so no event is lost in between.
    childPid.store(process.dwProcessId);
    // A control event caught while the application was being started had no one to go to.
    if (firstSignal.load() != 0) forwardOnce();

    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    const bool known = GetExitCodeProcess(process.hProcess, &code);
    // Cleared while the process handle is still open, because the system cannot give the id to
    // another process until then.
    childPid.store(0);
    CloseHandle(process.hProcess);
    return known ? static_cast<int>(code) : -1;
}

void printError(std::string_view text) {
    const HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return;  // the exit code still says it
    std::string line = "Error: ";
    line += text;
    line += '\n';
    DWORD mode = 0, n = 0;
    // Succeeds only for a console, which takes UTF-16; a file or pipe receives the UTF-8 bytes as
    // they are.
    if (GetConsoleMode(h, &mode)) {
        const std::wstring wide = fromUtf8(line);
        WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &n, nullptr);
    } else {
        WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &n, nullptr);
    }
}

}  // namespace platform
}  // namespace launcher
