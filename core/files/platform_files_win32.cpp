// core/files on Windows: how files are opened, inspected, flushed and renamed.
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <system_error>

#include "core/files/file_error.h"
#include "core/files/heap_trim.h"
#include "core/files/platform_files.h"

namespace corvantis {
namespace fs = std::filesystem;

namespace platform_files {
namespace {

// The volume's serial number together with the file's index on it names one file, so two hard
// links to it compare equal. The index arrives in two halves: high 1 and low 2 give 0x100000002. A
// handle that cannot be queried gives nothing.
std::optional<TFileIdentity> IdentityOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) return std::nullopt;
    return TFileIdentity{
        information.dwVolumeSerialNumber,
        std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow};
}

}  // namespace

// Must be asked directly after the call that failed, since a later system call may overwrite the
// code.
TErrorCode LastError() { return static_cast<TErrorCode>(GetLastError()); }
TErrorCode TooManyLinks() { return ERROR_CANT_RESOLVE_FILENAME; }
TErrorCode WriteFault() { return ERROR_WRITE_FAULT; }

// Only this code lets TFileReplacement turn to writing the target in place; with others, such as a
// full disk, it throws and leaves the target as it was.
bool RefusesNewFiles(TErrorCode code) { return code == ERROR_ACCESS_DENIED; }

// ---- reading

std::FILE* OpenRegularForReading(const fs::path& path, std::uint64_t& size,
                                 TFileIdentity* identity) {
    // The overload with an error code returns false for a name that cannot be looked up, where the
    // other one would throw.
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return nullptr;
    std::FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file) return nullptr;
    struct _stat64 status {};
    // The name may lead elsewhere by now, so the open file itself is asked. The size below comes
    // from this same answer and so belongs to the file returned.
    if (_fstat64(_fileno(file), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
        std::fclose(file);
        return nullptr;
    }
    // The handle is only borrowed: it still belongs to file and must not be closed here. A file
    // that cannot be identified is still returned, with a default identity.
    if (identity) {
        const auto known =
            IdentityOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))));
        *identity = known.value_or(TFileIdentity{});
    }
    size = static_cast<std::uint64_t>(status.st_size);
    return file;
}

TErrorCode OpenForReadingError(const fs::path& path) {
    // Sharing everything lets this probe succeed beside programs that already have the file open
    // for writing, as long as they share reading themselves.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    CloseHandle(handle);
    return 0;
}

std::FILE* OpenFile(const fs::path& path, const char* mode) {
    wchar_t wideMode[8] = {};
    // Stops at seven characters so that the last element stays zero and ends the string.
    for (int i = 0; mode[i] && i < 7; ++i) wideMode[i] = static_cast<wchar_t>(mode[i]);
    return _wfopen(path.c_str(), wideMode);
}

// ---- replacement files

TCreated CreateNewFile(const fs::path& path, TErrorCode& refused) {
    // CREATE_NEW checks the name and creates the file in one step, so of two processes trying the
    // same name only one gets Created.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return TCreated::Created;
    }
    if (GetLastError() == ERROR_FILE_EXISTS) return TCreated::Exists;
    refused = LastError();
    return TCreated::Refused;
}

bool IsOwnStaleFile(const fs::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
    // The attributes are those of the name itself, so a link is turned away here rather than
    // judged by the age of what it leads to.
    if ((data.dwFileAttributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0)
        return false;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& t) {
        return std::uint64_t{t.dwHighDateTime} << 32 | t.dwLowDateTime;
    };
    constexpr std::uint64_t kMinute = 60ull * 10000000ull;  // in 100-nanosecond ticks
    // The minute is added to the file's time, not taken from now, so a time in the future simply
    // counts as fresh. A file written 59 seconds ago is 590,000,000 ticks old, under the
    // 600,000,000 of kMinute, and is kept.
    return ticks(data.ftLastWriteTime) + kMinute < ticks(now);
}

void RemoveFile(const fs::path& path) { DeleteFileW(path.c_str()); }

// ---- room held

THeldFile CreateHeldFile(const fs::path& path, TCreated& created, TErrorCode& refused) {
    // Shared for reading only: no other process deletes it while it is held.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        created = GetLastError() == ERROR_FILE_EXISTS ? TCreated::Exists : TCreated::Refused;
        refused = LastError();
        return -1;
    }
    created = TCreated::Created;
    // The caller now owns the handle and ends the hold with CloseHeld. INVALID_HANDLE_VALUE is -1
    // as a number, the same value that stands for no held file.
    return reinterpret_cast<THeldFile>(handle);
}

void FillHeldFile(THeldFile file, std::uint64_t count) {
    const HANDLE handle = reinterpret_cast<HANDLE>(file);
    static const std::uint8_t zeros[64 * 1024] = {};
    while (count > 0) {
        // 150,000 bytes go out as 65,536, 65,536 and 18,928.
        const DWORD part = static_cast<DWORD>(std::min<std::uint64_t>(count, sizeof zeros));
        DWORD written = 0;
        // A write that took nothing must throw as well, or count would never fall and the loop
        // would not end.
        if (!WriteFile(handle, zeros, part, &written, nullptr) || written == 0) ThrowLastError();
        count -= written;
    }
    if (!FlushFileBuffers(handle)) ThrowLastError();
}

