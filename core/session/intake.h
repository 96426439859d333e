// Opening a photo: the JPEG and size tests, placing it, and the face test.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/faces/face_detector.h"
#include "core/files/file_io.h"
#include "core/faces/head_placement.h"
#include "core/session/user_interface.h"
#include "core/framing/workspace.h"

namespace corvantis {

enum class TIntakeResult { Cancelled, Unreadable, TooSmall, NoFace, Accepted };

// Files of this many bytes or fewer are refused.
inline constexpr std::size_t kMinPhotoBytes = 15360;

// What the intake made of a file: accepted, or why not (the words are made in words.h).
struct TIntakeOutcome {
    TIntakeResult result = TIntakeResult::Cancelled;
    // For NoFace: the detection file that is missing or damaged, when that is why no face was
    // found (empty when the detector looked and found none).
    std::string missingDetectionFile;
    bool Accepted() const { return result == TIntakeResult::Accepted; }
};

// Why a file the intake could not read was not read, where more can be said than that.
enum class TUnreadableCause {
    Unknown,        // nothing more is known
    Missing,        // gone: deleted or moved away
    NotRegularFile, // a folder, a pipe or a device
    TooLarge,       // larger than kMaxPhotoFileBytes
    TooManyPixels,  // a picture beyond the decoder's size limit
    SystemRefused,  // the system would not open it (a link loop, no permission): its reason given
};
struct TUnreadableDetail {
    TUnreadableCause cause = TUnreadableCause::Unknown;
    TSize picture;       // for TooManyPixels: the picture's size as its header gives it
    std::string system;  // for SystemRefused: the system's own words
};
// Looks at the file again to say why it could not be read.
TUnreadableDetail ExplainUnreadable(const std::filesystem::path& path);

// Files larger than this are not read. The largest picture the decoder takes (kMaxPhotoPixels)
// needs at most a few bytes per pixel even at quality 100 without chroma subsampling; 16 bytes
// a pixel leave room for every kind of metadata and still refuse a file that cannot be a photo
// before a byte of it is read.
inline constexpr std::uint64_t kMaxPhotoFileBytes = std::uint64_t{1} << 30;

// What the intake learnt of the photo it accepted last.
struct TAcceptedPhoto {
    std::filesystem::path path;    // the file it was read from
    std::vector<TFaceBox> faces;   // the faces found, in the working photo's coordinates
    std::optional<TEyes> eyes;     // the eyes of the largest face, where they were found
    THead head;                    // the whole head around the largest face
    int headEdgesFound = 0;        // of its left, right and crown, how many were found in the
                                   // pixels rather than estimated from the face
    std::optional<TFileIdentity> identity;  // which file that was, whatever it is called later
};

// The eyes of a face, searched in its upper part with OpenCV's eye cascade; none when the
// cascade is missing or two plausible eyes are not found.
std::optional<TEyes> FindEyes(TFaceDetector& eyeDetector, const TRgbRaster& photo, TFaceBox face);

// What the intake works with, without a person at the screen.
struct TPhotoReader {
    TPhotoWorkspace& workspace;
    std::vector<std::uint8_t>& buffer;
    TFaceDetector& detector;
    TAcceptedPhoto* accepted = nullptr;    // filled in when a photo is accepted
    TFaceDetector* eyeDetector = nullptr;  // finds the eyes of an accepted photo's face
};

// Takes in the file at path: only a regular file that starts like a JPEG, up to a photo's size.
TIntakeOutcome ReadPhotoFile(const TPhotoReader& reader, const std::filesystem::path& path);
// Takes in the reader's buffer as if read from a file.
TIntakeOutcome ReadPhotoBytes(const TPhotoReader& reader);

}  // namespace corvantis
