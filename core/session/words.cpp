/*
 * Turns the outcomes of reading, framing, checking, recolouring and saving a photo into Chinese
 * sentences for message boxes, the status line and batch reports. A verdict goes through
 * DescribeFault and DescribeVerdict, then CropNotice or ResultNotice adds a hint; HintText and
 * FramingWarningText supply the single sentences and vary them by audience. The batch functions
 * reuse the message boxes' texts and put details behind them in brackets. No state is kept between
 * calls. Repeats are found by comparing whole sentences, so two wordings that match today are
 * shown once only while they stay identical.
 */
#include "core/session/words.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/checks/checks.h"
#include "core/files/path_text.h"

namespace corvantis {
namespace {

// The switch has no default label, so a compiler that checks enum switches can point out an
// enumerator added later without a word. The return after it gives an empty string for a value
// outside the enum. The other switches over enums here follow the same pattern.
const char* ClassName(ColourClass c) {
    switch (c) {
        case ColourClass::B: return "蓝色";
        case ColourClass::R: return "红色";
        case ColourClass::W: return "白色";
    }
    return "";
}

// "A", "A和B", "A、B和C".
std::string JoinNames(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The last name is joined by 和, earlier ones by 、. With three names, i = 1 gives 、 because
        // 2 is not 3, and i = 2 gives 和. With two names only 和 appears, and an empty list gives
        // empty text.
        if (i > 0) text += i + 1 == names.size() ? "和" : "、";
        text += names[i];
    }
    return text;
}

// The text with what more is known in brackets, where anything is.
std::string WithDetail(std::string text, const std::string& detail) {
    // Full-width brackets, to match the Chinese text around them. An empty detail leaves the text
    // untouched, so callers can pass whatever they have without testing it first.
    if (!detail.empty()) text += "（" + detail + "）";
    return text;
}

// Begins with a comma because DescribeVerdict appends it directly to a fault's words.
// DescribeFault leaves it out, so the same fault can stand in brackets behind a message that
// already refuses the save.
constexpr const char* kCannotSave = "，不能保存";

// A wall that is not one colour, for the window's user (who can replace it) and the report's
// reader (who can choose a colour for the batch, in the window or with the console's option).
constexpr const char* kWindowNotPlainWall =
    "背景不是单色（有图案、文字或物体），审核可能不通过，请按换背景（Ctrl+B）换成蓝、红或白色背景";
// For TAudience::WindowReport, whose reader has no command line; it points to the batch's colour
// choice instead of an option.
constexpr const char* kReportNotPlainWall =
    "背景不是单色（有图案、文字或物体），审核可能不通过，请在批量处理中选择背景颜色后重新处理";
// Names a command-line option, so HintText picks it for TAudience::Report alone.
constexpr const char* kConsoleReportNotPlainWall =
    "背景不是单色（有图案、文字或物体），审核可能不通过，请加 --background 选择背景颜色后重新处理";

// What the report's reader can do about a background the save refuses, whatever is wrong with it.
constexpr const char* kReportWallAdvice =
    "请换一张在蓝、红或白色单色墙前（或头后挂白纸）拍的照片，或用 --background 换背景";

// What the report's reader can do about a photo whose bottom row is white all along.
constexpr const char* kReportWhiteBottomAdvice =
    "照片下边一整排都是白色，会被当作白边：请换一张下边拍到深色衣服的照片，或用 --background "
    "换成蓝色或红色背景";

// The same for the reader of a report of a batch run from the window, which has no options.
constexpr const char* kWindowReportWallAdvice =
    "请换一张在蓝、红或白色单色墙前（或头后挂白纸）拍的照片，或在批量处理中选择背景颜色";
constexpr const char* kWindowReportWhiteBottomAdvice =
    "照片下边一整排都是白色，会被当作白边：请换一张下边拍到深色衣服的照片，或在批量处理中选择"
    "蓝色或红色背景";

// A crown too near the top with a head too wide, for the report's reader.
constexpr const char* kReportTooHighAndWide =
    "头顶离照片上边太近、头像太大，请换一张头部上方和两侧留有更多背景的照片";

// What the report adds to the intake's message for a photo in which no face was found.
constexpr const char* kNoFaceDetail = "没有找到人脸：脸部须正对镜头，双眼露出、不被遮挡";

bool Has(const std::vector<THint>& hints, THint hint) {
    return std::find(hints.begin(), hints.end(), hint) != hints.end();
}

// Whether a warning of 自动对齐 is said better by a hint of the result: the head's place and size
// as they came out, which is what a person checking the photo sees.
bool SaidByResult(TFramingWarning warning, const std::vector<THint>& hints) {
    // False means the warning must be kept, because no hint says the same. Placement warnings map
    // to the hint describing their visible effect: LargerByZoomStep is dropped when HeadTooWide is
    // among the hints, but kept as a note when the head still came out within its limits.
    switch (warning) {
        case TFramingWarning::TooSmallToCover: return false;
        case TFramingWarning::NearEdge: return Has(hints, THint::CrownNearTop);
        case TFramingWarning::LargeKeptForCover:
        case TFramingWarning::LargerByZoomStep: return Has(hints, THint::HeadTooWide);
        case TFramingWarning::SmallAtLargestZoom:
        case TFramingWarning::SmallerByZoomStep: return Has(hints, THint::HeadTooNarrow);
        case TFramingWarning::NoSavablePlacement: return false;
    }
    return false;
}

}  // namespace

