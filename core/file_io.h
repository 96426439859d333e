// File reads and writes that never wait on anything but a regular file, never leave a half-written
// file behind, and report failures in the platform's own words.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvantis {

// A file that could not be created or written; what() is the platform's message for it.
class EFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class TReadResult {
    Read,        // the whole file is in the buffer
    Unreadable,  // missing, not a regular file (a pipe, a device, a folder), or a read failed
    WrongStart,  // a non-empty file that does not begin with the bytes asked for
    TooLarge,    // larger than the bound given
};

// Reads a whole regular file into buffer (emptied first). Anything else is answered at once,
// without waiting on it or reading from it. A non-empty file must begin with `start`, checked
// before the rest is read; a file of more than maxBytes is not read at all.
TReadResult ReadRegularFile(const std::filesystem::path& path, std::vector<std::uint8_t>& buffer,
                            std::uint64_t maxBytes, std::span<const std::uint8_t> start = {});

// Reads at most count bytes from the start of a regular file, as ReadRegularFile would open it
// (never waiting on anything else); fileSize, when given, receives the whole file's size.
TReadResult ReadFileStart(const std::filesystem::path& path, std::vector<std::uint8_t>& buffer,
                          std::size_t count, std::uint64_t* fileSize = nullptr);

// Reads a whole regular file of at most maxBytes; false for anything else.
bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& buffer,
                   std::uint64_t maxBytes = UINT64_MAX);

// Gives a buffer's memory back, not only its contents.
void ReleaseBuffer(std::vector<std::uint8_t>& buffer);

// Replaces (or creates) a file only once its new contents are complete: they are written to a
// new file beside the target, which takes the target's place only on Commit, after everything
// written to it is on the disk. Until then, and whenever anything fails, the target is untouched;
// a replacement that is not committed is removed. A target that exists but is no regular file, or
// that may not be written, is refused. The target of a link is replaced, not the link.
// Every failure throws EFileError with the platform's message.
class TFileReplacement {
  public:
    explicit TFileReplacement(const std::filesystem::path& target);
    ~TFileReplacement();
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    // Where the new contents are being written; more can be appended there before Commit.
    const std::filesystem::path& Path() const { return temporary_; }
    void Write(std::span<const std::uint8_t> bytes);
    void Commit();

  private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    bool committed_ = false;
};

// Appends text to an existing file; false on any failure.
bool AppendToExistingFile(const std::filesystem::path& path, std::string_view text);

// The platform's own text for one of its error codes (errno, or on Windows GetLastError()).
std::string SystemErrorText(int code);

// Returns memory the allocator holds but no longer uses to the system, where it can.
void TrimHeap();

}  // namespace corvantis
