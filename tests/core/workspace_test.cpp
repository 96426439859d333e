#include "core/framing/workspace.h"
#include "core/session/words.h"

#include <gtest/gtest.h>

#include "tests/support.h"

namespace corvantis {
namespace {

using test::PositionRaster;
using test::TScriptedUi;
using test::TShownMessage;

// The literal definitions, built the slow way, to hold the fast paths against.
TRgbRaster ReferenceView(const TPhotoWorkspace& w) {
    const TSize size = w.View()->Size();
    return Resample(*w.WorkingPhoto(), size.width, size.height);
}

TRgbRaster ReferenceViewport(const TPhotoWorkspace& w) {
    TRgbRaster canvas = TRgbRaster::MakeWhite(w.ViewportSize().width, w.ViewportSize().height);
    if (!w.View()) return canvas;
    const TRgbRaster view = ReferenceView(w);
    const TPoint at = w.BoxPosition();
    CopyRegion(canvas, {at.x, at.y, at.x + view.Width(), at.y + view.Height()}, view,
               {0, 0, view.Width(), view.Height()});
    return canvas;
}

TRgbRaster ReferenceCrop(const TPhotoWorkspace& w) {
    const TSize box = w.BoxSize();
    TRgbRaster scratch = TRgbRaster::MakeWhite(box.width, box.height);
    DrawStretched(scratch, {0, 0, box.width, box.height}, ReferenceView(w));
    const TPoint s = CropOffset(w.FrameOrigin(), w.BoxPosition());
    TRgbRaster result = TRgbRaster::MakeWhite(200, 280);
    CopyRegion(result, {0, 0, 200, 280}, scratch, {s.x, s.y, s.x + 200, s.y + 280});
    return result;
}

TRgbRaster ReferenceFit(const TPhotoWorkspace& w) {
    TRgbRaster result = TRgbRaster::MakeWhite(200, 280);
    DrawStretched(result, {0, 0, 200, 280}, ReferenceView(w));
    return result;
}

void DragBy(TPhotoWorkspace& w, int dx, int dy) {
    w.BeginDrag(50, 50);
    w.DragTo(50 + dx, 50 + dy);
    w.EndDrag();
}

class WorkspaceTest : public testing::Test {
  protected:
    TPhotoWorkspace workspace;
};

TEST_F(WorkspaceTest, StartState) {
    EXPECT_EQ(workspace.FrameOrigin(), (TPoint{21, 14}));
    EXPECT_EQ(workspace.BoxPosition(), (TPoint{8, 0}));
    EXPECT_EQ(workspace.BoxSize(), (TSize{241, 289}));
    EXPECT_FALSE(workspace.ZoomEnabled());
    EXPECT_EQ(workspace.ZoomPosition(), 0);
    EXPECT_FALSE(workspace.View());
    EXPECT_FALSE(workspace.Result());
}

TEST_F(WorkspaceTest, PlacementCentresOnlyWhereSmaller) {
    struct Case {
        const char* name;
        TSize first;
        TSize second;
        TPoint expected;
    };
    const Case cases[] = {
        {"small photo centred", {100, 100}, {100, 100}, {71, 104}},
        {"large first photo keeps start position", {640, 480}, {640, 480}, {8, 0}},
        {"wide photo centred vertically only", {640, 100}, {640, 100}, {8, 104}},
        {"large photo keeps where the last one was", {100, 100}, {640, 480}, {71, 104}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPhotoWorkspace w;
        w.PlacePhoto(PositionRaster(c.first.width, c.first.height));
        w.PlacePhoto(PositionRaster(c.second.width, c.second.height));
        EXPECT_EQ(w.BoxPosition(), c.expected);
        EXPECT_EQ(w.BoxSize(), c.second);
        EXPECT_TRUE(w.ZoomEnabled());
    }
}

TEST_F(WorkspaceTest, ZoomViewMatchesResampleEverywhere) {
    workspace.PlacePhoto(PositionRaster(300, 400));
    for (const int z : {20, 7, 1, -1, -10, -19, 0}) {
        SCOPED_TRACE(z);
        workspace.MoveZoomSlider(z);
        ASSERT_EQ(workspace.View()->Size(), ZoomedSize({300, 400}, z));
        EXPECT_EQ(workspace.View()->Materialise(), ReferenceView(workspace));
        EXPECT_EQ(workspace.RenderViewport(), ReferenceViewport(workspace));
        EXPECT_EQ(workspace.BoxSize(), workspace.View()->Size());
    }
    EXPECT_EQ(workspace.View()->Materialise(), PositionRaster(300, 400));
}

TEST_F(WorkspaceTest, ZoomCentresSmallViewsAndKeepsTheCornerOfLargeOnes) {
    workspace.PlacePhoto(PositionRaster(300, 400));
    DragBy(workspace, -20, -30);
    const TPoint dragged = workspace.BoxPosition();
    workspace.MoveZoomSlider(10);  // 450 x 600: still larger, grows from its top-left corner
    EXPECT_EQ(workspace.BoxPosition(), dragged);
    workspace.MoveZoomSlider(-10);  // 150 x 200: centred
    EXPECT_EQ(workspace.BoxPosition(), (TPoint{46, 54}));
}

TEST_F(WorkspaceTest, ZoomMinusTwentyShowsNothingAndCropsWhite) {
    workspace.PlacePhoto(PositionRaster(300, 400));
    workspace.MoveZoomSlider(-19);
    const TSize last = workspace.BoxSize();
    workspace.MoveZoomSlider(-20);
    EXPECT_TRUE(workspace.View()->IsEmpty());
    EXPECT_EQ(workspace.BoxSize(), last);
    EXPECT_EQ(workspace.RenderViewport(), TRgbRaster::MakeWhite(242, 309));
    workspace.Crop();
    EXPECT_EQ(*workspace.Result(), TRgbRaster::MakeWhite(200, 280));
    workspace.Fit();
    EXPECT_EQ(*workspace.Result(), TRgbRaster::MakeWhite(200, 280));
}

TEST_F(WorkspaceTest, SliderRunsZoomOnlyOnARealChange) {
    workspace.PlacePhoto(PositionRaster(300, 400));
    int zooms = 0;
    workspace.SetObserver([&](unsigned changes) { zooms += (changes & kViewChanged) ? 1 : 0; });
    workspace.MoveZoomSlider(0);
    EXPECT_EQ(zooms, 0);
    workspace.MoveZoomSlider(5);
    EXPECT_EQ(zooms, 1);
    // A new photo with the slider off zero resets it with one zoom, as a user's move would.
    zooms = 0;
    workspace.PlacePhoto(PositionRaster(100, 100));
    EXPECT_EQ(workspace.ZoomPosition(), 0);
    EXPECT_EQ(workspace.BoxSize(), (TSize{100, 100}));
    EXPECT_EQ(workspace.BoxPosition(), (TPoint{71, 104}));
    EXPECT_EQ(zooms, 2);  // the placement itself and the reset
}

TEST_F(WorkspaceTest, RestoreSizeReturnsToTheOwnSize) {
    workspace.PlacePhoto(PositionRaster(100, 100));
    workspace.MoveZoomSlider(14);
    EXPECT_EQ(workspace.RestoreSize(), TViewStep::Done);
    EXPECT_EQ(workspace.ZoomPosition(), 0);
    EXPECT_EQ(workspace.BoxSize(), (TSize{100, 100}));
    EXPECT_EQ(workspace.BoxPosition(), (TPoint{71, 104}));
}

TEST_F(WorkspaceTest, DragOvershootsOnceThenSettlesOnTheLimit) {
    workspace.PlacePhoto(PositionRaster(400, 500));  // box at (8, 0); min left -179, max left 21
    workspace.BeginDrag(10, 10);
    workspace.DragTo(40, 10);
    EXPECT_EQ(workspace.BoxPosition().x, 38);
    // Coordinates are measured from the moved box, so the same offset means "one more".
    workspace.DragTo(11, 10);
    EXPECT_EQ(workspace.BoxPosition().x, 21);
    workspace.DragTo(10, 9);  // no horizontal motion: left stays, top moves up
    EXPECT_EQ(workspace.BoxPosition(), (TPoint{21, -1}));
    workspace.EndDrag();
    workspace.DragTo(100, 100);  // not dragging any more
    EXPECT_EQ(workspace.BoxPosition(), (TPoint{21, -1}));
}

// A zoom while the button is held (the wheel) keeps the photo's point under the pointer there,
// and the drag goes on from it; so does any other change of the box during the drag.
TEST_F(WorkspaceTest, ZoomDuringADragKeepsThePhotoUnderThePointer) {
    workspace.PlacePhoto(PositionRaster(1200, 900));  // box at (8, 0)
    workspace.BeginDrag(100, 120);                    // the pointer at (108, 120)
    workspace.ZoomAroundFrameCentre(6);               // 1560 x 1170
    // Photo pixel (100, 120) is view pixel (130, 156): under the pointer still.
    const TPoint box = workspace.BoxPosition();
    EXPECT_EQ(box, (TPoint{108 - 130, 120 - 156}));
    // The pointer moves one pixel right: one pixel, not the box's jump.
    workspace.DragTo(108 + 1 - box.x, 120 - box.y);
    EXPECT_EQ(workspace.BoxPosition(), (TPoint{box.x + 1, box.y}));
    // The slider's own zoom grows the photo from its corner; the next move is still one pixel.
    workspace.MoveZoomSlider(4);
    const TPoint grown = workspace.BoxPosition();
    workspace.DragTo(109 - grown.x, 120 + 1 - grown.y);
    EXPECT_EQ(workspace.BoxPosition(), (TPoint{grown.x, grown.y + 1}));
    // Placed elsewhere (the keys, the automatic framing): the same.
    workspace.PlaceBox({-300, -200});
    workspace.DragTo(109 + 2 - (-300), 121 - (-200));
    EXPECT_EQ(workspace.BoxPosition(), (TPoint{-298, -200}));
    workspace.EndDrag();
    // Without a drag the wheel zooms about the frame's centre, as before.
    workspace.PlaceBox({-100, -100});
    workspace.ZoomAroundFrameCentre(0);  // 1200 x 900; frame centre (121, 154)
    EXPECT_EQ(workspace.BoxPosition(),
              (TPoint{round_half_even(121 - (121 + 100) * 1200.0 / 1440),
                      round_half_even(154 - (154 + 100) * 900.0 / 1080)}));
}

TEST_F(WorkspaceTest, DragWithoutAPhotoStillMovesTheEmptyBox) {
    workspace.BeginDrag(0, 0);
    workspace.DragTo(5, 0);
    EXPECT_EQ(workspace.BoxPosition().x, 13);
}

TEST_F(WorkspaceTest, CropCopiesTheFrameAreaOfTheBox) {
    workspace.PlacePhoto(PositionRaster(640, 480));
    DragBy(workspace, -58, -20);  // (8, 0) -> (-50, -20)
    ASSERT_EQ(workspace.BoxPosition(), (TPoint{-50, -20}));
    workspace.Crop();
    const TRgbRaster& result = *workspace.Result();
    EXPECT_EQ(PixelAt(result, 0, 0), PixelAt(*workspace.WorkingPhoto(), 71, 34));
    EXPECT_EQ(result, ReferenceCrop(workspace));
}

TEST_F(WorkspaceTest, CropMatchesTheDefinitionAcrossZoomsAndPositions) {
    workspace.PlacePhoto(PositionRaster(330, 410));
    for (const int z : {-15, -5, 0, 3, 20}) {
        for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{{0, 0}, {-40, -25}, {15, 9}}) {
            SCOPED_TRACE(testing::Message() << "zoom " << z << " drag " << dx << "," << dy);
            workspace.MoveZoomSlider(z);
            DragBy(workspace, dx, dy);
            workspace.Crop();
            ASSERT_EQ(*workspace.Result(), ReferenceCrop(workspace));
            workspace.Fit();
            ASSERT_EQ(*workspace.Result(), ReferenceFit(workspace));
        }
    }
}

TEST_F(WorkspaceTest, UncoveredPartsOfACropArePureWhite) {
    workspace.PlacePhoto(test::SolidRaster(100, 100, {0, 0, 0}));  // box at (71, 104)
    workspace.Crop();
    const TRgbRaster& result = *workspace.Result();
    EXPECT_EQ(PixelAt(result, 0, 0), kWhite);             // left of and above the photo
    EXPECT_EQ(PixelAt(result, 50, 90), (TRgb{0, 0, 0}));  // the photo's top-left corner
    EXPECT_EQ(PixelAt(result, 149, 189), (TRgb{0, 0, 0}));
    EXPECT_EQ(PixelAt(result, 150, 190), kWhite);
    EXPECT_EQ(PixelAt(result, 199, 279), kWhite);
}

TEST_F(WorkspaceTest, FitSqueezesTheWholeView) {
    workspace.PlacePhoto(PositionRaster(400, 200));
    workspace.Fit();
    EXPECT_EQ(*workspace.Result(), Resample(PositionRaster(400, 200), 200, 280));
}

TEST_F(WorkspaceTest, CommandsWithoutAPhotoAskForOneAndChangeNothing) {
    EXPECT_EQ(workspace.RestoreSize(), TViewStep::NoPhoto);
    EXPECT_EQ(workspace.Crop(), TViewStep::NoPhoto);
    EXPECT_EQ(workspace.Fit(), TViewStep::NoPhoto);
    EXPECT_EQ(NoPhotoMessage(), (TMessage{"请先读取照片！", "错误提示", TMessageKind::Error}));
    EXPECT_FALSE(workspace.Result());
    EXPECT_EQ(workspace.BoxPosition(), (TPoint{8, 0}));
}

TEST_F(WorkspaceTest, ClearingThePhotoKeepsTheBoxAndTheResult) {
    workspace.PlacePhoto(PositionRaster(100, 100));
    workspace.MoveZoomSlider(4);
    workspace.Crop();
    workspace.ClearWorkingPhoto();
    EXPECT_FALSE(workspace.View());
    EXPECT_FALSE(workspace.WorkingPhoto());
    EXPECT_FALSE(workspace.ZoomEnabled());
    EXPECT_EQ(workspace.ZoomPosition(), 0);
    EXPECT_EQ(workspace.BoxSize(), (TSize{120, 120}));
    EXPECT_TRUE(workspace.Result());
    EXPECT_EQ(workspace.Crop(), TViewStep::NoPhoto);
    EXPECT_EQ(workspace.RenderViewport(), TRgbRaster::MakeWhite(242, 309));
}

TEST_F(WorkspaceTest, ANewPhotoKeepsTheEarlierResult) {
    workspace.PlacePhoto(PositionRaster(300, 400));
    workspace.Crop();
    const TRgbRaster before = *workspace.Result();
    workspace.PlacePhoto(PositionRaster(100, 100));
    EXPECT_EQ(*workspace.Result(), before);
    workspace.DiscardResult();
    EXPECT_FALSE(workspace.Result());
}

// The keys and the automatic framing move the box exactly, never past the drag limits.
TEST_F(WorkspaceTest, PlaceBoxStaysWithinTheDragLimits) {
    workspace.PlacePhoto(PositionRaster(400, 500));  // limits: left -179..21, top -206..14
    struct Case {
        const char* name;
        TPoint wanted;
        TPoint placed;
    };
    const Case cases[] = {
        {"inside", {-10, -20}, {-10, -20}},
        {"past the left and top limits", {50, 40}, {21, 14}},
        {"past the right and bottom limits", {-500, -500}, {-179, -206}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        workspace.PlaceBox(c.wanted);
        EXPECT_EQ(workspace.BoxPosition(), c.placed);
    }
    // A box narrower than the frame stays inside it.
    workspace.PlacePhoto(PositionRaster(100, 500));
    workspace.PlaceBox({0, 0});
    EXPECT_EQ(workspace.BoxPosition().x, 21);
    workspace.PlaceBox({300, 0});
    EXPECT_EQ(workspace.BoxPosition().x, 121);
}

// Zooming from the frame's centre keeps the photo's point there, the way viewers zoom.
TEST_F(WorkspaceTest, ZoomAroundTheFrameCentreKeepsThePointUnderIt) {
    workspace.PlacePhoto(PositionRaster(1000, 1200));
    workspace.PlaceBox({-300, -400});
    const double cx = 21 + 100, cy = 14 + 140;
    auto pointUnderCentre = [&] {
        const TSize view = workspace.BoxSize();
        const TPoint box = workspace.BoxPosition();
        return std::pair((cx - box.x) / view.width, (cy - box.y) / view.height);
    };
    const auto before = pointUnderCentre();
    for (const int z : {1, 2, 3, 2, -5}) {
        SCOPED_TRACE(z);
        workspace.ZoomAroundFrameCentre(z);
        EXPECT_EQ(workspace.ZoomPosition(), z);
        const auto now = pointUnderCentre();
        EXPECT_NEAR(now.first, before.first, 1.0 / workspace.BoxSize().width);
        EXPECT_NEAR(now.second, before.second, 1.0 / workspace.BoxSize().height);
    }
    // Near the photo's corner the drag limits win.
    workspace.PlaceBox({21, 14});
    workspace.ZoomAroundFrameCentre(-10);
    EXPECT_EQ(workspace.BoxPosition(), (TPoint{21, 14}));
    // Past the slider's ends nothing happens.
    workspace.ZoomAroundFrameCentre(20);
    workspace.ZoomAroundFrameCentre(21);
    EXPECT_EQ(workspace.ZoomPosition(), 20);
}

}  // namespace
}  // namespace corvantis
