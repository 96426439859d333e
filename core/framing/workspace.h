// The framing state: a photo moved and scaled under a fixed frame, and the result cut from it.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "core/picture/geometry.h"
#include "core/picture/raster.h"
#include "core/framing/zoomed_view.h"

namespace corvantis {

inline constexpr TSize kViewportSize{242, 309};
inline constexpr TSize kStandardSize{200, 280};
inline constexpr int kMinZoom = -20;
inline constexpr int kMaxZoom = 20;

// What a command that needs a shown photo did: done, or nothing for want of a photo (the caller
// tells the user; the workspace speaks to no one).
enum class TViewStep { Done, NoPhoto };

// What changed, so the window knows what to repaint; values combine as bit flags.
enum TChange : unsigned {
    kViewChanged = 1,    // view pixels (zoom, new or removed photo)
    kBoxChanged = 2,     // photo box position or size
    kZoomChanged = 4,    // zoom position or enabled state
    kResultChanged = 8,  // result made or discarded
};

class TPhotoWorkspace {
  public:
    explicit TPhotoWorkspace(TSize viewport = kViewportSize);

    // Called once per change with the TChange flags that apply.
    void SetObserver(std::function<void(unsigned)> observer) { observer_ = std::move(observer); }
    void SetFrameSize(TSize size) { frameSize_ = size; }
    void SetResultSize(TSize size) { resultSize_ = size; }

    void PlacePhoto(TRgbRaster photo);
    // Puts photo, of the working photo's size, in its place, keeping the zoom and the box where
    // they are (a background replaced, say); the result stays. Throws std::invalid_argument
    // without a working photo or for a photo of another size.
    void SwapWorkingPhoto(TRgbRaster photo);
    void ClearWorkingPhoto();
    // The slider moved to position: runs ApplyZoom only when the position really changes.
    void MoveZoomSlider(int position);
    void ApplyZoom(int position);
    TViewStep RestoreSize();
    void BeginDrag(std::int32_t x, std::int32_t y);
    void DragTo(std::int32_t x, std::int32_t y);
    void EndDrag();
    TViewStep Crop();
    TViewStep Fit();
    void DiscardResult();

    // Moves the photo box to position, kept within the drag limits (for a box narrower or lower
    // than the frame, within the frame). For the automatic framing, the keys and the wheel.
    void PlaceBox(TPoint position);
    // Zooms to position keeping the point of the photo under the frame's centre where it is, as
    // far as the drag limits allow; during a drag, the point under the pointer instead.
    void ZoomAroundFrameCentre(int position);
    // The pixel a crop made now would hold at p (frame coordinates): the view's pixel there, or
    // white where the photo does not reach.
    TRgb PixelUnderFrame(TPoint p) const;
    // Whether a crop made now would take every pixel from the photo, none from the white around it.
    bool FrameCovered() const;
    // Whether the result was made that way (a fit of a shown photo always is).
    bool ResultCoversFrame() const { return result_ && resultCovered_; }

    const TRgbRaster* WorkingPhoto() const { return photo_.get(); }
    // The same, shared: kept by whoever needs it after another photo takes its place.
    std::shared_ptr<const TRgbRaster> SharedWorkingPhoto() const { return photo_; }
    const std::optional<TZoomedView>& View() const { return view_; }
    const std::optional<TRgbRaster>& Result() const { return result_; }
    TPoint BoxPosition() const { return boxPosition_; }
    TSize BoxSize() const { return boxSize_; }
    TSize ViewportSize() const { return viewport_; }
    TSize FrameSize() const { return frameSize_; }
    TSize ResultSize() const { return resultSize_; }
    TPoint FrameOrigin() const { return corvantis::FrameOrigin(viewport_, frameSize_); }
    int ZoomPosition() const { return zoomPosition_; }
    bool ZoomEnabled() const { return zoomEnabled_; }
    bool Dragging() const { return dragging_; }

    // What the viewport shows: white, with the view at the box position, clipped.
    TRgbRaster RenderViewport() const;

  private:
    // During a drag, after the box moved or changed size by anything but the drag itself: the
    // grab point becomes the pointer's place in the box, so the next move goes on from there.
    void FollowPointer();
    void SetView(std::optional<TZoomedView> view);
    void CentreBox();
    void Notify(unsigned changes) const;

    std::function<void(unsigned)> observer_;
    TSize viewport_;
    TSize frameSize_ = kStandardSize;
    TSize resultSize_ = kStandardSize;
    std::shared_ptr<const TRgbRaster> photo_;
    std::optional<TZoomedView> view_;
    TPoint boxPosition_{8, 0};
    TSize boxSize_{241, 289};
    int zoomPosition_ = 0;
    bool zoomEnabled_ = false;
    bool dragging_ = false;
    TPoint grab_;
    TPoint pointer_;  // viewport coordinates of the pointer at the last press or move of a drag
    std::optional<TRgbRaster> result_;
    bool resultCovered_ = false;
};

}  // namespace corvantis
