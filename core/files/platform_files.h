// What core/files asks of the platform: the one interface that platform_files_posix.cpp and
// platform_files_win32.cpp each implement (the build takes the one for its platform). Only the
// units of core/files include it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>

#include "core/files/file_identity.h"

namespace corvantis::platform_files {

// errno, or on Windows GetLastError().
using TErrorCode = int;
TErrorCode LastError();
// The code of a chain of links too long to follow.
TErrorCode TooManyLinks();
// The code a failure without one of its own is given (a write that wrote nothing).
TErrorCode WriteFault();

// Throws EFileError with the platform's text for code (WriteFault() for 0).
[[noreturn]] void ThrowError(TErrorCode code);
[[noreturn]] inline void ThrowLastError() { ThrowError(LastError()); }

// Whether code is the answer of a folder that takes no new file, or of a name another user's
// file keeps in a shared folder, while the file itself may still be written.
bool RefusesNewFiles(TErrorCode code);

// ---- reading

// Opens a regular file for reading, or nothing: a pipe, a device or a folder is not opened in a
// way that could wait. size receives its size, identity (when given) which file it is.
std::FILE* OpenRegularForReading(const std::filesystem::path& path, std::uint64_t& size,
                                 TFileIdentity* identity);
// 0 when the file can be opened for reading (without waiting on it), else the refusal's code.
TErrorCode OpenForReadingError(const std::filesystem::path& path);
// std::fopen with a name in the platform's own characters.
std::FILE* OpenFile(const std::filesystem::path& path, const char* mode);

// ---- replacement files

enum class TCreated { Created, Exists, Refused };
// Creates the file only when no file has the name.
TCreated CreateNewFile(const std::filesystem::path& path, TErrorCode& refused);
// Whether the file is one this process's user left behind more than a minute ago: a regular file
// (not a link, not a folder), of this user where files have owners.
bool IsOwnStaleFile(const std::filesystem::path& path);
void RemoveFile(const std::filesystem::path& path);

// ---- replacing a file

// What is at a target to be replaced: nothing, a regular file (through links when followLinks),
// or a link (only when not followLinks). Throws for what may not be replaced (a folder, a pipe
// or a device, a file that may not be written).
enum class TTarget { None, File, Link };
TTarget ReplaceableTarget(const std::filesystem::path& target, bool followLinks);
// Writes all of bytes to the end of an existing file, or over it from its start, and flushes
// them to the disk; throws on failure.
void WriteToExistingFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         bool fromStart);
// Flushes the temporary file, gives it what a replaced file keeps (its owner, group and
// permissions where the platform lets it) and renames it over target (over a link itself, unless
// followLinks). 0 when it took the target's place; else the rename's refusal, with targetExists
// telling whether a regular file was there (a link is none unless followLinks). Throws when the
// file cannot be flushed.
TErrorCode MoveOverTarget(const std::filesystem::path& temporary,
                          const std::filesystem::path& target, bool followLinks,
                          bool& targetExists);
// Whether the file may be written where it is (after its folder refused a rename).
bool MayWriteInPlace(const std::filesystem::path& target);
// Puts the folder's names on the disk, where the platform can.
void FlushFolder(const std::filesystem::path& folder);

// ---- room held

// A file held open by this process (a descriptor, or on Windows a handle); -1 for none.
using THeldFile = std::intptr_t;
// Creates the file only when no file has the name, and holds it: until CloseHeld no other
// process takes it for a leftover (POSIX: an exclusive lock on it; Windows: it cannot be deleted
// while open).
THeldFile CreateHeldFile(const std::filesystem::path& path, TCreated& created, TErrorCode& refused);
// Writes count zero bytes to the end of the held file and flushes them to the disk; throws.
void FillHeldFile(THeldFile file, std::uint64_t count);
void CloseHeld(THeldFile file);
// Removes the file when it is this user's, older than a minute and held by no process.
void RemoveUnlessHeld(const std::filesystem::path& path);

}  // namespace corvantis::platform_files