std::string MissingDetectionFileMessage(const std::string& fileName) {
    return "找不到人脸检测文件 " + fileName + "，请重新安装本程序。";
}

TMessage NoPhotoMessage() { return {kNoPhotoMessage, kErrorCaption, TMessageKind::Error}; }

std::optional<TMessage> IntakeMessage(const TIntakeOutcome& outcome) {
    switch (outcome.result) {
        case TIntakeResult::Unreadable:
            return TMessage{kUnreadableMessage, kHintCaption, TMessageKind::Information};
        case TIntakeResult::TooSmall:
            return TMessage{kTooSmallMessage, kHintCaption, TMessageKind::Information};
        // One result covers two situations. A named missing detection file means the search could
        // not be done and the program needs reinstalling; an empty name means the photo itself is
        // at fault. IntakeReason makes the same distinction.
        case TIntakeResult::NoFace:
            if (!outcome.missingDetectionFile.empty())
                return TMessage{MissingDetectionFileMessage(outcome.missingDetectionFile),
                                kErrorCaption, TMessageKind::Error};
            return TMessage{kNoFaceMessage, kErrorCaption, TMessageKind::Error};
        // Neither needs a message box. They are listed so that the switch stays complete, and the
        // caller gets nullopt.
        case TIntakeResult::Cancelled:
        case TIntakeResult::Accepted:
            break;
    }
    return std::nullopt;
}

// Only the Saved case reads more than the result, namely the path. SaveRefusalReason relies on
// this when it builds a report from a result alone just to get the message's text.
std::optional<TMessage> SaveMessage(const TSaveReport& report) {
    switch (report.result) {
        case TSaveResult::NoResult:
            return TMessage{kNoResultMessage, kErrorCaption, TMessageKind::Error};
        case TSaveResult::BadBackground:
            return TMessage{kBadBackgroundMessage, kErrorCaption, TMessageKind::Error};
        case TSaveResult::WhiteBorder:
            return TMessage{kWhiteBorderMessage, kErrorCaption, TMessageKind::Error};
        case TSaveResult::TrailerFailed:
            return TMessage{kTrailerFailedMessage, kErrorCaption, TMessageKind::Error};
        case TSaveResult::Saved: {
            // The path as the platform writes it (C:\照片\face.jpg on Windows, not C:/照片/face.jpg),
            // what in it is no text or would turn the text's direction made visible.
            return TMessage{kSavedMessage + ShownPath(report.path), kSavedCaption,
                            TMessageKind::Information};
        }
        case TSaveResult::Cancelled:
            break;
    }
    return std::nullopt;
}

// Places are coarser than points: PlaceOf sorts a point into one of seven zones of a frame of this
// size, so two border points may get the same name. DescribeFault removes such repeats.
std::string PlaceName(TPoint point, TSize size) {
    switch (PlaceOf(point, size)) {
        case TFramePlace::TopLeft: return "左上角";
        case TFramePlace::LeftSide: return "左侧上部";
        case TFramePlace::TopRight: return "右上角";
        case TFramePlace::RightSide: return "右侧上部";
        case TFramePlace::TopLeftPart: return "上边左侧";
        case TFramePlace::TopRightPart: return "上边右侧";
        case TFramePlace::TopMiddle: return "上边中间";
    }
    return "";
}

