// The program's only window: lays out the controls, forwards each event to one operation of the
// core, shows its messages and dialogs, and paints the workspace.
#pragma once

#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "core/face_detector.h"
#include "core/intake.h"
#include "core/user_interface.h"
#include "core/workspace.h"

class QLabel;
class QPlainTextEdit;
class QSlider;

namespace corvantis {

class TLine;
class TPhotoBox;
class TPictureButton;
class TResultView;

class TForm1 : public QWidget, public IUserInterface {
    Q_OBJECT
  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Appends the nine-digit code to a saved photo; false on any failure.
    bool AddtoFile(const std::filesystem::path& path);

    // Dialogs and messages go here instead of to the screen (tests script them); nullptr
    // restores the real ones.
    void SetUserInterface(IUserInterface* ui) { ui_ = ui; }

    const TPhotoWorkspace& Workspace() const { return workspace_; }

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

    // Runs an operation; an error it does not handle is shown as the default error report.
    void Guarded(const std::function<void()>& operation);
    void OnWorkspaceChanged(unsigned changes);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A photo dropped on the window opens as if chosen in the open dialog.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void OpenPhotoGuarded(const std::optional<std::filesystem::path>& dropped);

    IUserInterface* ui_ = nullptr;
    TPhotoWorkspace workspace_{*this};
    std::vector<std::uint8_t> photoBytes_;
    TFaceDetector detector_;

    QLabel* Image3 = nullptr;
    QSlider* RzTrackBar1 = nullptr;
    QWidget* ScrollBox1 = nullptr;
    TPhotoBox* Image1 = nullptr;
    QWidget* Shape1 = nullptr;
    TResultView* Image2 = nullptr;
    QPlainTextEdit* RzRichEdit2 = nullptr;
    TPictureButton* RzBmpButton5 = nullptr;
    QPoint dragStart_;
    QString lastFolder_;  // where the last dialog was answered, for the next one (this run only)
};

}  // namespace corvantis
