/*
 * Takes a photo from a file dialog, a path or bytes already in the buffer, and leaves it in the
 * workspace only if a face is found. Each entry point hands on to the next: OpenPhoto to
 * OpenPhotoFile to OpenPhotoBytes, which decodes, checks the size, places the photo and runs the
 * detector. Failures are shown to the user here and also returned, so callers need no message of
 * their own.
 */
#include "intake.h"

#include <new>
#include <stdexcept>

#include "file_io.h"
#include "jpeg_codec.h"
#include "orientation.h"

namespace corvantis {
namespace {

TIntakeResult Refuse(const TIntake& intake, TIntakeResult result) {
    const char* text = result == TIntakeResult::TooSmall ? kTooSmallMessage : kUnreadableMessage;
    intake.ui.ShowMessageBox(text, kHintCaption, TMessageKind::Information);
    return result;
}

// Decodes and turns the picture upright, or no value when it is not a usable JPEG.
std::optional<TRgbRaster> DecodeUpright(std::span<const std::uint8_t> bytes) {
    // Running out of memory or exceeding a container's size limit counts as an unusable picture,
    // like a decoding error; other exceptions pass through.
    try {
        return ApplyOrientation(DecodeJpeg(bytes), ReadExifOrientation(bytes));
    } catch (const EJpegError&) {
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return std::nullopt;
}

}  // namespace

TIntakeResult OpenPhoto(const TIntake& intake) {
    const auto path = intake.ui.AskOpenPath(kOpenTitle, kJpegFilter);
    if (!path) return TIntakeResult::Cancelled;
    return OpenPhotoFile(intake, *path);
}

TIntakeResult OpenPhotoFile(const TIntake& intake, const std::filesystem::path& path) {
    if (!ReadWholeFile(path, intake.buffer)) return Refuse(intake, TIntakeResult::Unreadable);
    return OpenPhotoBytes(intake);
}

TIntakeResult OpenPhotoBytes(const TIntake& intake) {
    // An empty file is too small, never "not a JPEG": it is not decoded at all.
    std::optional<TRgbRaster> candidate;
    if (!intake.buffer.empty()) {
        candidate = DecodeUpright(intake.buffer);
        if (!candidate) return Refuse(intake, TIntakeResult::Unreadable);
    }
    // Comes after decoding, so a tiny file that is no JPEG is reported as unreadable and a tiny
    // valid one as too small. An empty buffer always returns here, which is what makes the
    // dereference of candidate below valid.
    if (intake.buffer.size() <= kMinPhotoBytes) return Refuse(intake, TIntakeResult::TooSmall);
    try {
        // Placed before the face check because the detector reads the workspace's copy. A photo
        // shown earlier is replaced at this point and does not come back if the new one is
        // rejected.
        intake.workspace.PlacePhoto(std::move(*candidate));
    } catch (const std::bad_alloc&) {
        return Refuse(intake, TIntakeResult::Unreadable);
    }
    // Three outcomes: no value means the detector could not look, false that it found no face,
    // true that it did. The first two differ in message but both return NoFace.
    std::optional<bool> face;
    try {
        face = intake.detector.FindsAFace(*intake.workspace.WorkingPhoto());
    } catch (const std::exception&) {
        intake.workspace.ClearWorkingPhoto();
        return Refuse(intake, TIntakeResult::Unreadable);
    }
    if (!face) {
        intake.ui.ShowMessageBox(kNoCascadeMessage, kErrorCaption, TMessageKind::Error);
    } else if (!*face) {
        intake.ui.ShowMessageBox(kNoFaceMessage, kErrorCaption, TMessageKind::Error);
    } else {
        return TIntakeResult::Accepted;
    }
    // Reached only without a face, after the message box has returned; until then the rejected
    // photo is still in the workspace.
    intake.workspace.ClearWorkingPhoto();
    return TIntakeResult::NoFace;
}

}  // namespace corvantis
