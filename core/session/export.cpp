/*
 * Takes a finished crop to a file ready for upload. CheckForSave judges the workspace's result
 * first; WriteResult then lowers the JPEG quality until the bytes fit, lets a callback append the
 * digit code to the pending file, and commits it. The codes come either one at a time from the
 * clock or from a TTrailerCodes, whose locked set keeps a batch free of repeats. The name helpers
 * propose and complete the target path, and IsOriginalPhoto tells whether it would hit a photo the
 * user opened.
 */
#include "core/session/export.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>

#include "core/checks/frame_check.h"
#include "core/files/file_io.h"
#include "core/session/intake.h"
#include "core/session/words.h"
#include "core/picture/jpeg_codec.h"
#include "core/session/words.h"

namespace corvantis {
namespace {

template <typename Char>
bool IsSeparator(Char c) {
#ifdef _WIN32
    return c == Char('\\') || c == Char('/') || c == Char(':');
#else
    return c == Char('/');
#endif
}

template <typename Char>
bool ExtensionIsJpg(const std::basic_string<Char>& name) {
    // start is the index just past the last separator, so a dot in a folder's name does not count:
    // in a.jpg/photo the dot is at 1 and start is 6, hence no extension.
    std::size_t start = 0;
    for (std::size_t i = name.size(); i > 0; --i)
        if (IsSeparator(name[i - 1])) {
            start = i;
            break;
        }
    const std::size_t dot = name.rfind(Char('.'));
    if (dot == std::basic_string<Char>::npos || dot < start) return false;
    const std::basic_string<Char> extension = name.substr(dot);
    static constexpr char kJpg[] = ".JPG";
    if (extension.size() != 4) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        Char c = extension[i];
        // Folds the ASCII letters by hand, which works for narrow and wide characters alike and
        // does not depend on the locale.
        if (c >= Char('a') && c <= Char('z')) c = static_cast<Char>(c - Char('a') + Char('A'));
        if (c != Char(kJpg[i])) return false;
    }
    return true;
}

}  // namespace

std::filesystem::path NormaliseSaveName(const std::filesystem::path& name) {
    if (ExtensionIsJpg(name.native())) return name;
    std::filesystem::path normalised = name;
    normalised += ".jpg";
    return normalised;
}

TEncodedPhoto EncodeUnderLimit(const TRgbRaster& result) {
    TEncodedPhoto encoded;
    // Goes down step by step from the top, so the first fit is the best quality tried. Each pass
    // overwrites encoded, which is why the last attempt is still there when the loop runs out.
    for (int quality = 100; quality >= 1; quality -= 2) {
        encoded = {EncodeJpeg(result, quality), quality};
        if (encoded.bytes.size() <= kMaxUploadBytes) break;
    }
    return encoded;
}

char DammCheckDigit(std::string_view digits) {
    static constexpr std::array<std::array<std::uint8_t, 10>, 10> kTable = {{
        {0, 3, 1, 7, 5, 9, 8, 6, 4, 2},
        {7, 0, 9, 2, 1, 5, 4, 8, 6, 3},
        {4, 2, 0, 6, 8, 7, 1, 3, 5, 9},
        {1, 7, 5, 0, 9, 8, 3, 4, 2, 6},
        {6, 1, 2, 3, 0, 4, 5, 9, 7, 8},
        {3, 6, 7, 4, 2, 0, 9, 5, 8, 1},
        {5, 8, 6, 9, 7, 2, 0, 1, 3, 4},
        {8, 9, 4, 5, 3, 6, 2, 0, 1, 7},
        {9, 4, 3, 8, 6, 1, 7, 2, 0, 5},
        {2, 5, 8, 1, 4, 3, 6, 7, 9, 0},
    }};
    // Each digit picks the column in the row named by the interim value: 572 goes 0, 9, 7, 4, so
    // its check digit is 4. The characters must be '0' to '9', or the index leaves the table.
    std::uint8_t interim = 0;
    for (const char c : digits) interim = kTable[interim][static_cast<std::size_t>(c - '0')];
    return static_cast<char>('0' + interim);
}

std::string FormatTrailerCode(std::uint32_t draw) {
    std::string code = std::to_string(draw);
    // A draw of 42 becomes 42000000 and, with its check digit, 420000005. Draws 42 and 420 thus
    // give the same code, so repeats must be looked for in the padded digits, not in the draws.
    code.resize(8, '0');
    code.push_back(DammCheckDigit(code));
    return code;
}

std::string MakeTrailerCode() {
    // Reseeded from the clock at every save; the count of saves in this run is mixed in, so two
    // saves in the same clock tick (on two threads, say) start from different seeds.
    static std::atomic<std::uint64_t> saves{0};
    const auto now = std::chrono::system_clock::now().time_since_epoch().count();
    // seed_seq keeps the low 32 bits of each value, so the clock's upper half is passed as a value
    // of its own.
    std::seed_seq seed{static_cast<std::uint64_t>(now), static_cast<std::uint64_t>(now) >> 32,
                       saves.fetch_add(1) + 1};
    std::mt19937_64 generator(seed);
    std::uniform_int_distribution<std::uint32_t> draw(1, 99999999);
    return FormatTrailerCode(draw(generator));
}

