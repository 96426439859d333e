// Names of files as text to show a person, whatever bytes or characters the names hold.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace corvantis {

// UTF-8 text made safe to show: every byte that is not part of a valid UTF-8 character becomes
// its value (\xD5), every C0 control character and DEL its visible picture (a newline ␊, a tab
// ␉, CR ␍, DEL ␡), a C1 control its code point (<U+0085>), and each character that turns the
// text's direction or breaks its line its abbreviation (<RLO>, <LRM>, <LSEP>...).
std::string VisibleText(std::string_view utf8);

// A path as text to show: with the platform's separators (C:\照片\me.jpg, never C:/照片\me.jpg),
// a name that is no valid text (a GBK name on Linux) with the bytes that cannot be read as \xNN
// (a lone surrogate of a Windows name as \uD800), and control characters made visible as
// VisibleText does. Never throws.
std::string ShownPath(const std::filesystem::path& path);

}  // namespace corvantis
