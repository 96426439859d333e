// Baseline JPEG encoding and JPEG decoding with the IJG library's default settings.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "core/picture/raster.h"

namespace corvantis {

// An error raised by the JPEG library; the text is "JPEG error #<message number>".
class EJpegError : public std::runtime_error {
  public:
    explicit EJpegError(int messageCode);
    int MessageCode() const { return messageCode_; }

  private:
    int messageCode_;
};

// Largest photo the decoder takes: 64 megapixels (2^26 pixels, 192 MB of RGB), beyond the
// 48 to 64 megapixels of today's largest phone photos. Opening one stays within about 1.5 GB and a
// few seconds, face search included; a larger header is refused before any pixel memory exists.
inline constexpr std::int64_t kMaxPhotoPixels = std::int64_t{1} << 26;

// True when the picture is within both kMaxPhotoPixels and the raster limits (overflow-safe).
bool PhotoSizeAllowed(std::int64_t width, std::int64_t height);

// Full-size 24-bit decode; grey-scale becomes R = G = B, CMYK and YCCK (Adobe's inverted inks
// included) the RGB their inks leave of white paper. Damage after a good header is decoded
// as far as the library gets. Throws EJpegError for anything the library refuses, for an empty
// buffer, and for pictures larger than kMaxPhotoPixels (before any pixel memory is allocated).
TRgbRaster DecodeJpeg(std::span<const std::uint8_t> bytes);

// The same decode reduced by the largest of 1/2, 1/4 and 1/8 that leaves the picture at least
// atLeast in both directions (for previews: far less memory and time). A picture the full decode
// refuses for its size is refused too.
TRgbRaster DecodeJpegReduced(std::span<const std::uint8_t> bytes, TSize atLeast);

// Sequential baseline JFIF with the library defaults at quality 1..100. Throws EJpegError.
std::vector<std::uint8_t> EncodeJpeg(const TRgbRaster& raster, int quality);

}  // namespace corvantis
