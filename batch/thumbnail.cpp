/*
 * Makes small JPEG previews from a decoded picture or from a JPEG file. Both ways end in the same
 * step, which shrinks the picture into the box and encodes it. A file first passes through
 * reading, reduced decoding and turning upright, so the box is applied to the picture as it is
 * viewed. A file that can't be read or decoded gives an empty result.
 */
#include "batch/thumbnail.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "core/files/file_io.h"
#include "core/session/intake.h"
#include "core/picture/jpeg_codec.h"
#include "core/picture/orientation.h"

namespace corvantis {
namespace {

constexpr int kThumbnailQuality = 85;

// Where destination column (or row) i of n starts in a source of length s.
std::int32_t Start(std::int32_t i, std::int32_t s, std::int32_t n) {
    // Neighbouring ranges share their boundary, so no source pixel is missed or counted twice: s =
    // 10, n = 4 gives starts 0, 2, 5, 7 and end 10. The product is taken in 64 bits because i * s
    // can exceed 32.
    return static_cast<std::int32_t>(std::int64_t{i} * s / n);
}

}  // namespace

TRgbRaster ShrinkToFit(const TRgbRaster& picture, TSize box) {
    if (picture.IsEmpty() || (picture.Width() <= box.width && picture.Height() <= box.height))
        return picture;
    // The larger reduction of the two directions, at least one pixel each way.
    const double scale =
        std::min(double(box.width) / picture.Width(), double(box.height) / picture.Height());
    // Truncation could reach 0 on a very long picture: 10000 x 10 in a 200 x 280 box has scale
    // 0.02 and height 0.2, raised to 1. Neither side exceeds the source's, so every block below
    // holds at least one pixel and count is never 0.
    const std::int32_t w = std::max(1, static_cast<std::int32_t>(picture.Width() * scale));
    const std::int32_t h = std::max(1, static_cast<std::int32_t>(picture.Height() * scale));
    TRgbRaster shrunk = TRgbRaster::MakeUninitialised(w, h);
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(w) * 3);
    for (std::int32_t y = 0; y < h; ++y) {
        const std::int32_t top = Start(y, picture.Height(), h);
        const std::int32_t bottom = Start(y + 1, picture.Height(), h);
        std::fill(sums.begin(), sums.end(), 0u);
        for (std::int32_t sy = top; sy < bottom; ++sy) {
            const std::uint8_t* row = picture.Row(sy);
            for (std::int32_t x = 0; x < w; ++x) {
                const std::int32_t left = Start(x, picture.Width(), w);
                const std::int32_t right = Start(x + 1, picture.Width(), w);
                for (std::int32_t sx = left; sx < right; ++sx)
                    for (int c = 0; c < 3; ++c) sums[x * 3 + c] += row[sx * 3 + c];
            }
        }
        std::uint8_t* out = shrunk.Row(y);
        for (std::int32_t x = 0; x < w; ++x) {
            const std::uint32_t count = static_cast<std::uint32_t>(
                (bottom - top) * (Start(x + 1, picture.Width(), w) - Start(x, picture.Width(), w)));
            // Adding half the count rounds to nearest: a sum of 7 over 4 pixels gives 2, not 1.
            for (int c = 0; c < 3; ++c)
                out[x * 3 + c] = static_cast<std::uint8_t>((sums[x * 3 + c] + count / 2) / count);
        }
    }
    return shrunk;
}

std::vector<std::uint8_t> ThumbnailJpeg(const TRgbRaster& picture) {
    return EncodeJpeg(ShrinkToFit(picture, kThumbnailSize), kThumbnailQuality);
}

std::vector<std::uint8_t> ThumbnailOfJpegFile(const std::filesystem::path& path) {
    static constexpr std::uint8_t kJpegStart[] = {0xFF, 0xD8};
    std::vector<std::uint8_t> bytes;
    if (ReadRegularFile(path, bytes, kMaxPhotoFileBytes, kJpegStart) != TReadResult::Read ||
        bytes.empty())
        return {};
    try {
        // Turned a quarter, the picture's height becomes its width: enough both ways.
        const std::int32_t side = std::max(kThumbnailSize.width, kThumbnailSize.height);
        TRgbRaster reduced = DecodeJpegReduced(bytes, {side, side});
        // The orientation is read from the file's bytes, so this must come before they are
        // released.
        const int orientation = ReadExifOrientation(bytes);
        ReleaseBuffer(bytes);
        return ThumbnailJpeg(ApplyOrientation(std::move(reduced), orientation));
    } catch (const EJpegError&) {
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return {};
}

}  // namespace corvantis
