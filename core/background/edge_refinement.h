// The person's edge made to follow the photo: a mask from a separation is coarse (a few pixels
// off, hard or blurred), and the pixels along the edge still carry the old background's colour.
// Pure functions over rasters and masks of the same size.
#pragma once

#include "core/picture/mask.h"
#include "core/picture/raster.h"

namespace corvantis {

// The guided filter (He, Sun and Tang): the mask smoothed in windows of (2 r + 1)² pixels so
// that its edge follows the edges of the photo's brightness; eps (on the scale 0..1 of both)
// sets how strong an edge of the photo must be to be followed. Only pixels within 2 r of the
// mask's edge change; the mask's inside and outside keep their values. Sizes must agree.
TMask GuideMask(const TRgbRaster& guide, const TMask& mask, int radius, double eps);

// The old background's colour near each pixel: the mean of the pixels within radius that the
// mask calls background (alpha below 8), or of all such pixels where none is near.
TRgbRaster EstimateBackground(const TRgbRaster& photo, const TMask& mask, int radius);

// The person's own colour at each pixel, the old background taken out where the mask is
// partial: F = (I − (1 − a)·B) / a, clamped; where a is small that estimate is unsteady, so it
// is blended with the mean colour of the person nearby. Pixels of alpha 255 keep their colour.
TRgbRaster Decontaminate(const TRgbRaster& photo, const TMask& mask, const TRgbRaster& background);

// The person over a plain colour: a·F + (1 − a)·colour at each pixel.
TRgbRaster CompositeOnColour(const TRgbRaster& foreground, const TMask& mask, TRgb colour);

// How much of the person's edge inside zone still has the old wall's colour: of the pixels that
// are mostly the person (alpha at least 128) within kEdgeBand of the wall, the share whose own
// colour (foreground) is within kWallLike of the old wall's nearby (EstimateBackground, photo)
// while the person's surer pixels nearby are at least kPersonApart from it: wall caught in hair
// or beside a cheek. Zero where the zone holds no edge.
inline constexpr int kEdgeBand = 4;
inline constexpr int kWallLike = 24, kPersonApart = 60;
double WallLeftAtEdge(const TRgbRaster& photo, const TMask& alpha, const TRgbRaster& foreground,
                      const TRect& zone);

}  // namespace corvantis
