// Photo hints: what a person at the registration office may refuse although the save checks
// pass (another person in the photo, a blurry, tilted, badly lit or enlarged head, a head too
// large, too small or too high in the crop, a frame the photo does not cover), measured from the
// pixels and the faces the intake found; and what to do about a wall the checks refuse. Hints
// only: they never block anything.
#pragma once

#include <optional>
#include <vector>

#include "core/checks/frame_check.h"
#include "core/faces/face_detector.h"
#include "core/faces/head_placement.h"
#include "core/picture/raster.h"

namespace corvantis {

// What is measured of the face.
struct TFaceMeasures {
    // The eye line against the horizontal, when the eyes were found and the line measured with
    // confidence (see MeasureFace).
    std::optional<double> tiltDegrees;
    double brightness = 0;              // mean luma of the face's middle, 0..255
    double sideBalance = 1;             // darker half's luma over the brighter half's, 0..1
    double sharpness = 0;               // variance of the Laplacian over the face at a fixed size
    bool severalPeople = false;         // another person's face was found beside this one
    double eyeBandRatio = 1;            // luma of the eyes' band over the cheeks' below it
    bool darkGlasses = false;           // no eyes found, and their band far darker than the cheeks
};
// Below this the eyes' band is dark glasses (or a hand, a fringe) where no eyes were found.
inline constexpr double kMaxDarkGlassesRatio = 0.5;

// The tilt is known when the eye boxes are alike and the pupils inside them give the same line
// within kMaxTiltDisagreement, or when both measures put the head beyond kMaxTiltDegrees on the
// same side within twice that; it is then their mean.
TFaceMeasures MeasureFace(const TRgbRaster& photo, TFaceBox face, const std::optional<TEyes>& eyes);
// The largest face's measures, and whether the faces show several people (SeveralPeople).
TFaceMeasures MeasurePhoto(const TRgbRaster& photo, const std::vector<TFaceBox>& faces,
                           const std::optional<TEyes>& eyes);

// Whether the faces found are those of more than one person: another face at least
// kComparableFaceWidth as wide as the largest that lies neither inside it nor where its person's
// body and shoulders are (lower than kBodyTop and within kBodyHalfWidth of its middle, in its
// widths from its centre). The cascade's false faces on a portrait lie there: on a beard, a suit,
// the lettering or crowd behind the shoulders. A child's face at a parent's shoulder is missed.
bool SeveralPeople(const std::vector<TFaceBox>& faces);

enum class THint {
    SeveralFaces,     // the photo shows more than one person
    WallColour,       // the wall is one colour, but not the blue, red or white the checks take
    CrownNearTop,     // the crown is within kMinCrownGap of the result's top
    HeadTooWide,      // the head in the result is wider than kMaxHeadWidth
    HeadTooNarrow,    // or narrower than kMinHeadWidth
    Enlarged,         // the head must be enlarged to its size: the result will be blurry
    FrameNotCovered,  // the photo leaves white inside the frame
    NearEdge,         // the head cannot be placed as asked: too near the photo's edge
    Tilted,
    UnevenLight,
    TooDark,
    TooBright,
    Blurred,
    // What the program measures of its own work and of the photo beyond the face (background
    // replacement, the person separation, the eyes):
    NoPerson,           // no person at the face: a drawing, a landscape, a photo of cards
    NoEyes,             // a face found without its eyes: dark glasses, hair or a hand over them
    CrownCut,           // the photo's top cuts the head: the crown is missing
    HeadCutLeft,        // the photo's left edge cuts the head (hair or face)
    HeadCutRight,       // or its right edge
    SecondPersonKept,   // another person beside the main one could not be taken away
    SecondPersonRemoved,// another person was taken away: a look at the shoulder they touched
    ObjectKept,         // something joined to the person was kept (a sign, a booth, lettering)
    RowsInvented,       // rows below a short photo were made up to continue the body
    EdgeUncertain,      // the person's edge is uncertain over a long stretch (hair on a like wall)
    ColourfulWall,      // the old wall was strongly coloured: its colour may be left in the hair
    ClothesNearColour,  // the clothes along the shoulders are near the background's colour
    WallNotPlain,       // the photo's own wall is not one colour: patterns, lettering, objects
};

// Thresholds, calibrated on the fixtures and their variants (see tests/core/photo_hints_test.cpp).
inline constexpr double kMaxTiltDegrees = 9.0;
inline constexpr double kMaxTiltDisagreement = 3.0;
inline constexpr double kComparableFaceWidth = 0.6;
inline constexpr double kBodyTop = 0.6;
inline constexpr double kBodyHalfWidth = 1.75;
// The head in a 200 x 280 result: its crown at least this far below the top, its width within
// these bounds (the format asks for 120 pixels, 40 below the top).
inline constexpr double kMinCrownGap = 15;
inline constexpr double kMinHeadWidth = 90;
inline constexpr double kMaxHeadWidth = 150;
inline constexpr double kMinSideBalance = 0.72;
inline constexpr double kMinBrightness = 70;
inline constexpr double kMaxBrightness = 195;
inline constexpr double kMinSharpness = 40;

// The hints that apply, the most important first. zoom is the position the photo is (or is to be)
// shown at; frameCovered whether the photo covers the whole frame.
std::vector<THint> PhotoHints(const TFaceMeasures& face, int zoom, bool frameCovered,
                              bool placedExactly = true);

// What the head's place in a result (HeadInResult) gives: the crown too near the top, the head
// too wide or too narrow.
std::vector<THint> HeadHints(const THead& headInResult);

// The hints for a photo framed as planned, the most important first.
std::vector<THint> HintsForFraming(const TFaceMeasures& face, const TFraming& framing, TSize frame);

// The hints after a crop, the most important first: what to do about a wall of another colour,
// another person, the head's place in the result (headInResult, result coordinates, where the
// head is known), then the face's other hints.
std::vector<THint> CropHints(const TFrameVerdict& verdict, const std::optional<TFaceMeasures>& face,
                             int zoom, const std::optional<THead>& headInResult = std::nullopt);

// Every hint there is.
std::vector<THint> AllHints();

}  // namespace corvantis
