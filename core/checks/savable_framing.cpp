/*
 * Finds a framing close to the chosen one that would pass the save's checks, without making a
 * crop. JudgeFraming maps the few sample points straight back to photo pixels and lets JudgeFrame
 * apply the usual rule. KeepSavable runs it on the chosen framing first, then on nearby zooms and
 * nudges, and keeps the cheapest change that passes.
 */
#include "core/checks/savable_framing.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "core/picture/geometry.h"

namespace corvantis {

TFrameVerdict JudgeFraming(const TRgbRaster& photo, TPoint frameOrigin, TSize frame,
                           const TFraming& f) {
    const TSize view = ZoomedSize(photo.Size(), f.zoom);
    const TPoint offset = CropOffset(frameOrigin, f.box);
    // An empty view reads white everywhere and counts as uncovered, so it cannot pass.
    const bool empty = view.width == 0 || view.height == 0;
    // As the workspace shows the view: the nearest photo pixel, white beyond the view.
    TFrameVerdict verdict = JudgeFrame(frame, [&](TPoint p) {
        const TPoint at{p.x + offset.x, p.y + offset.y};
        if (empty || at.x < 0 || at.y < 0 || at.x >= view.width || at.y >= view.height)
            return kWhite;
        return PixelAt(photo, NearestSourceIndex(at.x, photo.Width(), view.width),
                       NearestSourceIndex(at.y, photo.Height(), view.height));
    });
    // JudgeFrame leaves frameCovered true, so it must be set before anyone asks Passes().
    verdict.frameCovered = !empty && BoxCoversFrame(f.box, view, frameOrigin, frame);
    return verdict;
}

TSavableFraming KeepSavable(const TRgbRaster& photo, const THead& head, TPoint frameOrigin,
                            TSize frame, const TFraming& chosen) {
    if (JudgeFraming(photo, frameOrigin, frame, chosen).Passes()) return {chosen, true};
    const double target = kTargetHeadWidth * frame.width / 200.0;
    // If the chosen head is already 18 pixels off at width 200, candidates may be 18 off too; if
    // it is 5 off, they may be 12.
    const double sizeSlack =
        std::max(12.0 * frame.width / 200.0, std::abs(chosen.headWidth - target));
    std::optional<TFraming> best;
    int bestCost = 0;
    // The chosen zoom first, then one step either way, then two: ties go to the nearer zoom.
    for (int step = 0; step <= 2 * kSavableZoomSteps; ++step) {
        // Steps 0, 1, 2, 3, 4 give 0, -1, 1, -2, 2.
        const int dz = step % 2 ? -(step + 1) / 2 : step / 2;
        const int zoom = chosen.zoom + dz;
        if (zoom <= kMinZoom || zoom > kMaxZoom) continue;
        for (int dy = -kSavableNudge; dy <= kSavableNudge; ++dy)
            for (int dx = -kSavableNudge; dx <= kSavableNudge; ++dx) {
                // A zoom step costs as much as three pixels of nudge: moving by (1, 1) costs 2 and
                // beats it.
                const int cost = std::abs(dx) + std::abs(dy) + 3 * std::abs(dz);
                // Equal costs keep the earlier find, and dearer candidates are dropped before any
                // framing or sampling is done.
                if (best && cost >= bestCost) continue;
                const TFraming f = FrameHeadAtZoom(photo.Size(), head, frameOrigin, frame, zoom,
                                                   {dx, dy});
                // A chosen framing that fills the frame is never traded for one that does not.
                if ((chosen.fillsFrame && !f.fillsFrame) ||
                    std::abs(f.headWidth - target) > sizeSlack)
                    continue;
                if (!JudgeFraming(photo, frameOrigin, frame, f).Passes()) continue;
                best = f;
                bestCost = cost;
            }
    }
    // The caller gets its own framing back, marked as not savable.
    if (!best) return {chosen, false};
    best->sizeKeptForCover = chosen.sizeKeptForCover;
    return {*best, true};
}

}  // namespace corvantis
