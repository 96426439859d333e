// Replacing the photo's background with a plain colour, with room around the head: the area
// around the person is reduced to the working size (the head about 120 pixels wide), separated
// from its background, the edge refined and the old background's colour taken out of it, and the
// person composited onto the plain colour on a canvas that 自动对齐 frames as asked.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "core/background/backdrop.h"
#include "core/background/head_room.h"
#include "core/faces/face_detector.h"
#include "core/faces/head_outline.h"
#include "core/faces/head_placement.h"
#include "core/picture/mask.h"
#include "core/picture/raster.h"

namespace corvantis {

// Separates the person from the background in a picture around them (the face given in its
// pixels): 0 background, 255 person, same size as the picture; no value when it cannot.
using TAreaSeparator = std::function<std::optional<TMask>(const TRgbRaster& area, const TBoxF& face)>;

// Why a separation is not used: nothing is replaced then.
enum class TSeparationProblem {
    None,
    NotSeparated,          // the separator gave no answer (or one of the wrong size)
    NoPersonAtFace,        // no person region around the face
    ReachesAreaTop,        // the person region runs into the top of the area above the head
    LargerThanFaceImplies, // far more of the area is "person" than a face of that size has
    SmallerThanFaceImplies,
};

// The head as the mask shows it, in photo coordinates: the crown is the top of the person region
// above the face, left and right its widest extent from the crown down to the bottom of the nose;
// bottom is the chin as estimated from the face.
struct TMaskMeasures {
    THead head;
    double personInFaces = 0;  // the person region's area in face boxes
    bool crownAtPhotoTop = false;  // the photo ends at the crown: the crown is estimated
};

// The area of the photo (photo pixels, inside it) looked at for a head: 170 working pixels
// beside the head's centre each way, 110 above its crown and 320 below, at the working scale.
// It is separated at a quarter more than the working size, whatever the photo's pixel size (a
// small photo is enlarged to it). Where the canvas needs more of the photo (the head found
// elsewhere than the intake had it), the area grows to that and is separated again.
TFaceBox SeparationArea(TSize photo, const THead& head);

// The person region of a separation, cleaned: the region joined to the face (4-connected, alpha
// at least 128; above shoulderRow joined to it there, so that a person behind, met only by the
// shoulders, is not taken) with its holes filled; other regions cleared. Soft values along its
// edge stay. No value when the face's middle is not in a person region.
std::optional<TMask> PersonAtFace(const TMask& mask, const TBoxF& face, double shoulderRow);

// The head measured in a cleaned mask (mask pixels); eyeRow is the pupils' row (or an estimate).
// The crown is the highest point of the unbroken runs up from the face's top over its middle;
// left and right the widest run through the face's middle from there down to the nose that holds
// over kSideRows of the face's height in a row (a strand standing out is not the head's side).
inline constexpr double kSideRows = 0.05;
struct THeadInMask {
    double left = 0, right = 0, top = 0;
    double personPixels = 0;
    int noseRow = 0;          // the lowest row the sides were measured in
    bool touchesTop = false;  // the person region reaches row 0 within the head's columns
    int topColumns = 0;       // the columns over the face's middle whose run reaches row 0
    // The rows from the crown down to the nose whose run reaches the first or the last column.
    int leftEdgeRows = 0, rightEdgeRows = 0;
};
THeadInMask MeasureHeadInMask(const TMask& person, const TBoxF& face, double eyeRow);

// What the replacement found of its own work, for the verdict on its result: each is a thing a
// person should look at, or a reason to ask for another photo.
struct TReplacementFindings {
    bool secondPersonRemoved = false;  // another person's region was cut away from the main one
    bool secondPersonKept = false;     // another person stays joined to the main one
    bool objectKept = false;           // something not the person stays joined to them
    bool crownCut = false;             // the photo's top cuts the head
    bool headCutLeft = false;          // the photo's left edge cuts the head
    bool headCutRight = false;         // or its right edge
    bool edgeUncertain = false;        // the edge's alpha is uncertain over a long stretch
    bool wallColourful = false;        // the old wall round the head is strongly coloured
    // Whether the clothes along the shoulders are near each colour (indexed by TBackdrop), and
    // how near they come (clothes_colour.h; ColourApartFromClothes picks the colour from it).
    std::array<bool, 3> clothesNear{};
    std::array<double, 3> clothesDistance{};
};

// What the replacement made.
struct TReplacement {
    TReplacementFindings findings;
    TSeparationProblem problem = TSeparationProblem::None;
    THeadRoom room;         // the canvas (empty on a problem)
    TMaskMeasures measures; // of the separation
    // The person as composited: their own colours (the old background taken out of the edge)
    // and how much of each pixel is theirs, over the canvas pixels the photo covers.
    TRgbRaster foreground;
    TMask alpha;
    TRect photoInCanvas;
    double edgeUncertainty = 0;  // the share of the turn round the head its edge stays uncertain along
    double wallLeft = 0;         // the share of the head's edge that still has the old wall's colour
    double colourfulWall = 0;    // the share of the old wall round the head that is strongly coloured
};

// Everything the replacement is given: the working photo, the face the intake found and the head
// it made of it, the colour, and the intake's other faces (other people, who are not kept).
struct TReplacementInput {
    const TRgbRaster& photo;
    TFaceBox face;
    std::optional<TEyes> eyes;
    THead head;
    TBackdrop backdrop = TBackdrop::Blue;
    std::vector<TFaceBox> others = {};
};

// The photo's pixels without the black bars a video frame or a screen grab has along its edges:
// rows or columns at an edge whose pixels are nearly all black (all channels at most 24 on 98 %
// of them), at least 2 and at most a quarter of the side, where the row or column beside them is
// clearly brighter on the whole (by 30 levels). The whole photo where there are none. The
// replacement works on what is inside, so that a bar is neither kept nor drawn on as a line.
TRect WithoutBlackBars(const TRgbRaster& photo);

TReplacement ReplaceBackground(const TReplacementInput& input, const TAreaSeparator& separate);

// Composes the canvas again on another plain colour (no separation needed): the person over the
// colour, extended beyond the photo as the replacement does.
void ComposeCanvas(TReplacement& replacement, TBackdrop backdrop);

// A separator from OpenCV's GrabCut (through the detector module): the picture halved, seeds laid
// by the face (its middle and the chest below it are the person, the top and the sides far from
// the head the background), three rounds.
TAreaSeparator GrabCutSeparator(TFaceDetector& detector);

}  // namespace corvantis
