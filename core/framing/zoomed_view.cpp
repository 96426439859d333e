/*
 * Samples a shared photo at a zoomed size without storing the scaled picture. Both render methods
 * clip first, then build lists of source columns and rows for the visible part alone, and
 * GatherPixels copies through those lists. The photo pointer is dereferenced unchecked, so a view
 * needs a non-null photo.
 */
#include "core/framing/zoomed_view.h"

#include <algorithm>

namespace corvantis {

TZoomedView::TZoomedView(std::shared_ptr<const TRgbRaster> photo, TSize size)
    : photo_(std::move(photo)), size_(size) {}

void TZoomedView::RenderInto(TRgbRaster& destination, TPoint at, TRect area) const {
    // Clip the area to the view, then to the destination.
    const std::int32_t left = std::max({area.left, 0, area.left - at.x});
    const std::int32_t top = std::max({area.top, 0, area.top - at.y});
    const std::int32_t right =
        std::min({area.right, size_.width, area.left + (destination.Width() - at.x)});
    const std::int32_t bottom =
        std::min({area.bottom, size_.height, area.top + (destination.Height() - at.y)});
    // A view without width or height ends here too: right or bottom is then at most 0, while left
    // and top are at least 0.
    if (right <= left || bottom <= top || photo_->IsEmpty()) return;
    GatherPixels(destination, {at.x + (left - area.left), at.y + (top - area.top)}, *photo_,
                 NearestSourceIndices(left, right, photo_->Width(), size_.width),
                 NearestSourceIndices(top, bottom, photo_->Height(), size_.height));
}

void TZoomedView::RenderStretchedInto(TRgbRaster& destination, TPoint at, TSize size) const {
    if (IsEmpty() || photo_->IsEmpty()) return;
    // These bounds are in stretched pixels, counted from the stretched picture's own corner; a
    // negative at.x skips the columns left of the destination.
    const std::int32_t left = std::max(0, -at.x);
    const std::int32_t top = std::max(0, -at.y);
    const std::int32_t right = std::min(size.width, destination.Width() - at.x);
    const std::int32_t bottom = std::min(size.height, destination.Height() - at.y);
    if (right <= left || bottom <= top) return;
    // Stretched pixel -> view pixel -> photo pixel, the two nearest-neighbour steps composed.
    std::vector<std::int32_t> columns = NearestSourceIndices(left, right, size_.width, size.width);
    // Kept as two roundings: going straight from stretched size to photo size could pick a
    // neighbouring pixel and differ from resampling the view itself.
    for (std::int32_t& c : columns) c = NearestSourceIndex(c, photo_->Width(), size_.width);
    std::vector<std::int32_t> rows = NearestSourceIndices(top, bottom, size_.height, size.height);
    for (std::int32_t& r : rows) r = NearestSourceIndex(r, photo_->Height(), size_.height);
    GatherPixels(destination, {at.x + left, at.y + top}, *photo_, columns, rows);
}

// Allocates every pixel of the view, unlike the render methods, whose cost follows the visible
// part.
TRgbRaster TZoomedView::Materialise() const { return Resample(*photo_, size_.width, size_.height); }

}  // namespace corvantis
