// libFuzzer target: any bytes through the JPEG decoder.
#include <cstddef>
#include <cstdint>

#include "core/picture/jpeg_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Only EJpegError counts as a refusal; an exception of another type escapes and stops the
    // fuzzer.
    try {
        const corvantis::TRgbRaster raster = corvantis::DecodeJpeg({data, size});
        // The far corner is the pixel a buffer too short for its size would miss.
        if (!raster.IsEmpty())
            (void)corvantis::PixelAt(raster, raster.Width() - 1, raster.Height() - 1);
    } catch (const corvantis::EJpegError&) {
    }
    return 0;
}
