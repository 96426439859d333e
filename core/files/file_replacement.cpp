#include "core/files/file_replacement.h"

#include <vector>

#include "core/files/file_read.h"
#include "core/files/platform_files.h"

namespace corvantis {
namespace fs = std::filesystem;
using platform_files::ThrowError;
namespace {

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
    ThrowError(platform_files::TooManyLinks());
}

}  // namespace

TFileReplacement::TFileReplacement(const fs::path& target, TLinkHandling links)
    : target_(links == TLinkHandling::Follow ? FollowLinks(target) : target),
      followLinks_(links == TLinkHandling::Follow) {
    // A link that is replaced is never written in place: that would write where it leads.
    const bool exists =
        platform_files::ReplaceableTarget(target_, followLinks_) == platform_files::TTarget::File;
    const fs::path folder = FolderOf(target_);
    RemoveStaleReplacements(folder);
    int refused = 0;
    temporary_ = CreateReplacementFile(folder, refused);
    if (!temporary_.empty()) return;
    // The file may be written although no new one can be made beside it.
    if (!exists || !platform_files::RefusesNewFiles(refused)) ThrowError(refused);
    inPlace_ = true;
}

TFileReplacement::~TFileReplacement() {
    if (committed_ || temporary_.empty()) return;
    platform_files::RemoveFile(temporary_);
}

void TFileReplacement::Write(std::span<const std::uint8_t> bytes) {
    if (inPlace_) {
        WriteInPlace(bytes, !written_);
    } else {
        platform_files::WriteToExistingFile(temporary_, bytes, false);
    }
    written_ = true;
}

void TFileReplacement::WriteInPlace(std::span<const std::uint8_t> bytes, bool fromStart) {
    platform_files::WriteToExistingFile(target_, bytes, fromStart);
}

// The target may be written but its name not replaced: what the new file holds is written over
// the target, and the new file removed.
void TFileReplacement::MoveIntoPlaceFromTemporary() {
    std::vector<std::uint8_t> contents;
    if (ReadRegularFile(temporary_, contents, UINT64_MAX) != TReadResult::Read) ThrowError(0);
    WriteInPlace(contents, true);
    platform_files::RemoveFile(temporary_);
    temporary_.clear();
    inPlace_ = true;
}

void TFileReplacement::Commit() {
    if (inPlace_) {
        // Whatever was appended since Write is flushed too.
        platform_files::WriteToExistingFile(target_, {}, false);
        committed_ = true;
        return;
    }
    bool exists = false;
    const int refused = platform_files::MoveOverTarget(temporary_, target_, followLinks_, exists);
    if (refused != 0) {
        if (!exists || !platform_files::RefusesNewFiles(refused) ||
            !platform_files::MayWriteInPlace(target_))
            ThrowError(refused);
        MoveIntoPlaceFromTemporary();
    }
    // The new name is on the disk too (where the folder can be flushed).
    platform_files::FlushFolder(FolderOf(target_));
    committed_ = true;
}

}  // namespace corvantis
