// Counts frontal faces with OpenCV's Haar cascade, loaded once per run from the program's folder
// together with the module that runs it.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/picture/raster.h"

namespace corvantis {

inline constexpr const char* kCascadeFileName = "haarcascade_frontalface_alt.xml";
// The module with the detector's OpenCV part, beside the cascade.
inline constexpr const char* kVisionModuleFileName = CORVANTIS_VISION_MODULE;

struct TFaceBox {
    std::int32_t x, y, width, height;
    friend bool operator==(const TFaceBox&, const TFaceBox&) = default;
};

inline constexpr const char* kEyeCascadeFileName = "haarcascade_eye.xml";

// The SHA-256 the build recorded for a cascade beside the program (empty for other names).
std::string ExpectedCascadeDigest(const std::string& fileName);

// A cascade file is a few hundred kilobytes; anything past this is not one and is not read.
inline constexpr std::uint64_t kMaxCascadeBytes = 16u << 20;

// An entry point of the detector module in directory, the module opened once for the whole run
// for those who need it beside the face detector (it stays loaded until the process ends); null
// when the module or the entry point is missing.
void* FindDetectorModuleEntry(const std::filesystem::path& directory, const char* name);

class TFaceDetector {
  public:
    // The cascade (and the module) are looked for in cascadeDirectory when first needed.
    explicit TFaceDetector(std::filesystem::path cascadeDirectory,
                           std::string cascadeFileName = kCascadeFileName);
    ~TFaceDetector();
    TFaceDetector(const TFaceDetector&) = delete;
    TFaceDetector& operator=(const TFaceDetector&) = delete;

    // Loads the cascade unless it is already loaded; a failed load is tried again next time.
    // A cascade that is damaged or implausibly large counts as missing.
    bool EnsureLoaded();
    bool IsLoaded() const;
    // The name of the file that stopped the last load: the cascade's or the module's.
    std::string MissingFile() const;

    // Faces in the picture (scale factor 1.1, 2 neighbours, Canny pruning, 20 x 20 minimum),
    // or no value when the cascade cannot be loaded. Throws std::runtime_error when OpenCV fails.
    std::optional<std::vector<TFaceBox>> DetectFaces(const TRgbRaster& photo);
    std::optional<int> CountFaces(const TRgbRaster& photo);

    // Faces found searching from the largest windows down, stopping at the first sizes that hold
    // any: empty exactly when CountFaces would be 0, and usually found far sooner.
    std::optional<std::vector<TFaceBox>> FindFaces(const TRgbRaster& photo);
    std::optional<bool> FindsAFace(const TRgbRaster& photo);

    // Objects of at least minimumWindow pixels inside region (photo coordinates), each confirmed
    // by `neighbours` detections; for a cascade that looks for parts of a face.
    std::optional<std::vector<TFaceBox>> DetectIn(const TRgbRaster& photo, TFaceBox region,
                                                  int minimumWindow, int neighbours);

    // The region of the photo (inside it) reduced by area averaging to size.
    std::optional<TRgbRaster> Reduce(const TRgbRaster& photo, TFaceBox region, TSize size);
    // Separates foreground from background in a (small) picture from seeds (one byte per pixel,
    // row by row: 0 background, 1 foreground, 2 probably background, 3 probably foreground); the
    // answer in the same terms. No value when the detector cannot be loaded; both throw
    // std::runtime_error when OpenCV fails.
    std::optional<std::vector<std::uint8_t>> Segment(const TRgbRaster& picture,
                                                     std::vector<std::uint8_t> seeds,
                                                     int iterations);

    // Gives the working memory of the searches so far back; the cascade stays loaded.
    void Release();

  private:
    struct TImpl;
    std::vector<TFaceBox> Search(const TRgbRaster& photo, TFaceBox region, int minimumWindow,
                                 int neighbours, bool cannyPruning, bool stopAtFirst);

    std::unique_ptr<TImpl> impl_;
};

}  // namespace corvantis
