// libFuzzer target: any bytes through the EXIF orientation reader, and the turn it asks for.
#include <cstddef>
#include <cstdint>

#include "core/picture/orientation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int orientation = corvantis::ReadExifOrientation({data, size});
    if (orientation < 1 || orientation > 8) __builtin_trap();
    const std::int32_t width = size > 0 ? 1 + data[0] % 17 : 1;
    const std::int32_t height = size > 1 ? 1 + data[1] % 13 : 1;
    const corvantis::TRgbRaster turned =
        corvantis::ApplyOrientation(corvantis::TRgbRaster::MakeWhite(width, height), orientation);
    if (turned.Width() * turned.Height() != width * height) __builtin_trap();
    return 0;
}
