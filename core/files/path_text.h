// Names of files as text to show a person, whatever bytes or characters the names hold.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace corvantis {

// UTF-8 text made safe to show: every byte that is not part of a valid UTF-8 character becomes
// U+FFFD, and every control character its visible picture (a newline ␊, a tab ␉, CR ␍, DEL ␡).
std::string VisibleText(std::string_view utf8);

// A path as text to show: with the platform's separators (C:\照片\me.jpg, never C:/照片\me.jpg),
// a name that is no valid text (a GBK name on Linux) with U+FFFD for what cannot be read, and
// control characters made visible as VisibleText does. Never throws.
std::string ShownPath(const std::filesystem::path& path);

}  // namespace corvantis
