/*
 * Keeps a photo, its zoomed view and the box that view occupies in step, and cuts results from
 * them. Zoom changes pass through ApplyZoom, which rebuilds the view, recentres the box and
 * corrects a running drag; PlaceBox and DragTo then move the box within limits. Crop and Fit
 * render from the view into a separate result that later moves do not touch. Changes are reported
 * to the observer synchronously, so it can be called between the steps of one command.
 */
#include "core/framing/workspace.h"

#include <algorithm>
#include <stdexcept>

namespace corvantis {

TPhotoWorkspace::TPhotoWorkspace(TSize viewport) : viewport_(viewport) {}

void TPhotoWorkspace::Notify(unsigned changes) const {
    if (observer_) observer_(changes);
}

void TPhotoWorkspace::SetView(std::optional<TZoomedView> view) {
    view_ = std::move(view);
    // An empty view leaves the last size in place, so boxSize_ is never zero and
    // ZoomAroundFrameCentre can divide by it.
    if (view_ && !view_->IsEmpty()) boxSize_ = view_->Size();
}

void TPhotoWorkspace::CentreBox() {
    boxPosition_ = {CentredCoordinate(boxPosition_.x, boxSize_.width, viewport_.width),
                    CentredCoordinate(boxPosition_.y, boxSize_.height, viewport_.height)};
}

void TPhotoWorkspace::PlacePhoto(TRgbRaster photo) {
    photo_ = std::make_shared<const TRgbRaster>(std::move(photo));
    SetView(TZoomedView(photo_, photo_->Size()));
    CentreBox();
    Notify(kViewChanged | kBoxChanged);
    // Does nothing when the zoom is already 0; otherwise it rebuilds the view and centres the box
    // a second time, with its own notifications.
    MoveZoomSlider(0);
    zoomEnabled_ = true;
    Notify(kZoomChanged);
}

void TPhotoWorkspace::SwapWorkingPhoto(TRgbRaster photo) {
    // Equal size at an unchanged zoom gives a view of equal size, which is why neither box nor
    // drag needs adjusting. The check comes before any change, so a throw leaves the workspace as
    // it was.
    if (!photo_ || photo.Size() != photo_->Size())
        throw std::invalid_argument("the new photo must take the working photo's place");
    photo_ = std::make_shared<const TRgbRaster>(std::move(photo));
    SetView(TZoomedView(photo_, ZoomedSize(photo_->Size(), zoomPosition_)));
    Notify(kViewChanged);
}

void TPhotoWorkspace::ClearWorkingPhoto() {
    photo_.reset();
    view_.reset();
    zoomPosition_ = 0;
    zoomEnabled_ = false;
    Notify(kViewChanged | kZoomChanged);
}

void TPhotoWorkspace::MoveZoomSlider(int position) {
    if (position == zoomPosition_) return;
    // Set before notifying: an observer that echoes the same position back is stopped by the test
    // above. During that call the view is still the old one.
    zoomPosition_ = position;
    Notify(kZoomChanged);
    ApplyZoom(position);
}

void TPhotoWorkspace::ApplyZoom(int position) {
    if (!photo_) return;
    zoomPosition_ = position;
    // The view comes first because it sets boxSize_, which CentreBox reads; FollowPointer in turn
    // needs the final box position.
    SetView(TZoomedView(photo_, ZoomedSize(photo_->Size(), position)));
    CentreBox();
    FollowPointer();
    Notify(kViewChanged | kBoxChanged);
}

void TPhotoWorkspace::FollowPointer() {
    // With the pointer at 100 and the box moved from 20 to 40, the grab goes from 80 to 60. Left
    // at 80, the next move would shift the box by -20 though the pointer had stayed still.
    if (dragging_) grab_ = {pointer_.x - boxPosition_.x, pointer_.y - boxPosition_.y};
}

TViewStep TPhotoWorkspace::RestoreSize() {
    if (!view_) return TViewStep::NoPhoto;
    MoveZoomSlider(0);
    // Called directly as well, because the slider call does nothing at zoom 0 and a photo dragged
    // aside would then not be recentred.
    ApplyZoom(0);
    return TViewStep::Done;
}

void TPhotoWorkspace::BeginDrag(std::int32_t x, std::int32_t y) {
    dragging_ = true;
    // x and y count from the box's corner, not the viewport's; DragTo takes them the same way.
    grab_ = {x, y};
    pointer_ = {boxPosition_.x + x, boxPosition_.y + y};
}

void TPhotoWorkspace::EndDrag() { dragging_ = false; }

void TPhotoWorkspace::DragTo(std::int32_t x, std::int32_t y) {
    const TDragLimits limits = DragLimits(FrameOrigin(), frameSize_, boxSize_);
    if (!dragging_) return;
    // Must precede the box's move, as x and y are relative to its old position. With the box at 10
    // and a grab at 50, a move to 57 puts the pointer at 67 and asks for a shift of 7; at 17 the
    // grabbed point is under the pointer again.
    pointer_ = {boxPosition_.x + x, boxPosition_.y + y};
    boxPosition_.x = DragAxis(boxPosition_.x, x - grab_.x, limits.minLeft, limits.maxLeft);
    boxPosition_.y = DragAxis(boxPosition_.y, y - grab_.y, limits.minTop, limits.maxTop);
    Notify(kBoxChanged);
}

TViewStep TPhotoWorkspace::Crop() {
    if (!view_) return TViewStep::NoPhoto;
    // The view drawn over a white box-sized scratch, then the frame's area of it copied into a
    // white result: rendered directly, pixel for pixel the same, without the scratch.
    const TPoint offset = CropOffset(FrameOrigin(), boxPosition_);
    TRgbRaster result = TRgbRaster::MakeWhite(resultSize_.width, resultSize_.height);
    // An offset of 20 draws the view at -20, so result column 0 shows box column 20. What the view
    // does not reach stays white.
    view_->RenderStretchedInto(result, {-offset.x, -offset.y}, boxSize_);
    result_ = std::move(result);
    // Recorded now, since the box may move while the result stays.
    resultCovered_ = FrameCovered();
    Notify(kResultChanged);
    return TViewStep::Done;
}

TViewStep TPhotoWorkspace::Fit() {
    if (!view_) return TViewStep::NoPhoto;
    TRgbRaster result = TRgbRaster::MakeWhite(resultSize_.width, resultSize_.height);
    // Stretches the whole view to the result size whatever the box position, without keeping
    // proportions.
    view_->RenderStretchedInto(result, {0, 0}, resultSize_);
    result_ = std::move(result);
    resultCovered_ = !view_->IsEmpty();
    Notify(kResultChanged);
    return TViewStep::Done;
}

void TPhotoWorkspace::DiscardResult() {
    result_.reset();
    Notify(kResultChanged);
}

void TPhotoWorkspace::PlaceBox(TPoint position) {
    const TPoint placed = ClampToDragLimits(position, FrameOrigin(), frameSize_, boxSize_);
    // Compared after clamping, so pushing against a limit sends no notification.
    if (placed == boxPosition_) return;
    boxPosition_ = placed;
    FollowPointer();
    Notify(kBoxChanged);
}

void TPhotoWorkspace::ZoomAroundFrameCentre(int position) {
    if (!photo_ || !zoomEnabled_) return;
    // MoveZoomSlider does not limit its argument, so the range is enforced here.
    position = std::clamp(position, kMinZoom, kMaxZoom);
    if (position == zoomPosition_) return;
    const TSize before = boxSize_;
    // Behind an empty view boxSize_ is a leftover, and fractions taken from it mean nothing; the
    // box then stays where ApplyZoom centred it.
    const bool hadView = view_ && !view_->IsEmpty();
    const TPoint origin = FrameOrigin();
    // The point that stays: the frame's centre, or the pointer that holds the photo.
    const double centreX = dragging_ ? pointer_.x : origin.x + frameSize_.width / 2.0;
    const double centreY = dragging_ ? pointer_.y : origin.y + frameSize_.height / 2.0;
    // Where that point falls in the photo, as a fraction of the view.
    const double u = (centreX - boxPosition_.x) / before.width;
    const double v = (centreY - boxPosition_.y) / before.height;
    MoveZoomSlider(position);
    if (!hadView || !view_ || view_->IsEmpty()) return;
    PlaceBox({round_half_even(centreX - u * boxSize_.width),
              round_half_even(centreY - v * boxSize_.height)});
}

TRgb TPhotoWorkspace::PixelUnderFrame(TPoint p) const {
    if (!view_ || view_->IsEmpty()) return kWhite;
    const TPoint offset = CropOffset(FrameOrigin(), boxPosition_);
    // From frame to view coordinates, the reverse of the shift Crop draws with. Only this one
    // pixel is looked up, nothing is rendered.
    const TPoint at{p.x + offset.x, p.y + offset.y};
    if (at.x < 0 || at.y < 0 || at.x >= view_->Width() || at.y >= view_->Height()) return kWhite;
    const TRgbRaster& photo = view_->Photo();
    return PixelAt(photo, NearestSourceIndex(at.x, photo.Width(), view_->Width()),
                   NearestSourceIndex(at.y, photo.Height(), view_->Height()));
}

bool TPhotoWorkspace::FrameCovered() const {
    // An empty view draws nothing: the box keeps its last size but shows only white.
    return view_ && !view_->IsEmpty() &&
           BoxCoversFrame(boxPosition_, boxSize_, FrameOrigin(), frameSize_);
}

TRgbRaster TPhotoWorkspace::RenderViewport() const {
    TRgbRaster out = TRgbRaster::MakeWhite(viewport_.width, viewport_.height);
    if (view_) view_->RenderInto(out, boxPosition_, {0, 0, view_->Width(), view_->Height()});
    return out;
}

}  // namespace corvantis
