/*
 * Turns a batch's outcomes into an HTML page, a CSV table and summary lines, and reads an earlier
 * CSV back so that results kept from that batch regain their judgement. GroupOf sorts an outcome
 * into a group, and the counts, the row order, the list of photos to ask for again and the row
 * colours follow from it. CellsOf gathers the cell texts unescaped; ReportHtml and ReportCsv
 * escape or quote them while building their rows. The order of calls matters: KeepEarlierResults
 * has to fill in the outcomes before they are counted or written, and the old CSV must be read and
 * KeepEarlierReports run before WriteReports takes the reports' names.
 */
#include "batch/report.h"

#include <algorithm>
#include <cstdio>

#include "core/files/file_io.h"
#include "core/session/user_interface.h"

namespace corvantis {
namespace fs = std::filesystem;
namespace {

// One pass over the input, so the & of an entity just added is not escaped again. Both kinds of
// quote are replaced too, which lets the result stand inside an attribute's value. Bytes of
// multibyte UTF-8 characters pass unchanged.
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

// Every byte but letters, digits, -._~ (and / and : in a whole path) percent-encoded.
std::string PercentEncoded(const std::string& bytes, bool path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        // Unsigned, because a plain char may be negative from 0x80 on and would then index before
        // kHex. The byte 0xE6 becomes %E6.
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
            b == '-' || b == '.' || b == '_' || b == '~' || (path && (b == '/' || b == ':'))) {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

// A file name as the relative address of a link: every byte of its name (on Windows of its
// UTF-8) percent-encoded as PercentEncoded does, so that the link leads to the very file.
std::string UrlPart(const fs::path& name) {
    std::string utf8;
    try {
        utf8 = PathToUtf8(name);
    } catch (const std::exception&) {
        utf8 = ShownPath(name);  // a Windows name that is no valid text
    }
    // With path false a colon is encoded as well; otherwise a browser could take the start of a
    // name such as a:b.jpg for a URL scheme.
    return PercentEncoded(utf8, false);
}

std::string Base64(const std::vector<std::uint8_t>& bytes) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Three bytes form 24 bits, read out as four groups of six; bytes past the end count as 0
        // and their characters become '='. The two bytes of "Ma" give 0x4D6100, hence the indexes
        // 19, 22 and 4 and the text TWE=.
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

// A file's address for a link from the report: file:///home/... or file:///C:/..., every byte of
// its name (on Windows of its UTF-8) encoded, so that the link leads to the very file.
std::string FileUrl(const fs::path& file) {
    // The photo may lie outside the report's folder, so its address has to be absolute. If no
    // absolute path can be made, the path is used as given. lexically_normal then removes . and ..
    // by the text alone, without following links.
    std::error_code error;
    fs::path whole = fs::absolute(file, error);
    if (error) whole = file;
    whole = whole.lexically_normal();
#ifdef _WIN32
    std::string text;
    try {
        text = PathToUtf8(whole.generic_wstring());
    } catch (const std::exception&) {
        text = ShownPath(whole);
    }
    // Three slashes here, because a Windows path starts with its drive letter; below, the path's
    // own leading slash is the third.
    return "file:///" + PercentEncoded(text, true);
#else
    return "file://" + PercentEncoded(whole.native(), true);
#endif
}

// Undoes the joining done by addLine in CellsOf. Empty lines are dropped, as is a '\r' before the
// line break: "a\r\n\nb" gives a and b.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(from, end - from);
        if (!part.empty() && part.back() == '\r') part.pop_back();
        if (!part.empty()) parts.push_back(part);
        from = end + 1;
    }
    return parts;
}

// A result in the output folder: saved now, or saved by an earlier batch and read back.
bool HasResult(const TPhotoOutcome& o) {
    // For a skipped photo, jpegBytes above 0 is the sign that its result was read back. A repeat
    // (sameAs set) has no result of its own, so it does not count, whatever its other fields hold.
    return o.status == TPhotoStatus::Saved ||
           (o.status == TPhotoStatus::Skipped && o.sameAs.empty() && o.jpegBytes > 0);
}

// A folder that could not be read has a line but no photo.
bool IsFolderLine(const TPhotoOutcome& o) {
    return o.status == TPhotoStatus::Skipped && o.output.empty() && o.sameAs.empty();
}

// These names tie a row to its colours in kStyle, so a new group needs an entry in both. The
// return behind the switch serves a value outside the enumeration.
const char* GroupClass(TRowGroup group) {
    switch (group) {
        case TRowGroup::NewPhoto: return "g-new";
        case TRowGroup::NotAPhoto: return "g-nophoto";
        case TRowGroup::Failed: return "g-failed";
        case TRowGroup::Look: return "g-look";
        case TRowGroup::Ready: return "g-ready";
        case TRowGroup::Skipped: return "g-skip";
    }
    return "g-skip";
}

// The cells every report has.
struct TCells {
    // Plain text, neither escaped nor quoted; an empty string leaves the cell blank.
    std::string name, result, ask, reason, hints, notes, photo, output, quality, size, code;
};

TCells CellsOf(const TPhotoOutcome& o) {
    TCells c;
    c.name = PersonName(o);
    c.result = StatusWords(o);
    if (o.replacedBackdrop) c.result += kReplacedWords;
    const TRowGroup group = GroupOf(o);
    // The ask is filled only for the two groups that need another photo, with the reason standing
    // in where no ask was given. In other groups the cell stays empty, even if o.ask holds
    // something.
    if (group == TRowGroup::NewPhoto || group == TRowGroup::NotAPhoto)
        c.ask = VisibleText(o.ask.empty() ? o.reason : o.ask);
    c.reason = VisibleText(o.reason);
    // One hint a line within the cell.
    auto addLine = [](std::string& cell, const std::string& line) {
        if (!cell.empty()) cell += '\n';
        cell += VisibleText(line);
    };
    for (const std::string& h : o.hints) addLine(c.hints, h);
    for (const std::string& n : o.notes) addLine(c.notes, n);
    c.photo = ShownName(o.input);
    if (HasResult(o)) {
        // A quality of 0 means there is no figure to show, so the cell stays blank instead of
        // reading 0.
        if (o.quality > 0) c.quality = std::to_string(o.quality);
        // The file's size: the JPEG data and the code behind it.
        c.size = std::to_string(o.jpegBytes + o.code.size());
        c.code = o.code;
        c.output = ShownName(o.output.filename());
    }
    return c;
}

// The class names here must agree with those written by ReportHtml, PrintSheet and GroupClass.
// Enlarging a picture works without script: the hidden checkbox and its label must be direct
// neighbours, as the rule uses +. In print, the direct children of body are hidden except .sheet,
// so that section has to stay directly inside body. The text goes into the page unescaped.
const char* kStyle = R"(
body { font-family: "Microsoft YaHei", "PingFang SC", "Noto Sans CJK SC", "WenQuanYi Zen Hei", sans-serif;
       margin: 16px 20px; color: #222; background: #fff; font-size: 14px; line-height: 1.45; }
h1 { font-size: 20px; margin: 0 0 2px; }
p.meta { color: #666; font-size: 12px; margin: 0; }
p.summary { font-size: 14px; margin: 6px 0; }
.counts { display: flex; flex-wrap: wrap; gap: 8px; margin: 8px 0; }
.count { padding: 3px 10px; border-radius: 4px; font-weight: bold; }
.resend { border: 2px solid #c62828; background: #fff5f5; padding: 8px 14px; margin: 8px 0; }
.resend h2 { font-size: 16px; margin: 0 0 2px; color: #b00000; }
.resend p.total { font-weight: bold; margin: 0 0 4px; }
.resend ol { margin: 0; padding-left: 24px; }
.resend li { margin: 0 0 3px; }
.resend .ask { color: #555; }
.resend .names { font-weight: bold; font-size: 15px; }
.resend .names a { color: inherit; text-decoration: none; white-space: nowrap; }
p.leftout { background: #fff8e1; border-left: 4px solid #f0a000; padding: 5px 10px; margin: 6px 0; }
p.tip { color: #666; font-size: 12px; margin: 8px 0 4px; }
table { border-collapse: collapse; width: 100%; }
th, td { border: 1px solid #ccc; padding: 5px 7px; text-align: left; vertical-align: top; }
thead th { background: #eef2f7; white-space: nowrap; }
tr.group th { font-size: 15px; padding: 6px 8px; }
td.pic { width: 202px; padding: 3px; text-align: center; }
td.pic img { display: block; width: 200px; height: 280px; cursor: zoom-in; }
td.name { font-weight: bold; font-size: 15px; min-width: 4em; max-width: 9em; overflow-wrap: anywhere; }
td.result { font-weight: bold; white-space: nowrap; }
td.words { min-width: 16em; }
td.words p { margin: 0 0 4px; }
td.notes { min-width: 8em; max-width: 14em; color: #777; font-size: 12px; }
td.file { min-width: 8em; max-width: 13em; font-size: 12px; overflow-wrap: anywhere; }
td.file .folder { color: #777; }
td.num { font-size: 12px; color: #555; text-align: right; white-space: nowrap; }
ul { margin: 0; padding-left: 18px; }
.none { color: #999; }
.g-new { background: #fdecea; } .g-new td.result, tr.g-new th, .count.g-new { color: #b00000; }
.g-nophoto { background: #f6e9f3; } .g-nophoto td.result, tr.g-nophoto th, .count.g-nophoto { color: #8a1f6b; }
.g-failed { background: #fdf0e6; } .g-failed td.result, tr.g-failed th, .count.g-failed { color: #a04000; }
.g-look { background: #fff8db; } .g-look td.result, tr.g-look th, .count.g-look { color: #8a6100; }
.g-ready { background: #eaf6ee; } .g-ready td.result, tr.g-ready th, .count.g-ready { color: #0a7a2a; }
.g-skip { background: #f2f2f2; } .g-skip td.result, tr.g-skip th, .count.g-skip { color: #555; }
tr.group.g-new th { background: #f8d0cc; } tr.group.g-nophoto th { background: #ecd2e5; }
tr.group.g-failed th { background: #f6d9c2; } tr.group.g-look th { background: #fbecaa; }
tr.group.g-ready th { background: #cdebd6; } tr.group.g-skip th { background: #e0e0e0; }
input.zoom { display: none; }
input.zoom:checked + label img { position: fixed; z-index: 10; left: 50%; top: 50%;
  width: auto; height: min(840px, 96vh); transform: translate(-50%, -50%); cursor: zoom-out;
  image-rendering: pixelated; box-shadow: 0 0 0 100vmax rgba(0, 0, 0, 0.6); }
.sheet { display: none; }
@media print {
  @page { size: A4 portrait; margin: 10mm; }
  body { margin: 0; }
  body > * { display: none !important; }
  body > .sheet { display: block !important; }
  .page { break-after: page; }
  .page:last-child { break-after: auto; }
  .page h2 { font-size: 11pt; margin: 0 0 2mm; }
  .grid { display: grid; grid-template-columns: repeat(6, 1fr); grid-auto-rows: 49mm; gap: 1.5mm 2mm; }
  .cell { text-align: center; break-inside: avoid; font-size: 8pt; line-height: 1.25;
          overflow: hidden; overflow-wrap: anywhere; }
  .cell img { width: 27mm; height: 37.8mm; display: block; margin: 0 auto 1mm; border: 0.2mm solid #999; }
  .cell .n { display: block; max-height: 2.5em; overflow: hidden; }
}
)";

// Returns false with the message in error on an EFileError; other exceptions pass on to the
// caller. On success error is left as it was.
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

// The picture is embedded as a data URL, so the page needs no image files beside it. kPictureAlt
// goes in unescaped and therefore must hold no double quote.
std::string Image(const std::vector<std::uint8_t>& jpeg) {
    return "<img alt=\"" + std::string(kPictureAlt) + "\" src=\"data:image/jpeg;base64," +
           Base64(jpeg) + "\">";
}

// The photos of a page of the print view.
constexpr std::size_t kSheetColumns = 6, kSheetRows = 5;

// The saved results on A4 pages with their names, in the jobs' order, for a check on paper.
std::string PrintSheet(const TBatchReport& report) {
    // Pointers into report.outcomes, so nothing is copied; they are used only within this call. A
    // result without a thumbnail has no place on the sheet.
    std::vector<const TPhotoOutcome*> saved;
    for (const TPhotoOutcome& o : report.outcomes)
        if (HasResult(o) && !o.thumbnail.empty()) saved.push_back(&o);
    if (saved.empty()) return {};
    std::string html = "<section class=\"sheet\">\n";
    // Must match the print grid in kStyle, which has 6 columns and rows of 49 mm. Five rows with
    // four gaps of 1.5 mm take 251 mm of the 277 mm that A4 leaves between its margins, and the
    // heading needs part of the rest.
    const std::size_t perPage = kSheetColumns * kSheetRows;
    // With 31 saved photos there are two pages: the first holds 0 to 29, the second only 30, where
    // min ends the inner loop.
    for (std::size_t first = 0; first < saved.size(); first += perPage) {
        html += "<div class=\"page\"><h2>" + Escape(kSheetTitle) + "</h2><div class=\"grid\">\n";
        for (std::size_t i = first; i < std::min(saved.size(), first + perPage); ++i)
            html += "<div class=\"cell\">" + Image(saved[i]->thumbnail) + "<span class=\"n\">" +
                    Escape(PersonName(*saved[i])) + "</span></div>\n";
        html += "</div></div>\n";
    }
    return html + "</section>\n";
}

// A CSV's rows of cells: quoted cells with "" for a quote, rows ending in CRLF (or LF).
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string cell;
    // quoted is true between a cell's quotes, where commas and line breaks are ordinary text. any
    // records that the row has something in it, even an empty quoted cell, so that a blank line
    // gives no row while "" gives a row with one empty cell.
    bool quoted = false, any = false;
    // Skips the byte order mark ReportCsv writes; otherwise it would stick to the first column's
    // name and that column would not be found.
    std::size_t i = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') {
                cell += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                // A doubled quote stands for one, and the second is skipped so that it is not
                // taken for the closing quote.
                cell += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = any = true;
        } else if (c == ',') {
            row.push_back(std::move(cell));
            cell.clear();
            any = true;
        } else if (c == '\n' || c == '\r') {
            // CRLF is one line end, so both characters are consumed together; a lone CR or LF also
            // ends a row.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            if (any || !cell.empty()) {
                row.push_back(std::move(cell));
                rows.push_back(std::move(row));
            }
            row.clear();
            cell.clear();
            any = false;
        } else {
            cell += c;
            any = true;
        }
    }
    // The last row may lack a line end. A quote left open until the text ends also arrives here,
    // with what was collected as its cell.
    if (any || !cell.empty()) {
        row.push_back(std::move(cell));
        rows.push_back(std::move(row));
    }
    return rows;
}

// A cell as it was before the report guarded it against formulas.
std::string Unguarded(std::string cell) {
    // The characters must be the same set that ReportCsv guards. '=x becomes =x, while 'abc keeps
    // its apostrophe because no guarded character follows.
    if (cell.size() >= 2 && cell[0] == '\'' &&
        std::string("=+-@\t\r").find(cell[1]) != std::string::npos)
        cell.erase(0, 1);
    return cell;
}

}  // namespace

// The one place where an outcome's group is decided. A saved photo goes by its verdict, and a
// refused one by whether it is a photo at all. A skipped one is for a look if it repeats another
// job's photo; otherwise it takes the tier an earlier report gave its result, if
// KeepEarlierResults found one.
TRowGroup GroupOf(const TPhotoOutcome& o) {
    auto ofTier = [](TTier tier) {
        switch (tier) {
            case TTier::Ready: return TRowGroup::Ready;
            case TTier::Look: return TRowGroup::Look;
            case TTier::NewPhoto: return TRowGroup::NewPhoto;
        }
        return TRowGroup::Look;
    };
    switch (o.status) {
        case TPhotoStatus::Saved: return ofTier(o.verdict.tier);
        case TPhotoStatus::Refused: return o.notAPhoto ? TRowGroup::NotAPhoto : TRowGroup::NewPhoto;
        case TPhotoStatus::Failed: return TRowGroup::Failed;
        case TPhotoStatus::Skipped:
            if (!o.sameAs.empty()) return TRowGroup::Look;
            return o.earlierTier ? ofTier(*o.earlierTier) : TRowGroup::Skipped;
        case TPhotoStatus::NotProcessed: return TRowGroup::Skipped;
    }
    return TRowGroup::Skipped;
}

TReportCounts CountOutcomes(const std::vector<TPhotoOutcome>& outcomes) {
    TReportCounts n;
    for (const TPhotoOutcome& o : outcomes) {
        // People are photos here, so the line of an unreadable folder is left out, though it still
        // counts as skipped and in a group. Two saved photos, one such folder and one photo not
        // processed give 3 people and groups that add up to 3.
        if (!IsFolderLine(o)) ++n.people;
        switch (o.status) {
            case TPhotoStatus::Saved: ++n.saved; break;
            case TPhotoStatus::Refused: ++n.refused; break;
            case TPhotoStatus::Failed: ++n.failed; break;
            case TPhotoStatus::Skipped: ++n.skipped; break;
            // This continue belongs to the loop, not the switch: a photo not processed is counted
            // but enters no group, just as AttentionOrder gives it no row.
            case TPhotoStatus::NotProcessed: ++n.notProcessed; continue;
        }
        // The enumerator's value is the index, so groups needs a place for each TRowGroup.
        ++n.groups[static_cast<std::size_t>(GroupOf(o))];
    }
    return n;
}

std::string StatusWords(const TPhotoOutcome& o) {
    // GroupOf puts these under Skipped, so they need their own words before the group's name is
    // asked for.
    if (o.status == TPhotoStatus::NotProcessed) return kNotProcessedWords;
    return GroupName(GroupOf(o));
}

// The result points into outcomes, which must outlive it and must not grow or shrink meanwhile.
// Groups follow the order of the TRowGroup enumerators, and the stable sort keeps the jobs' order
// within a group.
std::vector<const TPhotoOutcome*> AttentionOrder(const std::vector<TPhotoOutcome>& outcomes) {
    std::vector<const TPhotoOutcome*> order;
    for (const TPhotoOutcome& o : outcomes)
        if (o.status != TPhotoStatus::NotProcessed) order.push_back(&o);
    std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
        return GroupOf(*a) < GroupOf(*b);
    });
    return order;
}

// Only the last extension is removed: a.b.jpg gives a.b.
std::string PersonName(const TPhotoOutcome& o) { return ShownName(o.input.stem()); }

std::vector<TResend> ResendList(const std::vector<TPhotoOutcome>& outcomes) {
    // An entry's place in this list serves ReportHtml as the number of its table row. That holds
    // because both walk AttentionOrder and as long as NewPhoto and NotAPhoto come before the other
    // groups in TRowGroup.
    std::vector<TResend> list;
    for (const TPhotoOutcome* o : AttentionOrder(outcomes)) {
        const TRowGroup group = GroupOf(*o);
        if (group != TRowGroup::NewPhoto && group != TRowGroup::NotAPhoto) continue;
        list.push_back({PersonName(*o), VisibleText(o->ask.empty() ? o->reason : o->ask)});
    }
    return list;
}

std::string SummaryText(const TBatchReport& report) {
    const TReportCounts n = CountOutcomes(report.outcomes);
    return GroupsSummaryText(n.people, n.groups, n.notProcessed);
}

std::vector<std::string> LeftOutLines(const TBatchReport& report) {
    std::vector<std::string> lines;
    for (const TLeftOutFolder& f : report.leftOut)
        lines.push_back(LeftOutText(ShownName(f.relative), f.photos, report.audience));
    return lines;
}

// Builds the page from top to bottom: head, counts, photos to ask for again, folders left out, the
// table and the print sheet. Without thumbnails the same rows are written with kNoPicture in place
// of the picture and no print sheet, which makes the much smaller page WriteReports falls back on.
std::string ReportHtml(const TBatchReport& report, bool withThumbnails) {
    const TReportCounts counts = CountOutcomes(report.outcomes);
    std::string html;
    html += "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n";
    html += "<title>" + Escape(kReportTitle) + "</title>\n<style>";
    html += kStyle;
    html += "</style>\n</head>\n<body>\n<h1>" + Escape(kReportTitle) + "</h1>\n";
    html += "<p class=\"meta\">" +
            Escape(MetaLine(ShownPath(report.outFolder), report.startedAt, report.seconds)) +
            "</p>\n";
    html += "<p class=\"summary\">" + Escape(SummaryText(report)) + "</p>\n";
    html += "<div class=\"counts\">";
    for (const TRowGroup g : kRowGroups)
        if (counts.Group(g))
            html += std::string("<span class=\"count ") + GroupClass(g) + "\">" +
                    Escape(GroupCountText(g, counts.Group(g))) + "</span>";
    html += "</div>\n";
    const std::vector<TResend> resend = ResendList(report.outcomes);
    html += "<section class=\"resend\"><h2>" + Escape(kResendHeading) + "</h2><p class=\"total\">" +
            Escape(ResendCountText(counts.people, resend.size())) + "</p>";
    if (!resend.empty()) {
        // The names grouped by what photo to ask for, in the order they come; each name leads to
        // its photo's row (those that need a new photo are the first rows).
        std::vector<std::pair<std::string, std::vector<std::size_t>>> asks;
        // A linear search instead of a map, because a map would sort the asks by their text. Asks
        // A, B, A give A with the entries 0 and 2, then B with 1.
        for (std::size_t i = 0; i < resend.size(); ++i) {
            auto same = std::find_if(asks.begin(), asks.end(),
                                     [&](const auto& a) { return a.first == resend[i].ask; });
            // insert may move the pairs to new memory, so the iterator it returns replaces the old
            // one.
            if (same == asks.end()) same = asks.insert(asks.end(), {resend[i].ask, {}});
            same->second.push_back(i);
        }
        html += "<ol>";
        for (const auto& [ask, rows] : asks) {
            html += "<li><span class=\"ask\">" + Escape(ask) + "</span>" +
                    Escape(AskedOfText(rows.size())) + "<span class=\"names\">";
            for (std::size_t k = 0; k < rows.size(); ++k)
                html += std::string(k ? kNameSeparator : "") + "<a href=\"#r" +
                        std::to_string(rows[k]) + "\">" + Escape(resend[rows[k]].name) + "</a>";
            html += "</span></li>";
        }
        html += "</ol>";
    }
    html += "</section>\n";
    for (const std::string& line : LeftOutLines(report))
        html += "<p class=\"leftout\">" + Escape(line) + "</p>\n";
    html += "<p class=\"tip\">" + Escape(kReadingTip) + "</p>\n";

    html += "<table>\n<thead><tr>";
    for (const char* column : kHtmlColumns) html += std::string("<th>") + column + "</th>";
    html += "</tr></thead>\n<tbody>\n";
    // Empty at first, so the first row gets a group heading. As the rows come sorted by group, a
    // change of group is enough to write one heading for each group present.
    std::optional<TRowGroup> current;
    // Two counters, since row advances with each outcome and index only with a picture: a row
    // without one takes no checkbox id.
    std::size_t index = 0, row = 0;
    for (const TPhotoOutcome* o : AttentionOrder(report.outcomes)) {
        const TCells c = CellsOf(*o);
        const TRowGroup group = GroupOf(*o);
        const std::string cls = GroupClass(group);
        if (group != current) {
            current = group;
            html += "<tr class=\"group " + cls + "\"><th colspan=\"" +
                    std::to_string(std::size(kHtmlColumns)) + "\">" +
                    Escape(GroupCountText(group, counts.Group(group))) + "</th></tr>\n";
        }
        // The ids r0, r1, ... are the targets of the names in the list above, so they must count
        // from 0 and leave no row out.
        html += "<tr class=\"" + cls + "\" id=\"r" + std::to_string(row++) + "\">";
        html += "<td class=\"pic\">";
        if (withThumbnails && !o->thumbnail.empty()) {
            // Enlarged on a click, and back on another: a box the picture's label ticks.
            const std::string id = "z" + std::to_string(index++);
            html += "<input type=\"checkbox\" class=\"zoom\" id=\"" + id + "\"><label for=\"" +
                    id + "\">" + Image(o->thumbnail) + "</label>";
        } else {
            html += "<span class=\"none\">" + Escape(kNoPicture) + "</span>";
        }
        html += "</td>";
        html += "<td class=\"name\">" + Escape(c.name) + "</td>";
        html += "<td class=\"result\">" + Escape(c.result) + "</td>";
        html += "<td class=\"words\">";
        if (!c.reason.empty()) html += "<p>" + Escape(c.reason) + "</p>";
        // Taken from the outcome, not from c.hints, whose lines are already joined for the CSV;
        // here each hint becomes its own list item.
        if (!o->hints.empty()) {
            html += "<ul>";
            for (const std::string& hint : o->hints)
                html += "<li>" + Escape(VisibleText(hint)) + "</li>";
            html += "</ul>";
        }
        // Harmless notes, quieter: nothing in them gets the photo refused.
        html += "</td><td class=\"notes\">";
        if (!o->notes.empty()) {
            html += "<ul>";
            for (const std::string& note : o->notes)
                html += "<li>" + Escape(VisibleText(note)) + "</li>";
            html += "</ul>";
        }
        html += "</td><td class=\"file\">";
        // The photo's name, a link to the photo itself where it needs a look; its folder beneath.
        const bool look = group != TRowGroup::Ready && group != TRowGroup::Skipped;
        const std::string shownName = Escape(ShownName(o->input.filename()));
        if (look)
            html += "<a class=\"original\" href=\"" + FileUrl(o->input) + "\">" + shownName +
                    "</a>";
        else
            html += shownName;
        if (o->input.has_parent_path())
            html += "<br><span class=\"folder\">" + Escape(ShownName(o->input.parent_path())) +
                    "</span>";
        // A bare file name resolves against the page's own folder, where the results lie too, so
        // the link still works after the whole folder is moved. The link to the input above is
        // absolute and does not move along.
        if (!c.output.empty())
            html += "<br>→ <a href=\"" + UrlPart(o->output.filename()) + "\">" + Escape(c.output) +
                    "</a>";
        html += "</td>";
        html += "<td class=\"num\">" + c.quality + "</td>";
        html += "<td class=\"num\">" + c.size + "</td>";
        html += "<td class=\"num\">" + c.code + "</td>";
        html += "</tr>\n";
    }
    html += "</tbody>\n</table>\n";
    // Placed directly in body, where the print rules of kStyle expect it.
    if (withThumbnails) html += PrintSheet(report);
    html += "</body>\n</html>\n";
    return html;
}

// One row for each outcome of AttentionOrder, so the table has the page's order and also leaves
// out photos not processed. Rows end in CRLF; a '\n' between hints stays inside its cell's quotes.
std::string ReportCsv(const TBatchReport& report) {
    // Guards first, then quotes, so that the apostrophe ends up inside the quotes. The text =1+"a"
    // becomes "'=1+""a""". Header cells take the same way.
    auto cell = [](std::string text) {
        // A spreadsheet would run a cell starting with these as a formula.
        if (!text.empty() && std::string("=+-@\t\r").find(text[0]) != std::string::npos)
            text = "'" + text;
        std::string quoted = "\"";
        for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        return quoted + "\"";
    };
    // The byte order mark tells spreadsheet programs that the text is UTF-8; without it some read
    // the Chinese words in the system's code page.
    std::string csv = "\xEF\xBB\xBF";
    // The order must match the cells array below. ReadEarlierResults looks columns up by name, so
    // moving one does no harm there, but a renamed one is no longer found in reports already
    // written.
    const char* header[] = {kCsvName,  kCsvResult, kCsvAsk,     kCsvReason,
                            kCsvHints, kCsvNotes,  kCsvPhoto,   kCsvOutput,
                            kCsvQuality, kCsvSize, kCsvCode};
    for (std::size_t i = 0; i < std::size(header); ++i) {
        if (i) csv += ',';
        csv += cell(header[i]);
    }
    csv += "\r\n";
    for (const TPhotoOutcome* o : AttentionOrder(report.outcomes)) {
        const TCells c = CellsOf(*o);
        const std::string cells[] = {c.name,  c.result, c.ask,    c.reason,  c.hints, c.notes,
                                     c.photo, c.output, c.quality, c.size,   c.code};
        for (std::size_t i = 0; i < std::size(cells); ++i) {
            if (i) csv += ',';
            csv += cell(cells[i]);
        }
        csv += "\r\n";
    }
    return csv;
}

// Maps a result's file name, as shown in the report, to what that report said of it. An empty text
// or a table of another kind gives an empty map, not an error.
std::map<std::string, TEarlierResult> ReadEarlierResults(const std::string& csv) {
    std::map<std::string, TEarlierResult> results;
    const auto rows = ParseCsv(csv);
    if (rows.empty()) return results;
    // Finds a column's place by its exact name in the first row, so other columns may be added or
    // moved.
    auto column = [&](const char* name) -> std::optional<std::size_t> {
        const auto at = std::find(rows[0].begin(), rows[0].end(), name);
        if (at == rows[0].end()) return std::nullopt;
        return static_cast<std::size_t>(at - rows[0].begin());
    };
    const auto output = column(kCsvOutput), result = column(kCsvResult);
    if (!output || !result) return results;  // no report of a batch
    const auto ask = column(kCsvAsk), hints = column(kCsvHints), notes = column(kCsvNotes);
    // An earlier version's report (no 姓名 column) joined a cell's hints with a separator.
    const bool earlierVersion = !column(kCsvName);
    auto split = [&](const std::string& cell) {
        if (!earlierVersion) return SplitLines(cell);
        std::vector<std::string> parts;
        const std::string separator = kEarlierHintSeparator;
        // Cuts at the separator and drops empty pieces. The separator must not be empty, or from
        // would stop advancing.
        for (std::size_t from = 0; from < cell.size();) {
            std::size_t end = cell.find(separator, from);
            if (end == std::string::npos) end = cell.size();
            if (end > from) parts.push_back(cell.substr(from, end - from));
            from = end + separator.size();
        }
        return parts;
    };
    // Row 0 is the header.
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const auto& row = rows[r];
        // A missing column or a row that is too short reads as an empty cell, so the ask, hints
        // and notes are optional.
        auto at = [&](std::optional<std::size_t> i) {
            return i && *i < row.size() ? Unguarded(row[*i]) : std::string();
        };
        const std::string name = at(output);
        // Rows without a result, such as refused photos, have no output name to be found by.
        if (name.empty()) continue;
        TEarlierResult earlier;
        // The cell may carry kReplacedWords behind the group's name, as CellsOf wrote it.
        earlier.tier = TierNamed(at(result));
        earlier.hints = split(at(hints));
        earlier.notes = split(at(notes));
        earlier.ask = at(ask);
        // emplace does not overwrite: where two rows name the same output, the first one stays.
        results.emplace(name, std::move(earlier));
    }
    return results;
}

void KeepEarlierResults(std::vector<TPhotoOutcome>& outcomes,
                        const std::map<std::string, TEarlierResult>& earlier) {
    for (TPhotoOutcome& o : outcomes) {
        // Only photos skipped because their result was already there take over an earlier
        // judgement; photos judged in this batch keep their own.
        if (o.status != TPhotoStatus::Skipped || o.reason != kOutputExistsReason) continue;
        // The key is made with ShownName, as CellsOf made the output cell; another way of writing
        // the name would find nothing.
        const auto found = earlier.find(ShownName(o.output.filename()));
        // Without a recognised tier nothing is taken over, so the outcome stays in the Skipped
        // group and its hints and ask are left alone.
        if (found == earlier.end() || !found->second.tier) continue;
        o.earlierTier = found->second.tier;
        o.hints = found->second.hints;
        o.notes = found->second.notes;
        o.ask = found->second.ask;
    }
}

// An estimate without the pictures. For one photo whose shown paths have 60 and 40 bytes it is
// 24576 + 4096 + 12 * 100 = 29872 bytes.
std::uint64_t ReportReserveBytes(const std::vector<TPhotoJob>& jobs) {
    // The page itself, then per photo its names (in both reports, the links, percent-encoded,
    // and the list of who must send a new photo) and room for the reason, the hints and the
    // figures.
    std::uint64_t bytes = 24 * 1024;
    for (const TPhotoJob& job : jobs)
        bytes += 4096 + 12 * (ShownPath(job.input).size() + ShownPath(job.output).size());
    return bytes;
}

void KeepEarlierReports(const fs::path& outFolder) {
    const fs::path html = outFolder / PathFromUtf8(kReportHtmlName);
    const fs::path csv = outFolder / PathFromUtf8(kReportCsvName);
    std::error_code error;
    // symlink_status looks at the entry itself, so a link under a report's name is not a regular
    // file and is not moved. A name that does not exist gives false as well.
    const bool hasHtml = fs::is_regular_file(fs::symlink_status(html, error));
    const bool hasCsv = fs::is_regular_file(fs::symlink_status(csv, error));
    if (!hasHtml && !hasCsv) return;
    // The first number neither report of an earlier batch has: they keep it together.
    for (int n = 1; n < 10000; ++n) {
        // Both names are tried with the same number. If only the page of number 1 exists, the page
        // and the table both move to 2, so a pair from one batch can be recognised. A dangling
        // link counts as taken too. When 1 to 9999 are used up, nothing is renamed.
        const fs::path oldHtml = outFolder / PathFromUtf8(EarlierReportName(n, ".html"));
        const fs::path oldCsv = outFolder / PathFromUtf8(EarlierReportName(n, ".csv"));
        if (fs::exists(fs::symlink_status(oldHtml, error)) ||
            fs::exists(fs::symlink_status(oldCsv, error)))
            continue;
        if (hasHtml) fs::rename(html, oldHtml, error);
        if (hasCsv) fs::rename(csv, oldCsv, error);
        return;
    }
}

// The table is written first and on its own, so a page that cannot be written does not cost the
// table, nor the other way round.
TReportFiles WriteReports(const TBatchReport& report) {
    TReportFiles written;
    std::string csvError, htmlError;
    written.csv =
        WriteFile(report.outFolder / PathFromUtf8(kReportCsvName), ReportCsv(report), csvError);
    const fs::path html = report.outFolder / PathFromUtf8(kReportHtmlName);
    written.thumbnails = WriteFile(html, ReportHtml(report, true), htmlError);
    // The second, smaller page is built only if the one with pictures failed, for instance for
    // want of disk space. html true with thumbnails false tells the caller that this happened.
    written.html = written.thumbnails || WriteFile(html, ReportHtml(report, false), htmlError);
    // One message at most, the table's before the page's. If the page succeeded at the second try,
    // the first try's error is not passed on.
    written.error = !written.csv ? csvError : !written.html ? htmlError : std::string();
    return written;
}

}  // namespace corvantis
