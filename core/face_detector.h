// Counts frontal faces with OpenCV's Haar cascade, loaded once per run from the program's folder
// together with the module that runs it.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "raster.h"

namespace corvantis {

inline constexpr const char* kCascadeFileName = "haarcascade_frontalface_alt.xml";
// The module with the detector's OpenCV part, beside the cascade.
inline constexpr const char* kDetectorModuleFileName = CORVANTIS_DETECTOR_MODULE;

struct TFaceBox {
    std::int32_t x, y, width, height;
    friend bool operator==(const TFaceBox&, const TFaceBox&) = default;
};

class TFaceDetector {
  public:
    // The cascade is looked for in cascadeDirectory when first needed.
    explicit TFaceDetector(std::filesystem::path cascadeDirectory);
    ~TFaceDetector();
    TFaceDetector(const TFaceDetector&) = delete;
    TFaceDetector& operator=(const TFaceDetector&) = delete;

    // Loads the cascade unless it is already loaded; a failed load is tried again next time.
    bool EnsureLoaded();
    bool IsLoaded() const;

    // Faces in the picture (scale factor 1.1, 2 neighbours, Canny pruning, 20 x 20 minimum),
    // or no value when the cascade cannot be loaded. Throws std::runtime_error when OpenCV fails.
    std::optional<std::vector<TFaceBox>> DetectFaces(const TRgbRaster& photo);
    std::optional<int> CountFaces(const TRgbRaster& photo);

    // Whether CountFaces would be above 0, usually found far sooner: the large windows are
    // searched first and only a miss there searches all of them.
    std::optional<bool> FindsAFace(const TRgbRaster& photo);

  private:
    struct TImpl;
    std::vector<TFaceBox> Detect(const TRgbRaster& photo, int minimumWindow);

    std::unique_ptr<TImpl> impl_;
};

}  // namespace corvantis