// Names only the first fault, in a fixed order: background, white bottom, frame not covered.
// DescribeVerdict tests in the same order and attaches its ending to whatever this returned, so a
// change of order or a new fault has to be made in both, and in ResultNotice's test for a refusal.
std::string DescribeFault(const TFrameVerdict& verdict, TSize size) {
    if (!verdict.backgroundUniform) {
        // When no border point fits, or the wall is of another colour, listing places would name
        // the whole border, so the wall as a whole is described instead.
        if (verdict.otherColourWall || verdict.borderFits == 0) return "背景不是蓝、红或白色单色";
        std::vector<std::string> names;
        for (const TSampleVerdict& p : verdict.points) {
            // Bottom samples are left out: these words are about the wall, while the bottom has
            // its own fault below.
            if (p.bottom || !p.fails) continue;
            const std::string name = PlaceName(p.point, size);
            // Keeps the order of the sample points and names each place once. Failing points at
            // the top left and top right give 左上角和右上角不是同一种背景色.
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
        return JoinNames(names) + "不是同一种背景色";
    }
    if (verdict.bottomWhite) return "框的底部是白色：照片太小或没有盖满框的下部";
    if (!verdict.frameCovered) return "照片没有盖满裁剪框，有白色边框";
    return {};
}

// Adds the consequence to the fault. Differing border places and a white bottom are shown without
// 不能保存, while a wall of another colour and an uncovered frame get it.
std::string DescribeVerdict(const TFrameVerdict& verdict, TSize size) {
    const std::string fault = DescribeFault(verdict, size);
    // A wall of another colour and white around the photo say what that means for the save.
    if (!verdict.backgroundUniform)
        return verdict.otherColourWall || verdict.borderFits == 0 ? fault + kCannotSave : fault;
    if (verdict.bottomWhite) return fault;
    if (!verdict.frameCovered) return fault + kCannotSave;
    // Reached only when all three tests passed, so borderClass is read only for a uniform
    // background.
    return std::string("背景：") + ClassName(verdict.borderClass) + "，可以裁剪保存";
}

// Gives one sentence without a final stop, as callers join it with ； or put 提示： in front. Of the
// face it reads only the tilt, so empty measures will do for the other hints. A new hint needs
// words in both switches; otherwise it yields an empty string, which the report lists drop but the
// notices would append as a bare separator.
std::string HintText(THint hint, const TFaceMeasures& face, TAudience audience) {
    // The side of the tilt is dropped and the angle rounded to whole degrees, halves away from
    // zero: -7.5 becomes 8 and 7.4 becomes 7. A missing tilt counts as 0.
    const int degrees = static_cast<int>(std::lround(std::abs(face.tiltDegrees.value_or(0))));
    if (audience != TAudience::Window) {
        // The report's reader cannot move or zoom the photo: only another photo, or another
        // background, mends it.
        switch (hint) {
            case THint::SeveralFaces:
                return "照片中有多个人脸，报名照只能有本人一人，请换一张只有本人的照片";
            case THint::WallColour:
                // The same constants that ReportHints adds for a refused background, so the hint
                // and that advice merge into one flag.
                return audience == TAudience::WindowReport ? kWindowReportWallAdvice
                                                           : kReportWallAdvice;
            case THint::CrownNearTop:
                return "头顶离照片上边太近，请换一张头部上方留有更多背景的照片";
            case THint::HeadTooWide: return "头像太大，请换一张头部上方和两侧留有更多背景的照片";
            case THint::HeadTooNarrow: return "头像太小，请换一张头部拍得更大的照片";
            case THint::Enlarged:
                return "照片像素偏低，头像经过放大，生成的照片可能模糊，最好换一张更清晰的照片";
            case THint::FrameNotCovered:
                // Borrowed from the warning so that both have identical words; ReportHints then
                // lists a photo too small for the frame once, though it may arrive as a warning
                // and as a hint.
                return FramingWarningText(TFramingWarning::TooSmallToCover, audience);
            case THint::NearEdge: return FramingWarningText(TFramingWarning::NearEdge, audience);
            case THint::Tilted:
                return "头部倾斜约" + std::to_string(degrees) + "度，请换一张头部端正的照片";
            case THint::UnevenLight: return "脸部一侧偏暗，光线不均匀，最好换一张光线均匀的照片";
            case THint::TooDark: return "脸部太暗，最好换一张光线充足的照片";
            case THint::TooBright: return "脸部太亮，曝光过度，最好换一张曝光正常的照片";
            case THint::Blurred: return "照片不够清晰，最好换一张更清晰的照片";
            case THint::NoPerson: return "照片中没有人像，请换一张本人的正面免冠照片";
            case THint::NoEyes:
                return "看不到眼睛（可能戴了墨镜或头发、手遮住了眼睛），请换一张露出双眼的照片";
            case THint::CrownCut:
                return "头顶被照片上边切掉，请换一张头顶上方留有背景的照片";
            case THint::HeadCutLeft:
                return "头部被照片左边切掉，请换一张头部两侧都留有背景的照片";
            case THint::HeadCutRight:
                return "头部被照片右边切掉，请换一张头部两侧都留有背景的照片";
            case THint::SecondPersonKept:
                return "照片中还有另一个人，未能去掉，请换一张只有本人的照片";
            case THint::SecondPersonRemoved: return "已去掉照片中的另一个人，请看一眼肩膀旁边";
            case THint::ObjectKept: return "人像旁边留有其他物体（牌子、文字等），请看一眼";
            case THint::RowsInvented: return "照片下部太短，衣服下部是补出来的，请看一眼";
            case THint::EdgeUncertain: return "头发与原背景颜色相近，请看一眼头发边缘";
            case THint::ColourfulWall: return "原背景颜色鲜艳，头发边缘可能留有原背景的颜色，请看一眼头发边缘";
            case THint::ClothesNearColour: return "衣服颜色与背景颜色相近，请看一眼肩膀";
            case THint::WallNotPlain:
                return audience == TAudience::WindowReport ? kReportNotPlainWall
                                                           : kConsoleReportNotPlainWall;
        }
        return "";
    }
    switch (hint) {
        case THint::SeveralFaces: return "照片中有多个人脸，报名照只能有本人一人";
        case THint::WallColour: return "请按换背景（Ctrl+B）换成蓝、红或白色背景";
        case THint::CrownNearTop: return "头顶离照片上边太近，请把照片往下移一些";
        case THint::HeadTooWide: return "头像太大，请把照片缩小一些";
        case THint::HeadTooNarrow: return "头像太小，请把照片放大一些";
        case THint::Enlarged: return "头像需要放大，生成的照片可能模糊，最好换一张更清晰的照片";
        case THint::FrameNotCovered: return "照片没有盖满裁剪框，白色部分会被裁入照片";
        // Shares the warning's sentence, which lets HintSentences drop the second one when both
        // are present.
        case THint::NearEdge: return FramingWarningText(TFramingWarning::NearEdge);
        case THint::Tilted:
            return "头部倾斜约" + std::to_string(degrees) + "度，最好使用端正的照片";
        case THint::UnevenLight: return "脸部一侧偏暗，光线不均匀";
        case THint::TooDark: return "脸部太暗，最好换一张光线充足的照片";
        case THint::TooBright: return "脸部太亮，曝光过度";
        case THint::Blurred: return "照片不够清晰";
        case THint::NoPerson: return "照片中没有人像，请换一张本人的正面免冠照片";
        case THint::NoEyes: return "看不到眼睛（可能戴了墨镜或被遮住），请换一张露出双眼的照片";
        case THint::CrownCut: return "头顶被照片上边切掉，请换一张头顶上方留有背景的照片";
        case THint::HeadCutLeft: return "头部被照片左边切掉，请换一张头部两侧都留有背景的照片";
        case THint::HeadCutRight: return "头部被照片右边切掉，请换一张头部两侧都留有背景的照片";
        case THint::SecondPersonKept: return "照片中还有另一个人，未能去掉，请换一张只有本人的照片";
        case THint::SecondPersonRemoved: return "已去掉照片中的另一个人，请看一眼肩膀旁边";
        case THint::ObjectKept: return "人像旁边留有其他物体（牌子、文字等），请看一眼";
        case THint::RowsInvented: return "照片下部太短，衣服下部是补出来的，请看一眼";
        case THint::EdgeUncertain: return "头发与原背景颜色相近，请看一眼头发边缘";
        case THint::ColourfulWall: return "头发边缘可能留有原背景的鲜艳颜色";
        case THint::ClothesNearColour: return "衣服颜色与背景颜色相近，请看一眼肩膀";
        case THint::WallNotPlain: return kWindowNotPlainWall;
    }
    return "";
}

// Like HintText, leaves the stop to the caller. The report's wording treats the placement as
// finished and suggests at most another photo or background, while the window's may ask for
// adjustment by hand.
std::string FramingWarningText(TFramingWarning warning, TAudience audience) {
    if (audience != TAudience::Window) {
        switch (warning) {
            case TFramingWarning::TooSmallToCover:
                return "照片太小，盖不满裁剪框，请换一张更大的照片";
            case TFramingWarning::NearEdge:
                return "头像离照片边缘较近，未能完全放在标准位置（不影响保存）";
            case TFramingWarning::LargeKeptForCover:
                return "头像比标准略大：照片中头部四周的背景不多，不能再缩小";
            case TFramingWarning::SmallAtLargestZoom: return "头像比标准略小：照片已放到最大";
            case TFramingWarning::SmallerByZoomStep: return "头像比标准略小（受缩放档位所限）";
            case TFramingWarning::LargerByZoomStep: return "头像比标准略大（受缩放档位所限）";
            case TFramingWarning::NoSavablePlacement:
                return "头像按要求放好后照片底部或背景不合格，附近也没有能保存的位置，请换一张照片或换背景";
        }
        return "";
    }
    switch (warning) {
        case TFramingWarning::TooSmallToCover:
            return "照片太小，放到最大也盖不满裁剪框，请换一张更大的照片";
        case TFramingWarning::NearEdge: return "头像太靠近照片边缘，无法完全按要求放置";
        case TFramingWarning::LargeKeptForCover: return "照片中的头像较大，为盖满裁剪框不能再缩小";
        case TFramingWarning::SmallAtLargestZoom: return "照片中的头像太小，已放到最大仍偏小";
        case TFramingWarning::SmallerByZoomStep: return "受缩放档位所限，头像比要求的小一些";
        case TFramingWarning::LargerByZoomStep: return "受缩放档位所限，头像比要求的大一些";
        case TFramingWarning::NoSavablePlacement:
            return "按要求放好头像后照片不能保存，附近也找不到能保存的位置，请手动调整";
    }
    return "";
}

// Each warning becomes a whole sentence with its own stop, so AutoFrameNotice can put its closing
// sentence straight behind them. Without warnings the result is empty.
std::string AutoFrameWarnings(const TFraming& framing, TSize frame) {
    std::string text;
    for (const TFramingWarning w : FramingWarnings(framing, frame))
        text += FramingWarningText(w) + "。";
    return text;
}

std::string AutoFrameNotice(const TFraming& framing, TSize frame) {
    return AutoFrameWarnings(framing, frame) + "已自动对齐头像；可用滑块和鼠标微调。";
}

std::string OpeningNotice(const TFaceMeasures& face, const TFraming& planned, TSize frame) {
    // The hints describe the planned framing, before anything has been moved. Only the front one
    // is shown, so the order HintsForFraming returns decides what the user reads.
    const std::vector<THint> hints = HintsForFraming(face, planned, frame);
    return hints.empty() ? std::string() : "提示：" + HintText(hints.front(), face);
}

// The hints are taken by value because one may be erased below; the caller's list stays as it was.
std::string CropNotice(const TFrameVerdict& verdict, TSize size, std::vector<THint> hints,
                       const std::optional<TFaceMeasures>& face) {
    std::string text = DescribeVerdict(verdict, size);
    // Words that already say the photo leaves white in the frame (a frame the photo does not
    // cover, or a white bottom) are not followed by the hint that says it again.
    if (verdict.backgroundUniform && (verdict.bottomWhite || !verdict.frameCovered))
        std::erase(hints, THint::FrameNotCovered);
    // Without a face, default measures are passed so that hints needing none can still be worded.
    if (!hints.empty()) text += "；" + HintText(hints.front(), face.value_or(TFaceMeasures{}));
    return text;
}

// Works out the hints with CropHints and leaves the wording to the overload above. ResultNotice
// calls that overload directly, since it already holds the hints.
std::string CropNotice(const TFrameVerdict& verdict, TSize size,
                       const std::optional<TFaceMeasures>& face, int zoom,
                       const std::optional<THead>& headInResult) {
    return CropNotice(verdict, size, CropHints(verdict, face, zoom, headInResult), face);
}

std::vector<std::string> HintSentences(const std::vector<TFramingWarning>& framing,
                                       const std::vector<THint>& hints, const TFaceMeasures& face) {
    std::vector<std::string> sentences;
    // Skips empty texts and exact repeats while keeping the order of arrival. The search is
    // linear, which suits lists of a few sentences.
    auto addOnce = [&](const std::string& text) {
        if (!text.empty() && std::find(sentences.begin(), sentences.end(), text) == sentences.end())
            sentences.push_back(text);
    };
    for (const TFramingWarning w : framing) addOnce(FramingWarningText(w));
    for (const THint h : hints) addOnce(HintText(h, face));
    return sentences;
}

std::string UnreadableDetailText(const TUnreadableDetail& detail) {
    switch (detail.cause) {
        case TUnreadableCause::Missing: return "文件不存在，可能已被删除或移走";
        case TUnreadableCause::NotRegularFile: return "不是普通文件，而是文件夹、管道或设备";
        case TUnreadableCause::TooLarge: return "文件大于1GB";
        case TUnreadableCause::TooManyPixels:
            return "照片超过6400万像素（" + std::to_string(detail.picture.width) + "×" +
                   std::to_string(detail.picture.height) + "）";
        // The system's own text is passed on unchanged. Should it be empty, WithDetail adds no
        // brackets, just as for an unknown cause.
        case TUnreadableCause::SystemRefused: return detail.system;
        case TUnreadableCause::Unknown: break;
    }
    return {};
}

// Fills the lists in three steps: advice on the background or bottom row, then framing warnings,
// then hints. The order decides which copy of a repeated sentence remains. Repeats are removed
// within a list, not between flags and notes.
TReportHints ReportHints(const std::vector<TFramingWarning>& framing,
                         const std::vector<THint>& hints, const TFaceMeasures& face,
                         const TFrameVerdict& verdict, TAudience audience) {
    TReportHints report;
    const bool window = audience == TAudience::WindowReport;
    // The list is a parameter, so one helper serves both flags and notes.
    auto addOnce = [](std::vector<std::string>& to, const std::string& text) {
        if (!text.empty() && std::find(to.begin(), to.end(), text) == to.end()) to.push_back(text);
    };
    // Every background the save refuses gets the same advice, whatever its words say is wrong;
    // a white bottom row in a photo that covers the frame, what would take it away.
    if (!verdict.backgroundUniform)
        addOnce(report.flags, window ? kWindowReportWallAdvice : kReportWallAdvice);
    else if (verdict.bottomWhite && verdict.frameCovered)
        addOnce(report.flags, window ? kWindowReportWhiteBottomAdvice : kReportWhiteBottomAdvice);
    for (const TFramingWarning w : framing) {
        // White in the frame can get a photo refused, so this warning is a flag. The others are
        // notes, and are dropped when SaidByResult finds a hint that tells the reader the same
        // about the finished photo.
        if (w == TFramingWarning::TooSmallToCover)
            addOnce(report.flags, FramingWarningText(w, audience));
        else if (!SaidByResult(w, hints))
            addOnce(report.notes, FramingWarningText(w, audience));
    }
    // A crown too near the top and a head too wide ask for the same other photo: said once.
    const bool tooHighAndWide = Has(hints, THint::CrownNearTop) && Has(hints, THint::HeadTooWide);
    for (const THint h : hints) {
        // The combined sentence takes the place of CrownNearTop in the list, and HeadTooWide is
        // skipped wherever it stands. With hints HeadTooWide, Blurred, CrownNearTop the flags are
        // blur, then the combined advice.
        if (tooHighAndWide && h == THint::HeadTooWide) continue;
        if (tooHighAndWide && h == THint::CrownNearTop)
            addOnce(report.flags, kReportTooHighAndWide);
        else
            addOnce(h == THint::NearEdge ? report.notes : report.flags,
                    HintText(h, face, audience));
    }
    return report;
}

// A detail from the caller wins; the standard explanation about the face is used only when there
// is none and the detector's file was not missing. Otherwise a faulty installation would be
// reported as a badly taken photo.
std::string IntakeReason(const TIntakeOutcome& outcome, const std::string& detail) {
    const auto message = IntakeMessage(outcome);
    const bool noFace =
        outcome.result == TIntakeResult::NoFace && outcome.missingDetectionFile.empty();
    return WithDetail(message ? message->text : std::string(),
                      detail.empty() && noFace ? std::string(kNoFaceDetail) : detail);
}

std::string SaveRefusalReason(TSaveCheck check, const TFrameVerdict& verdict, TSize size) {
    // A report holding nothing but the result is enough to fetch the message box's text, so the
    // batch and the window word a refusal alike.
    const auto message = SaveMessage(TSaveReport(RefusalOf(check)));
    return WithDetail(message ? message->text : std::string(), DescribeFault(verdict, size));
}

std::string SavedNotice(const TSaveReport& report) {
    if (report.result != TSaveResult::Saved) return {};
    // Tenths of a kilobyte of 1024 bytes, rounded: the service's limit of 30720 bytes is 30 KB.
    const std::uintmax_t tenths = (report.bytes * 10 + 512) / 1024;
    return "已保存：" + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) +
           " KB，JPEG 质量 " + std::to_string(report.quality);
}

