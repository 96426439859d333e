/*
 * Composes the Chinese wording a batch puts in its report, on the console and in its error
 * messages, and reads two kinds of words back: the tier in an earlier report's result cell, and a
 * background colour given as an option. Larger texts are built from smaller ones, so a group
 * carries the same name in a row, a count and the summary. Nothing is kept between calls, so they
 * may come in any order.
 */
#include "batch/batch_words.h"

#include <cstdio>

#include "core/files/path_text.h"
#include "core/session/words.h"

namespace corvantis {

// The extension must bring its own dot, as none is added here.
std::string EarlierReportName(int number, const char* extension) {
    return "报告-" + std::to_string(number) + extension;
}

#ifndef _WIN32
namespace {

// The length of the valid UTF-8 character at text[i], or 0 where none starts there.
std::size_t Utf8Length(const std::string& text, std::size_t i) {
    // Where char is signed, a byte such as 0xE6 would be negative and fail the range checks below,
    // hence the cast.
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = at(i);
    if (b < 0x80) return 1;
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    // C0 and C1 are left out because they could only begin overlong forms of ASCII; like a stray
    // continuation byte, they end in the 0 below.
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0) low = 0xA0;   // no overlong form
        if (b == 0xED) high = 0x9F;  // no surrogate
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0) low = 0x90;   // no overlong form
        if (b == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    // The length check must come first: it keeps at(i + 1) from reading past the end when a name
    // stops in mid-character, as E6 98 does where three bytes are due.
    if (i + n > text.size() || at(i + 1) < low || at(i + 1) > high) return 0;
    // The second byte has met its narrower range already; the third and fourth may be anything
    // from 80 to BF.
    for (std::size_t k = 2; k < n; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
    return n;
}

}  // namespace
#endif

std::string ShownName(const std::filesystem::path& path) {
#ifdef _WIN32
    return ShownPath(path);  // UTF-16 names: ShownPath shows what cannot be read
#else
    const std::string& bytes = path.native();
    std::string text;
    static const char kHex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = Utf8Length(bytes, i);
        // Only one byte is consumed, so the next is tried as a start of its own. The GBK bytes D5
        // C5 before ".jpg" come out as \xD5\xC5: C5 cannot follow D5, and the dot cannot follow
        // C5.
        if (n == 0) {
            const auto b = static_cast<unsigned char>(bytes[i++]);
            text += "\\x";
            text += kHex[b >> 4];
            text += kHex[b & 15];
            continue;
        }
        text.append(bytes, i, n);
        i += n;
    }
    // By now the text is valid UTF-8, every bad byte having become ASCII, so VisibleText gets
    // whole characters.
    return VisibleText(text);
#endif
}

std::string ReasonAfter(const std::string& first, const std::string& reason) {
    return first + "；" + reason;
}

// Findings come before warnings, with a separator only between parts; a verdict with neither gives
// an empty string.
std::string AskFor(const TVerdict& verdict, const TFaceMeasures& face, TAudience audience) {
    std::string text;
    auto add = [&](const std::string& said) {
        if (!text.empty()) text += "；";
        text += said;
    };
    for (const THint h : verdict.findings) add(HintText(h, face, audience));
    for (const TFramingWarning w : verdict.warnings) add(FramingWarningText(w, audience));
    return text;
}

// Three names come from TierName, which TierNamed also compares with, so a tier written in a
// report can be found again.
std::string GroupName(TRowGroup group) {
    switch (group) {
        case TRowGroup::NewPhoto: return TierName(TTier::NewPhoto);
        case TRowGroup::NotAPhoto: return "不是照片";
        case TRowGroup::Failed: return "保存失败";
        case TRowGroup::Look: return TierName(TTier::Look);
        case TRowGroup::Ready: return TierName(TTier::Ready);
        case TRowGroup::Skipped: return "已跳过";
    }
    // Reached only by a value outside the enumeration; with no default case, a compiler can warn
    // when a new group has no name.
    return "";
}

namespace {

// The cell says this name alone, or followed by what else it says ("，已换背景").
bool CellNames(const std::string& cell, const std::string& name) {
    // The comma is required so that a name which merely begins longer words does not match: "已保存"
    // is not found in "已保存（请看提示）", but is in "已保存，已换背景". The prefix test runs first and guarantees
    // that the position given to compare lies within the cell.
    const std::string more = "，";
    return cell == name ||
           (cell.rfind(name, 0) == 0 && cell.compare(name.size(), more.size(), more) == 0);
}

}  // namespace

// Cells naming a group that is no tier, such as 已跳过, give no value.
std::optional<TTier> TierNamed(const std::string& words) {
    for (const TTier tier : {TTier::Ready, TTier::Look, TTier::NewPhoto})
        if (CellNames(words, TierName(tier))) return tier;
    // An earlier version's words.
    if (CellNames(words, "已保存（请看提示）")) return TTier::Look;
    if (CellNames(words, "已保存")) return TTier::Ready;
    return std::nullopt;
}

std::string SameAsReason(const std::string& earlierName) {
    return "与 " + earlierName + " 是同一张照片";
}

std::string MetaLine(const std::string& shownFolder, const std::string& startedAt, double seconds) {
    char text[32];
    // One decimal is kept, so 61.26 becomes 61.3; the size given bounds what is written to the
    // buffer.
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return "输出文件夹：" + shownFolder + "；开始时间：" + startedAt + "，用时 " + text + " 秒";
}

std::string GroupCountText(TRowGroup group, std::size_t photos) {
    return GroupName(group) + " " + std::to_string(photos) + " 张";
}

std::string ResendCountText(std::size_t people, std::size_t resend) {
    if (resend == 0) return std::to_string(people) + " 人都不需要重交";
    return std::to_string(people) + " 人中 " + std::to_string(resend) + " 人需要重交";
}

