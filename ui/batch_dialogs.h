// The dialogs of the window's 批量处理: the one that asks for everything before a batch (the
// photos' folder, where the results go, the background, the subfolders), and the summary once
// it ends (how many photos each tier holds, the report and the folder a click away).
#pragma once

#include <QDialog>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "batch/batch.h"
#include "ui/batch_choice.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace corvantis {

// Qt's folder dialog, in which a new folder can be made; nothing when it is cancelled.
std::optional<std::filesystem::path> AskFolderDialog(QWidget* parent, const QString& title,
                                                     const QString& start);

// Where the photos' folder dialog starts when no folder is chosen yet: the user's Pictures
// folder, else home.
QString PicturesFolder();

class TBatchDialog : public QDialog {
    Q_OBJECT
  public:
    // Opens with the proposal; its photos as surveyed.
    TBatchDialog(const TBatchChoice& proposed, const TPhotoSurvey& survey, QWidget* parent);

    // What the person chose (valid when the dialog was accepted).
    const TBatchChoice& Choice() const { return choice_; }
    const TPhotoSurvey& Survey() const { return survey_; }
    TChoiceProblem Problem() const { return CheckChoice(choice_, survey_); }

    // Another photos' folder: surveyed, and the results proposed beside it, the subfolders taken
    // where they hold photos. The background stays.
    void SetPhotosFolder(const std::filesystem::path& folder);
    void SetOutFolder(const std::filesystem::path& folder);

    // The folder dialogs of the two 浏览… buttons (tests replace it): AskFolderDialog.
    std::function<std::optional<std::filesystem::path>(const QString& title, const QString& start)>
        askFolder;

  private:
    void Update();
    void BrowsePhotos();
    void BrowseOut();

    TBatchChoice choice_;
    TPhotoSurvey survey_;
    QLineEdit* photos_ = nullptr;
    QLabel* found_ = nullptr;
    QCheckBox* subfolders_ = nullptr;
    QLineEdit* out_ = nullptr;
    QButtonGroup* backgrounds_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* proposal_ = nullptr;  // back to the proposed results' folder
    std::vector<QPushButton*> browse_;  // the photos' and the results' 浏览…
};

// Shown when a batch ends, beside the window (which goes on working).
class TBatchSummaryDialog : public QDialog {
    Q_OBJECT
  public:
    TBatchSummaryDialog(const TBatchSummary& summary, QWidget* parent);

    // What 打开报告 and 打开文件夹 open (tests replace them): the system's browser and file
    // manager, through QDesktopServices.
    std::function<void(const std::filesystem::path&)> openReport;
    std::function<void(const std::filesystem::path&)> openFolder;

  private:
    TBatchSummary summary_;
};

// The progress dialog's width: any name is shortened in its middle to fit, so that it never
// grows past a small screen.
inline constexpr int kProgressWidth = 460;

}  // namespace corvantis
