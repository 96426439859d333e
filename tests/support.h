// Shared test helpers: picture makers and a scripted user interface.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/picture/raster.h"
#include "core/session/user_interface.h"

namespace corvantis {
class TPhotoSession;
enum class TIntakeResult;
}  // namespace corvantis

namespace corvantis::test {

// A raster whose every pixel tells its own position: R = x, G = y, B = x ^ y (mod 256).
TRgbRaster PositionRaster(std::int32_t width, std::int32_t height);
// Deterministic noise that compresses badly, like a detailed photo.
TRgbRaster NoiseRaster(std::int32_t width, std::int32_t height, std::uint32_t state = 1);
TRgbRaster SolidRaster(std::int32_t width, std::int32_t height, TRgb colour);
// How a four-ink JPEG stores a picture's inks.
enum class TInkForm {
    Inverted,  // CMYK with an Adobe marker, 255 for no ink: as Photoshop writes it
    Plain,     // CMYK without the marker, 0 for no ink
    Ycck,      // the inverted inks turned into YCCK, with the Adobe marker that says so
};
// The picture as a four-ink JPEG of the given form, made with the JPEG library.
std::vector<std::uint8_t> EncodeInkJpeg(const TRgbRaster& picture, TInkForm form,
                                        int quality = 95);

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
// The folder of the test fixtures copied beside the test programs.
std::filesystem::path FixturePath(const std::string& name);
// Two people side by side before a blue wall: the portrait fixture's face pasted twice.
TRgbRaster TwoPeoplePhoto();

// This test program's own temporary folder, made when the program starts (a new name under the
// system's temporary folder, open to this user only) and removed with everything in it when the
// program ends, whether its tests passed or not. Every file a test makes goes in here: two runs
// at once, or runs by different users, never meet.
const std::filesystem::path& TempFolder();
// Lets other users pass through the temporary folder (not list it), for a child process that
// runs as another user and works in a folder inside it.
void LetOtherUsersThroughTempFolder();

// A fresh, empty folder of one test's own inside TempFolder(), its name made of label (UTF-8) and
// a number no other folder of this program has; removed with everything in it when it goes (what
// cannot be removed then, such as a module still loaded on Windows, goes with TempFolder()).
class TTestFolder {
  public:
    explicit TTestFolder(const std::string& label = "test");
    ~TTestFolder();
    // Moved, the folder goes with the new owner.
    TTestFolder(TTestFolder&& other) noexcept : path_(std::move(other.path_)) {
        other.path_.clear();
    }
    TTestFolder& operator=(TTestFolder&&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    const std::filesystem::path& operator*() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

  private:
    std::filesystem::path path_;
};

// Why a test of the labelled real portraits is skipped where folder lacks them: they are press
// and stock photos kept beside the project (../shared/fixtures/portraits), never in it, so a
// clone on its own has none.
std::string WhyNoLabelledPortraits(const std::filesystem::path& folder);

// Lets this process map at most `more` bytes beyond what it has mapped now (Linux; false where
// that cannot be set). For a child process: nothing gives the room back.
bool LimitAddressSpace(std::uint64_t more);

// How many bytes this process has read from files so far, as the system counts them (Linux); none
// where it does not say. A difference of two shows what a step read, however long it took.
std::optional<std::uint64_t> BytesReadSoFar();

struct TShownMessage {
    std::string text;
    std::string caption;
    TMessageKind kind;
    friend bool operator==(const TShownMessage&, const TShownMessage&) = default;
};

// Records messages and answers dialogs from a script; an unscripted dialog is cancelled.
class TScriptedUi : public IUserInterface {
  public:
    void ShowMessageBox(const std::string& text, const std::string& caption,
                        TMessageKind kind) override {
        messages.push_back({text, caption, kind});
    }
    std::optional<std::filesystem::path> AskOpenPath(const std::string& title,
                                                     const std::string& filter) override {
        dialogs.push_back(title + " | " + filter);
        return Next();
    }
    std::optional<std::filesystem::path> AskSavePath(const std::string& title,
                                                     const std::string& filter) override {
        dialogs.push_back(title + " | " + filter);
        if (whileSaveDialogIsOpen) whileSaveDialogIsOpen();
        return Next();
    }

    bool AskYesNo(const std::string& text, const std::string& caption) override {
        questions.push_back(caption + " | " + text);
        return answerYes;
    }

    // Runs while the save dialog is open: the world may change before the file is written.
    std::function<void()> whileSaveDialogIsOpen;
    bool answerYes = false;
    std::vector<std::string> questions;

    std::deque<std::optional<std::filesystem::path>> answers;
    std::vector<TShownMessage> messages;
    std::vector<std::string> dialogs;

  private:
    std::optional<std::filesystem::path> Next() {
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Opens a photo in the session as the window does: the open dialog asked first where no path is
// given, then the session's intake, its message shown.
TIntakeResult OpenAsTheWindowDoes(TScriptedUi& ui, TPhotoSession& session,
                                  const std::optional<std::filesystem::path>& path = std::nullopt);
// The same for bytes as if read from a file.
TIntakeResult OpenBytesAsTheWindowDoes(TScriptedUi& ui, TPhotoSession& session,
                                       std::vector<std::uint8_t> bytes);

}  // namespace corvantis::test
