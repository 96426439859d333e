// The photo as the zoom shows it, without building it: pixel (x, y) of a view of size w x h is
// the pixel Resample(photo, w, h) would have there, computed only where it is asked for.
#pragma once

#include <memory>

#include "core/picture/raster.h"

namespace corvantis {

class TZoomedView {
  public:
    TZoomedView(std::shared_ptr<const TRgbRaster> photo, TSize size);

    std::int32_t Width() const { return size_.width; }
    std::int32_t Height() const { return size_.height; }
    TSize Size() const { return size_; }
    bool IsEmpty() const { return size_.width == 0 || size_.height == 0; }
    const TRgbRaster& Photo() const { return *photo_; }

    // Writes the view pixels of area (view coordinates) to destination with area's top-left at
    // `at`; whatever falls outside the view or the destination is left untouched.
    void RenderInto(TRgbRaster& destination, TPoint at, TRect area) const;

    // Writes the view stretched to size (as Resample(view, size) would) to destination at `at`,
    // clipped to the destination; an empty view writes nothing.
    void RenderStretchedInto(TRgbRaster& destination, TPoint at, TSize size) const;

    // The whole view as a raster: exactly Resample(photo, width, height).
    TRgbRaster Materialise() const;

  private:
    std::shared_ptr<const TRgbRaster> photo_;
    TSize size_;
};

}  // namespace corvantis
