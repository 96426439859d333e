/*
 * Turns a batch's progress into text, either one line with a bar that fits a terminal or a plain
 * line for a finished photo. Widths are counted in terminal columns instead of bytes: Decode takes
 * a code point from the UTF-8, Columns gives its width, and DisplayWidth and FitToWidth build on
 * both. Nothing is written or remembered here; the caller puts the strings on the screen.
 */
#include "batch/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "batch/batch_words.h"
#include "batch/report.h"
#include "core/files/path_text.h"
#include "core/session/user_interface.h"

namespace corvantis {
namespace {

// The code point starting at text[i], and its length in bytes (a stray byte counts as one).
char32_t Decode(std::string_view text, std::size_t i, std::size_t& length) {
    // The lead byte's high bits give the length, and the mask keeps its payload. For 报 (E6 8A A5),
    // E6 >> 4 is 14, so the length is 3; 6, 0x0A and 0x25 then join to 0x62A5.
    const auto b = static_cast<unsigned char>(text[i]);
    length = b < 0x80 ? 1 : b >> 5 == 6 ? 2 : b >> 4 == 14 ? 3 : b >> 3 == 30 ? 4 : 1;
    // A sequence cut off by the text's end counts as one byte, so nothing behind the end is read;
    // length is at least 1, so the callers' loops advance.
    if (i + length > text.size()) length = 1;
    if (length == 1) return b;
    char32_t c = b & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length; ++k)
        c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return c;
}

int Columns(char32_t c) {
    if (c < 0x20) return 0;
    // Combining marks and zero-width characters.
    if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x200B && c <= 0x200F) || c == 0xFE0F) return 0;
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
                      (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
                      (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                      (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

}  // namespace

int DisplayWidth(std::string_view utf8) {
    int width = 0;
    for (std::size_t i = 0, n = 0; i < utf8.size(); i += n) width += Columns(Decode(utf8, i, n));
    return width;
}

std::string FitToWidth(std::string_view utf8, int width) {
    if (DisplayWidth(utf8) <= width) return std::string(utf8);
    if (width <= 0) return {};
    std::string out;
    int used = 0;
    // 报名照 takes 6 columns; at width 5 the first two characters use 4, the third would pass 4, and
    // 报名… fills 5. At width 4 the result is 报…, 3 columns, as half a wide character cannot be
    // shown.
    for (std::size_t i = 0, n = 0; i < utf8.size(); i += n) {
        const int w = Columns(Decode(utf8, i, n));
        if (used + w > width - 1) break;  // one column for the ellipsis
        out.append(utf8.substr(i, n));
        used += w;
    }
    return out + "…";
}

std::string FormatDuration(double seconds) {
    // Rounded before it is split, so 59.6 becomes 1:00 and not 0:60; a negative time counts as 0.
    const long total = std::lround(std::max(0.0, seconds));
    const long h = total / 3600, m = total / 60 % 60, s = total % 60;
    char text[32];
    if (h > 0)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", h, m, s);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", m, s);
    return text;
}

std::string ProgressBarLine(const TBatchProgress& p, const std::string& file, int width) {
    std::string count(1, ' ');
    count += std::to_string(p.done);
    count += '/';
    count += std::to_string(p.total);
    const std::string left = p.remainingSeconds && p.done < p.total
                                 ? "  " + RemainingText(FormatDuration(*p.remainingSeconds))
                                 : std::string();
    // The bar takes what the words leave, between 10 and 30 columns.
    const int words = DisplayWidth(count) + DisplayWidth(left) + 2;
    // The 12 are the two brackets and 10 columns for the file's name. With width 40 and words 8
    // the bar gets 20.
    const int bar = std::max(10, std::min(30, width - words - 12));
    // 12 of 40 photos fill 9 of 30 columns; with no photos the bar is full, which also avoids
    // dividing by zero.
    const int filled =
        p.total ? static_cast<int>(static_cast<double>(bar) * p.done / p.total) : bar;
    std::string line(1, '[');
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(bar - filled), '-');
    line += ']';
    line += count + left + "  ";
    // The name comes last, so a cut takes from it before it reaches the count.
    return FitToWidth(line + file, width);
}

std::string ProgressPlainLine(const TBatchProgress& p, const TPhotoOutcome& o) {
    std::string line = std::to_string(p.done) + "/" + std::to_string(p.total) + " " +
                       StatusWords(o) + " " + ShownPath(o.input);
    if (o.status == TPhotoStatus::Saved)
        line += " -> " + ShownPath(o.output.filename());
    std::vector<std::string> hints;
    for (const std::string& hint : o.hints) hints.push_back(VisibleText(hint));
    const bool saved = o.status == TPhotoStatus::Saved;
    return line + ProgressDetailText(saved ? std::string() : VisibleText(o.reason), hints);
}

}  // namespace corvantis
