/*
 * Converts paths to and from strings of UTF-8 bytes, whatever narrow encoding the platform itself
 * uses for paths.
 */
#include "user_interface.h"

namespace corvantis {

std::string PathToUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

std::filesystem::path PathFromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace corvantis