// Builds texts by calling the real wording functions on made-up outcomes, so a changed sentence
// appears here without further work. The list may hold repeats and pairs that a real crop would
// not produce, which does no harm when checking how long texts get.
std::vector<std::string> EveryStatusText(TSize size) {
    std::vector<std::string> texts;
    // Every verdict: each class passing, and every set of border points failing.
    std::vector<std::string> verdicts;
    const std::vector<TPoint> border = BorderSamplePoints(size);
    const std::vector<TPoint> bottom = BottomSamplePoints(size);
    // Each number is a set of failing points, bit i standing for border[i]: 5 is binary 101, so
    // points 0 and 2 fail. The work doubles with every border point, and the shift needs fewer
    // points than unsigned has bits.
    for (unsigned failing = 0; failing < (1u << border.size()); ++failing) {
        TFrameVerdict v;
        int fails = 0;
        for (std::size_t i = 0; i < border.size(); ++i) {
            const bool f = (failing >> i) & 1u;
            fails += f;
            v.points.push_back({border[i], false, f});
        }
        for (const TPoint& p : bottom) v.points.push_back({p, true, false});
        // Must agree with the points above, because DescribeFault reads both: with every point
        // failing this is 0 and the whole wall is described instead of a list of places.
        v.borderFits = static_cast<int>(border.size()) - fails;
        v.backgroundUniform = fails == 0;
        if (fails == 0) {
            for (const ColourClass c : {ColourClass::B, ColourClass::R, ColourClass::W}) {
                v.borderClass = c;
                verdicts.push_back(DescribeVerdict(v, size));
            }
            v.bottomWhite = true;
            verdicts.push_back(DescribeVerdict(v, size));
            // Has to be cleared before the uncovered frame is tried, since a white bottom is
            // tested first and would hide the other words.
            v.bottomWhite = false;
            v.frameCovered = false;
            verdicts.push_back(DescribeVerdict(v, size));
        } else {
            verdicts.push_back(DescribeVerdict(v, size));
        }
    }
    // Every hint, with the widest numbers it can hold.
    TFaceMeasures face;
    // Only the number of digits matters for the width; two are used here.
    face.tiltDegrees = 45;
    std::vector<std::string> hints;
    for (const THint h : AllHints()) hints.push_back(HintText(h, face));
    for (const std::string& v : verdicts) {
        texts.push_back(v);
        // Joined with ； as CropNotice does it. Each verdict is paired with each hint, including
        // combinations CropNotice would shorten.
        for (const std::string& h : hints) texts.push_back(v + "；" + h);
    }
    for (const std::string& h : hints) texts.push_back("提示：" + h);
    // After a save: the largest file a save writes, and one over the limit at quality 2.
    for (const auto& [bytes, quality] : {std::pair<std::uintmax_t, int>{30729, 100}, {204800, 2}}) {
        TSaveReport saved(TSaveResult::Saved);
        saved.bytes = bytes;
        saved.quality = quality;
        texts.push_back(SavedNotice(saved));
    }
    // Every notice of 自动对齐.
    for (int covers = 0; covers < 2; ++covers)
        for (int placed = 0; placed < 2; ++placed)
            for (int kept = 0; kept < 2; ++kept)
                for (const double width : {60.0, 120.0, 200.0})
                    for (const int zoom : {0, kMaxZoom}) {
                        TFraming f;
                        f.fillsFrame = covers;
                        f.placedExactly = placed;
                        f.headTop = placed ? kTargetHeadTop : 0;
                        f.headCentreX = size.width / 2.0;
                        f.sizeKeptForCover = kept;
                        // The widths are written for a frame 200 wide and scaled to the real one:
                        // 120 becomes 240 when size.width is 400. This keeps the head's proportion
                        // the same for any frame size.
                        f.headWidth = width * size.width / 200.0;
                        f.zoom = zoom;
                        texts.push_back(AutoFrameNotice(f, size));
                    }
    // Added directly from its text, with the stop that AutoFrameWarnings would have put behind it.
    texts.push_back(FramingWarningText(TFramingWarning::NoSavablePlacement) + "。");
    // Every notice of 换背景.
    for (const TBackdrop b : {TBackdrop::Blue, TBackdrop::Red, TBackdrop::White})
        for (const auto& [continued, enlarged] : {std::pair{0, false}, {28, false}, {28, true}}) {
            TReplaceOutcome replaced;
            replaced.result = TReplaceResult::Replaced;
            replaced.backdrop = b;
            replaced.bodyContinuedRows = continued;
            replaced.headEnlarged = enlarged;
            texts.push_back(ReplaceNotice(replaced));
        }
    // Three problems stand for five: NotSeparated shares its sentence with NoPersonAtFace, and
    // SmallerThanFaceImplies with LargerThanFaceImplies. None has no words.
    for (const TSeparationProblem p :
         {TSeparationProblem::NoPersonAtFace, TSeparationProblem::ReachesAreaTop,
          TSeparationProblem::LargerThanFaceImplies}) {
        TReplaceOutcome refused;
        refused.result = TReplaceResult::Implausible;
        refused.problem = p;
        texts.push_back(ReplaceNotice(refused));
    }
    TReplaceOutcome missing;
    missing.result = TReplaceResult::SeparatorMissing;
    missing.missingFile = kPersonModelFileName;
    texts.push_back(ReplaceNotice(missing));
    return texts;
}

