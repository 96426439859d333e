// The program's only window: lays out the controls, forwards each event to one operation of the
// core, shows its messages and dialogs, and paints the workspace.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "core/background/backdrop.h"
#include "core/faces/face_detector.h"
#include "core/faces/person_separation.h"
#include "core/framing/workspace.h"
#include "core/session/photo_session.h"
#include "core/session/user_interface.h"
#include "core/session/words.h"
#include "ui/widgets.h"

class QLabel;
class QPlainTextEdit;
class QScreen;
class QSlider;

namespace corvantis {

class TBatchLauncher;
class TCheckMarks;
class TLine;
class TPhotoBox;
class TPictureButton;
class TResultView;
class TSwatchButton;

// Makes every dialog and button Qt draws speak Chinese, whatever the system's language: Qt's own
// translation beside the program (translations/qtbase_zh_CN.qm), else where Qt keeps it.
// False when it was found nowhere.
bool InstallChineseTranslation();

class TForm1 : public QWidget, public IUserInterface {
    Q_OBJECT
  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // What the program was given to open (its command line: Explorer's 打开方式, photos dropped
    // on its icon): one photo opens as from the open dialog; several photos or a folder go to
    // 批量处理's dialog. Nothing given, nothing done.
    void OpenGiven(const std::vector<std::filesystem::path>& paths);
    // The program is asked to end (SIGTERM, Ctrl+C, the session ending): a batch running stops
    // after the photos in progress and writes its report, then the program quits.
    void EndOnRequest();

    // Appends the nine-digit code to a saved photo; false on any failure.
    bool AddtoFile(const std::filesystem::path& path);

    // Dialogs and messages go here instead of to the screen (tests script them); nullptr
    // restores the real ones.
    void SetUserInterface(IUserInterface* ui) { ui_ = ui; }

    const TPhotoWorkspace& Workspace() const { return workspace_; }
    // The photo's steps, as the window runs them.
    const TPhotoSession& Session() const { return session_; }
    // The batch run from the window (several photos or a folder dropped, or its button).
    TBatchLauncher& Batch() { return *batch_; }

    // Sets the zoom and the photo box so that the head sits in the frame as the one-inch format
    // asks, from the face the intake found (自动对齐; also a double-click on the photo).
    void AutoFrame();
    // Replaces the photo's background with a plain colour and frames the replaced photo
    // (换背景, a colour's swatch; Ctrl+B with the colour chosen last). The colour becomes the
    // chosen one.
    void ReplaceBackground(TBackdrop backdrop);
    // 换背景 separates the person with this instead of the person separation (tests).
    void SetAreaSeparator(TAreaSeparator separator) {
        session_.SetAreaSeparator(std::move(separator));
    }
    // The colour Ctrl+B and 换背景 replace with: blue until another is chosen.
    TBackdrop ChosenBackdrop() const { return chosenBackdrop_; }
    // Shows or hides the check marks over the photo (to measure what they cost).
    void SetCheckMarksShown(bool shown);
    // Where the open dialog starts: where the last dialog was answered, else the Pictures folder.
    QString OpenDialogFolder() const;
    // What the save dialog proposes: the name of the photo the result was cut from with
    // _报名照.jpg, beside that photo; before a crop, the opened photo's name in the folder where
    // the last dialog was answered.
    QString ProposedSavePath() const;
    // The text of the status bar's message panel, as shown (cut at its end where it is too long).
    QString StatusText() const;
    // Shows words in the message panel: cut at their end with "…" where they do not fit, whole in
    // its tooltip.
    void SetStatusWords(const QString& words);
    // The width the message panel has for its text.
    int StatusRoom() const;
    // The window has no caption bar to drag it back by: it is placed centred on the screen's
    // available area where it fits, else at its top-left, and whenever it is shown or its
    // screen changes, a window that lies partly outside the screens is moved back inside.
    void PlaceOnScreen();
    void KeepOnScreen();

