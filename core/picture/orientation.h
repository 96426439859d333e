// The EXIF orientation tag of a JPEG file, and turning a picture upright by it.
#pragma once

#include <cstdint>
#include <span>

#include "core/picture/raster.h"

namespace corvantis {

// Orientation 1..8 from the first EXIF block of a JPEG file (IFD0, tag 0x0112). 1 ("as stored")
// when the block is missing, damaged or the value unknown; never reads outside the bytes.
int ReadExifOrientation(std::span<const std::uint8_t> jpeg);

// The picture turned upright as EXIF orientation says: 2 mirrored, 3 turned 180 degrees,
// 4 flipped, 5 transposed, 6 turned 90 degrees clockwise, 7 transversed, 8 turned 90 degrees
// anticlockwise; 1 and unknown values return the picture as it is.
TRgbRaster ApplyOrientation(TRgbRaster picture, int orientation);

}  // namespace corvantis