// --- 换背景 ----------------------------------------------------------------------------------

std::string BackdropName(TBackdrop backdrop) { return ClassName(BackdropClass(backdrop)); }

// Every sentence opens with 没有换背景, so the user learns that the photo is unchanged before reading
// why. None gives an empty string.
std::string SeparationProblemText(TSeparationProblem problem) {
    switch (problem) {
        case TSeparationProblem::None: return "";
        case TSeparationProblem::NotSeparated:
        case TSeparationProblem::NoPersonAtFace:
            return "没有换背景：照片中分不出人像，请换一张人像清楚的照片";
        case TSeparationProblem::ReachesAreaTop:
            return "没有换背景：头顶上方分不出背景，请换一张头顶上方留有背景的照片";
        case TSeparationProblem::LargerThanFaceImplies:
        case TSeparationProblem::SmallerThanFaceImplies:
            return "没有换背景：分出的人像大小不对（背景中可能有别的人或物），请换一张背景简单的照片";
    }
    return "";
}

std::string ReplaceNotice(const TReplaceOutcome& outcome) {
    switch (outcome.result) {
        case TReplaceResult::Replaced: {
            // What needs a look is the verdict's after the crop; here only what was made up.
            std::string text = "已换成" + BackdropName(outcome.backdrop) + "背景";
            // Added rows are mentioned first because they are made-up picture content and ask for
            // a look. An enlarged head alone is only reported, without that request.
            if (outcome.bodyContinuedRows > 0)
                text += outcome.headEnlarged
                            ? "；照片下部太短，肩部以下是补画的，头像也已放大到刚好盖满裁剪框，请看一眼"
                            : "；照片下部太短，肩部以下是补画的，请看一眼";
            else if (outcome.headEnlarged)
                text += "；照片下部太短，头像已放大到刚好盖满裁剪框";
            return text;
        }
        case TReplaceResult::NoPhoto: return kNoPhotoMessage;
        case TReplaceResult::SeparatorMissing:
            return "没有换背景：找不到人像分割文件 " + outcome.missingFile + "，请重新安装本程序";
        case TReplaceResult::Implausible: return SeparationProblemText(outcome.problem);
    }
    return "";
}

