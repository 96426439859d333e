// Previews of photos and results, for reports: the result at its own size, a photo shrunk to it
// by averaging, encoded as JPEG.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/picture/raster.h"

namespace corvantis {

// The registration photo's own size: a result is shown as it is.
inline constexpr TSize kThumbnailSize{200, 280};

// The picture shrunk to fit inside box with its proportions kept, each pixel the mean of the
// source pixels it covers; a picture that already fits is returned as it is, an empty one stays
// empty.
TRgbRaster ShrinkToFit(const TRgbRaster& picture, TSize box);

// The picture fitted into kThumbnailSize as a JPEG of about 15 kilobytes.
std::vector<std::uint8_t> ThumbnailJpeg(const TRgbRaster& picture);

// The thumbnail of a JPEG file's picture, upright as its orientation tag says, decoded reduced;
// empty when the file is no regular file, too large, or not a picture the decoder takes.
std::vector<std::uint8_t> ThumbnailOfJpegFile(const std::filesystem::path& path);

}  // namespace corvantis
