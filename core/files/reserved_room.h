// Room kept on a disk for a file to be written later (a batch's report), however long that is.
#pragma once

#include <cstdint>
#include <filesystem>

namespace corvantis {

// A file of the size asked for in the folder, held open until released, named
// ".corvantis-reserve-" and eight hexadecimal digits (a name no cleanup of replacement files
// matches). While it is held no process takes it for a leftover, whatever time passes (the
// program suspended, the computer asleep); a reserve whose holder ended without releasing it (a
// program that was killed) is removed by the next reservation in that folder once it is a
// minute old. Throws EFileError with the platform's message when the room cannot be had.
class TReservedRoom {
  public:
    TReservedRoom(const std::filesystem::path& folder, std::uint64_t bytes);
    ~TReservedRoom();
    TReservedRoom(const TReservedRoom&) = delete;
    TReservedRoom& operator=(const TReservedRoom&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Gives the room back (removes the file); nothing when released already.
    void Release();

  private:
    std::filesystem::path path_;
    std::intptr_t file_ = -1;
};

// Whether a file name is one TReservedRoom gives its files.
bool IsReserveFileName(const std::filesystem::path& name);

}  // namespace corvantis
