// libFuzzer target: any bytes through the frame-size reader that sizes a photo before it is read.
#include <cstddef>
#include <cstdint>

#include "core/picture/jpeg_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto whole = corvantis::JpegFrameSize(bytes);
    // More bytes never change an answer found in fewer.
    const auto half = corvantis::JpegFrameSize(bytes.first(size / 2));
    if (half && (!whole || !(*half == *whole))) __builtin_trap();
    return 0;
}
