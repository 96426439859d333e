#include "core/user_interface.h"

#include <gtest/gtest.h>

namespace corvantis {
namespace {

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

TEST(UserInterface, PathsRoundTripThroughUtf8) {
    for (const std::string text : {"照片/标准照.jpg", "plain.jpg", "a b/c"}) {
        EXPECT_EQ(PathToUtf8(PathFromUtf8(text)), text);
    }
}

}  // namespace
}  // namespace corvantis
