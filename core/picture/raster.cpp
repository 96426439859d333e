/*
 * Stores RGB pictures and scales, copies and compares them by whole rows where possible. Each
 * non-empty raster gets its buffer from AllocatePixels, one slack byte longer than its pixels, and
 * TFree releases it. Scaling runs from DrawStretched through Resample, which computes source
 * columns and rows with NearestSourceIndices, to GatherPixels, which moves the bytes. GatherPixels
 * trusts its indices and does no clipping; CopyRegion is the function that clips. The slack byte
 * ties allocation to GatherRow, whose four-byte reads depend on it.
 */
#include "core/picture/raster.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace corvantis {

namespace {

// A photo's pixels are touched for the first time right after allocation. Faulting 36 MB in
// 4 KB pages costs more than decoding it on some virtual machines, so on Linux large buffers
// ask for 2 MB pages (transparent huge pages, where the system allows them).
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// From 8 MB up, rounding to whole 2 MB pages adds less than a quarter to the request; for small
// buffers it could multiply it.
constexpr std::size_t kHugeThreshold = std::size_t{8} << 20;

std::uint8_t* AllocatePixels(std::size_t bytes) {
    void* p = nullptr;
#ifdef __linux__
    if (bytes >= kHugeThreshold) {
        // The size passed to aligned_alloc should be a multiple of the alignment, so it is rounded
        // up. A 12-megapixel photo asks for 36,000,001 bytes and gets 18 pages, 37,748,736 bytes.
        const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        p = std::aligned_alloc(kHugePage, rounded);
        if (p) madvise(p, rounded, MADV_HUGEPAGE);  // a hint: failure only costs speed
    } else {
        p = std::malloc(bytes);
    }
#else
    p = std::malloc(bytes);
#endif
    // Both allocation routes report failure with null, so this one test serves them all and
    // callers never see a null buffer.
    if (!p) throw std::bad_alloc();
    return static_cast<std::uint8_t*>(p);
}

}  // namespace

// Must stay the counterpart of AllocatePixels: memory from malloc and aligned_alloc is released
// with free, and delete[] would be undefined.
void TRgbRaster::TFree::operator()(std::uint8_t* p) const { std::free(p); }

bool RasterSizeAllowed(std::int64_t width, std::int64_t height) {
    if (width < 0 || height < 0) return false;
    // Zero sides must be accepted before the division below, which would otherwise divide by zero.
    if (width == 0 || height == 0) return true;
    // Dividing the limit avoids a product that could overflow. For height 16384 the quotient is
    // 16384, so a 16384 x 16384 picture just fits and a width of 16385 is refused.
    return width <= kMaxRasterPixels / height;
}

TRgbRaster::TRgbRaster(std::int32_t width, std::int32_t height) {
    if (!RasterSizeAllowed(width, height)) throw std::length_error("picture size not supported");
    if (width == 0 || height == 0) return;  // empty: no pixels, but the size is kept
    width_ = width;
    height_ = height;
    pixels_.reset(AllocatePixels(ByteCount() + kSlackBytes));
}

TRgbRaster TRgbRaster::MakeUninitialised(std::int32_t width, std::int32_t height) {
    TRgbRaster raster(width, height);
    // The constructor leaves both sides at 0 when either is 0. Restoring them here lets a 0 x 5
    // raster still report height 5, and operator== tells it from a 0 x 0 one.
    if (raster.IsEmpty()) {
        raster.width_ = width;
        raster.height_ = height;
    }
    return raster;
}

TRgbRaster TRgbRaster::MakeWhite(std::int32_t width, std::int32_t height) {
    TRgbRaster raster = MakeUninitialised(width, height);
    if (!raster.IsEmpty()) std::memset(raster.pixels_.get(), 255, raster.ByteCount());
    return raster;
}

TRgbRaster::TRgbRaster(const TRgbRaster& other) : width_(other.width_), height_(other.height_) {
    if (other.pixels_) {
        pixels_.reset(AllocatePixels(other.ByteCount() + kSlackBytes));
        // The slack byte is allocated again but not copied: its value carries no meaning, it only
        // has to be readable.
        std::memcpy(pixels_.get(), other.pixels_.get(), other.ByteCount());
    }
}

