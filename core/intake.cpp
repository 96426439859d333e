#include "intake.h"

#include <cstdio>
#include <new>
#include <stdexcept>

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
    try {
        return ApplyOrientation(DecodeJpeg(bytes), ReadExifOrientation(bytes));
    } catch (const EJpegError&) {
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return std::nullopt;
}

}  // namespace

bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& buffer) {
    buffer.clear();
#ifdef _WIN32
    std::FILE* file = _wfopen(path.c_str(), L"rb");
#else
    std::FILE* file = std::fopen(path.c_str(), "rb");
#endif
    if (!file) return false;
    bool ok = true;
    try {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        if (!error) buffer.reserve(static_cast<std::size_t>(size));
        std::uint8_t chunk[1 << 16];
        std::size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            buffer.insert(buffer.end(), chunk, chunk + n);
        ok = !std::ferror(file);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    std::fclose(file);
    return ok;
}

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
    if (intake.buffer.size() <= kMinPhotoBytes) return Refuse(intake, TIntakeResult::TooSmall);
    try {
        intake.workspace.PlacePhoto(std::move(*candidate));
    } catch (const std::bad_alloc&) {
        return Refuse(intake, TIntakeResult::Unreadable);
    }
    std::optional<int> faces;
    try {
        faces = intake.detector.CountFaces(*intake.workspace.WorkingPhoto());
    } catch (const std::exception&) {
        intake.workspace.ClearWorkingPhoto();
        return Refuse(intake, TIntakeResult::Unreadable);
    }
    if (!faces) {
        intake.ui.ShowMessageBox(kNoCascadeMessage, kErrorCaption, TMessageKind::Error);
    } else if (*faces == 0) {
        intake.ui.ShowMessageBox(kNoFaceMessage, kErrorCaption, TMessageKind::Error);
    } else {
        return TIntakeResult::Accepted;
    }
    intake.workspace.ClearWorkingPhoto();
    return TIntakeResult::NoFace;
}

}  // namespace corvantis
