// Replacing a file only once its new contents are complete.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "core/files/file_error.h"
#include "core/files/replacement_names.h"

namespace corvantis {

// What a replacement does with a target that is a link.
enum class TLinkHandling {
    Follow,       // the file it leads to is replaced (the window's save: a link stays a link)
    ReplaceLink,  // the link itself is replaced by a regular file, never followed (a batch
                  // writes only inside its output folder)
};

// Replaces (or creates) a file only once its new contents are complete: they are written to a
// new file beside the target, which takes the target's place only on Commit, after everything
// written to it is on the disk. Until then, and whenever anything fails, the target is untouched;
// a replacement that is not committed is removed. A target that exists but is no regular file, or
// that may not be written, is refused. A link stays a link: the file it leads to is replaced, or
// created where it leads when there is none yet; with TLinkHandling::ReplaceLink the link itself
// is replaced by the new file and nothing is written where it leads. A replaced file keeps its
// permissions, and its owner and group where the system lets this process give them (on POSIX a
// process that is not the superuser can give only a group it belongs to).
//
// Where the folder takes no new file although the target may be written (the folder is not
// writable, or it is a shared folder with the sticky bit and the target is another user's), the
// target is written in place instead: Path() is the target itself, the first Write empties it,
// and a failure from then on leaves it missing or partly written.
//
// The new files are named as IsReplacementFileName tells; such files of this process's user that
// are older than a minute, left by a save that was killed, are removed from the folder by the
// next replacement there. Every failure throws EFileError with the platform's message.
class TFileReplacement {
  public:
    explicit TFileReplacement(const std::filesystem::path& target,
                              TLinkHandling links = TLinkHandling::Follow);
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
    bool followLinks_ = true;
    bool inPlace_ = false;
    bool written_ = false;
    bool committed_ = false;
};

}  // namespace corvantis
