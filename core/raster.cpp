/*
 * Holds RGB pictures in plain arrays and provides nearest-neighbour scaling and clipped copying on
 * them. The factories MakeWhite and MakeUninitialised go through one constructor that checks the
 * size before allocating. DrawStretched scales with Resample into a temporary raster and lets
 * CopyRegion clip it to the destination. Resample in turn prepares index lists and leaves the
 * copying to GatherPixels, which expects them to be in range. Buffers end right after the last
 * pixel, so code here must not read beyond a pixel's three bytes.
 */
#include "raster.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace corvantis {

bool RasterSizeAllowed(std::int64_t width, std::int64_t height) {
    if (width < 0 || height < 0) return false;
    if (width == 0 || height == 0) return true;
    // Integer division gives the exact test without forming width * height. With height 65536 the
    // quotient is 4096, so 4096 columns pass and 4097 do not.
    return width <= kMaxRasterPixels / height;
}

TRgbRaster::TRgbRaster(std::int32_t width, std::int32_t height) {
    // Negative sides are refused here too, before they could turn into huge unsigned byte counts.
    if (!RasterSizeAllowed(width, height)) throw std::length_error("picture size not supported");
    if (width == 0 || height == 0) return;  // empty: no pixels, but the size is kept
    width_ = width;
    height_ = height;
    // new without an initialiser leaves the bytes unset, so whoever asks for the raster must write
    // each pixel before reading it.
    pixels_.reset(new std::uint8_t[ByteCount()]);
}

TRgbRaster TRgbRaster::MakeUninitialised(std::int32_t width, std::int32_t height) {
    TRgbRaster raster(width, height);
    // Puts back the sides the constructor left at 0, so an empty result still reports the
    // requested size, for example 7 x 0.
    if (raster.IsEmpty()) {
        raster.width_ = width;
        raster.height_ = height;
    }
    return raster;
}

TRgbRaster TRgbRaster::MakeWhite(std::int32_t width, std::int32_t height) {
    TRgbRaster raster = MakeUninitialised(width, height);
    // An empty raster has no buffer, so there is nothing to fill. One memset suffices because
    // white is 255 in all three channels.
    if (!raster.IsEmpty()) std::memset(raster.pixels_.get(), 255, raster.ByteCount());
    return raster;
}

TRgbRaster::TRgbRaster(const TRgbRaster& other) : width_(other.width_), height_(other.height_) {
    // Without a buffer in the other raster, only the size is taken over and pixels_ stays null.
    if (other.pixels_) {
        pixels_.reset(new std::uint8_t[other.ByteCount()]);
        std::memcpy(pixels_.get(), other.pixels_.get(), other.ByteCount());
    }
}

TRgbRaster& TRgbRaster::operator=(const TRgbRaster& other) {
    // Builds a full temporary copy and then move-assigns it, which does not call this operator
    // again. If the allocation throws, the old picture is still intact.
    if (this != &other) *this = TRgbRaster(other);
    return *this;
}

// x and y must lie inside the raster; nothing here checks them.
void TRgbRaster::SetPixel(std::int32_t x, std::int32_t y, TRgb colour) {
    std::uint8_t* p = Row(y) + static_cast<std::size_t>(x) * 3;
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
}

bool operator==(const TRgbRaster& a, const TRgbRaster& b) {
    if (a.width_ != b.width_ || a.height_ != b.height_) return false;
    // Sizes are equal at this point, so two empty rasters match without touching their null
    // buffers.
    if (a.IsEmpty()) return true;
    return std::memcmp(a.pixels_.get(), b.pixels_.get(), a.ByteCount()) == 0;
}

TRgb PixelAt(const TRgbRaster& raster, std::int32_t x, std::int32_t y) {
    const std::uint8_t* p = raster.Row(y) + static_cast<std::size_t>(x) * 3;
    return {p[0], p[1], p[2]};
}

std::int32_t NearestSourceIndex(std::int32_t i, std::int32_t sourceLength,
                                std::int32_t destinationLength) {
    // Works in 64 bits because the doubled index times the length can exceed 32 bits. Enlarging 2
    // to 4 gives 2/8, 6/8, 10/8 and 14/8, hence 0, 0, 1, 1: each source pixel is used twice.
    const std::int64_t scaled = (2 * std::int64_t{i} + 1) * sourceLength;
    return static_cast<std::int32_t>(scaled / (2 * std::int64_t{destinationLength}));
}

std::vector<std::int32_t> NearestSourceIndices(std::int32_t first, std::int32_t last,
                                               std::int32_t sourceLength,
                                               std::int32_t destinationLength) {
    std::vector<std::int32_t> indices;
    // An empty or reversed range gives an empty list; without this test the difference below would
    // become a huge unsigned reserve.
    if (last <= first) return indices;
    indices.reserve(static_cast<std::size_t>(last - first));
    for (std::int32_t i = first; i < last; ++i)
        indices.push_back(NearestSourceIndex(i, sourceLength, destinationLength));
    return indices;
}

