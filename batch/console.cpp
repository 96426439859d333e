#include "batch/console.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <thread>

#include "core/session/user_interface.h"

// The one place that knows how each platform hands over its command line, tells a terminal,
// writes to it and reports Ctrl+C.
#ifdef _WIN32
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#else
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace corvantis {
namespace {

std::atomic<bool>* gStop = nullptr;

// Whom CallOnInterrupt tells: never destroyed, for a signal may come while the program ends.
std::mutex& InterruptedLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
std::function<void()>& Interrupted() {
    static auto* interrupted = new std::function<void()>;
    return *interrupted;
}
void TellInterrupted() {
    const std::lock_guard<std::mutex> hold(InterruptedLock());
    if (Interrupted()) Interrupted()();
}

#ifdef _WIN32
std::string Utf8(const wchar_t* text) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return {};
    std::string utf8(static_cast<std::size_t>(bytes - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

HANDLE Handle(TStream stream) {
    return GetStdHandle(stream == TStream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// On a thread of the system's own.
BOOL WINAPI OnControl(DWORD event) {
    const bool ending =
        event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
    if (!ending && event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    if (gStop) gStop->store(true);
    TellInterrupted();
    // The system ends the program once the handler returns: the program ends itself when it has
    // written what it must (its exit ends this thread too).
    if (ending) Sleep(INFINITE);
    return TRUE;
}

void Install() { SetConsoleCtrlHandler(OnControl, TRUE); }
#else
// The signal handler's end of a pipe whose other end a thread of its own reads, to make the call
// no signal handler may make.
int gWakeWrite = -1;

void OnSignal(int) {
    if (gStop) gStop->store(true);
    if (gWakeWrite >= 0) {
        const int kept = errno;
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(gWakeWrite, &byte, 1);
        errno = kept;
    }
}

void WatchForSignals() {
    if (gWakeWrite >= 0) return;
    int ends[2];
    if (::pipe(ends) != 0) return;  // the signals then only set stop
    for (const int end : ends) ::fcntl(end, F_SETFD, FD_CLOEXEC);
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);  // a handler never waits
    std::thread([read = ends[0]] {
        for (;;) {
            char byte = 0;
            const ssize_t got = ::read(read, &byte, 1);
            if (got == 1)
                TellInterrupted();
            else if (got < 0 && errno != EINTR)
                return;
        }
    }).detach();
    gWakeWrite = ends[1];
}

void Install() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // The terminal closed: the batch stops as for Ctrl+C and still writes its report.
    ::sigaction(SIGHUP, &action, nullptr);
}
#endif

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide) {
        for (int i = 1; i < count; ++i) arguments.push_back(Utf8(wide[i]));
        LocalFree(wide);
    }
#else
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
#endif
    return arguments;
}

std::filesystem::path ProgramFolder(const char* argv0) {
    std::error_code error;
#ifdef _WIN32
    (void)argv0;
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    return std::filesystem::path(path).parent_path();
#else
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) self = std::filesystem::canonical(argv0, error);
    return self.parent_path();
#endif
}

bool IsTerminal(TStream stream) {
#ifdef _WIN32
    DWORD mode = 0;
    return GetConsoleMode(Handle(stream), &mode) != 0;
#else
    return ::isatty(stream == TStream::Out ? STDOUT_FILENO : STDERR_FILENO) == 1;
#endif
}

int TerminalColumns() {
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(Handle(TStream::Out), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
#else
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#endif
    return 80;
}

void WriteText(TStream stream, std::string_view utf8) {
    std::FILE* file = stream == TStream::Out ? stdout : stderr;
#ifdef _WIN32
    if (IsTerminal(stream)) {
        std::fflush(file);
        const int length =
            MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                            length);
        DWORD written = 0;
        WriteConsoleW(Handle(stream), wide.data(), static_cast<DWORD>(wide.size()), &written,
                      nullptr);
        return;
    }
#endif
    std::fwrite(utf8.data(), 1, utf8.size(), file);
    std::fflush(file);
}

void StopOnInterrupt(std::atomic<bool>& stop) {
    gStop = &stop;
    Install();
}

void CallOnInterrupt(std::function<void()> interrupted) {
    {
        const std::lock_guard<std::mutex> hold(InterruptedLock());
        Interrupted() = std::move(interrupted);
        if (!Interrupted()) return;
    }
#ifndef _WIN32
    WatchForSignals();
#endif
    Install();
}

}  // namespace corvantis