    // IUserInterface, on the screen.
    void ShowMessageBox(const std::string& text, const std::string& caption,
                        TMessageKind kind) override;
    std::optional<std::filesystem::path> AskOpenPath(const std::string& title,
                                                     const std::string& filter) override;
    std::optional<std::filesystem::path> AskSavePath(const std::string& title,
                                                     const std::string& filter) override;
    bool AskYesNo(const std::string& text, const std::string& caption) override;

  private:
    void BuildControls();
    void BuildPhotoSide(QWidget* panel2);
    void BuildResultSide(QWidget* panel2);
    void BuildRequirementText(QWidget* panel4);
    void SetTabOrder();
    void FormCreate();
    void RzBmpButton1Click();
    void RzBmpBtnSaveClick();
    void RzBmpButton3Click();
    void RzBmpButton4Click();
    void RzBmpButton5Click();
    void RzTrackBar1Change(int position);
    void Label3Click();
    void Image1MouseDown(QPoint position);
    void Image1MouseMove(QPoint position);
    void Image1MouseUp();
    void Image1ZoomSteps(int steps);
    void Image1MoveBy(QPoint delta);

    // The check marks and the status line, after every change of what lies under the frame.
    void UpdateChecks();
    // A message for the status line that stays until the user next moves or zooms the photo.
    void ShowNotice(const QString& text);
    void AfterIntake(const TIntakeOutcome& outcome);
    // 换背景 and its colours act while there is a photo with a face; the chosen colour is ringed.
    void UpdateReplaceControls();
    // What the status line adds about a result cut from a photo whose background was replaced.
    QString ReplacedResultNote() const;
    void Show(const TMessage& message);

    // Runs an operation; an error it does not handle is shown as the default error report.
    void Guarded(const std::function<void()>& operation);
    void OnWorkspaceChanged(unsigned changes);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void WatchScreen(QScreen* screen);
    // A photo dropped on the window opens as if chosen in the open dialog.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void OpenPhotoGuarded(const std::optional<std::filesystem::path>& dropped);

    IUserInterface* ui_ = nullptr;
    TFaceDetector detector_;
    TFaceDetector eyeDetector_;
    // Read from the program's folder when a background is first replaced.
    TPersonSeparator separator_;
    // The photo, its face, its result and the photo that was cut from: the window only shows them.
    TPhotoSession session_{detector_, eyeDetector_, &separator_};
    TPhotoWorkspace& workspace_ = session_.Workspace();

    QLabel* Image3 = nullptr;
    QSlider* RzTrackBar1 = nullptr;
    QWidget* ScrollBox1 = nullptr;
    TPhotoBox* Image1 = nullptr;
    QWidget* Shape1 = nullptr;
    TResultView* Image2 = nullptr;
    QPlainTextEdit* RzRichEdit2 = nullptr;
    TPictureButton* RzBmpButton5 = nullptr;
    TPictureButton* autoFrame_ = nullptr;
    TPictureButton* replaceButton_ = nullptr;
    std::array<TSwatchButton*, 3> swatches_{};  // blue, red, white
    TBackdrop chosenBackdrop_ = TBackdrop::Blue;
    TCheckMarks* checkMarks_ = nullptr;
    QLabel* statusMessage_ = nullptr;
    QString notice_;
    bool keepNotice_ = false;
    bool replaceFailed_ = false;  // 换背景 failed on the photo shown
    bool checkMarksShown_ = true;
    TWheelNotches sliderWheel_;
    QPoint dragStart_;
    QString lastFolder_;  // where the last dialog was answered, for the next one (this run only)
    TBatchLauncher* batch_ = nullptr;
    bool screensWatched_ = false;
    QMetaObject::Connection screenWatch_;  // the window's screen's available area
    // The program's icon, read while the window is built and given to it when it is shown.
    TPictureInBackground icon_{"corvantis.png", false};
};

}  // namespace corvantis