std::string AskedOfText(std::size_t people) {
    return "（" + std::to_string(people) + " 人）：";
}

std::string LeftOutText(const std::string& shownFolder, std::size_t photos,
                        TBatchAudience audience) {
    std::string text =
        "子文件夹 " + shownFolder + " 中有 " + std::to_string(photos) + " 张照片没有处理；";
    text += audience == TBatchAudience::Console ? "要处理请加 --recursive"
                                                : "要处理请在批量处理中选择包括子文件夹";
    return text;
}

// The counts are indexed by TRowGroup's numeric value, whatever order they are shown in, and the
// array reference makes the compiler reject an array of another length.
std::string GroupsSummaryText(std::size_t photos, const std::size_t (&groups)[kRowGroupCount],
                              std::size_t notProcessed) {
    std::string text = "共 " + std::to_string(photos) + " 张照片";
    bool first = true;
    // The best news first, as a person counts them: what can go, what to look at, what not.
    for (const TRowGroup g : {TRowGroup::Ready, TRowGroup::Look, TRowGroup::NewPhoto,
                              TRowGroup::NotAPhoto, TRowGroup::Failed, TRowGroup::Skipped}) {
        const std::size_t n = groups[static_cast<std::size_t>(g)];
        if (n == 0) continue;
        // The colon opens the list and commas continue it: 2 ready and 1 skipped of 3 give "共 3
        // 张照片：可以上传 2 张，已跳过 1 张。"
        text += (first ? "：" : "，") + GroupCountText(g, n);
        first = false;
    }
    if (notProcessed) text += "，已中断，未处理 " + std::to_string(notProcessed) + " 张";
    return text + "。";
}

std::string StartedLine(std::size_t photos, const std::string& shownOut) {
    return "处理 " + std::to_string(photos) + " 张照片，结果放在 " + shownOut;
}

std::string ReportLine(const std::string& shownReport) { return "报告：" + shownReport; }

std::string RemainingText(const std::string& duration) { return "剩余 " + duration; }

// The text begins with its own punctuation because it is appended to a line; with no reason, it
// starts at the first hint's "；".
std::string ProgressDetailText(const std::string& reason, const std::vector<std::string>& hints) {
    std::string text;
    if (!reason.empty()) text += "：" + reason;
    for (const std::string& hint : hints) text += "；" + hint;
    return text;
}

std::string ProgramMessage(const std::string& text) { return "corvantis-batch：" + text; }

std::string UnreadableFolderText(const std::string& system) {
    return std::string(kUnreadableFolderReason) + "（" + system + "）";
}

std::string OutNotFolderMessage(const std::string& shownOut) {
    return "输出位置不是文件夹：" + shownOut;
}

std::string CannotMakeOutMessage(const std::string& shownOut, const std::string& system) {
    return "不能建立输出文件夹 " + shownOut + "：" + system;
}

std::string OutNotWritableMessage(const std::string& shownOut, const std::string& system) {
    return "输出文件夹不能写入：" + shownOut + "（" + system + "）";
}

std::string ReportNotWrittenMessage(const std::string& shownOut, const std::string& system) {
    return "报告未能写入 " + shownOut + "：" + system;
}

std::string JobsValueError(int most) {
    return "--jobs 后面要写同时处理的照片数，1 到 " + std::to_string(most) + " 之间的整数";
}

std::string UnknownOptionError(const std::string& option) { return "不认识的选项：" + option; }

std::optional<TBackdrop> BackdropNamed(const std::string& value) {
    std::string lower = value;
    // Only ASCII letters change, so the bytes of a Chinese name stay intact and the locale plays
    // no part; "BLUE" and "Blue" both become "blue".
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lower == "blue" || value == "蓝" || value == "蓝色") return TBackdrop::Blue;
    if (lower == "red" || value == "红" || value == "红色") return TBackdrop::Red;
    if (lower == "white" || value == "白" || value == "白色") return TBackdrop::White;
    return std::nullopt;
}

// The folder name, report names, result suffix and options are spelled out in this literal, not
// taken from the constants, so a change to one of those must be repeated here.
std::string UsageWords() {
    return "用法：corvantis-batch [--out 输出文件夹] [--jobs N] [--recursive] [--overwrite] "
           "[--background 颜色] [--quiet] 照片或文件夹...\n"
           "\n"
           "把每张照片像在窗口中一样读取、自动对齐、裁剪并检查，合格的保存为可上传的报名照"
           "（200×280，不超过30720字节，带九位校验码），\n"
           "文件名为 <原名>_报名照.jpg；并写出报告：报告.html（带照片）和 报告.csv。\n"
           "\n"
           "  --out 文件夹   报名照和报告放在这里（默认：第一个输入旁边的“报名照”文件夹）\n"
           "  --jobs N       同时处理 N 张照片（默认：每个处理器核心一张）\n"
           "  --recursive    文件夹里的子文件夹也处理\n"
           "  --overwrite    覆盖已有的输出文件（默认跳过这些照片）\n"
           "  --background 颜色  把每张照片的背景换成 blue、red 或 "
           "white（蓝、红、白），再自动对齐；\n"
           "                 换不了背景的照片按原背景检查\n"
           "  --quiet        不显示进度\n"
           "  --help         显示本说明\n"
           "\n"
           "文件夹中取 .jpg 和 .jpeg 文件（名字以 _报名照.jpg 结尾的是结果，不再处理）。\n"
           "按 Ctrl+C 停止：处理中的照片做完后写出已完成部分的报告。\n"
           "退出状态：0 全部保存；1 有照片需要处理（不合格、跳过、保存失败或中断）；"
           "2 什么也没能做（参数错误、输出文件夹不能写入等）。\n";
}

}  // namespace corvantis
