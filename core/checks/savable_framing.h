// 自动对齐 kept savable: where the placement it chose gives a crop the save refuses, a placement
// a few pixels away (or a zoom step or two) whose crop passes, when there is one.
#pragma once

#include "core/checks/frame_check.h"
#include "core/faces/head_placement.h"
#include "core/picture/raster.h"

namespace corvantis {

// What the save's checks say of the crop a framing would give of photo (the view zoomed as the
// workspace zooms it) under a frame at frameOrigin.
TFrameVerdict JudgeFraming(const TRgbRaster& photo, TPoint frameOrigin, TSize frame,
                           const TFraming& framing);

// How far from the chosen placement another is looked for: the box moved up to this many pixels
// each way (no further than the eye notices a head out of place), the zoom up to this many steps.
inline constexpr int kSavableNudge = 6;
inline constexpr int kSavableZoomSteps = 2;

struct TSavableFraming {
    TFraming framing;     // the chosen one, or the nearest that passes
    bool passes = false;  // its crop passes the save's checks
};

// The chosen framing when its crop passes; else, among the placements within kSavableNudge pixels
// of where each zoom within kSavableZoomSteps of the chosen one puts the head, the nearest whose
// crop passes (nearest: the fewest pixels moved, a zoom step counting as three), keeping the frame
// covered when the chosen one covers it and the head's size within 12 pixels of the target unless
// the chosen one is further off; the chosen one when none passes.
TSavableFraming KeepSavable(const TRgbRaster& photo, const THead& head, TPoint frameOrigin,
                            TSize frame, const TFraming& chosen);

}  // namespace corvantis
