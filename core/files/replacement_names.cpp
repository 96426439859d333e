/*
 * Makes, recognises and clears away files whose names follow one fixed pattern.
 * CreateReplacementFile builds names that IsReplacementFileName accepts, and
 * RemoveStaleReplacements finds leftovers by that same test, so the prefix, digit count, suffix
 * and format string must change together. The file system work, and the judgement of what is
 * stale, belong to platform_files.
 */
#include "core/files/replacement_names.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <vector>

#include "core/files/platform_files.h"

namespace corvantis {
namespace fs = std::filesystem;
namespace {

constexpr char kReplacementPrefix[] = ".corvantis-";
constexpr char kReplacementSuffix[] = ".part";
constexpr std::size_t kReplacementTagDigits = 8;

}  // namespace

bool IsReplacementFileName(const fs::path& name) {
    // Compared in the platform's own characters: no other name needs converting.
    const fs::path::string_type text = name.filename().native();
    const std::size_t prefix = sizeof kReplacementPrefix - 1;
    const std::size_t suffix = sizeof kReplacementSuffix - 1;
    // 11 + 8 + 5 = 24 characters. With the length fixed, indexes 0-10 are prefix, 11-18 tag and
    // 19-23 suffix, so no lookup below runs past its constant.
    if (text.size() != prefix + kReplacementTagDigits + suffix) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = text[i];
        const bool ok = i < prefix ? c == static_cast<unsigned char>(kReplacementPrefix[i])
                        : i >= prefix + kReplacementTagDigits
                            ? c == static_cast<unsigned char>(
                                       kReplacementSuffix[i - prefix - kReplacementTagDigits])
                            : (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (!ok) return false;
    }
    return true;
}

fs::path CreateReplacementFile(const fs::path& folder, int& refused) {
    static std::atomic<unsigned> counter{0};
    const auto clock = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The multiplier is odd, so for one clock reading a new counter value gives new low 32
        // bits and a retry does not repeat a name. The mask keeps the tag within eight digits.
        const unsigned long long tag = (clock + 0x9E3779B97F4A7C15ull * ++counter) & 0xFFFFFFFFull;
        char name[sizeof kReplacementPrefix + kReplacementTagDigits + sizeof kReplacementSuffix];
        std::snprintf(name, sizeof name, "%s%08llx%s", kReplacementPrefix, tag, kReplacementSuffix);
        const fs::path candidate = folder / name;
        switch (platform_files::CreateNewFile(candidate, refused)) {
            case platform_files::TCreated::Created:
                return candidate;
            case platform_files::TCreated::Refused:
                return {};
            case platform_files::TCreated::Exists:
                // Leaves only the switch; the loop goes on to another name.
                break;
        }
    }
    refused = 0;
    return {};
}

void RemoveStaleReplacements(const fs::path& folder) {
    // Collected first, removed after the walk: whether a directory iterator notices files removed
    // meanwhile is unspecified. An error ends the walk without throwing, and what was found by
    // then is still removed.
    std::vector<fs::path> stale;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error))
        if (IsReplacementFileName(entry->path().filename()) &&
            platform_files::IsOwnStaleFile(entry->path()))
            stale.push_back(entry->path());
    for (const fs::path& path : stale) platform_files::RemoveFile(path);
}

}  // namespace corvantis
