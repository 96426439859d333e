/*
 * Reads regular files into byte buffers and replaces files by way of a temporary sibling. Both
 * readers open through OpenRegularForReading, which hands back a stream and the size seen at
 * opening; a TClosing then closes the stream on each way out. A TFileReplacement is used in order:
 * the constructor checks the target and creates the sibling, Write appends to it any number of
 * times, and Commit renames it over the target. The readers and AppendToExistingFile report
 * failure by return value, while the replacement throws EFileError through ThrowError.
 */
#include "file_io.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <new>
#include <system_error>

// The one place that knows how each platform opens, inspects, flushes and renames files.
#ifdef _WIN32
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
#else
using TErrorCode = int;
TErrorCode LastError() { return errno; }
#endif

// Code 0 means that no system error explains the failure, so a general write or I/O error stands
// in for it and the exception does not carry a success message.
[[noreturn]] void ThrowError(TErrorCode code) {
#ifdef _WIN32
    throw EFileError(SystemErrorText(static_cast<int>(code != 0 ? code : ERROR_WRITE_FAULT)));
#else
    throw EFileError(SystemErrorText(code != 0 ? code : EIO));
#endif
}

// Call it right after the failing call: another system call in between, even a close, may
// overwrite the stored code.
[[noreturn]] void ThrowLastError() { ThrowError(LastError()); }

// Opens a regular file for reading, or nothing: a pipe, a device or a folder is not opened in a
// way that could wait (POSIX opens without blocking and checks what it opened).
std::FILE* OpenRegularForReading(const fs::path& path, std::uint64_t& size) {
#ifdef _WIN32
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return nullptr;
    std::FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file) return nullptr;
    // The check by name came before the open, so the opened file is checked again, and the size is
    // taken from the handle that will be read.
    struct _stat64 status {};
    if (_fstat64(_fileno(file), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
        std::fclose(file);
        return nullptr;
    }
    size = static_cast<std::uint64_t>(status.st_size);
    return file;
#else
    struct stat status {};
    // Looking before opening matters because merely opening some devices has an effect. The size
    // is set only on success, so callers must test the stream first.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
    // Without O_NONBLOCK, opening a pipe that has no writer would hang here. The flag is cleared
    // again below, once the descriptor is known to be a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // The name may have changed what it names since the first look.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    // From here on the stream owns the descriptor and fclose closes both; only when fdopen fails
    // must the descriptor be closed by hand.
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        return nullptr;
    }
    size = static_cast<std::uint64_t>(status.st_size);
    return file;
#endif
}

std::FILE* OpenFile(const fs::path& path, const char* mode) {
#ifdef _WIN32
    // At most seven characters are copied, so the last element stays zero and ends the string.
    wchar_t wideMode[8] = {};
    for (int i = 0; mode[i] && i < 7; ++i) wideMode[i] = static_cast<wchar_t>(mode[i]);
    return _wfopen(path.c_str(), wideMode);
#else
    return std::fopen(path.c_str(), mode);
#endif
}

// Owns an open stream for one scope. Copying is deleted because two owners would close the same
// stream twice.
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

// A name beside the target that no file has yet, created empty; the caller removes it.
fs::path CreateTemporarySibling(const fs::path& target) {
    // Shared by all threads, so two calls that read the same clock value still start from
    // different tags.
    static std::atomic<unsigned> counter{0};
    // The sibling has to be in the target's own folder: a rename replaces a file in one step only
    // within one file system.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const auto seed = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The unsigned arithmetic may wrap harmlessly; the remainder keeps the tag short. For
        // photo.jpg and tag 12345 the name is .photo.jpg.12345.part.
        const unsigned long long tag = (seed + 0x9E3779B97F4A7C15ull * ++counter) % 0xFFFFFFull;
        fs::path name(".");
        name += target.filename().native();
        name += ".";
        name += std::to_string(tag);
        name += ".part";
        const fs::path candidate = folder / name;
#ifdef _WIN32
        // CREATE_NEW makes the test for an existing name and the creation one step, so no other
        // process can take the name in between.
        const HANDLE handle = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
            return candidate;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) ThrowLastError();
#else
        // O_EXCL fails if the name exists, in one step with the creation. Only that failure leads
        // to another attempt; a missing folder or a refused permission is thrown at once.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST) ThrowLastError();
