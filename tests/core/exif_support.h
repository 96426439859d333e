// Builds JPEG files with an EXIF orientation tag, for the orientation and intake tests.
#pragma once

#include <cstdint>
#include <vector>

namespace corvantis::test {

// An APP1 EXIF segment holding only IFD0 with the orientation tag.
inline std::vector<std::uint8_t> ExifSegment(int orientation, bool bigEndian = false) {
    // Byte by byte: GCC 12 at -O3 misreads small initializer-list inserts as overreads.
    auto u16 = [&](std::vector<std::uint8_t>& v, unsigned x) {
        const auto high = static_cast<std::uint8_t>(x >> 8);
        const auto low = static_cast<std::uint8_t>(x);
        v.push_back(bigEndian ? high : low);
        v.push_back(bigEndian ? low : high);
    };
    auto u32 = [&](std::vector<std::uint8_t>& v, unsigned x) {
        if (bigEndian) {
            u16(v, x >> 16);
            u16(v, x & 0xFFFF);
        } else {
            u16(v, x & 0xFFFF);
            u16(v, x >> 16);
        }
    };
    std::vector<std::uint8_t> tiff;
    const std::uint8_t order = bigEndian ? 'M' : 'I';
    tiff.push_back(order);
    tiff.push_back(order);
    u16(tiff, 42);
    u32(tiff, 8);
    u16(tiff, 1);       // one entry
    u16(tiff, 0x0112);  // orientation
    u16(tiff, 3);       // SHORT
    u32(tiff, 1);
    u16(tiff, static_cast<unsigned>(orientation));
    u16(tiff, 0);
    u32(tiff, 0);  // no next IFD
    std::vector<std::uint8_t> segment = {0xFF, 0xE1};
    const std::size_t length = 2 + 6 + tiff.size();
    segment.push_back(static_cast<std::uint8_t>(length >> 8));
    segment.push_back(static_cast<std::uint8_t>(length));
    for (const char c : {'E', 'x', 'i', 'f', '\0', '\0'}) segment.push_back(static_cast<std::uint8_t>(c));
    for (const std::uint8_t b : tiff) segment.push_back(b);
    return segment;
}

// The JPEG with the segment placed right after its start-of-image marker.
inline std::vector<std::uint8_t> WithSegment(const std::vector<std::uint8_t>& jpeg,
                                             const std::vector<std::uint8_t>& segment) {
    std::vector<std::uint8_t> out;
    out.reserve(jpeg.size() + segment.size());
    out.push_back(jpeg[0]);
    out.push_back(jpeg[1]);
    for (const std::uint8_t b : segment) out.push_back(b);
    for (std::size_t i = 2; i < jpeg.size(); ++i) out.push_back(jpeg[i]);
    return out;
}

}  // namespace corvantis::test
