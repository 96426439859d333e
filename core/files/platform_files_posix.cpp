// core/files on POSIX: how files are opened, inspected, flushed and renamed.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <system_error>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/files/file_error.h"
#include "core/files/heap_trim.h"
#include "core/files/platform_files.h"

namespace corvantis {
namespace fs = std::filesystem;

namespace platform_files {
namespace {

TFileIdentity IdentityOfStatus(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

TErrorCode LastError() { return errno; }
TErrorCode TooManyLinks() { return ELOOP; }
TErrorCode WriteFault() { return EIO; }

bool RefusesNewFiles(TErrorCode code) { return code == EACCES || code == EPERM; }

// ---- reading

std::FILE* OpenRegularForReading(const fs::path& path, std::uint64_t& size,
                                 TFileIdentity* identity) {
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
}

TErrorCode OpenForReadingError(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

std::FILE* OpenFile(const fs::path& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

// ---- replacement files

TCreated CreateNewFile(const fs::path& path, TErrorCode& refused) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        ::close(fd);
        return TCreated::Created;
    }
    if (errno == EEXIST) return TCreated::Exists;
    refused = errno;
    return TCreated::Refused;
}

bool IsOwnStaleFile(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           status.st_uid == ::geteuid() && status.st_mtime + 60 < std::time(nullptr);
}

void RemoveFile(const fs::path& path) { ::unlink(path.c_str()); }

// ---- room held

THeldFile CreateHeldFile(const fs::path& path, TCreated& created, TErrorCode& refused) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        created = errno == EEXIST ? TCreated::Exists : TCreated::Refused;
        refused = errno;
        return -1;
    }
    ::flock(fd, LOCK_EX | LOCK_NB);  // made just now: no one else holds it yet
    created = TCreated::Created;
    return fd;
}

void FillHeldFile(THeldFile file, std::uint64_t count) {
    const int fd = static_cast<int>(file);
    static const std::uint8_t zeros[64 * 1024] = {};
    while (count > 0) {
        const std::size_t part =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof zeros));
        const ssize_t n = ::write(fd, zeros, part);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ThrowError(n < 0 ? errno : EIO);
        count -= static_cast<std::uint64_t>(n);
    }
    // A full disk may only say so when the data is flushed.
    if (::fsync(fd) != 0) ThrowLastError();
}

void CloseHeld(THeldFile file) {
    if (file >= 0) ::close(static_cast<int>(file));
}

void RemoveUnlessHeld(const fs::path& path) {
    if (!IsOwnStaleFile(path)) return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return;
    // Its holder, while it runs, keeps it locked (a lock goes with the process that held it).
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
    ::close(fd);
}

// ---- replacing a file

TTarget ReplaceableTarget(const fs::path& target, bool followLinks) {
    struct stat status {};
    if ((followLinks ? ::stat(target.c_str(), &status) : ::lstat(target.c_str(), &status)) == 0) {
        if (S_ISLNK(status.st_mode)) return TTarget::Link;
        if (S_ISDIR(status.st_mode)) ThrowError(EISDIR);
        // A pipe would never take the photo, a device would swallow it.
        if (!S_ISREG(status.st_mode)) ThrowError(EPERM);
        if (::access(target.c_str(), W_OK) != 0) ThrowLastError();
        return TTarget::File;
    }
    if (errno != ENOENT) ThrowLastError();
    return TTarget::None;
}

void WriteToExistingFile(const fs::path& path, std::span<const std::uint8_t> bytes,
                         bool fromStart) {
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
}

TErrorCode MoveOverTarget(const fs::path& temporary, const fs::path& target, bool followLinks,
                          bool& targetExists) {
    const int fd = ::open(temporary.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) ThrowLastError();
    int code = ::fsync(fd) != 0 ? errno : 0;
    // A replaced file keeps its owner and group where this process may give them (the group
    // alone when the owner may not be given), then its permissions (a change of owner clears
    // the set-user-ID and set-group-ID bits).
    struct stat status {};
    targetExists =
        (followLinks ? ::stat(target.c_str(), &status) : ::lstat(target.c_str(), &status)) == 0 &&
        S_ISREG(status.st_mode);
    if (code == 0 && targetExists) {
        if (::fchown(fd, status.st_uid, status.st_gid) != 0 &&
            ::fchown(fd, static_cast<uid_t>(-1), status.st_gid) != 0) {
            // Neither may be given: the file is this user's, in this user's group.
        }
        ::fchmod(fd, status.st_mode & 07777);
    }
    if (::close(fd) != 0 && code == 0) code = errno;
    if (code != 0) ThrowError(code);
    return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
}

bool MayWriteInPlace(const fs::path& target) { return ::access(target.c_str(), W_OK) == 0; }

void FlushFolder(const fs::path& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace platform_files

// ---- the public functions that are the platform's alone

std::optional<TFileIdentity> IdentifyFile(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return platform_files::IdentityOfStatus(status);
}

std::string SystemErrorText(int code) { return std::generic_category().message(code); }

void TrimHeap() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

}  // namespace corvantis