TRgbRaster& TRgbRaster::operator=(const TRgbRaster& other) {
    // The copy is completed before the move replaces anything, so a failed allocation leaves this
    // raster unchanged. The self test merely saves a needless deep copy.
    if (this != &other) *this = TRgbRaster(other);
    return *this;
}

// Coordinates are not checked; a position outside the raster writes to unrelated memory or to
// another row.
void TRgbRaster::SetPixel(std::int32_t x, std::int32_t y, TRgb colour) {
    std::uint8_t* p = Row(y) + static_cast<std::size_t>(x) * 3;
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
}

bool operator==(const TRgbRaster& a, const TRgbRaster& b) {
    if (a.width_ != b.width_ || a.height_ != b.height_) return false;
    if (a.IsEmpty()) return true;
    // Only ByteCount() bytes are compared, because the slack byte is never set and could differ
    // between equal pictures.
    return std::memcmp(a.pixels_.get(), b.pixels_.get(), a.ByteCount()) == 0;
}

TRgb PixelAt(const TRgbRaster& raster, std::int32_t x, std::int32_t y) {
    const std::uint8_t* p = raster.Row(y) + static_cast<std::size_t>(x) * 3;
    return {p[0], p[1], p[2]};
}

std::int32_t NearestSourceIndex(std::int32_t i, std::int32_t sourceLength,
                                std::int32_t destinationLength) {
    // The centre of destination pixel i is (i + 1/2) * source / destination, doubled here to stay
    // in integers. Scaling 10 to 4 gives 10/8, 30/8, 50/8, 70/8, hence 1, 3, 6, 8. The largest i
    // yields less than sourceLength, so no clamp is needed. destinationLength must not be 0.
    const std::int64_t scaled = (2 * std::int64_t{i} + 1) * sourceLength;
    return static_cast<std::int32_t>(scaled / (2 * std::int64_t{destinationLength}));
}

std::vector<std::int32_t> NearestSourceIndices(std::int32_t first, std::int32_t last,
                                               std::int32_t sourceLength,
                                               std::int32_t destinationLength) {
    std::vector<std::int32_t> indices;
    if (last <= first) return indices;
    indices.reserve(static_cast<std::size_t>(last - first));
    for (std::int32_t i = first; i < last; ++i)
        indices.push_back(NearestSourceIndex(i, sourceLength, destinationLength));
    return indices;
}

namespace {

// Pixel addresses are multiples of three from the start and often unaligned for a 32-bit word;
// memcpy makes the access valid where a pointer cast would not be.
std::uint32_t Load4(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void Store4(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// out[i] = in[offsets[i]] for three-byte pixels. Pixels are read as four bytes (the slack byte
// after every raster's pixels keeps the last read in bounds); on little-endian machines four
// pixels are packed into three four-byte words.
void GatherRow(std::uint8_t* out, const std::uint8_t* in, const std::vector<std::size_t>& offsets) {
    const std::size_t count = offsets.size();
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 4 <= count; i += 4, out += 12) {
            const std::uint32_t a = Load4(in + offsets[i]), b = Load4(in + offsets[i + 1]);
            const std::uint32_t c = Load4(in + offsets[i + 2]), d = Load4(in + offsets[i + 3]);
            // In a little-endian word the first byte is the lowest, so a holds R, G, B and a
            // foreign fourth byte. The mask drops that byte and b's R takes its place. The next
            // word takes b's G, B and c's R, G; the last takes c's B and all of d.
            Store4(out, (a & 0xFFFFFFu) | (b << 24));
            Store4(out + 4, ((b >> 8) & 0xFFFFu) | (c << 16));
            Store4(out + 8, ((c >> 16) & 0xFFu) | (d << 8));
        }
    }
    // Takes the last one to three pixels, or the whole row on other byte orders, with exact
    // three-byte copies.
    for (; i < count; ++i, out += 3) std::memcpy(out, in + offsets[i], 3);
}

}  // namespace

