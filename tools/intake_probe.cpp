// Opens each file named on the command line as the window would (silently) and prints, per file,
// the outcome, the wall time, the process's peak resident size so far and its resident size
// afterwards. For checking what hostile or huge files cost, on Linux and on Windows (where the
// sizes are the working set's).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include "core/session/photo_session.h"

namespace {

#ifdef _WIN32
PROCESS_MEMORY_COUNTERS Counters() {
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters;
}
long ResidentKilobytes() { return static_cast<long>(Counters().WorkingSetSize / 1024); }
long PeakKilobytes() { return static_cast<long>(Counters().PeakWorkingSetSize / 1024); }
#else
long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
#endif

const char* Name(corvantis::TIntakeResult result) {
    switch (result) {
        case corvantis::TIntakeResult::Cancelled: return "cancelled";
        case corvantis::TIntakeResult::Unreadable: return "unreadable";
        case corvantis::TIntakeResult::TooSmall: return "too small";
        case corvantis::TIntakeResult::NoFace: return "no face";
        case corvantis::TIntakeResult::Accepted: return "accepted";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace corvantis;
    if (argc < 3) {
        std::fprintf(stderr, "usage: intake_probe CASCADE_DIR FILE...\n");
        return 2;
    }
    TFaceDetector detector{std::filesystem::path(argv[1])};
    TFaceDetector eyes{std::filesystem::path(argv[1]), kEyeCascadeFileName};
    for (int i = 2; i < argc; ++i) {
        // A session of its own for each file, as the batch opens each photo.
        TPhotoSession session(detector, eyes);
        const auto start = std::chrono::steady_clock::now();
        const TIntakeResult result = session.OpenFile(argv[i]).result;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-40s %-10s %7.2f s  peak %7.0f MB  resident after %7.0f MB\n", argv[i],
                    Name(result), seconds, PeakKilobytes() / 1024.0, ResidentKilobytes() / 1024.0);
        std::fflush(stdout);
    }
    return 0;
}
