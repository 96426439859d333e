#include "core/session/user_interface.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace corvantis {
namespace {

#ifdef _WIN32
// The system's message for an error code in one language, in UTF-8 without its line end; empty
// when the system has no text in that language.
std::string MessageIn(DWORD code, LANGID language) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = length && text ? std::wstring(text, length) : std::wstring();
    if (text) LocalFree(text);
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' '))
        wide.pop_back();
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                          nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), bytes,
                        nullptr, nullptr);
    return utf8;
}
#endif

TEST(UserInterface, DefaultErrorTextAddsAFullStopAfterHigherCharacters) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"No space left on device", "No space left on device."},
        {"Disk full.", "Disk full."},
        {"Disk full!", "Disk full!"},  // '!' is below '.'
        {"Disk full-", "Disk full-"},  // '-' is below '.'
        {"Error /", "Error /."},       // '/' is just above '.'
        {"磁盘已满", "磁盘已满."},
        {"", ""},
    };
    for (const auto& [message, expected] : cases) {
        SCOPED_TRACE(message);
        EXPECT_EQ(DefaultErrorText(message), expected);
    }
}

TEST(UserInterface, DefaultErrorTextAddsNoSecondStopToTheSystemsTexts) {
    // As Windows and Wine word them, in English and in Simplified Chinese: each ends with its stop.
    for (const std::string text :
         {"Access is denied.", "The system cannot find the path specified.",
          "There is not enough space on the disk.", "拒绝访问。", "访问被拒绝。",
          "系统找不到指定的路径。", "磁盘空间不足。", "文件名、目录名或卷标语法不正确！",
          "要替换现有的文件吗？"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(DefaultErrorText(text), text);
    }
    // Only a whole stop counts: a character that merely ends in one of its bytes does not.
    EXPECT_EQ(DefaultErrorText("ア"), "ア.");  // E3 82 A2: not "。" (E3 80 82)
}

#ifdef _WIN32
// The system's own messages, as FormatMessageW gives them in each language it has.
TEST(UserInterface, DefaultErrorTextAddsNoSecondStopToFormatMessageTexts) {
    const LANGID languages[] = {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED)};
    const DWORD codes[] = {ERROR_ACCESS_DENIED, ERROR_PATH_NOT_FOUND, ERROR_DISK_FULL,
                           ERROR_SHARING_VIOLATION};
    int chinese = 0;
    for (const LANGID language : languages)
        for (const DWORD code : codes) {
            const std::string text = MessageIn(code, language);
            if (text.empty()) continue;  // this system has no messages in that language
            SCOPED_TRACE(text);
            if (language != languages[0]) chinese += text.ends_with("。");
            const std::string shown = DefaultErrorText(text);
            EXPECT_EQ(shown, text);
        }
    RecordProperty("chinese_texts", chinese);
}
#endif

TEST(UserInterface, PathsRoundTripThroughUtf8) {
    for (const std::string text : {"照片/标准照.jpg", "plain.jpg", "a b/c"}) {
        EXPECT_EQ(PathToUtf8(PathFromUtf8(text)), text);
    }
}

}  // namespace
}  // namespace corvantis
