// Builds JPEG files with an EXIF orientation tag, for the orientation and intake tests.
#pragma once

#include <cstdint>
#include <vector>

namespace corvantis::test {

// An APP1 EXIF segment holding only IFD0 with the orientation tag.
inline std::vector<std::uint8_t> ExifSegment(int orientation, bool bigEndian = false) {
    auto u16 = [&](std::vector<std::uint8_t>& v, unsigned x) {
        if (bigEndian)
            v.insert(v.end(), {std::uint8_t(x >> 8), std::uint8_t(x)});
        else
            v.insert(v.end(), {std::uint8_t(x), std::uint8_t(x >> 8)});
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
    tiff.insert(tiff.end(), bigEndian ? std::initializer_list<std::uint8_t>{'M', 'M'}
                                      : std::initializer_list<std::uint8_t>{'I', 'I'});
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
    segment.insert(segment.end(), {'E', 'x', 'i', 'f', 0, 0});
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    return segment;
}

// The JPEG with the segment placed right after its start-of-image marker.
inline std::vector<std::uint8_t> WithSegment(const std::vector<std::uint8_t>& jpeg,
                                             const std::vector<std::uint8_t>& segment) {
    std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

}  // namespace corvantis::test