#endif
    }
    // Reached when a hundred names in a row were taken; 0 selects the general error.
    ThrowError(0);
}

}  // namespace

TReadResult ReadRegularFile(const fs::path& path, std::vector<std::uint8_t>& buffer,
                            std::uint64_t maxBytes, std::span<const std::uint8_t> start) {
    buffer.clear();
    std::uint64_t size = 0;
    std::FILE* file = OpenRegularForReading(path, size);
    if (!file) return TReadResult::Unreadable;
    const TClosing closing(file);
    // A file of exactly maxBytes is accepted.
    if (size > maxBytes) return TReadResult::TooLarge;
    try {
        if (!start.empty()) {
            std::vector<std::uint8_t> first(start.size());
            const std::size_t n = std::fread(first.data(), 1, first.size(), file);
            if (std::ferror(file)) return TReadResult::Unreadable;
            // An empty file counts as read even when a start was asked for, so callers get Read
            // with an empty buffer.
            if (n == 0) return TReadResult::Read;  // an empty file
            // A file shorter than the start is also a wrong start: three bytes cannot match a
            // start of four.
            if (n < start.size() || !std::equal(start.begin(), start.end(), first.begin()))
                return TReadResult::WrongStart;
            // The stream already stands behind these bytes, so the loop below appends the rest
            // without seeking back.
            buffer = std::move(first);
        }
        // The size is only a hint here; the loop reads to the real end, whether the file grew or
        // shrank.
        buffer.reserve(static_cast<std::size_t>(size));
        constexpr std::size_t kChunk = std::size_t{1} << 20;
        for (;;) {
            const std::size_t before = buffer.size();
            buffer.resize(before + kChunk);
            const std::size_t n = std::fread(buffer.data() + before, 1, kChunk, file);
            // Cuts off the part of the chunk that was not filled. A file of 2.5 MiB with no start
            // asked for takes three reads, the last giving half a chunk.
            buffer.resize(before + n);
            if (buffer.size() > maxBytes) {  // it grew while being read
                ReleaseBuffer(buffer);
                return TReadResult::TooLarge;
            }
            // A short read means either the end or an error; ferror below tells which.
            if (n < kChunk) break;
        }
        if (std::ferror(file)) {
            buffer.clear();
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
    std::FILE* file = OpenRegularForReading(path, size);
    if (!file) return TReadResult::Unreadable;
    const TClosing closing(file);
    if (fileSize) *fileSize = size;
    try {
        // The smaller of size and count, so a large count costs no memory on a small file: 100
        // bytes with a count of 4096 gives a buffer of 100.
        buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, count)));
    } catch (const std::bad_alloc&) {
        ReleaseBuffer(buffer);
        return TReadResult::Unreadable;
    }
    // The read is done before the resize, which then shrinks the buffer to what really arrived.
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

// clear() would keep the capacity; swapping hands the storage to a temporary that frees it at the
// end of the statement.
void ReleaseBuffer(std::vector<std::uint8_t>& buffer) { std::vector<std::uint8_t>().swap(buffer); }

TFileReplacement::TFileReplacement(const fs::path& target) : target_(target) {
    std::error_code error;
    // A link stays a link: what it points at is replaced.
    if (fs::is_symlink(fs::symlink_status(target, error))) {
        const fs::path resolved = fs::canonical(target, error);
        if (!error) target_ = resolved;
    }
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(target_.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        // Only a missing file is fine, as it will be created; any other reason, such as a missing
        // folder, is an error.
        if (code != ERROR_FILE_NOT_FOUND) ThrowError(code);
    } else if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY |
                              FILE_ATTRIBUTE_DEVICE)) != 0) {
        ThrowError(ERROR_ACCESS_DENIED);
    }
#else
    struct stat status {};
    if (::stat(target_.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) ThrowError(EISDIR);
        // A pipe would never take the photo, a device would swallow it.
        if (!S_ISREG(status.st_mode)) ThrowError(EPERM);
        // Renaming needs rights on the folder, not on the file, so without this check a
        // write-protected target would be replaced.
        if (::access(target_.c_str(), W_OK) != 0) ThrowLastError();
    } else if (errno != ENOENT) {
        ThrowLastError();
    }
#endif
    // Comes last because a throwing constructor runs no destructor: after a refused target there
    // is no sibling to remove.
    temporary_ = CreateTemporarySibling(target_);
}

