#include "core/files/path_text.h"

namespace corvantis {
namespace fs = std::filesystem;
namespace {

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The value as `digits` upper-case hexadecimal digits between prefix and suffix: \xB0, \uD800,
// <U+0085>.
void AppendHex(std::string& out, const char* prefix, char32_t value, int digits,
               const char* suffix = "") {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += prefix;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kDigits[value >> shift & 0xF];
    out += suffix;
}

// The abbreviation of a character that turns the direction of the text after it (a name
// "photo<RLO>gpj.exe" would read "photoexe.jpg"), or that breaks the line; none for others.
const char* LayoutControlName(char32_t c) {
    switch (c) {
        case 0x061C: return "ALM";
        case 0x200E: return "LRM";
        case 0x200F: return "RLM";
        case 0x2028: return "LSEP";
        case 0x2029: return "PSEP";
        case 0x202A: return "LRE";
        case 0x202B: return "RLE";
        case 0x202C: return "PDF";
        case 0x202D: return "LRO";
        case 0x202E: return "RLO";
        case 0x2066: return "LRI";
        case 0x2067: return "RLI";
        case 0x2068: return "FSI";
        case 0x2069: return "PDI";
        default: return nullptr;
    }
}

// A character shown: C0 controls and DEL as their pictures (U+2400...), the C1 controls as
// their code points (<U+0085>), the direction and line controls as their abbreviations (<RLO>);
// '<' and '>' are no characters of a Windows name, so these never look like one.
void AppendVisible(std::string& out, char32_t c) {
    if (c < 0x20) {
        AppendUtf8(out, 0x2400 + c);
    } else if (c == 0x7F) {
        AppendUtf8(out, 0x2421);
    } else if (c >= 0x80 && c <= 0x9F) {
        AppendHex(out, "<U+", c, 4, ">");
    } else if (const char* name = LayoutControlName(c)) {
        out += '<';
        out += name;
        out += '>';
    } else {
        AppendUtf8(out, c);
    }
}

// UTF-16 (a Windows name) as UTF-8; a lone surrogate is shown as its unit (\uD800), so that
// names differing only there look different.
template <typename TChar>
std::string FromUtf16(const std::basic_string<TChar>& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto unit = static_cast<char32_t>(text[i]);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() &&
            static_cast<char32_t>(text[i + 1]) >= 0xDC00 &&
            static_cast<char32_t>(text[i + 1]) <= 0xDFFF) {
            AppendVisible(out, 0x10000 + ((unit - 0xD800) << 10) +
                                   (static_cast<char32_t>(text[++i]) - 0xDC00));
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendHex(out, "\\u", unit, 4);
        } else {
            AppendVisible(out, unit);
        }
    }
    return out;
}

template <typename TChar>
std::string NativeText(const std::basic_string<TChar>& text);

}  // namespace

std::string VisibleText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const std::size_t length = b < 0x80                 ? 1
                                   : b >= 0xC2 && b <= 0xDF ? 2
                                   : b >= 0xE0 && b <= 0xEF ? 3
                                   : b >= 0xF0 && b <= 0xF4 ? 4
                                                            : 0;
        char32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = c << 6 | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points beyond U+10FFFF are no characters.
        valid = valid && !(length == 3 && c < 0x800) && !(length == 4 && c < 0x10000) &&
                !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
        // A byte that is no part of a character is shown as itself (\xB0): two names that are no
        // text (GBK names on Linux) look as different as they are.
        if (!valid) {
            AppendHex(out, "\\x", b, 2);
            ++i;
            continue;
        }
        AppendVisible(out, c);
        i += length;
    }
    return out;
}

namespace {

// A name in the platform's own characters: bytes (POSIX) or UTF-16 (Windows).
template <typename TChar>
std::string NativeText(const std::basic_string<TChar>& text) {
    if constexpr (sizeof(TChar) == 1)
        return VisibleText(
            std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    else
        return FromUtf16(text);
}

}  // namespace

std::string ShownPath(const fs::path& path) {
    fs::path shown = path;
    shown.make_preferred();
    return NativeText(shown.native());
}

}  // namespace corvantis
