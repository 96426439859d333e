// Saving the result: the checks, the quality search under the size limit, and the code trailer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/file_io.h"
#include "core/picture/raster.h"
#include "core/session/user_interface.h"
#include "core/framing/workspace.h"

namespace corvantis {

inline constexpr std::size_t kMaxUploadBytes = 30720;

enum class TSaveResult { NoResult, BadBackground, WhiteBorder, Cancelled, TrailerFailed, Saved };

// What the save's checks say of the workspace's result before anything is asked or written.
enum class TSaveCheck { Passes, NoResult, BadBackground, WhiteBorder };
// The save's verdict on the result: none to save, or the one rule of SaveVerdict.
TSaveCheck CheckForSave(const TPhotoWorkspace& workspace);
// The save's outcome for a check that does not pass.
TSaveResult RefusalOf(TSaveCheck check);

// What a save did: its outcome and, once the file is written, what was written. Reads as its
// outcome wherever a TSaveResult is expected.
struct TSaveReport {
    TSaveReport(TSaveResult outcome) : result(outcome) {}  // NOLINT(google-explicit-constructor)
    TSaveResult result;
    int quality = 0;                                 // the JPEG quality the size limit allowed
    std::uintmax_t bytes = 0;                        // the file's size: the JPEG and its code
    std::filesystem::path path;                      // the file written
    operator TSaveResult() const { return result; }  // NOLINT(google-explicit-constructor)
};

// Appends ".jpg" unless the name's extension (after its last '.' past the last separator) is
// ".jpg" in any case: photo -> photo.jpg, photo.jpeg -> photo.jpeg.jpg, photo.JpG unchanged.
std::filesystem::path NormaliseSaveName(const std::filesystem::path& name);

struct TEncodedPhoto {
    std::vector<std::uint8_t> bytes;
    int quality = 0;
};
// The first of qualities 100, 98, ..., 2 whose JPEG fits in kMaxUploadBytes; quality 2 when
// none does.
TEncodedPhoto EncodeUnderLimit(const TRgbRaster& result);

// Damm check digit of a string of decimal digits (catches every single-digit error and every
// swap of two adjacent digits).
char DammCheckDigit(std::string_view digits);
// The nine-digit trailer for a draw 1..99999999: the draw in decimal padded on the right with
// '0' to eight digits, then its check digit.
std::string FormatTrailerCode(std::uint32_t draw);
// A trailer for a fresh draw from a generator started from the clock.
std::string MakeTrailerCode();
// Appends a fresh trailer to the existing file; false on any failure.
bool AppendTrailerCode(const std::filesystem::path& path);

// The codes of one batch of saves: each is drawn as every save draws it, drawn again while its
// eight random digits repeat those of an earlier one, so that no two files of the batch share
// them. Safe to use from several threads.
class TTrailerCodes {
  public:
    explicit TTrailerCodes(std::function<std::string()> draw = MakeTrailerCode);
    std::string Draw();
    // Appends a fresh code of the batch to the existing file (and gives it in appended); false
    // on any failure.
    bool AppendTo(const std::filesystem::path& path, std::string* appended = nullptr);
    // How many codes were drawn.
    std::size_t Count() const;

  private:
    std::function<std::string()> draw_;
    mutable std::mutex mutex_;
    std::set<std::string> used_;
};

// A photo the user opened: the name it was opened by, and which file that was.
struct TPhotoSource {
    std::filesystem::path path;
    std::optional<TFileIdentity> identity;
};

// How a registration photo's name ends is words.h's kResultNameEnding.
// The registration photo's file name for a result cut from the photo at source: its name with
// _报名照.jpg (me.jpg -> me_报名照.jpg); 报名照.jpg when the source is not known (empty).
std::filesystem::path ResultFileName(const std::filesystem::path& source);
// What the save dialog proposes for a result cut from the photo at source: ResultFileName in the
// photo's folder (C:\照片\me.jpg -> C:\照片\me_报名照.jpg); 报名照.jpg when the source is not known.
std::filesystem::path ProposedSaveName(const std::filesystem::path& source);

// Writes result at path: the first JPEG quality under the limit beside the file, addToFile
// appending the code there, and the file replaced only when both are complete. TrailerFailed
// (nothing replaced) when addToFile answers false, else Saved with what was written. A path that
// is a link is followed, or replaced itself with TLinkHandling::ReplaceLink. Throws EJpegError or
// EFileError (with the platform's message) when the file cannot be made; an existing file is
// then unchanged unless it was being written in place (see TFileReplacement).
TSaveReport WriteResult(const TRgbRaster& result, const std::filesystem::path& path,
                        const std::function<bool(const std::filesystem::path&)>& addToFile,
                        TLinkHandling links = TLinkHandling::Follow);

// Whether two paths name the same existing file (through links and different spellings).
bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Whether the file at target is one of the originals: the very file that was opened, whatever
// it is called now, or the file that now has the name it was opened by.
bool IsOriginalPhoto(const std::filesystem::path& target,
                     const std::vector<TPhotoSource>& originals);

}  // namespace corvantis
