#include "core/picture/jpeg_header.h"

namespace corvantis {

std::optional<TSize> JpegFrameSize(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xFF) return std::nullopt;  // a segment must start with a marker
        const std::uint8_t marker = bytes[at + 1];
        // Fill bytes before a marker are allowed.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // Markers without a length: restart markers, TEM; a second start marker is damage.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) return std::nullopt;
        const std::size_t length = std::size_t{bytes[at + 2]} << 8 | bytes[at + 3];
        if (length < 2) return std::nullopt;
        // SOF0 ... SOF15, except DHT (C4), JPG (C8) and DAC (CC), which share the range.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Length, precision, height, width.
            if (length < 7 || at + 9 > bytes.size()) return std::nullopt;
            const std::int32_t height = bytes[at + 5] << 8 | bytes[at + 6];
            const std::int32_t width = bytes[at + 7] << 8 | bytes[at + 8];
            return TSize{width, height};
        }
        at += 2 + length;
    }
    return std::nullopt;
}

}  // namespace corvantis
