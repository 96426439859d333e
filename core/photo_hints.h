// Photo hints: what a person at the registration office may refuse although the save checks
// pass (a blurry, tilted, badly lit or enlarged head, a frame the photo does not cover), measured
// from the pixels and the face the intake found. Hints only: they never block anything.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "face_detector.h"
#include "head_placement.h"
#include "raster.h"

namespace corvantis {

// What is measured of the face.
struct TFaceMeasures {
    std::optional<double> tiltDegrees;  // the eye line against the horizontal, when eyes were found
    double brightness = 0;              // mean luma of the face's middle, 0..255
    double sideBalance = 1;             // darker half's luma over the brighter half's, 0..1
    double sharpness = 0;               // variance of the Laplacian over the face at a fixed size
};

TFaceMeasures MeasureFace(const TRgbRaster& photo, TFaceBox face, const std::optional<TEyes>& eyes);

enum class THint {
    Enlarged,         // the head must be enlarged to its size: the result will be blurry
    FrameNotCovered,  // the photo leaves white inside the frame
    NearEdge,         // the head cannot be placed as asked: too near the photo's edge
    Tilted,
    UnevenLight,
    TooDark,
    TooBright,
    Blurred,
};

// Thresholds, calibrated on the fixtures and their variants (see tests/core/photo_hints_test.cpp).
inline constexpr double kMaxTiltDegrees = 5.0;
inline constexpr double kMinSideBalance = 0.72;
inline constexpr double kMinBrightness = 70;
inline constexpr double kMaxBrightness = 195;
inline constexpr double kMinSharpness = 40;

// The hints that apply, the most important first. zoom is the position the photo is (or is to be)
// shown at; frameCovered whether the photo covers the whole frame.
std::vector<THint> PhotoHints(const TFaceMeasures& face, int zoom, bool frameCovered,
                              bool placedExactly = true);

std::string HintText(THint hint, const TFaceMeasures& face);

// Every hint there is.
std::vector<THint> AllHints();

}  // namespace corvantis
