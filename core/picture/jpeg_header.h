// The picture size a JPEG file declares, read from its first bytes without decoding anything:
// what a photo will cost in memory is known before it is read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/picture/raster.h"

namespace corvantis {

// How many of a file's first bytes usually hold its frame header (behind the EXIF block and its
// preview picture).
inline constexpr std::size_t kJpegHeaderBytes = 256 * 1024;

// The width and height of the first frame header (SOF0 ... SOF15) found walking the marker
// segments from the start marker; no value when the bytes do not start like a JPEG, a segment is
// damaged, or the header lies beyond the bytes given. Never reads outside the bytes.
std::optional<TSize> JpegFrameSize(std::span<const std::uint8_t> start);

}  // namespace corvantis
