#include "core/files/file_io.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <new>
#include <system_error>

// The one place that knows how each platform opens, inspects, flushes and renames files.
#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#endif

namespace corvantis {
namespace fs = std::filesystem;
namespace {

#ifdef _WIN32
using TErrorCode = DWORD;
TErrorCode LastError() { return GetLastError(); }
constexpr TErrorCode kTooManyLinks = ERROR_CANT_RESOLVE_FILENAME;
#else
using TErrorCode = int;
TErrorCode LastError() { return errno; }
constexpr TErrorCode kTooManyLinks = ELOOP;
#endif

[[noreturn]] void ThrowError(TErrorCode code) {
#ifdef _WIN32
    throw EFileError(SystemErrorText(static_cast<int>(code != 0 ? code : ERROR_WRITE_FAULT)));
#else
    throw EFileError(SystemErrorText(code != 0 ? code : EIO));
#endif
}

[[noreturn]] void ThrowLastError() { ThrowError(LastError()); }

// The answers of a folder that takes no new file, or of a name another user's file keeps in a
// shared folder, while the file itself may still be written.
bool RefusesNewFiles(TErrorCode code) {
#ifdef _WIN32
    return code == ERROR_ACCESS_DENIED;
#else
    return code == EACCES || code == EPERM;
#endif
}

#ifdef _WIN32
std::optional<TFileIdentity> IdentityOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) return std::nullopt;
    return TFileIdentity{
        information.dwVolumeSerialNumber,
        std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow};
}
#else
TFileIdentity IdentityOfStatus(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}
#endif

// Opens a regular file for reading, or nothing: a pipe, a device or a folder is not opened in a
// way that could wait (POSIX opens without blocking and checks what it opened).
std::FILE* OpenRegularForReading(const fs::path& path, std::uint64_t& size,
                                 TFileIdentity* identity) {
#ifdef _WIN32
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return nullptr;
    std::FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file) return nullptr;
    struct _stat64 status {};
    if (_fstat64(_fileno(file), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
        std::fclose(file);
        return nullptr;
    }
    if (identity) {
        const auto known =
            IdentityOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))));
        *identity = known.value_or(TFileIdentity{});
    }
    size = static_cast<std::uint64_t>(status.st_size);
    return file;
#else
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // The name may have changed what it names since the first look.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        return nullptr;
    }
    if (identity) *identity = IdentityOfStatus(status);
    size = static_cast<std::uint64_t>(status.st_size);
    return file;
#endif
}

std::FILE* OpenFile(const fs::path& path, const char* mode) {
#ifdef _WIN32
    wchar_t wideMode[8] = {};
    for (int i = 0; mode[i] && i < 7; ++i) wideMode[i] = static_cast<wchar_t>(mode[i]);
    return _wfopen(path.c_str(), wideMode);
#else
    return std::fopen(path.c_str(), mode);
#endif
}

class TClosing {
  public:
    explicit TClosing(std::FILE* file) : file_(file) {}
    ~TClosing() {
        if (file_) std::fclose(file_);
    }
    TClosing(const TClosing&) = delete;
    TClosing& operator=(const TClosing&) = delete;

  private:
    std::FILE* file_;
};

constexpr char kReplacementPrefix[] = ".corvantis-";
constexpr char kReplacementSuffix[] = ".part";
constexpr std::size_t kReplacementTagDigits = 8;

fs::path FolderOf(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// Where a name leads through its links (relative ones from the link's own folder); the name
// itself when it is no link. A link that leads nowhere yet leads to the name it gives.
fs::path FollowLinks(const fs::path& path) {
    fs::path current = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(current, error))) return current;
        const fs::path next = fs::read_symlink(current, error);
        if (error) return current;  // the calls that follow say what is wrong with it
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    ThrowError(kTooManyLinks);
}

// A new, empty file in the folder with a name no file has yet; an empty path when the folder
// takes none, with the platform's reason in `refused`.
fs::path CreateReplacementFile(const fs::path& folder, TErrorCode& refused) {
    static std::atomic<unsigned> counter{0};
    const auto clock = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const unsigned long long tag = (clock + 0x9E3779B97F4A7C15ull * ++counter) & 0xFFFFFFFFull;
        char name[sizeof kReplacementPrefix + kReplacementTagDigits + sizeof kReplacementSuffix];
        std::snprintf(name, sizeof name, "%s%08llx%s", kReplacementPrefix, tag, kReplacementSuffix);
        const fs::path candidate = folder / name;
#ifdef _WIN32
        const HANDLE handle = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
            return candidate;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) {
            refused = GetLastError();
            return {};
        }
