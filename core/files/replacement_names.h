// The names of the new files a replacement writes beside its target, and the cleanup of those a
// killed save left behind.
#pragma once

#include <filesystem>

namespace corvantis {

// Whether a file name is one TFileReplacement gives its new files: ".corvantis-", eight
// hexadecimal digits, ".part".
bool IsReplacementFileName(const std::filesystem::path& name);

// A new, empty file in the folder with such a name that no file has yet; an empty path when the
// folder takes none, with the platform's reason in `refused` (0 when every name was taken).
std::filesystem::path CreateReplacementFile(const std::filesystem::path& folder, int& refused);

// Removes the replacement files of this process's user in the folder that are older than a
// minute (left by a save that was killed); nothing else.
void RemoveStaleReplacements(const std::filesystem::path& folder);

}  // namespace corvantis
