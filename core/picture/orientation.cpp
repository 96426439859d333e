/*
 * Finds which way up a JPEG photo was stored and rearranges its decoded pixels so that it stands
 * upright. ReadExifOrientation walks the segments to the first Exif block and hands its TIFF
 * content to OrientationFromTiff, which reads it through TTiffReader. Failure on that path yields
 * 1, so callers get a value in 1..8 and need no error handling. ApplyOrientation turns such a
 * value into one instance of Reorient, which fills a new raster by asking SourceOf where each
 * destination pixel comes from.
 */
#include "core/picture/orientation.h"

#include <algorithm>
#include <cstring>

namespace corvantis {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;

// Bounds-checked reads in the byte order of a TIFF block.
class TTiffReader {
  public:
    TTiffReader(std::span<const std::uint8_t> bytes, bool bigEndian)
        : bytes_(bytes), bigEndian_(bigEndian) {}
    // U16 and U32 check nothing themselves, so the range must be proved first, here or by a size
    // test. Comparing offset first keeps the subtraction from wrapping, which offset + length
    // could do. In a 20-byte block, offset 18 with length 2 passes and offset 19 fails.
    bool Has(std::size_t offset, std::size_t length) const {
        return offset <= bytes_.size() && length <= bytes_.size() - offset;
    }
    std::uint16_t U16(std::size_t at) const {
        const std::uint16_t a = bytes_[at], b = bytes_[at + 1];
        return static_cast<std::uint16_t>(bigEndian_ ? (a << 8 | b) : (b << 8 | a));
    }
    std::uint32_t U32(std::size_t at) const {
        const std::uint32_t hi = U16(at), lo = U16(at + 2);
        // U16 has already ordered each half, so only the halves may need swapping: little-endian
        // 08 00 00 00 gives hi = 8, lo = 0 and the result 8.
        return bigEndian_ ? (hi << 16 | lo) : (lo << 16 | hi);
    }

  private:
    std::span<const std::uint8_t> bytes_;
    bool bigEndian_;
};

int OrientationFromTiff(std::span<const std::uint8_t> tiff) {
    if (tiff.size() < 8) return 1;
    const bool bigEndian = tiff[0] == 'M' && tiff[1] == 'M';
    if (!bigEndian && !(tiff[0] == 'I' && tiff[1] == 'I')) return 1;
    const TTiffReader reader(tiff, bigEndian);
    if (reader.U16(2) != 42) return 1;
    const std::size_t ifd = reader.U32(4);
    if (!reader.Has(ifd, 2)) return 1;
    const std::size_t count = reader.U16(ifd);
    for (std::size_t k = 0; k < count; ++k) {
        // Entries of 12 bytes (tag, type, count, value) follow the two-byte entry count. With ifd
        // = 8, the third entry (k = 2) starts at 8 + 2 + 24 = 34.
        const std::size_t entry = ifd + 2 + 12 * k;
        if (!reader.Has(entry, 12)) return 1;
        if (reader.U16(entry) != kOrientationTag) continue;
        if (reader.U16(entry + 2) != kShortType || reader.U32(entry + 4) < 1) return 1;
        // A SHORT fills the first two bytes of the four-byte value field in either byte order, so
        // it must not be read with U32.
        const int value = reader.U16(entry + 8);
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

// Source pixel for destination pixel (x, y); width and height are the source's.
template <int Orientation>
inline void SourceOf(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     std::int32_t& sx, std::int32_t& sy) {
    if constexpr (Orientation == 2) {
        sx = width - 1 - x;
        sy = y;
    }
    if constexpr (Orientation == 3) {
        sx = width - 1 - x;
        sy = height - 1 - y;
    }
    if constexpr (Orientation == 4) {
        sx = x;
        sy = height - 1 - y;
    }
    if constexpr (Orientation == 5) {
        sx = y;
        sy = x;
    }
    // For a 4 x 3 source, destination (0, 0) reads source (0, 2): the bottom left corner moves to
    // the top left.
    if constexpr (Orientation == 6) {
        sx = y;
        sy = height - 1 - x;
    }
    if constexpr (Orientation == 7) {
        sx = width - 1 - y;
        sy = height - 1 - x;
    }
    if constexpr (Orientation == 8) {
        sx = width - 1 - y;
        sy = x;
    }
}

// Instantiate for 2..8 only: SourceOf has no branch for other values. Leaving the new raster unset
// is fine because the tiles cover each destination pixel once.
template <int Orientation>
TRgbRaster Reorient(const TRgbRaster& source) {
    constexpr bool swapsSides = Orientation >= 5;
    const std::int32_t w = source.Width(), h = source.Height();
    TRgbRaster out =
        swapsSides ? TRgbRaster::MakeUninitialised(h, w) : TRgbRaster::MakeUninitialised(w, h);
    // Tiles keep both the rows read and the rows written in cache when the sides swap.
    constexpr std::int32_t kTile = 64;
    for (std::int32_t ty = 0; ty < out.Height(); ty += kTile) {
        const std::int32_t yEnd = std::min(out.Height(), ty + kTile);
        for (std::int32_t tx = 0; tx < out.Width(); tx += kTile) {
            const std::int32_t xEnd = std::min(out.Width(), tx + kTile);
            for (std::int32_t y = ty; y < yEnd; ++y) {
                std::uint8_t* p = out.Row(y) + static_cast<std::size_t>(tx) * 3;
                for (std::int32_t x = tx; x < xEnd; ++x, p += 3) {
                    std::int32_t sx = 0, sy = 0;
                    SourceOf<Orientation>(x, y, w, h, sx, sy);
                    std::memcpy(p, source.Row(sy) + static_cast<std::size_t>(sx) * 3, 3);
                }
            }
        }
    }
    return out;
}

}  // namespace

int ReadExifOrientation(std::span<const std::uint8_t> jpeg) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return 1;
    std::size_t i = 2;
    while (i + 4 <= jpeg.size()) {
        if (jpeg[i] != 0xFF) return 1;
        const std::uint8_t marker = jpeg[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return 1;  // scan or end: metadata is over
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        const std::size_t length = std::size_t{jpeg[i + 2]} << 8 | jpeg[i + 3];
        // The length counts its own two bytes, so the payload is length - 2 bytes from i + 4. The
        // loop condition keeps the subtraction from wrapping.
        if (length < 2 || length > jpeg.size() - i - 2) return 1;
        const std::span<const std::uint8_t> segment = jpeg.subspan(i + 4, length - 2);
        static constexpr std::uint8_t kExif[] = {'E', 'x', 'i', 'f', 0, 0};
        // Other data, such as XMP, also travels in E1 segments, so the marker alone is not enough;
        // those are stepped over.
        if (marker == 0xE1 && segment.size() >= 6 && std::equal(kExif, kExif + 6, segment.begin()))
            return OrientationFromTiff(segment.subspan(6));
        i += 2 + length;
    }
    return 1;
}

TRgbRaster ApplyOrientation(TRgbRaster picture, int orientation) {
    // An empty picture keeps its width and height as they are, even for orientations that swap
    // sides.
    if (picture.IsEmpty()) return picture;
    switch (orientation) {
        case 2:
            return Reorient<2>(picture);
        case 3:
            return Reorient<3>(picture);
        case 4:
            return Reorient<4>(picture);
        case 5:
            return Reorient<5>(picture);
        case 6:
            return Reorient<6>(picture);
        case 7:
            return Reorient<7>(picture);
        case 8:
            return Reorient<8>(picture);
        default:
            return picture;
    }
}

}  // namespace corvantis