#else
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST) {
            refused = errno;
            return {};
        }
#endif
    }
    refused = 0;
    return {};
}

// Whether the file is one this process's user left behind more than a minute ago: a regular
// file (not a link, not a folder) with such a name, of this user where files have owners.
bool IsOwnStaleReplacement(const fs::path& path) {
#ifdef _WIN32
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
    if ((data.dwFileAttributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0)
        return false;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& t) {
        return std::uint64_t{t.dwHighDateTime} << 32 | t.dwLowDateTime;
    };
    constexpr std::uint64_t kMinute = 60ull * 10000000ull;  // in 100-nanosecond ticks
    return ticks(data.ftLastWriteTime) + kMinute < ticks(now);
#else
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           status.st_uid == ::geteuid() && status.st_mtime + 60 < std::time(nullptr);
#endif
}

// Removes what saves that were killed left in the folder; nothing else.
void RemoveStaleReplacements(const fs::path& folder) {
    std::vector<fs::path> stale;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error))
        if (IsReplacementFileName(entry->path().filename()) && IsOwnStaleReplacement(entry->path()))
            stale.push_back(entry->path());
    for (const fs::path& path : stale) {
#ifdef _WIN32
        DeleteFileW(path.c_str());
#else
        ::unlink(path.c_str());
#endif
    }
}

// Writes all of bytes to the end of an existing file, or over it from its start, and flushes
// them to the disk.
void WriteToExistingFile(const fs::path& path, std::span<const std::uint8_t> bytes,
                         bool fromStart) {
#ifdef _WIN32
    const HANDLE handle =
        CreateFileW(path.c_str(), fromStart ? GENERIC_WRITE : FILE_APPEND_DATA, 0, nullptr,
                    fromStart ? TRUNCATE_EXISTING : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) ThrowLastError();
    std::size_t done = 0;
    DWORD code = 0;
    while (done < bytes.size() && code == 0) {
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data() + done, part, &written, nullptr) || written == 0)
            code = GetLastError();
        done += written;
    }
    if (code == 0 && !FlushFileBuffers(handle)) code = GetLastError();
    if (!CloseHandle(handle) && code == 0) code = GetLastError();
    if (code != 0 || done < bytes.size()) ThrowError(code);
#else
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (fromStart ? O_TRUNC : O_APPEND));
    if (fd < 0) ThrowLastError();
    std::size_t done = 0;
    int code = 0;
    while (done < bytes.size() && code == 0) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR)
            code = errno;
        else if (n == 0)
            code = EIO;
    }
    // A full disk may only say so when the data is flushed.
    if (code == 0 && ::fsync(fd) != 0) code = errno;
    if (::close(fd) != 0 && code == 0) code = errno;
    if (code != 0) ThrowError(code);
#endif
}

}  // namespace

