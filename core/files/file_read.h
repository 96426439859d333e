// File reads that never wait on anything but a regular file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/file_identity.h"

namespace corvantis {

enum class TReadResult {
    Read,        // the whole file is in the buffer
    Unreadable,  // missing, not a regular file (a pipe, a device, a folder), or a read failed
    WrongStart,  // a non-empty file that does not begin with the bytes asked for
    TooLarge,    // larger than the bound given
};

// Reads a whole regular file into buffer (emptied first). Anything else is answered at once,
// without waiting on it or reading from it. A non-empty file must begin with `start`, checked
// before the rest is read; a file of more than maxBytes is not read at all. The buffer is made
// the file's size once (no second copy while reading) and holds no memory unless the answer is
// Read. identity, when given, receives the identity of the file that was read.
TReadResult ReadRegularFile(const std::filesystem::path& path, std::vector<std::uint8_t>& buffer,
                            std::uint64_t maxBytes, std::span<const std::uint8_t> start = {},
                            TFileIdentity* identity = nullptr);

// Reads at most count bytes from the start of a regular file, as ReadRegularFile would open it
// (never waiting on anything else); fileSize, when given, receives the whole file's size.
TReadResult ReadFileStart(const std::filesystem::path& path, std::vector<std::uint8_t>& buffer,
                          std::size_t count, std::uint64_t* fileSize = nullptr);

// Reads a whole regular file of at most maxBytes; false for anything else.
bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& buffer,
                   std::uint64_t maxBytes = UINT64_MAX);

// Why the file cannot be opened for reading, in the platform's words; empty when it can.
std::string ReadRefusal(const std::filesystem::path& path);

// Gives a buffer's memory back, not only its contents.
void ReleaseBuffer(std::vector<std::uint8_t>& buffer);

// Appends text to an existing file; false on any failure.
bool AppendToExistingFile(const std::filesystem::path& path, std::string_view text);

}  // namespace corvantis
