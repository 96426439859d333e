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

inline constexpr const char* kOpenTitle = "打开照片源文件";
inline constexpr const char* kJpegFilter = "JPEG Image File (*.jpg)|*.jpg";
inline constexpr const char* kHintCaption = "提示";
inline constexpr const char* kUnreadableMessage = "照片不是JPG文件或格式错误，不能进行处理！";
inline constexpr const char* kTooSmallMessage = "原始照片不能小于15K或可能像素太低，请更换照片。";
inline constexpr const char* kNoFaceMessage = "请选择标准照照片！";
inline constexpr const char* kNoCascadeMessage =
    "找不到人脸检测文件 haarcascade_frontalface_alt.xml，请重新安装本程序。";
// The same message for whichever detection file is missing or damaged.
std::string MissingDetectionFileMessage(const std::string& fileName);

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

// Everything the intake works with; the window owns all of it.
struct TIntake {
    IUserInterface& ui;
    TPhotoWorkspace& workspace;
    std::vector<std::uint8_t>& buffer;
    TFaceDetector& detector;
    TAcceptedPhoto* accepted = nullptr;  // filled in when a photo is accepted
    TFaceDetector* eyeDetector = nullptr;  // finds the eyes of an accepted photo's face
};

// Asks for a file and takes it in.
TIntakeResult OpenPhoto(const TIntake& intake);
// Takes in the file at path, as after the dialog.
TIntakeResult OpenPhotoFile(const TIntake& intake, const std::filesystem::path& path);
// Takes in bytes as if read from a file.
TIntakeResult OpenPhotoBytes(const TIntake& intake);

}  // namespace corvantis
