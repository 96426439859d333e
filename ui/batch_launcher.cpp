#include "ui/batch_launcher.h"

#include "ui/form_parts.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QProgressDialog>
#include <QStyle>
#include <QUrl>

#include "core/files/path_text.h"
#include "core/session/words.h"
#include "batch/window_words.h"
#include "ui/batch_dialogs.h"
#include "ui/widgets.h"
#include "ui/words.h"

namespace corvantis {
namespace {

// The room the progress dialog's label has: the dialog's width inside its margins.
int LabelRoom(const QProgressDialog& dialog) {
    const QStyle* style = dialog.style();
    return dialog.width() - style->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, &dialog) -
           style->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, &dialog);
}

}  // namespace

TBatchLauncher::TBatchLauncher(QWidget* window, IUserInterface& ui, QWidget* buttonParent)
    : QObject(window), window_(window), ui_(ui) {
    // In the room above the requirement text, in the row of the open button.
    button_ = new TPictureButton("button_batch.png", BatchText(TBatchText::Title), buttonParent);
    button_->setObjectName("BatchButton");
    button_->setGeometry(16, 8, 110, 33);
    button_->setToolTip(BatchText(TBatchText::ButtonTip));
    connect(button_, &QAbstractButton::clicked, this, [this] { ButtonClick(); });
    askChoice = [this](const TBatchChoice& proposed,
                       const TPhotoSurvey& survey) -> std::optional<TBatchChoice> {
        TBatchDialog dialog(proposed, survey, window_);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.Choice();
    };
    openReport = [](const std::filesystem::path& report) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QtPath(report)));
    };
    openFolder = [](const std::filesystem::path& folder) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QtPath(folder)));
    };
}

TBatchLauncher::~TBatchLauncher() { StopAndWait(); }

std::vector<std::filesystem::path> TBatchLauncher::DroppedForBatch(const QMimeData* data) {
    std::vector<std::filesystem::path> paths;
    if (!data || !data->hasUrls()) return paths;
    const QList<QUrl> urls = data->urls();
    for (const QUrl& url : urls)
        if (url.isLocalFile()) paths.push_back(PathOf(url.toLocalFile()));
    if (paths.size() != std::size_t(urls.size())) return {};
    // One file opens in the window as before; one folder, or several files, make a batch.
    if (paths.size() == 1 && !QFileInfo(QtPath(paths.front())).isDir()) return {};
    return paths;
}

void TBatchLauncher::ButtonClick() { Run({}); }

void TBatchLauncher::Run(std::vector<std::filesystem::path> inputs) {
    if (IsRunning()) return;
    if (inputs.empty() && remembered_) inputs = remembered_->inputs;
    const TPhotoSurvey survey = SurveyPhotos(inputs);
    TBatchChoice proposed = ProposeChoice(inputs, survey, background_);
    // The same photos again: their results where they went last time.
    if (remembered_ && remembered_->inputs == inputs) proposed.out = remembered_->out;
    const std::optional<TBatchChoice> chosen = askChoice(proposed, survey);
    if (!chosen) return;
    remembered_ = chosen;
    background_ = chosen->background;
    Start(*chosen);
}

