/*
 * Holds disk space by creating a uniquely named file, filling it to the wanted size and keeping it
 * open until release. The constructor first clears abandoned reserves from the folder, then tries
 * up to 100 names, then fills the file. An open reserve is marked by file_ being other than -1,
 * and path_ names that same file; Release and the destructor rely on the pair.
 */
#include "core/files/reserved_room.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <vector>

#include "core/files/platform_files.h"

namespace corvantis {
namespace fs = std::filesystem;
namespace {

constexpr char kReservePrefix[] = ".corvantis-reserve-";
constexpr std::size_t kReserveTagDigits = 8;

void RemoveAbandonedReserves(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error))
        if (IsReserveFileName(entry->path().filename())) found.push_back(entry->path());
    for (const fs::path& path : found) platform_files::RemoveUnlessHeld(path);
}

}  // namespace

bool IsReserveFileName(const fs::path& name) {
    const fs::path::string_type text = name.filename().native();
    const std::size_t prefix = sizeof kReservePrefix - 1;
    // 19 + 8 = 27 characters, against 24 for a replacement file, so the length alone keeps the two
    // kinds of name apart.
    if (text.size() != prefix + kReserveTagDigits) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = text[i];
        const bool ok = i < prefix ? c == static_cast<unsigned char>(kReservePrefix[i])
                                   : (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (!ok) return false;
    }
    return true;
}

TReservedRoom::TReservedRoom(const fs::path& folder, std::uint64_t bytes) {
    // Done before the new file is made, so that room held by abandoned reserves can count towards
    // this one.
    RemoveAbandonedReserves(folder);
    static std::atomic<unsigned> counter{0};
    const auto clock = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    int refused = 0;
    // A name already taken leaves file_ at -1 and the loop tries the next; a refusal throws at
    // once, since another name would not help.
    for (int attempt = 0; attempt < 100 && file_ == -1; ++attempt) {
        const unsigned long long tag = (clock + 0x9E3779B97F4A7C15ull * ++counter) & 0xFFFFFFFFull;
        char name[sizeof kReservePrefix + kReserveTagDigits];
        std::snprintf(name, sizeof name, "%s%08llx", kReservePrefix, tag);
        platform_files::TCreated created = platform_files::TCreated::Refused;
        const fs::path candidate = folder / name;
        file_ = platform_files::CreateHeldFile(candidate, created, refused);
        if (created == platform_files::TCreated::Created) path_ = candidate;
        if (created == platform_files::TCreated::Refused) platform_files::ThrowError(refused);
    }
    if (file_ == -1) platform_files::ThrowError(0);
    try {
        platform_files::FillHeldFile(file_, bytes);
    } catch (...) {
        // No destructor runs for an object whose constructor throws, so a file that could not be
        // filled must be closed and removed here.
        Release();
        throw;
    }
}

TReservedRoom::~TReservedRoom() { Release(); }

void TReservedRoom::Release() {
    // Lets the destructor follow an explicit Release without closing or removing anything twice.
    if (file_ == -1) return;
    // Closed first: Windows deletes no file that is open.
    platform_files::CloseHeld(file_);
    platform_files::RemoveFile(path_);
    file_ = -1;
}

}  // namespace corvantis
