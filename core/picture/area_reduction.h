// Resampling by area: every destination pixel is the average of the source area under it, with
// exact weights for the source pixels it covers only in part. Used to make the working photo and
// the pictures the background replacement works on, where nearest-neighbour sampling would alias.
#pragma once

#include "core/picture/mask.h"
#include "core/picture/raster.h"

namespace corvantis {

// A rectangle in fractional source pixels (pixel edges: the pixel i spans [i, i + 1)).
struct TAreaF {
    double left = 0, top = 0, width = 0, height = 0;
    double Right() const { return left + width; }
    double Bottom() const { return top + height; }
};

// The area of source (clipped to the source) resampled to size. Each destination pixel averages
// the source area that maps onto it, so a reduction by any factor, whole or not, is exact; an
// enlargement (a destination pixel smaller than a source pixel) blends the at most two source
// pixels it overlaps. One pass over the source rows, two destination rows of sums, no work per
// pixel beyond the weights. An empty area or size gives an empty raster.
TRgbRaster ResampleByArea(const TRgbRaster& source, const TAreaF& area, TSize size);
// The whole source to size.
TRgbRaster ResampleByArea(const TRgbRaster& source, TSize size);

// The same for a mask.
TMask ResampleMaskByArea(const TMask& source, TSize size);

// The scale a photo is reduced by once so that a head of headWidth pixels is targetWidth wide at
// zoom position 0, and a step of the slider (5 % of that) moves it by a few pixels: never above 1
// (a photo is never enlarged), 1 for a head not wider than the target or of no width.
double WorkingScale(double headWidth, double targetWidth = 120.0);

// The size a photo of photoSize has at that scale (each side rounded, at least 1).
TSize ScaledSize(TSize photoSize, double scale);

}  // namespace corvantis
