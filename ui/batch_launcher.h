// The batch from the window: several photos or a folder dropped on it, or its 批量处理 button,
// become a folder of registration photos and a report. One dialog asks for everything first; a
// progress dialog that can be stopped runs while the window stays responsive; a summary shows
// what the photos need at the end. The batch itself is the batch program's.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "batch/batch.h"
#include "core/session/user_interface.h"
#include "ui/batch_choice.h"
#include "ui/batch_dialogs.h"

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

    // Asks the batch's dialog with these photos or this folder (none: the folder of the last
    // batch, or none yet), then runs the batch as chosen there.
    void Run(std::vector<std::filesystem::path> inputs);
    // Runs the batch as chosen, without asking.
    void Start(const TBatchChoice& choice);
    bool IsRunning() const { return worker_.joinable(); }
    QProgressDialog* ProgressDialog() const { return dialog_; }
    // The summary shown at the end of the last batch, while it is open.
    TBatchSummaryDialog* SummaryDialog() const { return summaryDialog_; }
    // The last batch's outcome (valid once finished() was emitted).
    const TBatchSummary& LastSummary() const { return summary_; }

    // The background the dialog proposes: the colour chosen last, in the window or the dialog.
    void ChooseBackground(std::optional<TBackdrop> background) { background_ = background; }
    std::optional<TBackdrop> ChosenBackground() const { return background_; }

    // Stops the batch as 停止 does: no photo is started any more, the report is written.
    void Stop();
    // Stops it and waits until its report is written (the program is ending).
    void StopAndWait();
    // Stops it, and once its report is written calls then, with no summary; at once without a
    // batch.
    void EndThen(std::function<void()> then);

    // The dialog before the batch, the report's and the folder's opening, and the words at its
    // end, replaced by tests; by default the batch dialog, the system's browser and file
    // manager, and nothing.
    std::function<std::optional<TBatchChoice>(const TBatchChoice& proposed,
                                              const TPhotoSurvey& survey)>
        askChoice;
    std::function<void(const std::filesystem::path& report)> openReport;
    std::function<void(const std::filesystem::path& folder)> openFolder;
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
    QPointer<TBatchSummaryDialog> summaryDialog_;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    TBatchSummary summary_;
    std::optional<TBackdrop> background_ = TBackdrop::Blue;
    // The folders of the last batch chosen, for the next (this run only).
    std::optional<TBatchChoice> remembered_;
    std::function<void()> then_;  // what ends the program once the batch has
};

}  // namespace corvantis