TTrailerCodes::TTrailerCodes(std::function<std::string()> draw) : draw_(std::move(draw)) {}

std::string TTrailerCodes::Draw() {
    const std::lock_guard lock(mutex_);
    // Far more draws than a repeat ever needs while the batch holds fewer than a million codes.
    for (int attempt = 0; attempt < 10000; ++attempt) {
        // The ninth digit follows from the first eight, so those alone decide whether a code is
        // fresh. The insert both tests and records the code under the one lock.
        std::string code = draw_();
        if (used_.insert(code.substr(0, 8)).second) return code;
    }
    throw std::runtime_error("no fresh code");
}

bool TTrailerCodes::AppendTo(const std::filesystem::path& path, std::string* appended) {
    try {
        // The lock is held for the draw and not for the file work, so threads append side by side.
        // A code whose append fails stays used and is still counted.
        const std::string code = Draw();
        if (!AppendToExistingFile(path, code)) return false;
        if (appended) *appended = code;
        return true;
    } catch (...) {
        return false;
    }
}

std::size_t TTrailerCodes::Count() const {
    const std::lock_guard lock(mutex_);
    return used_.size();
}

bool AppendTrailerCode(const std::filesystem::path& path) {
    try {
        return AppendToExistingFile(path, MakeTrailerCode());
    } catch (...) {
        return false;
    }
}

bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code error;
    // A path that cannot be examined sets the error, and the answer is then that the files differ.
    const bool same = std::filesystem::equivalent(a, b, error);
    return !error && same;
}

bool IsOriginalPhoto(const std::filesystem::path& target,
                     const std::vector<TPhotoSource>& originals) {
    const std::optional<TFileIdentity> identity = IdentifyFile(target);
    return std::any_of(originals.begin(), originals.end(), [&](const TPhotoSource& original) {
        // Two empty optionals compare equal, so identity is tested first: a target that could not
        // be identified must not match an original without an identity.
        return (identity && original.identity == identity) || IsSameFile(target, original.path);
    });
}

std::filesystem::path ResultFileName(const std::filesystem::path& source) {
    const std::filesystem::path ending = PathFromUtf8(kResultNameEnding);
    if (source.empty()) return PathFromUtf8(kResultNameEnding + 1);  // without the underscore
    std::filesystem::path name = source.stem();
    name += ending.native();
    return name;
}

std::filesystem::path ProposedSaveName(const std::filesystem::path& source) {
    if (source.empty()) return ResultFileName(source);
    return source.parent_path() / ResultFileName(source);
}

TSaveCheck CheckForSave(const TPhotoWorkspace& workspace) {
    if (!workspace.Result()) return TSaveCheck::NoResult;
    switch (SaveVerdict(JudgeWorkspaceResult(workspace))) {
        case TSaveVerdict::BadBackground: return TSaveCheck::BadBackground;
        case TSaveVerdict::WhiteBorder: return TSaveCheck::WhiteBorder;
        case TSaveVerdict::Passes: break;
    }
    return TSaveCheck::Passes;
}

TSaveResult RefusalOf(TSaveCheck check) {
    switch (check) {
        case TSaveCheck::NoResult: return TSaveResult::NoResult;
        case TSaveCheck::BadBackground: return TSaveResult::BadBackground;
        case TSaveCheck::WhiteBorder: return TSaveResult::WhiteBorder;
        case TSaveCheck::Passes: break;
    }
    // Reached for Passes alone, so callers ask for a refusal after a check has failed.
    return TSaveResult::Saved;
}

TSaveReport WriteResult(const TRgbRaster& result, const std::filesystem::path& path,
                        const std::function<bool(const std::filesystem::path&)>& addToFile,
                        TLinkHandling links) {
    // The encoding comes before the replacement is set up, so a picture that cannot be encoded
    // throws before the target is involved.
    const TEncodedPhoto encoded = EncodeUnderLimit(result);
    TFileReplacement file(path, links);
    file.Write(encoded.bytes);
    // Without its code the file is refused by the registration service: not a saved photo.
    if (!addToFile(file.Path())) return TSaveResult::TrailerFailed;
    file.Commit();
    // The size the file has now, its code included; where it cannot be read, what was written.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    TSaveReport report(TSaveResult::Saved);
    report.quality = encoded.quality;
    // The 9 is the code's length, eight digits and the check digit: 30000 bytes of JPEG are
    // reported as 30009.
    report.bytes = error ? encoded.bytes.size() + 9 : size;
    report.path = path;
    return report;
}

}  // namespace corvantis
