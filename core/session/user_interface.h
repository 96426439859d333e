// What the core needs from the person at the screen; the window implements it, tests fake it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace corvantis {

enum class TMessageKind { Error, Information };

class IUserInterface {
  public:
    virtual ~IUserInterface() = default;
    // Modal message with a single OK button. Texts are UTF-8.
    virtual void ShowMessageBox(const std::string& text, const std::string& caption,
                                TMessageKind kind) = 0;
    // File dialogs; no value when the user cancels. filter is "Description (*.ext)|*.ext".
    virtual std::optional<std::filesystem::path> AskOpenPath(const std::string& title,
                                                             const std::string& filter) = 0;
    virtual std::optional<std::filesystem::path> AskSavePath(const std::string& title,
                                                             const std::string& filter) = 0;
    // Modal question with Yes and No, No the default; true only when the user answers Yes.
    virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
};

// Shows nothing and cancels every dialog: for running the core without a person at the screen.
class TSilentUi : public IUserInterface {
  public:
    void ShowMessageBox(const std::string&, const std::string&, TMessageKind) override {}
    std::optional<std::filesystem::path> AskOpenPath(const std::string&,
                                                     const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::filesystem::path> AskSavePath(const std::string&,
                                                     const std::string&) override {
        return std::nullopt;
    }
    bool AskYesNo(const std::string&, const std::string&) override { return false; }
};

// Caption of the report shown for an error no operation handled itself.
inline constexpr const char* kApplicationTitle = "Corvantis";
// Text of that report: the error's own message, with a full stop appended when its last
// character's code is above that of "." and it does not already end with a stop ("。", "！", "？").
std::string DefaultErrorText(const std::string& message);

// UTF-8 text of a path on every platform.
std::string PathToUtf8(const std::filesystem::path& path);
// Path from UTF-8 text on every platform.
std::filesystem::path PathFromUtf8(const std::string& text);

}  // namespace corvantis