TFileReplacement::~TFileReplacement() {
    // After a commit the temporary name has become the target, so nothing is left to delete.
    if (committed_ || temporary_.empty()) return;
#ifdef _WIN32
    DeleteFileW(temporary_.c_str());
#else
    ::unlink(temporary_.c_str());
#endif
}

void TFileReplacement::Write(std::span<const std::uint8_t> bytes) {
#ifdef _WIN32
    // Append access puts each Write behind what is already there, including data that others added
    // through Path().
    const HANDLE handle = CreateFileW(temporary_.c_str(), FILE_APPEND_DATA, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) ThrowLastError();
    std::size_t done = 0;
    DWORD code = 0;
    while (done < bytes.size() && code == 0) {
        // WriteFile takes a 32-bit count, so larger data goes out in parts of at most 1 GiB; 2.5
        // GiB takes at least three calls.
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
    const int fd = ::open(temporary_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) ThrowLastError();
    std::size_t done = 0;
    int code = 0;
    while (done < bytes.size() && code == 0) {
        // A write may take only some of the bytes, so the loop goes on from done. An interrupted
        // call (EINTR) changes neither done nor code and is simply repeated.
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
    // The file is closed even after a failure, and the first error is the one kept.
    if (::close(fd) != 0 && code == 0) code = errno;
    if (code != 0) ThrowError(code);
#endif
}

void TFileReplacement::Commit() {
#ifdef _WIN32
    // Whatever was appended since Write is flushed before the file takes the target's place.
    const HANDLE handle = CreateFileW(temporary_.c_str(), GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) ThrowLastError();
    DWORD code = FlushFileBuffers(handle) ? 0 : GetLastError();
    if (!CloseHandle(handle) && code == 0) code = GetLastError();
    if (code != 0) ThrowError(code);
    if (!MoveFileExW(temporary_.c_str(), target_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        ThrowLastError();
#else
    // Flushing has to come before the rename; otherwise a crash could leave the target's name on
    // contents that never reached the disk.
    const int fd = ::open(temporary_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) ThrowLastError();
    int code = ::fsync(fd) != 0 ? errno : 0;
    if (::close(fd) != 0 && code == 0) code = errno;
    if (code != 0) ThrowError(code);
    // A replaced file keeps its permissions.
    struct stat status {};
    // Done before the rename, so the target never appears with other permissions. The mask drops
    // the file type bits: 0100644 becomes 0644. A new target keeps the mode the sibling was
    // created with.
    if (::stat(target_.c_str(), &status) == 0 && S_ISREG(status.st_mode))
        ::chmod(temporary_.c_str(), status.st_mode & 07777);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) ThrowLastError();
    // The new name is on the disk too (where the folder can be flushed).
    const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    // A failure here is not reported, since the replacement has already taken place.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
#endif
    // Set only after the rename; if anything above throws, the destructor still removes the
    // sibling.
    committed_ = true;
}

bool AppendToExistingFile(const fs::path& path, std::string_view text) {
    // Mode r+b fails on a missing file, where an append mode would create it.
    std::FILE* file = OpenFile(path, "r+b");
    if (!file) return false;
    const bool ok = std::fseek(file, 0, SEEK_END) == 0 &&
                    std::fwrite(text.data(), 1, text.size(), file) == text.size() &&
                    std::fflush(file) == 0;
    // fclose stands first so that the file is closed even when ok is false; it can also report a
    // late write failure.
    return std::fclose(file) == 0 && ok;
}

std::string SystemErrorText(int code) {
#ifdef _WIN32
    wchar_t* text = nullptr;
    // The system allocates the text itself and stores its address in text, hence the cast and the
    // LocalFree below.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = length && text ? std::wstring(text, length) : std::wstring();
    if (text) LocalFree(text);
    // System messages usually end in a line break, which would spoil a message shown inside other
    // text.
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' '))
        wide.pop_back();
    if (wide.empty()) return "Error " + std::to_string(code);
    // The first call only measures the UTF-8 length and the second converts. As the source length
    // is given, no terminating zero is counted.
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

// Does nothing where the C library is not glibc, so callers need no platform check of their own.
void TrimHeap() {
#if !defined(_WIN32) && defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

}  // namespace corvantis
