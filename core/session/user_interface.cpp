#include "core/session/user_interface.h"

#include <string_view>

namespace corvantis {

namespace {

// The stops a sentence may end with in the system's texts, Chinese ones included (the full stop,
// exclamation and question marks of CJK text, in UTF-8).
bool EndsWithFinalStop(std::string_view text) {
    for (const std::string_view stop : {".", "\u3002", "\uFF01", "\uFF1F"})
        if (text.ends_with(stop)) return true;
    return false;
}

}  // namespace

std::string DefaultErrorText(const std::string& message) {
    // Any byte of a multi-byte UTF-8 character is above '.', as is the character itself.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.' &&
        !EndsWithFinalStop(message))
        return message + ".";
    return message;
}

std::string PathToUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

std::filesystem::path PathFromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace corvantis
