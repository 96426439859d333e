// The batch from the window: several photos or a folder dropped on it, or its 批量处理 button,
// become a folder of registration photos and a report, with a progress dialog that can be
// cancelled while the window stays responsive. The batch itself is the batch program's.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "batch/batch.h"
#include "core/session/user_interface.h"

class QMimeData;
class QProgressDialog;
class QWidget;

namespace corvantis {

class TPictureButton;

class TBatchLauncher : public QObject {
    Q_OBJECT
  public:
    // The button goes into buttonParent; messages go to ui, dialogs are owned by window.
    TBatchLauncher(QWidget* window, IUserInterface& ui, QWidget* buttonParent);
    ~TBatchLauncher() override;

    // What a drop would give the batch: several local files, or one local folder; else nothing.
    static std::vector<std::filesystem::path> DroppedForBatch(const QMimeData* data);

    // Asks where the results go, then runs the batch on these photos and folders.
    void Run(std::vector<std::filesystem::path> inputs);
    bool IsRunning() const { return worker_.joinable(); }
    QProgressDialog* ProgressDialog() const { return dialog_; }
    // The last batch's outcome (valid once finished() was emitted).
    const TBatchSummary& LastSummary() const { return summary_; }

    // Where the 批量处理 button's folder dialog starts: the user's Pictures folder, else home.
    static QString PhotosDialogFolder();

    // Folder dialogs, the question before the batch writes anything, the report's opening and
    // the words at its end, replaced by tests; by default Qt's folder dialog (in which a new
    // folder can be made), a message box with 确定 and 取消, the system's browser, and nothing.
    std::function<std::optional<std::filesystem::path>(const QString& title, const QString& start)>
        askFolder;
    std::function<bool(const QString& text)> confirm;
    std::function<void(const std::filesystem::path& report)> openReport;
    std::function<void(const QString& words)> tell;

  signals:
    void finished();

  private:
    void ButtonClick();
    void Finish();

    QWidget* window_;
    IUserInterface& ui_;
    TPictureButton* button_ = nullptr;
    QProgressDialog* dialog_ = nullptr;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    TBatchSummary summary_;
};

}  // namespace corvantis
