#include "ui/batch_launcher.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QProgressDialog>
#include <QUrl>

#include "batch/job_list.h"
#include "batch/progress.h"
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
QString QtPath(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.u16string());
}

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
        const QString folder = QFileDialog::getExistingDirectory(window_, title, start);
        if (folder.isEmpty()) return std::nullopt;
        return PathOf(folder);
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

void TBatchLauncher::ButtonClick() {
    if (IsRunning()) return;
    const auto photos = askFolder("选择照片所在的文件夹", QDir::homePath());
    if (photos) Run({*photos});
}

void TBatchLauncher::Run(std::vector<std::filesystem::path> inputs) {
    if (IsRunning() || inputs.empty()) return;
    // The folder dialog starts where 报名照 would go by default.
    const QString start = QtPath(DefaultOutputFolder(inputs).parent_path());
    const auto out = askFolder("选择保存报名照和报告的文件夹", start);
    if (!out) return;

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
        QString label =
            QString("%1/%2  %3").arg(p.done).arg(p.total).arg(QtPath(o.input.filename()));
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
        TBatchSummary summary = RunBatch(request, stop_, callbacks);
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
    if (!summary_.reportHtml.empty()) openReport(summary_.reportHtml);
    if (!summary_.message.empty())
        ui_.ShowMessageBox(summary_.message, kErrorCaption, TMessageKind::Error);
    emit finished();
}

}  // namespace corvantis