void GatherPixels(TRgbRaster& destination, TPoint at, const TRgbRaster& source,
                  const std::vector<std::int32_t>& columns, const std::vector<std::int32_t>& rows) {
    if (columns.empty() || rows.empty()) return;
    const std::size_t count = columns.size();
    const std::size_t rowBytes = count * 3;
    // All three tests are needed: 5, 9, 7 matches the span but is unsorted, and 5, 5, 7 matches it
    // and is sorted but repeats a column. Only 5, 6, 7 passes and can be copied as one block.
    const bool contiguous =
        columns.back() - columns.front() + 1 == static_cast<std::int32_t>(count) &&
        std::is_sorted(columns.begin(), columns.end()) &&
        std::adjacent_find(columns.begin(), columns.end()) == columns.end();
    std::vector<std::size_t> offsets(count);
    for (std::size_t i = 0; i < count; ++i) offsets[i] = static_cast<std::size_t>(columns[i]) * 3;
    const std::uint8_t* previous = nullptr;
    // No valid source row is -1, so the first pass never takes the branch that reads previous
    // while it is null.
    std::int32_t previousRow = -1;
    std::int32_t y = at.y;
    for (std::size_t j = 0; j < rows.size(); ++j) {
        const std::int32_t sourceRow = rows[j];
#if defined(__GNUC__) || defined(__clang__)
        // Shrinking jumps between source rows faster than the hardware prefetcher follows.
        if (j + 1 < rows.size() && rows[j + 1] != sourceRow) {
            // Repeated rows are excluded by the test above because they are copied from the
            // destination, not read from the source again.
            const std::uint8_t* next = source.Row(rows[j + 1]);
            for (std::size_t b = offsets.front(); b <= offsets.back(); b += 64)
                __builtin_prefetch(next + b);
        }
#endif
        std::uint8_t* out = destination.Row(y++) + static_cast<std::size_t>(at.x) * 3;
        const std::uint8_t* in = source.Row(sourceRow);
        if (sourceRow == previousRow) {
            std::memcpy(out, previous, rowBytes);  // enlarging repeats whole rows
        } else if (contiguous) {
            std::memcpy(out, in + offsets.front(), rowBytes);
        } else {
            GatherRow(out, in, offsets);
        }
        previous = out;
        previousRow = sourceRow;
    }
}

TRgbRaster Resample(const TRgbRaster& source, std::int32_t width, std::int32_t height) {
    TRgbRaster result = TRgbRaster::MakeUninitialised(width, height);
    // Must come before the index computation, which would divide by a zero length. An empty source
    // is handled next, since it has no valid index to offer; the result is then white.
    if (result.IsEmpty()) return result;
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
    // first and last are offsets from the left edge of both rectangles, so one clip serves both.
    // With 100-pixel-wide rasters, width 50, source left -10 and destination left 70, first is 10
    // and last is min(50, 110, 30) = 30: source columns 0..19 land on 80..99.
    std::int64_t first = std::max<std::int64_t>(
        {0, -std::int64_t{sourceRect.left}, -std::int64_t{destinationRect.left}});
    std::int64_t last =
        std::min<std::int64_t>({width, std::int64_t{source.Width()} - sourceRect.left,
                                std::int64_t{destination.Width()} - destinationRect.left});
    std::int64_t top = std::max<std::int64_t>(
        {0, -std::int64_t{sourceRect.top}, -std::int64_t{destinationRect.top}});
    std::int64_t bottom =
        std::min<std::int64_t>({height, std::int64_t{source.Height()} - sourceRect.top,
                                std::int64_t{destination.Height()} - destinationRect.top});
    if (last <= first || bottom <= top) return;
    const std::size_t bytes = static_cast<std::size_t>(last - first) * 3;
    for (std::int64_t j = top; j < bottom; ++j) {
        const std::uint8_t* in = source.Row(static_cast<std::int32_t>(sourceRect.top + j)) +
                                 static_cast<std::size_t>(sourceRect.left + first) * 3;
        std::uint8_t* out = destination.Row(static_cast<std::int32_t>(destinationRect.top + j)) +
                            static_cast<std::size_t>(destinationRect.left + first) * 3;
        // memmove allows the two spans of a row to overlap, which can happen when both arguments
        // are the same raster.
        std::memmove(out, in, bytes);
    }
}

void DrawStretched(TRgbRaster& destination, const TRect& destinationRect,
                   const TRgbRaster& source) {
    if (source.IsEmpty() || destinationRect.Width() <= 0 || destinationRect.Height() <= 0) return;
    // The whole rectangle is scaled before clipping, so memory and time follow its full size even
    // if little of it is visible, and a size over the raster limit throws.
    const TRgbRaster stretched =
        Resample(source, destinationRect.Width(), destinationRect.Height());
    CopyRegion(destination, destinationRect, stretched,
               {0, 0, stretched.Width(), stretched.Height()});
}

}  // namespace corvantis
