// Placing the head in the frame from the face the intake found: where the whole head (hair
// included) lies, which zoom position gives it the size the one-inch format asks for, and where
// the photo box goes so the head sits right. Pure geometry over plain values, plus one look at
// the photo's pixels to find the head's outline against a plain background.
#pragma once

#include <optional>
#include <vector>

#include "core/faces/face_detector.h"
#include "core/picture/raster.h"

namespace corvantis {

// The 200 x 280 photo is 25 x 35 mm at 8 pixels per millimetre; the head (hair included) keeps
// about 0.5 cm from the left, top and right: 120 pixels wide, its top 40 pixels down, centred.
inline constexpr double kTargetHeadWidth = 120.0;
inline constexpr double kTargetHeadTop = 40.0;

struct TPointF {
    double x = 0;
    double y = 0;
};

// Centres of the two eyes as seen in the photo: left is the one with the smaller x; and the
// widths of the boxes they were found in.
struct TEyes {
    TPointF left, right;
    double leftWidth = 0, rightWidth = 0;
};

// The whole head in photo coordinates: its left and right edges, crown and chin.
struct THead {
    double left = 0, right = 0, top = 0, bottom = 0;
    double Width() const { return right - left; }
    double CentreX() const { return (left + right) / 2; }
};

// The face the framing works from: the largest one found (the first of equals).
std::optional<TFaceBox> LargestFace(const std::vector<TFaceBox>& faces);

// The eyes among candidate boxes found inside the face: the best candidate in each half of the
// face's upper part, near where eyes sit; none when either half has no plausible candidate.
std::optional<TEyes> PickEyes(TFaceBox face, const std::vector<TFaceBox>& candidates);

// The head estimated from the face box (and the eyes, when found) by the proportions measured on
// labelled portraits.
THead EstimateHead(TFaceBox face, const std::optional<TEyes>& eyes);

// The head's outline found in the pixels where the background beside and above the face is
// plain; no value where it is not (a busy background) or the outline found is implausible.
std::optional<THead> MeasureHead(const TRgbRaster& photo, TFaceBox face, const THead& estimate);

// The head in the result's pixels, for a crop of the photo shown as a view of viewSize at box
// (viewport coordinates) under a frame at frameOrigin.
THead HeadInResult(const THead& head, TSize photo, TSize viewSize, TPoint box, TPoint frameOrigin);

// What the automatic framing chose.
struct TFraming {
    int zoom = 0;             // slider position
    TPoint box;               // photo box position in the viewport
    double headWidth = 0;     // the head's width in the result, in pixels
    double headTop = 0;       // its crown below the result's top
    double headCentreX = 0;   // its centre from the result's left
    bool placedExactly = true;  // false when the drag limits kept the head from its place
    bool fillsFrame = true;     // false when the photo cannot cover the whole frame there
    // The head would be nearer its size at another position, where the photo leaves white in
    // the frame.
    bool sizeKeptForCover = false;
};

// Whether the framing left the head further from its place than the eye notices: its crown more
// than 6 pixels from where it belongs, or its middle more than 8 (in a 200 x 280 result).
bool HeadOutOfPlace(const TFraming& framing, TSize frame);

// Among the slider positions at which the photo covers the whole frame, the one whose head size
// is nearest the target (ties: the smaller zoom), and the box position that puts the head where
// it belongs, kept within the drag limits. Only a photo smaller than the frame even at the
// largest zoom is framed among all positions, and then leaves white in the frame.
TFraming FrameHead(TSize photo, const THead& head, TPoint frameOrigin, TSize frame);
// The head placed as asked at that zoom position, the box moved by nudge from there (kept within
// the drag limits); placedExactly says whether the limits left it where it was sent.
TFraming FrameHeadAtZoom(TSize photo, const THead& head, TPoint frameOrigin, TSize frame, int zoom,
                         TPoint nudge = {0, 0});

}  // namespace corvantis
