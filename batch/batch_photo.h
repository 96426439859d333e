// One photo of a batch, from its file to the saved registration photo: the very photo session
// the window holds (intake, 自动对齐, crop, check, save), with no person at the screen. Its
// outcomes become the photo's line in a report: its refusal in the window's words, its hints
// worded for the report's reader.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/background/backdrop.h"
#include "core/faces/face_detector.h"
#include "core/faces/person_separation.h"
#include "core/picture/raster.h"
#include "core/session/export.h"
#include "core/session/words.h"
#include "batch/batch_words.h"

namespace corvantis {

enum class TPhotoStatus {
    Saved,         // a coded registration photo was written
    Refused,       // the photo cannot give one: it needs a new photo
    Failed,        // the photo is good but could not be saved (a full disk, no permission)
    Skipped,       // left alone: its output exists already
    NotProcessed,  // the batch was stopped before it
};

// The reasons a photo was not saved are worded in core/session/words.h (kOutputExistsReason, ...).

struct TPhotoJob {
    std::filesystem::path input;
    std::filesystem::path output;  // the registration photo to write
    std::string folderProblem = {};  // not a photo: a folder that could not be read, and why
    // An earlier photo of the batch whose bytes this one's equal: it is not saved again.
    std::filesystem::path sameAs = {};
};

struct TPhotoOptions {
    bool overwrite = false;   // an existing output is replaced, else the photo is skipped
    bool keepResult = false;  // the cropped result stays in the outcome (for comparisons)
    // Every photo put on this colour (换背景) before 自动对齐; a photo whose background cannot be
    // replaced is checked on its own.
    std::optional<TBackdrop> background;
    // Who reads the hints: the report of the console program may name its options.
    TBatchAudience audience = TBatchAudience::Console;
};

struct TPhotoOutcome {
    std::filesystem::path input;
    std::filesystem::path output;  // where the photo was (or would have been) saved
    TPhotoStatus status = TPhotoStatus::NotProcessed;
    std::string reason;                   // what kept it from being saved, in the program's words
    std::vector<std::string> hints;       // what may get it refused, and what photo to take instead
    std::vector<std::string> notes;       // harmless: where 自动对齐 fell short of the ideal
    int quality = 0;                      // of a saved photo
    std::size_t jpegBytes = 0;            // its JPEG data, without the code
    std::string code;                     // its nine-digit code
    // JPEG: the result when saved, the crop judged with its sample points marked when the checks
    // refused it, else the input.
    std::vector<std::uint8_t> thumbnail;
    std::optional<TRgbRaster> result;     // the crop, when asked to keep it
    std::optional<TBackdrop> replacedBackdrop;  // the result was cut from the photo on this colour
    // The verdict on the result (its tier and what sets it), for a photo that was cut; a photo
    // refused by the intake or the save needs a new photo.
    TVerdict verdict;
    TFaceMeasures face;  // what the verdict's words speak of
    bool notAPhoto = false;  // refused as no picture the program can read
    std::filesystem::path sameAs;  // the earlier photo of the batch this one repeats
    // What photo to ask for instead, for one that needs a new photo.
    std::string ask;
    // For a result skipped because it exists: its tier as the earlier batch's report said (which
    // gave its hints, notes and ask too).
    std::optional<TTier> earlierTier;
};

// Why a file the intake could not read was not read, when more can be said than the intake's
// message: gone, not a regular file, too large, a picture beyond the size limit; else empty.
std::string UnreadableDetail(const std::filesystem::path& path);

// Processes photos one after the other with detectors of its own (one per thread).
class TBatchWorker {
  public:
    // The cascades and the detector module are looked for in programDirectory.
    explicit TBatchWorker(const std::filesystem::path& programDirectory);

    // Whether the detectors can be loaded; otherwise the message a photo would get.
    std::optional<std::string> DetectorProblem();
    // Whether the person separation can be loaded; otherwise the words a photo would get.
    std::optional<std::string> SeparatorProblem();

    // Each photo starts in a workspace of its own, as in a window just opened.
    TPhotoOutcome Process(const TPhotoJob& job, TTrailerCodes& codes,
                          const TPhotoOptions& options = {});

  private:
    TFaceDetector detector_;
    TFaceDetector eyeDetector_;
    TPersonSeparator separator_;  // loaded with the first background replaced
};

}  // namespace corvantis
