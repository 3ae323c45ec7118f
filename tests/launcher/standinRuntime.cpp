// Stands in for the Java runtime in the launcher tests. Driven by the environment:
//   DF_STANDIN_RECORD   file to write what it saw: "program <argv[0]>", one "arg <text>"
//                       per argument, "archive same|differs|unreadable" for the file
//                       after "-jar" compared with DF_STANDIN_EXPECT, and per platform
//                       "archive-mode <octal>", "own-group yes|no" (POSIX) or
//                       "archive-access owner-only|other", "window hidden|shown" (Windows)
//   DF_STANDIN_EXIT     exit code (default 0)
//   DF_STANDIN_WAIT     POSIX: "interrupt" records "ready", waits for a signal, records
//                       "signal <number>", then waits for the file DF_STANDIN_RELEASE,
//                       records "interrupts <count>" and exits; "die" records "ready" and
//                       waits with the default action for SIGINT, so a SIGINT ends it.
// It also writes "runtime stdout" and "runtime stderr" to its standard streams.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#else
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::vector<std::string> argumentsOf(int argc, char** argv) {
#ifdef _WIN32
    // The system's own split of the command line, as a Windows program sees it.
    (void)argc;
    (void)argv;
    int count = 0;
    wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) {
        const int n = WideCharToMultiByte(CP_UTF8, 0, list[i], -1, nullptr, 0, nullptr, nullptr);
        std::string s(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
        WideCharToMultiByte(CP_UTF8, 0, list[i], -1, s.data(), n, nullptr, nullptr);
        args.push_back(s);
    }
    LocalFree(list);
    return args;
#else
    return std::vector<std::string>(argv, argv + argc);
#endif
}

std::string compareArchive(const std::string& path, const std::string& expectedPath) {
    std::ifstream a(path, std::ios::binary);
    std::ifstream b(expectedPath, std::ios::binary);
    if (!a || !b) return "unreadable";
    std::vector<char> x(1 << 16), y(1 << 16);
    for (;;) {
        a.read(x.data(), static_cast<std::streamsize>(x.size()));
        b.read(y.data(), static_cast<std::streamsize>(y.size()));
        if (a.gcount() != b.gcount() ||
            !std::equal(x.begin(), x.begin() + a.gcount(), y.begin()))
            return "differs";
        if (a.gcount() == 0) return "same";
    }
}

#ifdef _WIN32
// Whether the file's DACL grants access to the current user alone (the system itself
// aside: Wine shows it on every file).
std::string accessOf(const std::string& path) {
    DWORD size = 0;
    GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    std::vector<unsigned char> descriptor(size);
    if (size == 0 || !GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(),
                                       size, &size))
        return "unreadable";
    BOOL present = FALSE, defaulted = FALSE;
    ACL* acl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor.data(), &present, &acl, &defaulted) || !present || !acl)
        return "other";
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    GetTokenInformation(token, TokenUser, user.data(), size, &size);
    CloseHandle(token);
    const PSID me = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID system = nullptr;
    AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system);
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* ace = nullptr;
        GetAce(acl, i, &ace);
        if (static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        const PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
        if (!EqualSid(sid, me) && !EqualSid(sid, system)) {
            FreeSid(system);
            return "other";
        }
    }
    FreeSid(system);
    return "owner-only";
}
#endif

#ifndef _WIN32
std::atomic<int> lastSignal{0};
std::atomic<int> interrupts{0};
extern "C" void onSignal(int s) {
    lastSignal = s;
    if (s == SIGINT) ++interrupts;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // The same bytes on every system: no CR added before the line feeds.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    std::puts("runtime stdout");
    std::fflush(stdout);
    std::fputs("runtime stderr\n", stderr);

    const std::string recordPath = env("DF_STANDIN_RECORD");
    if (recordPath.empty()) return 0;
    std::ofstream record(recordPath, std::ios::binary | std::ios::app);

    const std::vector<std::string> args = argumentsOf(argc, argv);
    if (!args.empty()) record << "program " << args[0] << '\n';
    std::string archive;
    for (std::size_t i = 1; i < args.size(); ++i) {
        record << "arg " << args[i] << '\n';
        if (args[i] == "-jar" && i + 1 < args.size() && archive.empty()) archive = args[i + 1];
    }
    if (!archive.empty()) {
        record << "archive " << compareArchive(archive, env("DF_STANDIN_EXPECT")) << '\n';
#ifdef _WIN32
        record << "archive-access " << accessOf(archive) << '\n';
#else
        struct stat st;
        if (::stat(archive.c_str(), &st) == 0)
            record << "archive-mode " << std::oct << (st.st_mode & 07777) << std::dec << '\n';
#endif
    }
#ifdef _WIN32
    STARTUPINFOW startup{};
    GetStartupInfoW(&startup);
    const bool hidden = (startup.dwFlags & STARTF_USESHOWWINDOW) && startup.wShowWindow == SW_HIDE;
    record << "window " << (hidden ? "hidden" : "shown") << '\n';
#else
    record << "own-group " << (::getpgrp() == ::getpid() ? "yes" : "no") << '\n';
#endif
    record.flush();

    const int code = std::atoi(env("DF_STANDIN_EXIT").c_str());
#ifndef _WIN32
    const std::string wait = env("DF_STANDIN_WAIT");
    if (wait == "interrupt") {
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
        record << "ready" << std::endl;
        while (lastSignal == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        record << "signal " << lastSignal.load() << std::endl;
        const std::filesystem::path release = env("DF_STANDIN_RELEASE");
        while (!std::filesystem::exists(release))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        record << "interrupts " << interrupts.load() << std::endl;
    } else if (wait == "die") {
        signal(SIGINT, SIG_DFL);
        record << "ready" << std::endl;
        for (;;) ::pause();
    }
#endif
    return code;
}
