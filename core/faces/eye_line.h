// The eye line measured twice, so that a head's tilt is reported only when it is known: once
// between the centres of the boxes the eye cascade found, once between the pupils found inside
// them. A cascade box that caught a brow or a glasses frame moves the first measure but not
// the second, or makes the two boxes unlike in size.
#pragma once

#include "core/faces/head_placement.h"
#include "core/picture/raster.h"

namespace corvantis {

struct TEyeLine {
    double fromBoxes = 0;  // degrees against the horizontal, positive when the right eye is lower
    double fromPupils = 0;
    bool boxesAlike = false;  // the two eye boxes are of about the same width
};

// Boxes this much wider than the other are not the same feature on both sides.
inline constexpr double kMaxEyeBoxRatio = 1.35;

// The pupil in an eye box of this width centred at centre: the middle of its darkest spots.
TPointF FindPupil(const TRgbRaster& photo, TPointF centre, double boxWidth);

TEyeLine MeasureEyeLine(const TRgbRaster& photo, const TEyes& eyes);

}  // namespace corvantis
