// Whether a result looks like a standard photo: a plain background and no white bottom band,
// judged at fixed sample points only.
#pragma once

#include <vector>

#include "core/picture/raster.h"

namespace corvantis {

enum class ColourClass { B, R, W };

// 0 when the pixel belongs to the class, 1 when not.
int PixelMismatch(TRgb pixel, ColourClass colourClass);

// Top row at y = 3 every W/5 from x = 1, then the left (x = 3) and right (x = W - 3) columns
// every H/4 from y = 1 up to H/2: nine points for 200 x 280.
std::vector<TPoint> BorderSamplePoints(TSize size);
// The row y = H - 3 every W/5 from x = 1: five points for 200 x 280.
std::vector<TPoint> BottomSamplePoints(TSize size);

int CountMismatches(const TRgbRaster& result, ColourClass colourClass);
// Whether the result's background is uniform, and its bottom white, is judged in frame_check.h,
// the one rule for the save and the live marks.

}  // namespace corvantis