void CloseHeld(THeldFile file) {
    if (file != -1) CloseHandle(reinterpret_cast<HANDLE>(file));
}

void RemoveUnlessHeld(const fs::path& path) {
    // A file held open refuses to be deleted.
    if (IsOwnStaleFile(path)) DeleteFileW(path.c_str());
}

// ---- replacing a file

// The attributes are the name's own (a link's, not those of where it leads): a followed target
// is no link any more.
TTarget ReplaceableTarget(const fs::path& target, bool followLinks) {
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        // Only a missing name counts as a free target. A missing folder has a code of its own and
        // throws, as no file could be created there.
        if (code != ERROR_FILE_NOT_FOUND) ThrowError(static_cast<TErrorCode>(code));
        return TTarget::None;
    }
    // Has to come before the check below: a link to a folder carries the directory attribute too
    // and would be refused instead of replaced.
    if (!followLinks && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return TTarget::Link;
    if ((attributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE)) != 0)
        ThrowError(ERROR_ACCESS_DENIED);
    return TTarget::File;
}

void WriteToExistingFile(const fs::path& path, std::span<const std::uint8_t> bytes,
                         bool fromStart) {
    // TRUNCATE_EXISTING needs GENERIC_WRITE, while FILE_APPEND_DATA alone makes each write land at
    // the end. Neither creates a missing file. Empty bytes without fromStart change nothing and
    // just flush, which Commit relies on.
    const HANDLE handle =
        CreateFileW(path.c_str(), fromStart ? GENERIC_WRITE : FILE_APPEND_DATA, 0, nullptr,
                    fromStart ? TRUNCATE_EXISTING : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) ThrowLastError();
    std::size_t done = 0;
    DWORD code = 0;
    while (done < bytes.size() && code == 0) {
        // WriteFile takes a 32-bit count, so larger buffers are split: 2.5 GiB goes out as 1, 1
        // and 0.5 GiB.
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data() + done, part, &written, nullptr) || written == 0)
            code = GetLastError();
        done += written;
    }
    if (code == 0 && !FlushFileBuffers(handle)) code = GetLastError();
    // The handle is closed before anything is thrown, and an earlier failure's code is kept over
    // one from closing.
    if (!CloseHandle(handle) && code == 0) code = GetLastError();
    if (code != 0 || done < bytes.size()) ThrowError(static_cast<TErrorCode>(code));
}

TErrorCode MoveOverTarget(const fs::path& temporary, const fs::path& target, bool followLinks,
                          bool& targetExists) {
    // Whatever was appended since Write is flushed before the file takes the target's place.
    const HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) ThrowLastError();
    DWORD code = FlushFileBuffers(handle) ? 0 : GetLastError();
    // The handle shares nothing, so it must be closed before the rename, which would otherwise be
    // refused.
    if (!CloseHandle(handle) && code == 0) code = GetLastError();
    if (code != 0) ThrowError(static_cast<TErrorCode>(code));
    const DWORD attributes = GetFileAttributesW(target.c_str());
    // Looked up before the move, because afterwards the name would show the new file.
    targetExists = attributes != INVALID_FILE_ATTRIBUTES &&
                   (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                   (followLinks || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0);
    // Write-through makes the call return only once the move is on the disk.
    if (MoveFileExW(temporary.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    return LastError();
}

// The real answer comes when WriteToExistingFile opens the target: a refusal there throws before
// the target is emptied.
bool MayWriteInPlace(const fs::path&) { return true; }

void FlushFolder(const fs::path&) {}

}  // namespace platform_files

// ---- the public functions that are the platform's alone

std::optional<TFileIdentity> IdentifyFile(const fs::path& path) {
    // Asking only for attributes avoids needing the right to read the contents, and the backup
    // flag is what lets a folder be opened too.
    const HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    const auto identity = platform_files::IdentityOfHandle(handle);
    CloseHandle(handle);
    return identity;
}

std::string SystemErrorText(int code) {
    wchar_t* text = nullptr;
    // The system allocates the buffer and stores its address in text, hence the cast; LocalFree
    // must release it. Inserts are ignored because no arguments are passed for placeholders such
    // as %1.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = length && text ? std::wstring(text, length) : std::wstring();
    if (text) LocalFree(text);
    // System messages usually end in a line break, which would split the text they are put into.
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' '))
        wide.pop_back();
    if (wide.empty()) return "Error " + std::to_string(code);
    // The first call only measures, the second converts. With the length passed explicitly, no
    // terminating zero is counted.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                          nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), bytes,
                        nullptr, nullptr);
    return utf8;
}

void TrimHeap() {}

}  // namespace corvantis
