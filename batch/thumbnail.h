// Small previews of photos and results, for reports: shrunk by averaging, encoded as JPEG.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/picture/raster.h"

namespace corvantis {

// Half the registration photo's size.
inline constexpr TSize kThumbnailSize{100, 140};

// The picture shrunk to fit inside box with its proportions kept, each pixel the mean of the
// source pixels it covers; a picture that already fits is returned as it is, an empty one stays
// empty.
TRgbRaster ShrinkToFit(const TRgbRaster& picture, TSize box);

// The picture fitted into kThumbnailSize as a JPEG of a few kilobytes.
std::vector<std::uint8_t> ThumbnailJpeg(const TRgbRaster& picture);

// The thumbnail of a JPEG file's picture, upright as its orientation tag says, decoded reduced;
// empty when the file is no regular file, too large, or not a picture the decoder takes.
std::vector<std::uint8_t> ThumbnailOfJpegFile(const std::filesystem::path& path);

}  // namespace corvantis
