// The program's words about a photo, in one place: the message boxes' texts, captions and kinds,
// the status line and the batch report's reasons and hints, each made from an outcome (the
// intake's, the checks', 自动对齐's, the save's). Nothing reads these words back.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/checks/frame_check.h"
#include "core/checks/photo_hints.h"
#include "core/faces/head_placement.h"
#include "core/session/auto_framing.h"
#include "core/session/export.h"
#include "core/session/intake.h"
#include "core/session/photo_session.h"
#include "core/session/photo_verdict.h"
#include "core/session/user_interface.h"

namespace corvantis {

// A message box: its text, caption and icon.
struct TMessage {
    std::string text;
    std::string caption;
    TMessageKind kind = TMessageKind::Information;
    friend bool operator==(const TMessage&, const TMessage&) = default;
};

inline constexpr const char* kErrorCaption = "错误提示";
inline constexpr const char* kHintCaption = "提示";
inline constexpr const char* kSavedCaption = "信息提示";

// How a registration photo's name ends, after the name of the photo it was cut from (UTF-8).
inline constexpr const char* kResultNameEnding = "_报名照.jpg";

inline constexpr const char* kOpenTitle = "打开照片源文件";
inline constexpr const char* kSaveTitle = "保存照片上传文件为...";
inline constexpr const char* kJpegFilter = "JPEG Image File (*.jpg)|*.jpg";

inline constexpr const char* kNoPhotoMessage = "请先读取照片！";
inline constexpr const char* kUnreadableMessage = "照片不是JPG文件或格式错误，不能进行处理！";
inline constexpr const char* kTooSmallMessage = "原始照片不能小于15K或可能像素太低，请更换照片。";
inline constexpr const char* kNoFaceMessage = "请选择标准照照片！";
inline constexpr const char* kNoCascadeMessage =
    "找不到人脸检测文件 haarcascade_frontalface_alt.xml，请重新安装本程序。";
inline constexpr const char* kNoResultMessage = "请先裁剪或压缩照片！";
inline constexpr const char* kBadBackgroundMessage =
    "照片不是标准照或背景颜色不是蓝、红或白色，不能保存！";
inline constexpr const char* kWhiteBorderMessage = "照片太小或有白色边框，不能保存！";
inline constexpr const char* kSavedMessage = "请注意：您生成的照片文件为：";
inline constexpr const char* kTrailerFailedMessage =
    "照片文件的校验码未能写入，该文件不能上传，请重新保存！";
inline constexpr const char* kReplaceOriginalMessage =
    "您选择的文件是正在处理的原始照片，保存后原始照片将被裁剪后的照片替换。确定要替换吗？";

// The same message for whichever detection file is missing or damaged.
std::string MissingDetectionFileMessage(const std::string& fileName);

// --- Message boxes ---------------------------------------------------------------------------

// For a command that needs a photo when there is none.
TMessage NoPhotoMessage();
// What the intake's outcome is told as; nothing for a photo accepted or a dialog cancelled.
std::optional<TMessage> IntakeMessage(const TIntakeOutcome& outcome);
// What a save's outcome is told as: the refusal, the missing code, or the file written; nothing
// for a save cancelled.
std::optional<TMessage> SaveMessage(const TSaveReport& report);

// --- The status line -------------------------------------------------------------------------

// Where a border point lies, in words: 左上角, 上边中间, 右侧上部, ...
std::string PlaceName(TPoint point, TSize size);
// The status line for a verdict: the class the background fits and that it can be saved, that
// the wall is not blue, red or white, the places whose colour differs, or that the bottom is
// white.
std::string DescribeVerdict(const TFrameVerdict& verdict, TSize size);
// What fails in a verdict that does not pass, without what that means for the save (the
// status line's words without "，不能保存"); empty for one that passes.
std::string DescribeFault(const TFrameVerdict& verdict, TSize size);

// Who reads a hint: the person at the window, who can still move and zoom the photo, or the
// reader of the batch's report (a teacher, say), who can only take another photo or have its
// background replaced. The report of the console program may name its options (--background);
// that of a batch run from the window (WindowReport) never does.
enum class TAudience { Window, Report, WindowReport };

std::string HintText(THint hint, const TFaceMeasures& face, TAudience audience = TAudience::Window);
// One warning of 自动对齐, a sentence without its stop.
std::string FramingWarningText(TFramingWarning warning, TAudience audience = TAudience::Window);

// What the status line says after the framing: what still needs the user first, then what was
// done.
std::string AutoFrameNotice(const TFraming& framing, TSize frame);
// Only what still needs the user (empty when the head sits as asked): whole sentences.
std::string AutoFrameWarnings(const TFraming& framing, TSize frame);

// After a photo is accepted: its most important hint for the framing 自动对齐 would make, or
// nothing.
std::string OpeningNotice(const TFaceMeasures& face, const TFraming& planned, TSize frame);

// After a crop: what the checks say of it, then its most important hint.
std::string CropNotice(const TFrameVerdict& verdict, TSize size,
                       const std::optional<TFaceMeasures>& face, int zoom,
                       const std::optional<THead>& headInResult = std::nullopt);
// The same from the crop's hints (CropHints).
std::string CropNotice(const TFrameVerdict& verdict, TSize size, std::vector<THint> hints,
                       const std::optional<TFaceMeasures>& face);

// After a save: the file's size in KB and the JPEG quality found, "已保存：29.6 KB，JPEG 质量 94";
// nothing unless the photo was saved.
std::string SavedNotice(const TSaveReport& report);

// Every text the status line can show, for checking that each fits or is cut at its end.
std::vector<std::string> EveryStatusText(TSize size);

// --- The batch report ------------------------------------------------------------------------

inline constexpr const char* kOutputExistsReason = "输出文件已存在，未覆盖";
inline constexpr const char* kOutputIsInputReason = "输出文件就是这张照片本身，未覆盖";
inline constexpr const char* kSaveFailedReason = "保存失败：";
inline constexpr const char* kNotProcessedReason = "批量处理已中断，未处理";

// Why a file could not be read, for the brackets behind the intake's message; empty when
// nothing more is known.
std::string UnreadableDetailText(const TUnreadableDetail& detail);

// A photo's hints in the window's words: 自动对齐's warnings, then the crop's hints, each once (the
// report words the same values for its reader with ReportHints).
std::vector<std::string> HintSentences(const std::vector<TFramingWarning>& framing,
                                       const std::vector<THint>& hints, const TFaceMeasures& face);
// What the report says of a photo's hints and warnings, for its reader: what may get the photo
// refused by the service or by a person checking it (flags: another person, the head's place and
// size in the result, blur, tilt, light, white in the frame, a background or a white bottom row
// the save refuses, with what photo to take instead), apart from harmless notes (自动对齐 could not put the head exactly
// where the format asks, though the result's head stays within its limits). Each sentence once,
// a note only where no flag says the same.
struct TReportHints {
    std::vector<std::string> flags;
    std::vector<std::string> notes;
    friend bool operator==(const TReportHints&, const TReportHints&) = default;
};
TReportHints ReportHints(const std::vector<TFramingWarning>& framing,
                         const std::vector<THint>& hints, const TFaceMeasures& face,
                         const TFrameVerdict& verdict, TAudience audience = TAudience::Report);
// Why the intake refused a photo: its message, with what more is known in brackets (for a photo
// without a face: that none was found, and that it must be frontal with both eyes showing).
std::string IntakeReason(const TIntakeOutcome& outcome, const std::string& detail = {});
// Why the save refused a result: its message, with what the checks found in brackets.
std::string SaveRefusalReason(TSaveCheck check, const TFrameVerdict& verdict, TSize size);

// --- The verdict ------------------------------------------------------------------------------

// The clothes near the background's colour, with the colour they stand out on.
std::string ClothesApartText(TBackdrop apart);
// The tier in words: 可以上传, 请看一眼, 需要新照片.
std::string TierName(TTier tier);
// The verdict for its reader: the tier, then the one or two things that set it ("请看一眼：……"),
// the clothes' hint naming the colour that keeps them apart (apart, where one does).
std::string VerdictText(const TVerdict& verdict, const TFaceMeasures& face, TAudience audience,
                        std::optional<TBackdrop> apart = std::nullopt);

// After a crop: what the checks say of it and, where the save takes it, the verdict on it
// ("背景：蓝色，可以裁剪保存；请看一眼：……"); where the save refuses it, CropNotice. In the window a
// head the user can still move or zoom into place is for a look, not for another photo; only the
// most important finding is named.
std::string ResultNotice(const TFrameVerdict& verdict, TSize size, const TPhotoHints& hints);

// --- 换背景 ----------------------------------------------------------------------------------

// The colour in words: 蓝色, 红色, 白色.
std::string BackdropName(TBackdrop backdrop);
// What 换背景 did, a sentence (or two joined by "；") without its stop: "已换成蓝色背景；请检查头发
// 边缘", with a note when the body was continued below the photo or the head enlarged; or why
// nothing was replaced, in words a person can act on.
std::string ReplaceNotice(const TReplaceOutcome& outcome);
// Why a separation was not used, as ReplaceNotice says it.
std::string SeparationProblemText(TSeparationProblem problem);

}  // namespace corvantis
