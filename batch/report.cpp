#include "batch/report.h"

#include <algorithm>
#include <cstdio>

#include "core/files/file_io.h"
#include "core/session/user_interface.h"

namespace corvantis {
namespace fs = std::filesystem;
namespace {

// The order photos are listed in: what needs the user most first.
int AttentionRank(const TPhotoOutcome& o) {
    switch (o.status) {
        case TPhotoStatus::Refused:
            return 0;
        case TPhotoStatus::Failed:
            return 1;
        case TPhotoStatus::Skipped:
            return 2;
        case TPhotoStatus::Saved:
            return o.hints.empty() ? 4 : 3;
        case TPhotoStatus::NotProcessed:
            return 5;
    }
    return 5;
}

const char* RowClass(const TPhotoOutcome& o) {
    switch (AttentionRank(o)) {
        case 0:
        case 1:
            return "bad";
        case 2:
            return "skip";
        case 3:
            return "hint";
        default:
            return "ok";
    }
}

std::string Escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A file name as the relative address of a link: every byte of its name (on Windows of its
// UTF-8) but letters, digits and -._~ percent-encoded, so that the link leads to the very file.
std::string UrlPart(const fs::path& name) {
    std::string utf8;
    try {
        utf8 = PathToUtf8(name);
    } catch (const std::exception&) {
        utf8 = ShownPath(name);  // a Windows name that is no valid text
    }
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
            b == '-' || b == '.' || b == '_' || b == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

std::string Base64(const std::vector<std::uint8_t>& bytes) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t n = std::uint32_t{bytes[i]} << 16 |
                                (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += i + 1 < bytes.size() ? kAlphabet[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
    }
    return out;
}

std::string Joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : separator) + p;
    return out;
}

// The cells every report has, in its columns' order.
struct TCells {
    std::string photo, result, reason, hints, quality, size, code, output;
};

TCells CellsOf(const TPhotoOutcome& o) {
    TCells c;
    c.photo = ShownPath(o.input);
    c.result = StatusWords(o);
    if (o.replacedBackdrop) c.result += "，已换背景";
    c.reason = VisibleText(o.reason);
    c.hints = VisibleText(Joined(o.hints, "；"));
    // A saved result, or one an earlier batch saved, as far as it could be read back.
    const bool result =
        o.status == TPhotoStatus::Saved || (o.status == TPhotoStatus::Skipped && o.jpegBytes > 0);
    if (result) {
        if (o.quality > 0) c.quality = std::to_string(o.quality);
        // The file's size: the JPEG data and the code behind it.
        c.size = std::to_string(o.jpegBytes + o.code.size());
        c.code = o.code;
        c.output = ShownPath(o.output.filename());
    }
    return c;
}

const char* kColumns[] = {"照片",     "结果",         "原因",   "提示",
                          "JPEG质量", "大小（字节）", "校验码", "报名照文件"};

const char* kStyle = R"(
body { font-family: "Microsoft YaHei", "PingFang SC", "Noto Sans CJK SC", "WenQuanYi Zen Hei", sans-serif;
       margin: 24px; color: #222; background: #fff; }
h1 { font-size: 22px; margin: 0 0 8px; }
p.summary { font-size: 15px; margin: 4px 0 16px; }
p.meta { color: #666; font-size: 13px; margin: 0 0 4px; }
table { border-collapse: collapse; width: 100%; font-size: 14px; }
th, td { border: 1px solid #ccc; padding: 6px 8px; text-align: left; vertical-align: top; }
th { background: #eef2f7; }
td.thumb { width: 104px; text-align: center; }
td.thumb img { display: block; margin: 0 auto; border: 1px solid #999; }
td.num, td.result { text-align: right; white-space: nowrap; }
td.result { text-align: left; }
td.photo { min-width: 11em; max-width: 16em; overflow-wrap: anywhere; }
td.photo .folder { color: #777; font-size: 12px; }
td.words { min-width: 14em; }
td.file { max-width: 16em; overflow-wrap: anywhere; }
tr.bad td.result { color: #b00000; font-weight: bold; }
tr.bad { background: #fff0f0; }
tr.skip { background: #f4f4f4; }
tr.hint { background: #fffbe6; }
tr.ok td.result { color: #0a7a2a; font-weight: bold; }
tr.hint td.result { color: #8a6100; font-weight: bold; }
ul { margin: 0; padding-left: 18px; }
.none { color: #999; }
)";

bool WriteFile(const fs::path& path, const std::string& text, std::string& error) {
    try {
        // Only inside the output folder: a link under a report's name is replaced, not followed.
        TFileReplacement file(path, TLinkHandling::ReplaceLink);
        file.Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        file.Commit();
        return true;
    } catch (const EFileError& e) {
        error = e.what();
        return false;
    }
}

}  // namespace

TReportCounts CountOutcomes(const std::vector<TPhotoOutcome>& outcomes) {
    TReportCounts n;
    for (const TPhotoOutcome& o : outcomes) {
        switch (o.status) {
            case TPhotoStatus::Saved:
                ++n.saved;
                if (!o.hints.empty()) ++n.withHints;
                break;
            case TPhotoStatus::Refused:
                ++n.refused;
                break;
            case TPhotoStatus::Failed:
                ++n.failed;
                break;
            case TPhotoStatus::Skipped:
                ++n.skipped;
                break;
            case TPhotoStatus::NotProcessed:
                ++n.notProcessed;
                break;
        }
    }
    return n;
}

std::string StatusWords(const TPhotoOutcome& o) {
    switch (o.status) {
        case TPhotoStatus::Saved:
            return o.hints.empty() ? "已保存" : "已保存（请看提示）";
        case TPhotoStatus::Refused:
            return "不合格";
        case TPhotoStatus::Failed:
            return "保存失败";
        case TPhotoStatus::Skipped:
            return "已跳过";
        case TPhotoStatus::NotProcessed:
            return "未处理";
    }
    return "";
}

std::vector<const TPhotoOutcome*> AttentionOrder(const std::vector<TPhotoOutcome>& outcomes) {
    std::vector<const TPhotoOutcome*> order;
    for (const TPhotoOutcome& o : outcomes)
        if (o.status != TPhotoStatus::NotProcessed) order.push_back(&o);
    std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
        return AttentionRank(*a) < AttentionRank(*b);
    });
    return order;
}

std::string SummaryText(const TBatchReport& report) {
    const TReportCounts n = CountOutcomes(report.outcomes);
    std::string text = "共 " + std::to_string(report.outcomes.size()) + " 张照片：已保存 " +
                       std::to_string(n.saved) + " 张";
    if (n.withHints) text += "（其中 " + std::to_string(n.withHints) + " 张请看提示）";
    if (n.refused) text += "，不合格 " + std::to_string(n.refused) + " 张";
    if (n.failed) text += "，保存失败 " + std::to_string(n.failed) + " 张";
    if (n.skipped) text += "，跳过 " + std::to_string(n.skipped) + " 张";
    if (n.notProcessed) text += "，已中断，未处理 " + std::to_string(n.notProcessed) + " 张";
    text += n.NeedAttention() || n.notProcessed ? "。" : "，全部可以上传。";
    return text;
}

std::string ReportHtml(const TBatchReport& report, bool withThumbnails) {
    std::string html;
    html += "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n";
    html += "<title>报名照批量处理报告</title>\n<style>";
    html += kStyle;
    html += "</style>\n</head>\n<body>\n<h1>报名照批量处理报告</h1>\n";
    html += "<p class=\"summary\">" + Escape(SummaryText(report)) + "</p>\n";
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", report.seconds);
    html += "<p class=\"meta\">输出文件夹：" + Escape(ShownPath(report.outFolder)) + "</p>\n";
    html += "<p class=\"meta\">开始时间：" + Escape(report.startedAt) + "，用时 " + seconds +
            " 秒。需要处理的照片排在前面。</p>\n";
    html += "<table>\n<thead><tr><th>缩略图</th>";
    for (const char* column : kColumns) html += std::string("<th>") + column + "</th>";
    html += "</tr></thead>\n<tbody>\n";
    for (const TPhotoOutcome* o : AttentionOrder(report.outcomes)) {
        const TCells c = CellsOf(*o);
        html += std::string("<tr class=\"") + RowClass(*o) + "\">";
        html += "<td class=\"thumb\">";
        if (withThumbnails && !o->thumbnail.empty())
            html +=
                "<img alt=\"缩略图\" src=\"data:image/jpeg;base64," + Base64(o->thumbnail) + "\">";
        else
            html += "<span class=\"none\">无</span>";
        html += "</td>";
        // The file's name first; its folder, often long, beneath in small print.
        html += "<td class=\"photo\">" + Escape(ShownPath(o->input.filename()));
        if (o->input.has_parent_path())
            html += "<br><span class=\"folder\">" + Escape(ShownPath(o->input.parent_path())) +
                    "</span>";
        html += "</td>";
        html += "<td class=\"result\">" + Escape(c.result) + "</td>";
        html += "<td class=\"words\">" + Escape(c.reason) + "</td><td class=\"words\">";
        if (!o->hints.empty()) {
            html += "<ul>";
            for (const std::string& hint : o->hints)
                html += "<li>" + Escape(VisibleText(hint)) + "</li>";
            html += "</ul>";
        }
        html += "</td>";
        html += "<td class=\"num\">" + c.quality + "</td>";
        html += "<td class=\"num\">" + c.size + "</td>";
        html += "<td class=\"num\">" + c.code + "</td><td class=\"file\">";
        if (!c.output.empty())
            html +=
                "<a href=\"" + UrlPart(o->output.filename()) + "\">" + Escape(c.output) + "</a>";
        html += "</td></tr>\n";
    }
    html += "</tbody>\n</table>\n</body>\n</html>\n";
    return html;
}

std::string ReportCsv(const TBatchReport& report) {
    auto cell = [](std::string text) {
        // A spreadsheet would run a cell starting with these as a formula.
        if (!text.empty() && std::string("=+-@\t\r").find(text[0]) != std::string::npos)
            text = "'" + text;
        std::string quoted = "\"";
        for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        return quoted + "\"";
    };
    std::string csv = "\xEF\xBB\xBF";
    std::vector<std::string> header(std::begin(kColumns), std::end(kColumns));
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (i) csv += ',';
        csv += cell(header[i]);
    }
    csv += "\r\n";
    for (const TPhotoOutcome* o : AttentionOrder(report.outcomes)) {
        const TCells c = CellsOf(*o);
        const std::string cells[] = {c.photo,   c.result, c.reason, c.hints,
                                     c.quality, c.size,   c.code,   c.output};
        for (std::size_t i = 0; i < std::size(cells); ++i) {
            if (i) csv += ',';
            csv += cell(cells[i]);
        }
        csv += "\r\n";
    }
    return csv;
}

std::uint64_t ReportReserveBytes(const std::vector<TPhotoJob>& jobs) {
    // The page itself, then per photo its names (escaped at most six bytes for one, in both
    // reports and the link) and room for the reason, the hints and the figures.
    std::uint64_t bytes = 16 * 1024;
    for (const TPhotoJob& job : jobs)
        bytes += 4096 + 6 * 3 * (ShownPath(job.input).size() + ShownPath(job.output).size());
    return bytes;
}

void KeepEarlierReports(const fs::path& outFolder) {
    const fs::path html = outFolder / PathFromUtf8(kReportHtmlName);
    const fs::path csv = outFolder / PathFromUtf8(kReportCsvName);
    std::error_code error;
    const bool hasHtml = fs::is_regular_file(fs::symlink_status(html, error));
    const bool hasCsv = fs::is_regular_file(fs::symlink_status(csv, error));
    if (!hasHtml && !hasCsv) return;
    // The first number neither report of an earlier batch has: they keep it together.
    for (int n = 1; n < 10000; ++n) {
        std::string stem = "报告-";
        stem += std::to_string(n);
        const fs::path oldHtml = outFolder / PathFromUtf8(stem + ".html");
        const fs::path oldCsv = outFolder / PathFromUtf8(stem + ".csv");
        if (fs::exists(fs::symlink_status(oldHtml, error)) ||
            fs::exists(fs::symlink_status(oldCsv, error)))
            continue;
        if (hasHtml) fs::rename(html, oldHtml, error);
        if (hasCsv) fs::rename(csv, oldCsv, error);
        return;
    }
}

TReportFiles WriteReports(const TBatchReport& report) {
    TReportFiles written;
    std::string csvError, htmlError;
    written.csv =
        WriteFile(report.outFolder / PathFromUtf8(kReportCsvName), ReportCsv(report), csvError);
    const fs::path html = report.outFolder / PathFromUtf8(kReportHtmlName);
    written.thumbnails = WriteFile(html, ReportHtml(report, true), htmlError);
    written.html = written.thumbnails || WriteFile(html, ReportHtml(report, false), htmlError);
    written.error = !written.csv ? csvError : !written.html ? htmlError : std::string();
    return written;
}

}  // namespace corvantis
