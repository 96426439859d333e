// The window's own words: what its dialogs, its batch and its status line say beyond the core's
// and the batch's words, made from values.
#pragma once

#include <QString>
#include <cstddef>
#include <filesystem>
#include <optional>

#include "core/background/backdrop.h"
#include "ui/batch_choice.h"

namespace corvantis {

// Follows a crop's verdict in place of the advice to replace the wall, once 换背景 failed on
// the photo: another photo, before a plain wall.
QString NewPhotoForWallWords();
// Follows what the status line says of a result cut from a photo whose background was replaced.
QString ReplacedResultWords();

// --- The window's controls --------------------------------------------------------------------

// The words on the window's controls and in their tooltips that are the same every time.
enum class TWindowText {
    Banner,        // the status bar's first panel
    Date,          // its last
    Open,          // 读取照片
    OpenTip,
    AutoFrame,     // 自动对齐
    AutoFrameTip,
    ZoomLabel,     // 图像缩放
    Restore,       // 还原照片尺寸
    Crop,          // 裁剪
    CropTip,
    Fit,           // 压缩
    Replace,       // 换背景
    ReplaceTip,
    Placeholder,   // 标准照片, where the result will be
    Save,          // 另存为
    SaveTip,
    Exit,          // 退出！
    Requirements,  // what a photo must be, beside the result
    PhotoName,     // the photo's accessible name
};
QString WindowText(TWindowText text);
// A colour square's letter (蓝), its accessible name (蓝色背景) and its tooltip.
QString SwatchLetter(TBackdrop backdrop);
QString SwatchName(TBackdrop backdrop);
QString SwatchTip(TBackdrop backdrop);

// --- 批量处理 ---------------------------------------------------------------------------------

// The words of the batch's controls and dialogs that are the same every time.
enum class TBatchText {
    Title,            // 批量处理: the button, the dialogs' titles
    ButtonTip,        // the button's tooltip
    PhotosLabel,      // 照片所在的文件夹：
    OutLabel,         // 报名照保存到：
    BackgroundLabel,  // 背景：
    KeepBackground,   // 不换
    Browse,           // 浏览…
    Start,            // 开始处理
    Cancel,           // 取消
    PhotosDialog,     // the photos' folder dialog's title
    OutDialog,        // the output folder dialog's title
    Finding,          // the progress before the photos are known
    Stop,             // the progress dialog's button
    Stopping,         // after 停止
    OpenReport,       // 打开报告
    OpenFolder,       // 打开文件夹
    Close,            // 关闭
};
QString BatchText(TBatchText text);

// A colour of the batch's background choice: 蓝色, 红色, 白色; none: 不换.
QString BackgroundChoiceWords(std::optional<TBackdrop> background);

// What the dialog says of the photos chosen: "文件夹中有 40 张照片", "拖入的 2 张照片".
QString PhotosFoundWords(const TPhotoSurvey& survey, bool folder);
// The subfolders' check box: "包括子文件夹中的 3 张照片（补交）", "包括子文件夹（子文件夹中没有照片）".
QString SubfoldersWords(const TPhotoSurvey& survey);
// Why the batch cannot start yet; empty for None.
QString ChoiceProblemWords(TChoiceProblem problem);
// The button that brings the proposal back: "改用 报名照".
QString UseProposalWords(const std::filesystem::path& proposed);
// A folder as the person reads it, whole, with the system's separators.
QString ShownFolderWords(const std::filesystem::path& folder);

// The progress: "3/40  张三.jpg" (the name as given, already shortened to fit), and below it
// "剩余 1 分 20 秒" while photos remain.
QString ProgressWords(std::size_t done, std::size_t total, const QString& name);
QString RemainingWords(double seconds);
// How many photos the batch takes: "共 43 张照片".
QString TotalWords(std::size_t total);

// The summary's title and its lines.
QString SummaryTitle(bool stopped);
QString SummaryHeading(std::size_t photos);
enum class TSummaryRow { Ready, Look, NewPhoto, Refused, Failed, Skipped, NotProcessed };
QString SummaryRowName(TSummaryRow row);
QString SummaryCount(std::size_t n);
QString SummaryFolderWords(const std::filesystem::path& folder);

}  // namespace corvantis
