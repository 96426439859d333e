#include "ui/batch_launcher.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QUrl>

#include "batch/job_list.h"
#include "batch/progress.h"
#include "core/files/path_text.h"
#include "batch/window_words.h"
#include "core/framing/workspace.h"
#include "core/session/words.h"
#include "ui/widgets.h"

namespace corvantis {
namespace {

QString Text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}
std::filesystem::path PathOf(const QString& text) {
    return std::filesystem::path(text.toStdU16String());
}
// A name in the platform's own characters as Qt takes file names (on Linux bytes that are no
// valid text too, as QFile decodes them), never throwing.
template <typename TChar>
QString QtName(const std::basic_string<TChar>& native) {
    if constexpr (sizeof(TChar) == 1)
        return QFile::decodeName(QByteArray(native.data(), qsizetype(native.size())));
    else
        return QString::fromStdWString(native);
}
QString QtPath(const std::filesystem::path& path) { return QtName(path.native()); }

}  // namespace

TBatchLauncher::TBatchLauncher(QWidget* window, IUserInterface& ui, QWidget* buttonParent)
    : QObject(window), window_(window), ui_(ui) {
    // In the room above the requirement text, in the row of the open button.
    button_ = new TPictureButton("button_batch.png", "批量处理", buttonParent);
    button_->setObjectName("BatchButton");
    button_->setGeometry(16, 8, 110, 33);
    button_->setToolTip(
        "批量处理：把一个文件夹里的照片一次做成报名照，并写出报告"
        "（也可以把多张照片或一个文件夹拖到窗口上）");
    connect(button_, &QAbstractButton::clicked, this, [this] { ButtonClick(); });
    askFolder = [this](const QString& title,
                       const QString& start) -> std::optional<std::filesystem::path> {
        QFileDialog dialog(window_, title, start);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setOption(QFileDialog::ReadOnly, false);  // its new-folder button stays
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        const QString folder = dialog.selectedFiles().front();
        if (folder.isEmpty()) return std::nullopt;
        return PathOf(folder);
    };
    confirm = [this](const QString& text) {
        QMessageBox box(QMessageBox::Question, "批量处理", text,
                        QMessageBox::Ok | QMessageBox::Cancel, window_);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
        box.setTextFormat(Qt::PlainText);
        return box.exec() == QMessageBox::Ok;
    };
    openReport = [](const std::filesystem::path& report) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QtPath(report)));
    };
}

TBatchLauncher::~TBatchLauncher() {
    // Closing the window during a batch: the photos in progress are finished first.
    stop_ = true;
    if (worker_.joinable()) worker_.join();
}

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

QString TBatchLauncher::PhotosDialogFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QDir(pictures).exists() ? pictures : QDir::homePath();
}

void TBatchLauncher::ButtonClick() {
    if (IsRunning()) return;
    const auto photos = askFolder("选择照片所在的文件夹", PhotosDialogFolder());
    if (photos) Run({*photos});
}

void TBatchLauncher::Run(std::vector<std::filesystem::path> inputs) {
    if (IsRunning() || inputs.empty()) return;
    // The folder dialog starts where 报名照 would go by default.
    const QString start = QtPath(DefaultOutputFolder(inputs).parent_path());
    const auto out = askFolder("选择报名照的保存文件夹", start);
    if (!out) return;
    // Nothing is written before the person has seen where it goes, and how much.
    const std::size_t photos = CollectJobs(inputs, *out, false).size();
    if (photos > 0 && !confirm(Text(BatchConfirmText(photos, *out)))) return;

    TBatchRequest request;
    request.inputs = std::move(inputs);
    request.out = *out;
    request.programFolder = PathOf(QCoreApplication::applicationDirPath());
    stop_ = false;
    summary_ = {};
    dialog_ = new QProgressDialog("正在查找照片……", "停止", 0, 0, window_);
    dialog_->setWindowTitle("批量处理");
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(0);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    connect(dialog_, &QProgressDialog::canceled, this, [this] {
        stop_ = true;
        dialog_->setLabelText("正在停止：等处理中的照片完成……");
    });
    dialog_->show();

    TBatchCallbacks callbacks;
    QProgressDialog* dialog = dialog_;
    callbacks.started = [this, dialog](std::size_t total, const std::filesystem::path&) {
        QMetaObject::invokeMethod(
            this,
            [this, dialog, total] {
                if (dialog != dialog_ || stop_) return;
                dialog->setMaximum(int(total));
                dialog->setLabelText(QString("共 %1 张照片").arg(total));
            },
            Qt::QueuedConnection);
    };
    callbacks.progress = [this, dialog](const TBatchProgress& p, const TPhotoOutcome& o) {
        // The name as text to show: one that is no valid text (a GBK name from a ZIP) with its
        // bytes as \xNN, control characters visible.
        QString label =
            QString("%1/%2  %3").arg(p.done).arg(p.total).arg(Text(ShownPath(o.input.filename())));
        if (p.remainingSeconds && p.done < p.total)
            label += "\n剩余 " + Text(FormatDuration(*p.remainingSeconds));
        const int done = int(p.done);
        QMetaObject::invokeMethod(
            this,
            [this, dialog, done, label] {
                if (dialog != dialog_) return;
                dialog->setValue(done);
                if (!stop_) dialog->setLabelText(label);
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

void TBatchLauncher::Finish() {
    if (worker_.joinable()) worker_.join();
    if (dialog_) {
        dialog_->hide();
        dialog_->deleteLater();
        dialog_ = nullptr;
    }
    // The status line says what was done and where the report is, whether or not a browser
    // shows it.
    if (const std::string done = BatchDoneText(summary_); !done.empty() && tell) tell(Text(done));
    if (!summary_.reportHtml.empty()) openReport(summary_.reportHtml);
    if (!summary_.message.empty())
        ui_.ShowMessageBox(summary_.message, kErrorCaption, TMessageKind::Error);
    emit finished();
}

}  // namespace corvantis
