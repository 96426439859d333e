// Baseline JPEG encoding and JPEG decoding with the IJG library's default settings.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "raster.h"

namespace corvantis {

// An error raised by the JPEG library; the text is "JPEG error #<message number>".
class EJpegError : public std::runtime_error {
  public:
    explicit EJpegError(int messageCode);
    int MessageCode() const { return messageCode_; }

  private:
    int messageCode_;
};

// Full-size 24-bit decode; grey-scale becomes R = G = B. Damage after a good header is decoded
// as far as the library gets. Throws EJpegError for anything the library refuses, for an empty
// buffer, and for pictures larger than kMaxRasterPixels (before any pixel memory is allocated).
TRgbRaster DecodeJpeg(std::span<const std::uint8_t> bytes);

// Sequential baseline JFIF with the library defaults at quality 1..100. Throws EJpegError.
std::vector<std::uint8_t> EncodeJpeg(const TRgbRaster& raster, int quality);

}  // namespace corvantis
