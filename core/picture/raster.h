// 24-bit RGB pictures and the nearest-neighbour operations the workspace is built on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace corvantis {

struct TRgb {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    friend bool operator==(const TRgb&, const TRgb&) = default;
};

inline constexpr TRgb kWhite{255, 255, 255};

struct TPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

// Left, top, right, bottom; right and bottom exclusive.
struct TRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::int32_t Width() const { return right - left; }
    std::int32_t Height() const { return bottom - top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

// Largest picture the program holds: 256 megapixels (768 MB of pixels). Anything larger is
// refused before memory is allocated, so a hostile header cannot exhaust the machine.
inline constexpr std::int64_t kMaxRasterPixels = std::int64_t{1} << 28;

// True when width x height is non-negative and within kMaxRasterPixels (overflow-safe).
bool RasterSizeAllowed(std::int64_t width, std::int64_t height);

// A 24-bit RGB picture; rows are packed R, G, B bytes, top row first, no padding.
// Copies are deep. A raster with a zero side is empty and holds no pixels.
class TRgbRaster {
  public:
    TRgbRaster() = default;
    TRgbRaster(const TRgbRaster& other);
    TRgbRaster& operator=(const TRgbRaster& other);
    TRgbRaster(TRgbRaster&&) noexcept = default;
    TRgbRaster& operator=(TRgbRaster&&) noexcept = default;

    // All pixels white. Throws std::length_error when the size is not allowed.
    static TRgbRaster MakeWhite(std::int32_t width, std::int32_t height);
    // Pixels left unset, for producers that write every pixel (decoders, resamplers).
    static TRgbRaster MakeUninitialised(std::int32_t width, std::int32_t height);

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    TSize Size() const { return {width_, height_}; }
    bool IsEmpty() const { return width_ == 0 || height_ == 0; }
    std::size_t RowBytes() const { return static_cast<std::size_t>(width_) * 3; }
    std::size_t ByteCount() const { return RowBytes() * static_cast<std::size_t>(height_); }

    std::uint8_t* Row(std::int32_t y) {
        return pixels_.get() + RowBytes() * static_cast<std::size_t>(y);
    }
    const std::uint8_t* Row(std::int32_t y) const {
        return pixels_.get() + RowBytes() * static_cast<std::size_t>(y);
    }
    std::uint8_t* Data() { return pixels_.get(); }
    const std::uint8_t* Data() const { return pixels_.get(); }

    void SetPixel(std::int32_t x, std::int32_t y, TRgb colour);

    friend bool operator==(const TRgbRaster& a, const TRgbRaster& b);

  private:
    TRgbRaster(std::int32_t width, std::int32_t height);

    // One byte past the pixels, so that a pixel can be read as four bytes wherever it lies.
    static constexpr std::size_t kSlackBytes = 1;

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    struct TFree {
        void operator()(std::uint8_t* p) const;
    };
    std::unique_ptr<std::uint8_t[], TFree> pixels_;
};

// 0 <= x < width, 0 <= y < height.
TRgb PixelAt(const TRgbRaster& raster, std::int32_t x, std::int32_t y);

// Source index for destination index i of a nearest-neighbour scale from sourceLength to
// destinationLength: the source pixel under the destination pixel's centre, always in range.
std::int32_t NearestSourceIndex(std::int32_t i, std::int32_t sourceLength,
                                std::int32_t destinationLength);

// Source indices for destination indices [first, last) of a scale from sourceLength to
// destinationLength.
std::vector<std::int32_t> NearestSourceIndices(std::int32_t first, std::int32_t last,
                                               std::int32_t sourceLength,
                                               std::int32_t destinationLength);

// Nearest-neighbour scale; a zero width or height gives an empty raster.
TRgbRaster Resample(const TRgbRaster& source, std::int32_t width, std::int32_t height);

// Pixel-for-pixel copy between same-sized rectangles; source pixels outside the source and
// destination pixels outside the destination are skipped, so skipped destinations keep their
// colour.
void CopyRegion(TRgbRaster& destination, const TRect& destinationRect, const TRgbRaster& source,
                const TRect& sourceRect);

// Draws source stretched to the rectangle (Resample then CopyRegion); an empty source draws
// nothing.
void DrawStretched(TRgbRaster& destination, const TRect& destinationRect, const TRgbRaster& source);

// Copies source pixels at (columns[i], rows[j]) to destination (at.x + i, at.y + j) for every
// i, j. Indices must lie inside the source and the target area inside the destination.
void GatherPixels(TRgbRaster& destination, TPoint at, const TRgbRaster& source,
                  const std::vector<std::int32_t>& columns, const std::vector<std::int32_t>& rows);

}  // namespace corvantis
