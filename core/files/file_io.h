// File reads and writes that never wait on anything but a regular file, never leave a half-written
// file behind, and report failures in the platform's own words.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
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

// Which file a name leads to, whatever it is called now: the device and the file's number on it
// (on Windows, the volume's serial number and the file's index on the volume).
struct TFileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    friend bool operator==(const TFileIdentity&, const TFileIdentity&) = default;
};

// The identity of the existing file at path (through links); none when there is none.
std::optional<TFileIdentity> IdentifyFile(const std::filesystem::path& path);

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

// Gives a buffer's memory back, not only its contents.
void ReleaseBuffer(std::vector<std::uint8_t>& buffer);

// Replaces (or creates) a file only once its new contents are complete: they are written to a
// new file beside the target, which takes the target's place only on Commit, after everything
// written to it is on the disk. Until then, and whenever anything fails, the target is untouched;
// a replacement that is not committed is removed. A target that exists but is no regular file, or
// that may not be written, is refused. A link stays a link: the file it leads to is replaced, or
// created where it leads when there is none yet. A replaced file keeps its permissions, and its
// owner and group where the system lets this process give them (on POSIX a process that is not
// the superuser can give only a group it belongs to).
//
// Where the folder takes no new file although the target may be written (the folder is not
// writable, or it is a shared folder with the sticky bit and the target is another user's), the
// target is written in place instead: Path() is the target itself, the first Write empties it,
// and a failure from then on leaves it missing or partly written.
//
// The new files are named ".corvantis-" and eight hexadecimal digits, ".part"; such files of this
// process's user that are older than a minute, left by a save that was killed, are removed from
// the folder by the next replacement there. Every failure throws EFileError with the platform's
// message.
class TFileReplacement {
  public:
    explicit TFileReplacement(const std::filesystem::path& target);
    ~TFileReplacement();
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    // Where the new contents are being written; more can be appended there before Commit.
    const std::filesystem::path& Path() const { return inPlace_ ? target_ : temporary_; }
    // Whether the target itself is being written (see above).
    bool InPlace() const { return inPlace_; }
    void Write(std::span<const std::uint8_t> bytes);
    void Commit();

  private:
    void WriteInPlace(std::span<const std::uint8_t> bytes, bool fromStart);
    void MoveIntoPlaceFromTemporary();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    bool inPlace_ = false;
    bool written_ = false;
    bool committed_ = false;
};

// Whether a file name is one TFileReplacement gives its new files.
bool IsReplacementFileName(const std::filesystem::path& name);

// Appends text to an existing file; false on any failure.
bool AppendToExistingFile(const std::filesystem::path& path, std::string_view text);

// The platform's own text for one of its error codes (errno, or on Windows GetLastError()).
std::string SystemErrorText(int code);

// Returns memory the allocator holds but no longer uses to the system, where it can.
void TrimHeap();

}  // namespace corvantis