std::string ClothesApartText(TBackdrop apart) {
    return "衣服颜色与背景颜色相近，换成" + BackdropName(apart) + "背景更好";
}

std::string TierName(TTier tier) {
    switch (tier) {
        case TTier::Ready: return "可以上传";
        case TTier::Look: return "请看一眼";
        case TTier::NewPhoto: return "需要新照片";
    }
    return "";
}

// Findings come before warnings, each in the order the verdict holds them. A verdict with neither
// gives the bare tier name.
std::string VerdictText(const TVerdict& verdict, const TFaceMeasures& face, TAudience audience,
                        std::optional<TBackdrop> apart) {
    std::string text = TierName(verdict.tier);
    std::vector<std::string> said;
    for (const THint h : verdict.findings) {
        // Only the clothes' hint changes, and only when a better colour is known. Without one,
        // HintText's general sentence is used.
        if (h == THint::ClothesNearColour && apart)
            said.push_back(ClothesApartText(*apart));
        else
            said.push_back(HintText(h, face, audience));
    }
    for (const TFramingWarning w : verdict.warnings) said.push_back(FramingWarningText(w, audience));
    // The colon follows the tier and so belongs to the first item of the joined list, even when
    // that is a warning because there were no findings.
    for (std::size_t i = 0; i < said.size(); ++i) text += (i == 0 ? "：" : "；") + said[i];
    return text;
}

