#include "core/session/intake.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "core/files/file_io.h"
#include "core/faces/head_outline.h"
#include "core/picture/jpeg_codec.h"
#include "core/picture/jpeg_header.h"
#include "core/picture/orientation.h"
#include "core/session/words.h"

namespace corvantis {
namespace {

TIntakeOutcome Refused(TIntakeResult result) { return {result, {}}; }

// Decodes and turns the picture upright, or no value when it is not a usable JPEG.
std::optional<TRgbRaster> DecodeUpright(std::span<const std::uint8_t> bytes) {
    try {
        return ApplyOrientation(DecodeJpeg(bytes), ReadExifOrientation(bytes));
    } catch (const EJpegError&) {
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return std::nullopt;
}

}  // namespace

std::optional<TEyes> FindEyes(TFaceDetector& eyeDetector, const TRgbRaster& photo,
                              TFaceBox face) {
    // The eye cascade's window is 20 pixels: eyes of smaller faces cannot be seen.
    const int window = std::max(20, face.width / 10);
    const TFaceBox upper{face.x, face.y + face.height / 10, face.width, face.height / 2};
    try {
        const auto found = eyeDetector.DetectIn(photo, upper, window, 1);
        eyeDetector.Release();
        if (!found) return std::nullopt;
        return PickEyes(face, *found);
    } catch (const std::exception&) {
        eyeDetector.Release();
        return std::nullopt;
    }
}

TUnreadableDetail ExplainUnreadable(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // A link loop, a folder that may not be entered: the system says what it is.
    if (!fs::exists(status) && error && error != std::errc::no_such_file_or_directory)
        return {TUnreadableCause::SystemRefused, {}, ErrorCodeText(error)};
    if (!fs::exists(status)) return {TUnreadableCause::Missing, {}, {}};
    if (std::string refusal = ReadRefusal(path); !refusal.empty())
        return {TUnreadableCause::SystemRefused, {}, std::move(refusal)};
    if (!fs::is_regular_file(status)) return {TUnreadableCause::NotRegularFile, {}, {}};
    const std::uintmax_t size = fs::file_size(path, error);
    if (!error && size > kMaxPhotoFileBytes) return {TUnreadableCause::TooLarge, {}, {}};
    std::vector<std::uint8_t> start;
    if (ReadFileStart(path, start, kJpegHeaderBytes) == TReadResult::Read) {
        const auto frame = JpegFrameSize(start);
        if (frame && !PhotoSizeAllowed(frame->width, frame->height))
            return {TUnreadableCause::TooManyPixels, *frame, {}};
    }
    return {};
}

TIntakeOutcome ReadPhotoFile(const TPhotoReader& intake, const std::filesystem::path& path) {
    // Only a regular file that starts like a JPEG is read, and only up to a photo's size.
    static constexpr std::uint8_t kJpegStart[] = {0xFF, 0xD8};
    TFileIdentity identity;
    const TReadResult read =
        ReadRegularFile(path, intake.buffer, kMaxPhotoFileBytes, kJpegStart, &identity);
    if (read != TReadResult::Read) {
        ReleaseBuffer(intake.buffer);
        return Refused(TIntakeResult::Unreadable);
    }
    const TIntakeOutcome outcome = ReadPhotoBytes(intake);
    if (outcome.Accepted() && intake.accepted) {
        intake.accepted->path = path;
        intake.accepted->identity = identity;
    }
    return outcome;
}

TIntakeOutcome ReadPhotoBytes(const TPhotoReader& intake) {
    // An empty file is too small, never "not a JPEG": it is not decoded at all.
    std::optional<TRgbRaster> candidate;
    if (!intake.buffer.empty()) candidate = DecodeUpright(intake.buffer);
    const std::size_t size = intake.buffer.size();
    // The bytes are done with, whatever the outcome: the pixels are all that is used from here
    // on, and a refused file keeps no memory.
    ReleaseBuffer(intake.buffer);
    if (size > 0 && !candidate) {
        TrimHeap();
        return Refused(TIntakeResult::Unreadable);
    }
    if (size <= kMinPhotoBytes) return Refused(TIntakeResult::TooSmall);
    try {
        intake.workspace.PlacePhoto(std::move(*candidate));
    } catch (const std::bad_alloc&) {
        return Refused(TIntakeResult::Unreadable);
    }
    std::optional<std::vector<TFaceBox>> faces;
    bool failed = false;
    try {
        faces = intake.detector.FindFaces(*intake.workspace.WorkingPhoto());
    } catch (const std::exception&) {
        failed = true;
    }
    // Whatever the search held is given back, whatever its outcome.
    intake.detector.Release();
    TrimHeap();
    if (failed) {
        intake.workspace.ClearWorkingPhoto();
        return Refused(TIntakeResult::Unreadable);
    }
    TIntakeOutcome noFace = Refused(TIntakeResult::NoFace);
    if (!faces) {
        noFace.missingDetectionFile = intake.detector.MissingFile();
    } else if (!faces->empty()) {
        if (intake.accepted) {
            const TRgbRaster& photo = *intake.workspace.WorkingPhoto();
            const TFaceBox face = *LargestFace(*faces);
            std::optional<TEyes> eyes;
            if (intake.eyeDetector) eyes = FindEyes(*intake.eyeDetector, photo, face);
            const THeadFinding head = LocateHead(photo, face, eyes, intake.detector);
            *intake.accepted = {{}, std::move(*faces), eyes, head.head, head.agreedEdges,
                                std::nullopt};
        }
        return {TIntakeResult::Accepted, {}};
    }
    if (intake.accepted) intake.accepted->faces.clear();
    intake.workspace.ClearWorkingPhoto();
    return noFace;
}

}  // namespace corvantis