void TBatchLauncher::Start(const TBatchChoice& choice) {
    if (IsRunning()) return;
    const TBatchRequest request =
        RequestFor(choice, PathOf(QCoreApplication::applicationDirPath()));
    stop_ = false;
    summary_ = {};
    if (summaryDialog_) summaryDialog_->close();
    dialog_ = new QProgressDialog(BatchText(TBatchText::Finding), BatchText(TBatchText::Stop), 0,
                                  0, window_);
    dialog_->setWindowTitle(BatchText(TBatchText::Title));
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(0);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    // However long a name: it is shortened to the room, never widening the dialog.
    dialog_->setFixedWidth(kProgressWidth);
    connect(dialog_, &QProgressDialog::canceled, this, [this] { Stop(); });
    dialog_->show();

    TBatchCallbacks callbacks;
    QProgressDialog* dialog = dialog_;
    callbacks.started = [this, dialog](std::size_t total, const std::filesystem::path&) {
        QMetaObject::invokeMethod(
            this,
            [this, dialog, total] {
                if (dialog != dialog_ || stop_) return;
                dialog->setMaximum(int(total));
                dialog->setLabelText(TotalWords(total));
            },
            Qt::QueuedConnection);
    };
    callbacks.progress = [this, dialog](const TBatchProgress& p, const TPhotoOutcome& o) {
        // The name as text to show: one that is no valid text (a GBK name from a ZIP) with
        // its bytes as \xNN, control characters visible.
        const QString name = Text(ShownPath(o.input.filename()));
        const std::size_t done = p.done, total = p.total;
        std::optional<double> remaining;
        if (p.remainingSeconds && p.done < p.total) remaining = *p.remainingSeconds;
        QMetaObject::invokeMethod(
            this,
            [this, dialog, done, total, name, remaining] {
                if (dialog != dialog_) return;
                dialog->setValue(int(done));
                if (stop_) return;
                // The name shortened in its middle, where a long one differs least.
                const QFontMetrics metrics = dialog->fontMetrics();
                const QString prefix = ProgressWords(done, total, QString());
                const QString shown = metrics.elidedText(
                    name, Qt::ElideMiddle,
                    LabelRoom(*dialog) - metrics.horizontalAdvance(prefix) - 2);
                QString label = ProgressWords(done, total, shown);
                if (remaining) label += "\n" + RemainingWords(*remaining);
                dialog->setLabelText(label);
            },
            Qt::QueuedConnection);
    };
    worker_ = std::thread([this, request, callbacks] {
        // No exception leaves the thread: it would end the program.
        TBatchSummary summary;
        try {
            summary = RunBatch(request, stop_, callbacks);
        } catch (const std::exception& e) {
            summary = {};
            summary.message = DefaultErrorText(e.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, summary = std::move(summary)]() mutable {
                summary_ = std::move(summary);
                Finish();
            },
            Qt::QueuedConnection);
    });
}

void TBatchLauncher::Stop() {
    if (!IsRunning() || stop_) return;
    stop_ = true;
    if (dialog_) dialog_->setLabelText(BatchText(TBatchText::Stopping));
}

void TBatchLauncher::StopAndWait() {
    // The photos in progress are finished first, and the report written.
    stop_ = true;
    if (worker_.joinable()) worker_.join();
}

void TBatchLauncher::EndThen(std::function<void()> then) {
    if (!IsRunning()) {
        if (then) then();
        return;
    }
    then_ = std::move(then);
    Stop();
}

void TBatchLauncher::Finish() {
    if (worker_.joinable()) worker_.join();
    if (dialog_) {
        dialog_->hide();
        dialog_->deleteLater();
        dialog_ = nullptr;
    }
    // The program is ending: the report is written, nothing more to show.
    if (then_) {
        const std::function<void()> then = std::move(then_);
        then_ = nullptr;
        emit finished();
        then();
        return;
    }
    // The status line says what was done and where the report is, whether or not the summary
    // is looked at.
    if (const std::string done = BatchDoneText(summary_); !done.empty() && tell) tell(Text(done));
    if (!summary_.reportHtml.empty() || !summary_.report.outcomes.empty()) {
        auto* summary = new TBatchSummaryDialog(summary_, window_);
        summary->setAttribute(Qt::WA_DeleteOnClose);
        summary->openReport = openReport;
        summary->openFolder = openFolder;
        summaryDialog_ = summary;
        summary->show();
    }
    if (!summary_.message.empty())
        ui_.ShowMessageBox(summary_.message, kErrorCaption, TMessageKind::Error);
    emit finished();
}

}  // namespace corvantis
