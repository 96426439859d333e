#include "batch/console.h"

#include <algorithm>
#include <cstdio>

#include "core/session/user_interface.h"

// The one place that knows how each platform hands over its command line, tells a terminal,
// writes to it and reports Ctrl+C.
#ifdef _WIN32
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#endif

namespace corvantis {
namespace {

std::atomic<bool>* gStop = nullptr;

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

BOOL WINAPI OnControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    if (gStop) gStop->store(true);
    return TRUE;
}
#else
void OnSignal(int) {
    if (gStop) gStop->store(true);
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
#ifdef _WIN32
    SetConsoleCtrlHandler(OnControl, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // The terminal closed: the batch stops as for Ctrl+C and still writes its report.
    ::sigaction(SIGHUP, &action, nullptr);
#endif
}

}  // namespace corvantis