bool IsReplacementFileName(const fs::path& name) {
    // Compared in the platform's own characters: no other name needs converting.
    const fs::path::string_type text = name.filename().native();
    const std::size_t prefix = sizeof kReplacementPrefix - 1;
    const std::size_t suffix = sizeof kReplacementSuffix - 1;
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

std::optional<TFileIdentity> IdentifyFile(const fs::path& path) {
#ifdef _WIN32
    const HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    const auto identity = IdentityOfHandle(handle);
    CloseHandle(handle);
    return identity;
#else
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return IdentityOfStatus(status);
#endif
}

TReadResult ReadRegularFile(const fs::path& path, std::vector<std::uint8_t>& buffer,
                            std::uint64_t maxBytes, std::span<const std::uint8_t> start,
                            TFileIdentity* identity) {
    ReleaseBuffer(buffer);
    std::uint64_t size = 0;
    std::FILE* file = OpenRegularForReading(path, size, identity);
    if (!file) return TReadResult::Unreadable;
    const TClosing closing(file);
    if (size > maxBytes) return TReadResult::TooLarge;
    try {
        std::vector<std::uint8_t> first(start.size());
        std::size_t have = 0;
        if (!start.empty()) {
            have = std::fread(first.data(), 1, first.size(), file);
            if (std::ferror(file)) return TReadResult::Unreadable;
            if (have == 0) return TReadResult::Read;  // an empty file
            if (have < start.size() || !std::equal(start.begin(), start.end(), first.begin()))
                return TReadResult::WrongStart;
        }
        // One buffer of the size measured: the bytes are never copied from a smaller one. It is
        // filled a chunk at a time, each read while the chunk is fresh in the cache.
        const std::size_t measured = std::max<std::size_t>(static_cast<std::size_t>(size), have);
        constexpr std::size_t kChunk = std::size_t{1} << 20;
        buffer.reserve(measured);
        buffer.assign(first.begin(), first.end());
        bool shrank = false;
        while (buffer.size() < measured && !shrank) {
            const std::size_t before = buffer.size();
            const std::size_t part = std::min(kChunk, measured - before);
            buffer.resize(before + part);
            const std::size_t n = std::fread(buffer.data() + before, 1, part, file);
            buffer.resize(before + n);
            shrank = n < part;  // it shrank while being read
        }
        if (std::uint8_t more = 0; !shrank && std::fread(&more, 1, 1, file) == 1) {
            // It grew since it was measured: what was added is read too, within maxBytes (only
            // then does the buffer grow, and may be copied).
            buffer.push_back(more);
            for (std::size_t n = kChunk; n == kChunk && buffer.size() <= maxBytes;) {
                const std::size_t before = buffer.size();
                buffer.resize(before + kChunk);
                n = std::fread(buffer.data() + before, 1, kChunk, file);
                buffer.resize(before + n);
            }
            if (buffer.size() > maxBytes) {
                ReleaseBuffer(buffer);
                return TReadResult::TooLarge;
            }
        }
        if (std::ferror(file)) {
            ReleaseBuffer(buffer);
            return TReadResult::Unreadable;
        }
    } catch (const std::bad_alloc&) {
        ReleaseBuffer(buffer);
        return TReadResult::Unreadable;
    } catch (const std::length_error&) {
        ReleaseBuffer(buffer);
        return TReadResult::Unreadable;
    }
    return TReadResult::Read;
}

TReadResult ReadFileStart(const fs::path& path, std::vector<std::uint8_t>& buffer,
                          std::size_t count, std::uint64_t* fileSize) {
    buffer.clear();
    std::uint64_t size = 0;
    std::FILE* file = OpenRegularForReading(path, size, nullptr);
    if (!file) return TReadResult::Unreadable;
    const TClosing closing(file);
    if (fileSize) *fileSize = size;
    try {
        buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, count)));
    } catch (const std::bad_alloc&) {
        ReleaseBuffer(buffer);
        return TReadResult::Unreadable;
    }
    buffer.resize(std::fread(buffer.data(), 1, buffer.size(), file));
    if (std::ferror(file)) {
        buffer.clear();
        return TReadResult::Unreadable;
    }
    return TReadResult::Read;
}

bool ReadWholeFile(const fs::path& path, std::vector<std::uint8_t>& buffer,
                   std::uint64_t maxBytes) {
    return ReadRegularFile(path, buffer, maxBytes) == TReadResult::Read;
}

void ReleaseBuffer(std::vector<std::uint8_t>& buffer) { std::vector<std::uint8_t>().swap(buffer); }

TFileReplacement::TFileReplacement(const fs::path& target) : target_(FollowLinks(target)) {
    bool exists = false;
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(target_.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND) ThrowError(code);
    } else if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY |
                              FILE_ATTRIBUTE_DEVICE)) != 0) {
        ThrowError(ERROR_ACCESS_DENIED);
    } else {
        exists = true;
    }
#else
    struct stat status {};
    if (::stat(target_.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) ThrowError(EISDIR);
        // A pipe would never take the photo, a device would swallow it.
        if (!S_ISREG(status.st_mode)) ThrowError(EPERM);
        if (::access(target_.c_str(), W_OK) != 0) ThrowLastError();
        exists = true;
    } else if (errno != ENOENT) {
        ThrowLastError();
    }
#endif
    const fs::path folder = FolderOf(target_);
    RemoveStaleReplacements(folder);
    TErrorCode refused = 0;
    temporary_ = CreateReplacementFile(folder, refused);
    if (!temporary_.empty()) return;
    // The file may be written although no new one can be made beside it.
    if (!exists || !RefusesNewFiles(refused)) ThrowError(refused);
    inPlace_ = true;
}

