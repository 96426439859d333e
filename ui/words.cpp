/*
 * Supplies the Chinese words the window shows and sets counts, names and paths into them. Fixed
 * texts are picked by a switch over an enum; the others are joined from parts or filled in with
 * QString::arg. Names of colours and tiers, shown paths and durations come from other modules as
 * std::string and pass through Utf8 on the way. Nothing is kept between calls.
 */
#include "ui/words.h"

#include "batch/progress.h"
#include "batch/window_words.h"
#include "core/files/path_text.h"
#include "core/session/words.h"

namespace corvantis {
namespace {

// Goes by the string's length and not by a closing zero, and reads UTF-8 whatever the system's own
// encoding is.
QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

QString WindowText(TWindowText text) {
    // No default case, so a compiler that checks switches over enums can point out a text added
    // without its words. A value outside the enum falls through to an empty string.
    switch (text) {
        case TWindowText::Banner: return "Corvantis 标准照片制作工具 · 本地处理，不联网";
        case TWindowText::Date: return "2015年5月";
        case TWindowText::Open: return "读取照片";
        case TWindowText::OpenTip: return "读取照片（Ctrl+O，或把照片拖到窗口上）";
        case TWindowText::AutoFrame: return "自动对齐";
        case TWindowText::AutoFrameTip:
            return "自动对齐：按检测到的人脸放大并放置照片，使头像符合一寸照要求（Ctrl+F，或双击照片）";
        case TWindowText::ZoomLabel: return "图像缩放";
        case TWindowText::Restore: return "还原照片尺寸";
        case TWindowText::Crop: return "裁剪";
        case TWindowText::CropTip: return "裁剪（Ctrl+Enter）";
        case TWindowText::Fit: return "压缩";
        case TWindowText::Replace: return "换背景";
        case TWindowText::ReplaceTip: return "换背景：把照片的背景换成选中的颜色，再自动对齐（Ctrl+B）";
        case TWindowText::Placeholder: return "标准照片";
        case TWindowText::Save: return "另存为";
        case TWindowText::SaveTip: return "另存为（Ctrl+S）";
        case TWindowText::Exit: return "退出！";
        // The line breaks are part of the text: a heading and three numbered points, each on its
        // own line.
        case TWindowText::Requirements:
            return "裁剪后合格的照片要求为：\n1、无白色边框\n2、背景色为蓝、红或白色单色\n"
                   "3、生成人像头部距离照片左、上、右距离大约为0.5cm";
        case TWindowText::PhotoName: return "照片";
    }
    return {};
}

// One character, short enough to be drawn on a swatch; SwatchName gives the longer name.
QString SwatchLetter(TBackdrop backdrop) {
    switch (backdrop) {
        case TBackdrop::Blue: return "蓝";
        case TBackdrop::Red: return "红";
        case TBackdrop::White: return "白";
    }
    return {};
}

QString SwatchName(TBackdrop backdrop) { return Utf8(BackdropName(backdrop)) + "背景"; }

// Names the colour twice: once for the press itself, once for what Ctrl+B does afterwards.
QString SwatchTip(TBackdrop backdrop) {
    const QString colour = Utf8(BackdropName(backdrop));
    return "换成" + colour + "背景（以后 Ctrl+B 也换成" + colour + "）";
}

// Starts with a semicolon because it continues another sentence and does not stand alone.
QString NewPhotoForWallWords() {
    return QString("；换背景没有成功，请换一张在蓝、红或白色单色墙前拍的照片");
}

QString ReplacedResultWords() { return QString("（已换背景）"); }

QString BatchText(TBatchText text) {
    switch (text) {
        case TBatchText::Title: return "批量处理";
        case TBatchText::ButtonTip:
            return "批量处理：把一个文件夹里的照片一次做成报名照，并写出报告"
                   "（也可以把多张照片或一个文件夹拖到窗口上）";
        case TBatchText::PhotosLabel: return "照片所在的文件夹：";
        case TBatchText::OutLabel: return "报名照保存到：";
        case TBatchText::BackgroundLabel: return "背景：";
        case TBatchText::KeepBackground: return "不换";
        case TBatchText::Browse: return "浏览…";
        case TBatchText::Start: return "开始处理";
        case TBatchText::Cancel: return "取消";
        case TBatchText::PhotosDialog: return "选择照片所在的文件夹";
        case TBatchText::OutDialog: return "选择报名照的保存文件夹";
        case TBatchText::Finding: return "正在查找照片……";
        case TBatchText::Stop: return "停止";
        case TBatchText::Stopping: return "正在停止：等处理中的照片完成……";
        case TBatchText::OpenReport: return "打开报告";
        case TBatchText::OpenFolder: return "打开文件夹";
        case TBatchText::Close: return "关闭";
    }
    return {};
}

// No value means that the background is kept, shown with the same words as BatchText gives for
// that choice.
QString BackgroundChoiceWords(std::optional<TBackdrop> background) {
    return background ? Utf8(BackdropName(*background)) : BatchText(TBatchText::KeepBackground);
}

// folder tells photos found in a chosen folder from photos dropped on the window; the count is the
// same field for both.
QString PhotosFoundWords(const TPhotoSurvey& survey, bool folder) {
    return QString(folder ? "文件夹中有 %1 张照片" : "拖入的 %1 张照片").arg(survey.photos);
}

QString SubfoldersWords(const TPhotoSurvey& survey) {
    // Returning here keeps the sentence below from ending in empty brackets.
    if (survey.inSubfolders == 0) return "包括子文件夹（子文件夹中没有照片）";
    // The first few subfolders by name, the others counted.
    constexpr std::size_t kNamed = 3;
    // Five subfolders a to e give "a、b、c 等 5 个子文件夹": three names, then the number of all the
    // subfolders, not of the two left out. With three or fewer the names stand alone.
    QString names;
    for (std::size_t i = 0; i < survey.subfolders.size() && i < kNamed; ++i)
        names += (i ? "、" : "") + Utf8(ShownPath(survey.subfolders[i]));
    if (survey.subfolders.size() > kNamed)
        names += QString(" 等 %1 个子文件夹").arg(survey.subfolders.size());
    // The names go in last: a folder called "%1" would otherwise have its name taken for a place
    // to fill.
    return QString("包括子文件夹中的 %1 张照片（%2）").arg(survey.inSubfolders).arg(names);
}

QString ChoiceProblemWords(TChoiceProblem problem) {
    switch (problem) {
        // No problem, no words: callers get an empty string.
        case TChoiceProblem::None: return {};
        case TChoiceProblem::NoPhotosFolder: return "请选择照片所在的文件夹";
        case TChoiceProblem::NoPhotos: return "没有找到要处理的JPG照片（.jpg 或 .jpeg 文件）";
        case TChoiceProblem::NoOutFolder: return "请选择报名照的保存文件夹";
        case TChoiceProblem::OutIsPhotosFolder:
            return "报名照不能保存到照片所在的文件夹，请另选一个文件夹";
    }
    return {};
}

// Shows the last part of the path alone, so the path must not end in a separator, after which
// filename() is empty.
QString UseProposalWords(const std::filesystem::path& proposed) {
    return "改用 " + Utf8(ShownPath(proposed.filename()));
}

// An empty path gives an empty string without asking ShownFolder, so a folder not yet chosen shows
// as nothing.
QString ShownFolderWords(const std::filesystem::path& folder) {
    return folder.empty() ? QString() : Utf8(ShownFolder(folder));
}

// Gives "3/120  a.jpg" for the third of 120. The name is filled in last, so a percent sign in it
// stays as it is.
QString ProgressWords(std::size_t done, std::size_t total, const QString& name) {
    return QString("%1/%2  %3").arg(done).arg(total).arg(name);
}

QString RemainingWords(double seconds) { return "剩余 " + Utf8(FormatDuration(seconds)); }

QString TotalWords(std::size_t total) { return QString("共 %1 张照片").arg(total); }

QString SummaryTitle(bool stopped) { return stopped ? "批量处理已停止" : "批量处理完成"; }

QString SummaryHeading(std::size_t photos) { return QString("共 %1 张照片：").arg(photos); }

// The first three rows are tiers and take their names from TierName, so that they follow it if it
// changes; the other rows are no tiers and are worded here.
QString SummaryRowName(TSummaryRow row) {
    switch (row) {
        case TSummaryRow::Ready: return Utf8(TierName(TTier::Ready));
        case TSummaryRow::Look: return Utf8(TierName(TTier::Look));
        case TSummaryRow::NewPhoto: return Utf8(TierName(TTier::NewPhoto));
        case TSummaryRow::Refused: return "不合格，未保存";
        case TSummaryRow::Failed: return "保存失败";
        case TSummaryRow::Skipped: return "已跳过（已有报名照）";
        case TSummaryRow::NotProcessed: return "已停止，未处理";
    }
    return {};
}

QString SummaryCount(std::size_t n) { return QString("%1 张").arg(n); }

// With an empty folder the sentence ends at its colon.
QString SummaryFolderWords(const std::filesystem::path& folder) {
    return "报名照和报告在：" + ShownFolderWords(folder);
}

}  // namespace corvantis
