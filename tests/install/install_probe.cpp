// Run from the folder of an installed program: the window built there must find its pictures and
// cascade beside it, open the given photo and find the face in it; the person separation model
// beside it must load.
//   install_probe PHOTO
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QSlider>
#include <cstdio>
#include <filesystem>

#include "core/faces/person_separation.h"
#include "ui/mian.h"
#include "ui/widgets.h"

namespace {

// Answers the window's dialogs without a user: the open dialog yields the given photo, the save
// dialog yields no path and questions get no. Messages are printed and counted, and main reads the
// count as the sign of a refusal.
class TProbeUi : public corvantis::IUserInterface {
  public:
    explicit TProbeUi(std::filesystem::path photo) : photo_(std::move(photo)) {}
    void ShowMessageBox(const std::string& text, const std::string&,
                        corvantis::TMessageKind) override {
        std::printf("message: %s\n", text.c_str());
        ++messages;
    }
    std::optional<std::filesystem::path> AskOpenPath(const std::string&,
                                                     const std::string&) override {
        return photo_;
    }
    std::optional<std::filesystem::path> AskSavePath(const std::string&,
                                                     const std::string&) override {
        return {};
    }
    bool AskYesNo(const std::string&, const std::string&) override { return false; }
    int messages = 0;

  private:
    std::filesystem::path photo_;
};

}  // namespace

// Returns 0 when everything works, 1 after a failed check and 2 for a wrong argument count.
// Failures are added up rather than ending the run, so one run can report several.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) return 2;
    int failures = 0;
    for (const char* picture :
         {"banner.jpg", "usage.jpg", "button_open.png", "button_save.png", "button_crop.png",
          "button_fit.png", "button_exit.png", "corvantis.png"})
        if (corvantis::LoadPicture(picture).isNull()) {
            std::printf("missing picture %s\n", picture);
            ++failures;
        }
    corvantis::TPersonSeparator separator(
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdU16String()));
    if (!separator.EnsureLoaded()) {
        std::printf("the person separation cannot load %s\n", separator.MissingFile().c_str());
        ++failures;
    }
    TProbeUi ui(argv[1]);
    corvantis::TForm1 form;
    // The form is given a pointer, so ui is declared before it and destroyed after it. It must be
    // set before the click, which is to open the photo through it.
    form.SetUserInterface(&ui);
    form.show();
    // click() runs directly connected handlers before it returns, so the outcome can be checked
    // without an event loop.
    form.findChild<QAbstractButton*>("RzBmpButton1")->click();
    if (ui.messages != 0 || !form.findChild<QSlider*>("RzTrackBar1")->isEnabled()) {
        std::printf("the photo was not accepted\n");
        ++failures;
    }
    // With no failures the format has no %d, and printf ignores the extra argument.
    std::printf(failures == 0 ? "installed program folder works\n" : "%d failures\n", failures);
    return failures == 0 ? 0 : 1;
}