TFileReplacement::~TFileReplacement() {
    if (committed_ || temporary_.empty()) return;
#ifdef _WIN32
    DeleteFileW(temporary_.c_str());
#else
    ::unlink(temporary_.c_str());
#endif
}

void TFileReplacement::Write(std::span<const std::uint8_t> bytes) {
    if (inPlace_) {
        WriteInPlace(bytes, !written_);
    } else {
        WriteToExistingFile(temporary_, bytes, false);
    }
    written_ = true;
}

void TFileReplacement::WriteInPlace(std::span<const std::uint8_t> bytes, bool fromStart) {
    WriteToExistingFile(target_, bytes, fromStart);
}

// The target may be written but its name not replaced: what the new file holds is written over
// the target, and the new file removed.
void TFileReplacement::MoveIntoPlaceFromTemporary() {
    std::vector<std::uint8_t> contents;
    if (ReadRegularFile(temporary_, contents, UINT64_MAX) != TReadResult::Read) ThrowError(0);
    WriteInPlace(contents, true);
#ifdef _WIN32
    DeleteFileW(temporary_.c_str());
#else
    ::unlink(temporary_.c_str());
#endif
    temporary_.clear();
    inPlace_ = true;
}

void TFileReplacement::Commit() {
    if (inPlace_) {
        // Whatever was appended since Write is flushed too.
        WriteToExistingFile(target_, {}, false);
        committed_ = true;
        return;
    }
#ifdef _WIN32
    // Whatever was appended since Write is flushed before the file takes the target's place.
    const HANDLE handle = CreateFileW(temporary_.c_str(), GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) ThrowLastError();
    DWORD code = FlushFileBuffers(handle) ? 0 : GetLastError();
    if (!CloseHandle(handle) && code == 0) code = GetLastError();
    if (code != 0) ThrowError(code);
    const DWORD attributes = GetFileAttributesW(target_.c_str());
    const bool exists =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (!MoveFileExW(temporary_.c_str(), target_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD refused = GetLastError();
        if (!exists || !RefusesNewFiles(refused)) ThrowError(refused);
        MoveIntoPlaceFromTemporary();
    }
#else
    const int fd = ::open(temporary_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) ThrowLastError();
    int code = ::fsync(fd) != 0 ? errno : 0;
    // A replaced file keeps its owner and group where this process may give them (the group
    // alone when the owner may not be given), then its permissions (a change of owner clears
    // the set-user-ID and set-group-ID bits).
    struct stat status {};
    const bool exists = ::stat(target_.c_str(), &status) == 0 && S_ISREG(status.st_mode);
    if (code == 0 && exists) {
        if (::fchown(fd, status.st_uid, status.st_gid) != 0 &&
            ::fchown(fd, static_cast<uid_t>(-1), status.st_gid) != 0) {
            // Neither may be given: the file is this user's, in this user's group.
        }
        ::fchmod(fd, status.st_mode & 07777);
    }
    if (::close(fd) != 0 && code == 0) code = errno;
    if (code != 0) ThrowError(code);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int refused = errno;
        if (!exists || !RefusesNewFiles(refused) || ::access(target_.c_str(), W_OK) != 0)
            ThrowError(refused);
        MoveIntoPlaceFromTemporary();
    }
    // The new name is on the disk too (where the folder can be flushed).
    const int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
#endif
    committed_ = true;
}

bool AppendToExistingFile(const fs::path& path, std::string_view text) {
    std::FILE* file = OpenFile(path, "r+b");
    if (!file) return false;
    const bool ok = std::fseek(file, 0, SEEK_END) == 0 &&
                    std::fwrite(text.data(), 1, text.size(), file) == text.size() &&
                    std::fflush(file) == 0;
    return std::fclose(file) == 0 && ok;
}

std::string SystemErrorText(int code) {
#ifdef _WIN32
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = length && text ? std::wstring(text, length) : std::wstring();
    if (text) LocalFree(text);
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' '))
        wide.pop_back();
    if (wide.empty()) return "Error " + std::to_string(code);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                          nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(),
                        bytes, nullptr, nullptr);
    return utf8;
#else
    return std::generic_category().message(code);
#endif
}

void TrimHeap() {
#if !defined(_WIN32) && defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

}  // namespace corvantis
