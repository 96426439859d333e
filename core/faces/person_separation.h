// Separates the person from the background in an area around them (the crop area and a margin,
// never the whole photo): MediaPipe's selfie segmentation model, run by OpenCV's dnn in the
// detector module, refined by GrabCut. The model is read from the program's folder once, when
// first needed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/picture/mask.h"
#include "core/picture/raster.h"

namespace corvantis {

inline constexpr const char* kPersonModelFileName = "selfie_segmentation.onnx";

// The SHA-256 the build recorded for the model beside the program (empty for other names).
std::string ExpectedPersonModelDigest(const std::string& fileName);

// The model is a few hundred kilobytes; anything past this is not it and is not read.
inline constexpr std::uint64_t kMaxPersonModelBytes = 64u << 20;

class TPersonSeparator {
  public:
    // The model (and the detector module) are looked for in directory when first needed.
    explicit TPersonSeparator(std::filesystem::path directory,
                              std::string modelFileName = kPersonModelFileName);
    ~TPersonSeparator();
    TPersonSeparator(const TPersonSeparator&) = delete;
    TPersonSeparator& operator=(const TPersonSeparator&) = delete;

    // Loads the model unless it is already loaded; a failed load is tried again next time. A
    // model that is missing, damaged, not the file the build made or implausibly large counts
    // as missing.
    bool EnsureLoaded();
    bool IsLoaded() const;
    // The name of the file that stopped the last load: the model's or the module's.
    std::string MissingFile() const;

    // The person in the area: 255 person (hair, ears, neck, shoulders, clothes), 0 background,
    // in between at the edges; the area's size. The same area always gives the same mask. No
    // value when the model cannot be loaded; throws std::runtime_error when OpenCV fails and
    // std::invalid_argument for an empty area.
    std::optional<TMask> SeparatePerson(const TRgbRaster& area);
    // The model's own confidence before any refinement (0 sure background .. 255 sure person),
    // for evaluation.
    std::optional<TMask> PersonConfidence(const TRgbRaster& area);

  private:
    struct TImpl;
    std::optional<TMask> Run(const TRgbRaster& area, bool refine);
    std::unique_ptr<TImpl> impl_;
};

}  // namespace corvantis
