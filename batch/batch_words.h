// The batch's words, in one place: the names of what it writes, the report's headings, columns
// and summaries, the console program's lines, its options' errors and its usage. Each is made
// from a value (a count, a group, a path); nothing reads them back but an earlier report's CSV,
// whose headings and tier names are found here.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/background/backdrop.h"
#include "core/session/photo_verdict.h"
#include "core/session/words.h"

namespace corvantis {

// --- Names of what the batch writes -----------------------------------------------------------

inline constexpr const char* kDefaultOutputFolderName = "报名照";
inline constexpr const char* kReportHtmlName = "报告.html";
inline constexpr const char* kReportCsvName = "报告.csv";
// 报告-1.html, 报告-1.csv: an earlier batch's reports, kept.
std::string EarlierReportName(int number, const char* extension);

// A name as the report shows it: as ShownPath does, but each byte that is no valid text (a GBK
// name on Linux) as \xNN, so that two such names never look alike.
std::string ShownName(const std::filesystem::path& path);

// --- Who reads the report ---------------------------------------------------------------------

// The console program's user can add its options; the window's user has never seen them.
enum class TBatchAudience { Console, Window };

// --- The report's rows ------------------------------------------------------------------------

// The groups of the report, in its order: what needs a new photo first, then what needs a look,
// then what can be handed in, then what was left alone.
enum class TRowGroup {
    NewPhoto,   // a result that would likely be refused, or a photo that gives none
    NotAPhoto,  // a file the program cannot read as a photo
    Failed,     // a good result that could not be saved
    Look,       // a result (or a repeat of another photo) a person should look at
    Ready,      // a result to hand in as it is
    Skipped,    // left alone, nothing known of it
};
inline constexpr TRowGroup kRowGroups[] = {TRowGroup::NewPhoto, TRowGroup::NotAPhoto,
                                           TRowGroup::Failed,   TRowGroup::Look,
                                           TRowGroup::Ready,    TRowGroup::Skipped};
inline constexpr std::size_t kRowGroupCount = std::size(kRowGroups);

// 需要新照片, 不是照片, 保存失败, 请看一眼, 可以上传, 已跳过.
std::string GroupName(TRowGroup group);
// The tier an earlier report's 结果 cell names, if it names one; a report of an earlier version
// of the program, which had no tiers, said 已保存 (可以上传) or 已保存（请看提示） (请看一眼).
std::optional<TTier> TierNamed(const std::string& words);
// Between the hints of a cell in a report of that earlier version.
inline constexpr const char* kEarlierHintSeparator = "；";
inline constexpr const char* kNotProcessedWords = "未处理";
inline constexpr const char* kReplacedWords = "，已换背景";

inline constexpr const char* kUnreadableFolderReason = "文件夹不能读取，其中的照片未处理";
// That reason with the system's words: "文件夹不能读取，其中的照片未处理（Permission denied）".
std::string UnreadableFolderText(const std::string& system);
// A photo whose bytes are those of an earlier one in the batch: "与 王芳.jpg 是同一张照片".
std::string SameAsReason(const std::string& earlierName);
// Why the background was not replaced, before why the result was refused.
std::string ReasonAfter(const std::string& first, const std::string& reason);
// What photo to ask for instead of a result of that verdict: what sets its tier.
std::string AskFor(const TVerdict& verdict, const TFaceMeasures& face, TAudience audience);
// What to ask for instead of a file that is not a photo.
inline constexpr const char* kNotAPhotoAsk = "这个文件不是照片，请交一张JPG格式的照片";

// --- The report's page ------------------------------------------------------------------------

inline constexpr const char* kReportTitle = "报名照批量处理报告";
// "输出文件夹：…；开始时间：…，用时 2.0 秒".
std::string MetaLine(const std::string& shownFolder, const std::string& startedAt, double seconds);
// In the list of who must send a new photo, after what to ask for: "（3 人）：", and between
// the names it is asked of.
std::string AskedOfText(std::size_t people);
inline constexpr const char* kNameSeparator = "、";
inline constexpr const char* kReadingTip =
    "需要处理的照片排在前面；点照片放大三倍，再点一下还原；打印本页得到报名照核对表（每页30张）。";
// "需要新照片 3 张".
std::string GroupCountText(TRowGroup group, std::size_t photos);
inline constexpr const char* kResendHeading = "需要重新交照片的同学";
// "40 人中 3 人需要重交", "40 人都不需要重交".
std::string ResendCountText(std::size_t people, std::size_t resend);
// A subfolder whose photos were not taken: "子文件夹 补交 中有 3 张照片没有处理；要处理请加
// --recursive" (from the window: to choose subfolders in 批量处理).
std::string LeftOutText(const std::string& shownFolder, std::size_t photos,
                        TBatchAudience audience);

// The page's columns: the result's picture, then what a teacher reads, the technical ones last.
inline constexpr const char* kHtmlColumns[] = {"照片", "姓名",     "结果",         "说明",
                                               "备注", "文件",     "JPEG质量",     "大小（字节）",
                                               "校验码"};
inline constexpr const char* kPictureAlt = "照片";
inline constexpr const char* kNoPicture = "无";
inline constexpr const char* kOriginalLink = "原照片";
inline constexpr const char* kSheetTitle = "报名照核对表";

// The CSV's columns (the names an earlier report is read back by).
inline constexpr const char* kCsvName = "姓名";
inline constexpr const char* kCsvResult = "结果";
inline constexpr const char* kCsvAsk = "重交要求";
inline constexpr const char* kCsvReason = "原因";
inline constexpr const char* kCsvHints = "提示";
inline constexpr const char* kCsvNotes = "备注";
inline constexpr const char* kCsvPhoto = "照片";
inline constexpr const char* kCsvOutput = "报名照文件";
inline constexpr const char* kCsvQuality = "JPEG质量";
inline constexpr const char* kCsvSize = "大小（字节）";
inline constexpr const char* kCsvCode = "校验码";

// --- The console program's lines and the batch's messages --------------------------------------

// One line: how many photos are in which group, "共 40 张照片：可以上传 30 张，请看一眼 6 张，需要新
// 照片 4 张。"
std::string GroupsSummaryText(std::size_t photos, const std::size_t (&groups)[kRowGroupCount],
                              std::size_t notProcessed);
std::string StartedLine(std::size_t photos, const std::string& shownOut);
inline constexpr const char* kStoppingLine = "正在停止：等处理中的照片完成后写出报告……";
std::string ReportLine(const std::string& shownReport);
inline constexpr const char* kNotOverwrittenLine = "已有的输出文件没有覆盖；要覆盖请加 --overwrite。";
std::string RemainingText(const std::string& duration);
// What a progress line says after the file: "：why it was not saved；hint；hint" (each part only
// where there is one).
std::string ProgressDetailText(const std::string& reason, const std::vector<std::string>& hints);
// A message of the program on its error stream: "corvantis-batch：…".
std::string ProgramMessage(const std::string& text);

inline constexpr const char* kNoInputMessage = "请给出要处理的照片或文件夹";
std::string OutNotFolderMessage(const std::string& shownOut);
std::string CannotMakeOutMessage(const std::string& shownOut, const std::string& system);
inline constexpr const char* kNoPhotosMessage = "没有找到要处理的JPG照片（.jpg 或 .jpeg 文件）";
std::string OutNotWritableMessage(const std::string& shownOut, const std::string& system);
std::string ReportNotWrittenMessage(const std::string& shownOut, const std::string& system);

// --- The command line -------------------------------------------------------------------------

inline constexpr const char* kEmptyNameError = "参数不能是空的文件名";
inline constexpr const char* kOutValueError = "--out 后面要写输出文件夹";
std::string JobsValueError(int most);
inline constexpr const char* kBackgroundValueError =
    "--background 后面要写背景颜色：blue、red 或 white（蓝、红、白）";
std::string UnknownOptionError(const std::string& option);
// The colour a --background value names: blue, red, white in any case, or 蓝, 红, 白 (蓝色, ...).
std::optional<TBackdrop> BackdropNamed(const std::string& value);
std::string UsageWords();

}  // namespace corvantis