void GatherPixels(TRgbRaster& destination, TPoint at, const TRgbRaster& source,
                  const std::vector<std::int32_t>& columns, const std::vector<std::int32_t>& rows) {
    if (columns.empty() || rows.empty()) return;
    const std::size_t count = columns.size();
    // True only for a gapless ascending run such as 3, 4, 5. The span test alone would also accept
    // 3, 3, 5, which the duplicate test rejects, and 3, 6, 5, which the order test rejects.
    const bool contiguous = columns.back() - columns.front() + 1 == static_cast<std::int32_t>(count) &&
                            std::is_sorted(columns.begin(), columns.end()) &&
                            std::adjacent_find(columns.begin(), columns.end()) == columns.end();
    std::int32_t y = at.y;
    for (const std::int32_t sourceRow : rows) {
        std::uint8_t* out = destination.Row(y++) + static_cast<std::size_t>(at.x) * 3;
        const std::uint8_t* in = source.Row(sourceRow);
        if (contiguous) {
            // The run maps to one block of bytes starting at its first column: columns 3, 4, 5 are
            // the 9 bytes from offset 9. Scaling to an unchanged width takes this path for each
            // row.
            std::memcpy(out, in + static_cast<std::size_t>(columns.front()) * 3, count * 3);
            continue;
        }
        // The general case allows columns in any order and with repeats, so each pixel is looked
        // up separately.
        for (const std::int32_t column : columns) {
            const std::uint8_t* p = in + static_cast<std::size_t>(column) * 3;
            out[0] = p[0];
            out[1] = p[1];
            out[2] = p[2];
            out += 3;
        }
    }
}

TRgbRaster Resample(const TRgbRaster& source, std::int32_t width, std::int32_t height) {
    TRgbRaster result = TRgbRaster::MakeUninitialised(width, height);
    // Returns before the index lists are built, because a zero side would be their divisor.
    if (result.IsEmpty()) return result;
    // No index is valid in an empty source, so the requested area comes back white instead.
    if (source.IsEmpty()) return TRgbRaster::MakeWhite(width, height);
    GatherPixels(result, {0, 0}, source, NearestSourceIndices(0, width, source.Width(), width),
                 NearestSourceIndices(0, height, source.Height(), height));
    return result;
}

void CopyRegion(TRgbRaster& destination, const TRect& destinationRect, const TRgbRaster& source,
                const TRect& sourceRect) {
    // Shift both rectangles together until each lies inside its own raster.
    const std::int64_t width = std::min(destinationRect.Width(), sourceRect.Width());
    const std::int64_t height = std::min(destinationRect.Height(), sourceRect.Height());
    // The range [first, last) counts from the left edges of both rectangles, which keeps source
    // and destination pixels paired while clipping. For source left 5, destination left -3, width
    // 10 and wide enough rasters, it is [3, 10): source columns 8..14 go to destination columns
    // 0..6.
    std::int64_t first = std::max<std::int64_t>({0, -std::int64_t{sourceRect.left},
                                                  -std::int64_t{destinationRect.left}});
    std::int64_t last = std::min<std::int64_t>(
        {width, std::int64_t{source.Width()} - sourceRect.left,
         std::int64_t{destination.Width()} - destinationRect.left});
    std::int64_t top = std::max<std::int64_t>({0, -std::int64_t{sourceRect.top},
                                                -std::int64_t{destinationRect.top}});
    std::int64_t bottom = std::min<std::int64_t>(
        {height, std::int64_t{source.Height()} - sourceRect.top,
         std::int64_t{destination.Height()} - destinationRect.top});
    // Also catches rectangles that miss their raster entirely or have negative sides, where the
    // byte count below would wrap.
    if (last <= first || bottom <= top) return;
    const std::size_t bytes = static_cast<std::size_t>(last - first) * 3;
    for (std::int64_t j = top; j < bottom; ++j) {
        const std::uint8_t* in = source.Row(static_cast<std::int32_t>(sourceRect.top + j)) +
                                 static_cast<std::size_t>(sourceRect.left + first) * 3;
        std::uint8_t* out = destination.Row(static_cast<std::int32_t>(destinationRect.top + j)) +
                            static_cast<std::size_t>(destinationRect.left + first) * 3;
        // The two spans may share bytes if source and destination are one raster, which memcpy
        // does not permit.
        std::memmove(out, in, bytes);
    }
}

void DrawStretched(TRgbRaster& destination, const TRect& destinationRect, const TRgbRaster& source) {
    // Stops negative sides before Resample, where they would throw, and keeps an empty source from
    // painting the rectangle white.
    if (source.IsEmpty() || destinationRect.Width() <= 0 || destinationRect.Height() <= 0) return;
    const TRgbRaster stretched =
        Resample(source, destinationRect.Width(), destinationRect.Height());
    CopyRegion(destination, destinationRect, stretched,
               {0, 0, stretched.Width(), stretched.Height()});
}

}  // namespace corvantis