std::string ResultNotice(const TFrameVerdict& verdict, TSize size, const TPhotoHints& hints) {
    // The same three conditions under which DescribeVerdict reports a fault. Past this point the
    // verdict's words are the ones that allow saving, so the tier never follows a refusal.
    const bool refused = !verdict.backgroundUniform || verdict.bottomWhite || !verdict.frameCovered;
    if (refused) return CropNotice(verdict, size, hints.result, hints.face);
    TVerdict shown = hints.verdict;
    // What moving or zooming mends in the window asks for a look there.
    const auto movable = [](THint h) {
        return h == THint::HeadTooWide || h == THint::HeadTooNarrow || h == THint::CrownNearTop ||
               h == THint::FrameNotCovered || h == THint::Enlarged;
    };
    // One finding that moving cannot mend keeps the tier: HeadTooWide with Blurred still asks for
    // a new photo. The test for an empty list is needed because all_of is true for no elements,
    // which would soften a tier that has no finding behind it.
    if (shown.tier == TTier::NewPhoto && !shown.findings.empty() &&
        std::all_of(shown.findings.begin(), shown.findings.end(), movable)) {
        shown.tier = TTier::Look;
    }
    // The status line has room for one: the most important.
    if (shown.findings.size() > 1) shown.findings.erase(shown.findings.begin() + 1, shown.findings.end());
    if (shown.warnings.size() > 1) shown.warnings.erase(shown.warnings.begin() + 1, shown.warnings.end());
    return DescribeVerdict(verdict, size) + "；" +
           VerdictText(shown, hints.face, TAudience::Window, hints.clothesApart);
}

}  // namespace corvantis
