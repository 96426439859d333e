#include "core/session/words.h"

#include <gtest/gtest.h>

#include "core/framing/auto_framing.h"
#include "tests/support.h"

namespace corvantis {
namespace {

// A 400 x 560 photo at its own size, its box at (8, 0) under the frame at (21, 14): photo
// coordinates are result coordinates plus (13, 14).
class CropWordsTest : public testing::Test {
  protected:
    void Crop(TRgb wall, THead head) {
        workspace.PlacePhoto(test::SolidRaster(400, 560, wall));
        workspace.Crop();
        accepted.faces = {{100, 100, 200, 200}};
        accepted.head = head;
    }
    std::string Notice() const {
        return CropNotice(JudgeWorkspaceResult(workspace), workspace.ResultSize(), face,
                          workspace.ZoomPosition(), HeadInCrop(workspace, accepted));
    }

    test::TScriptedUi ui;
    TPhotoWorkspace workspace;
    TAcceptedPhoto accepted;
    std::optional<TFaceMeasures> face = [] {
        TFaceMeasures sharp;
        sharp.sharpness = 500;
        sharp.brightness = 120;
        return sharp;
    }();
};

constexpr TRgb kBlue{30, 60, 200};

// Where the head sits in the result: 120 wide, its crown 40 below the top, is what the format
// asks; the limits are 15, 90 and 150 pixels.
TEST_F(CropWordsTest, HeadPlaceInTheResult) {
    struct Case {
        const char* name;
        THead head;  // photo coordinates
        std::string hint;
    };
    const Case cases[] = {
        {"as the format asks", {53, 173, 54, 254}, ""},
        {"crown 14 below the top", {53, 173, 28, 254}, "头顶离照片上边太近，请把照片往下移一些"},
        {"crown cut off", {53, 173, 0, 254}, "头顶离照片上边太近，请把照片往下移一些"},
        {"151 wide", {33, 184, 54, 254}, "头像太大，请把照片缩小一些"},
        {"89 wide", {63, 152, 54, 254}, "头像太小，请把照片放大一些"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Crop(kBlue, c.head);
        EXPECT_EQ(Notice(), "背景：蓝色，可以裁剪保存" + (c.hint.empty() ? "" : "；" + c.hint));
    }
}

// Zoomed out to half the size, the same head is half as wide in the result.
TEST_F(CropWordsTest, HeadFollowsTheZoom) {
    Crop(kBlue, {50, 330, 100, 500});  // 280 wide at the photo's own size
    EXPECT_EQ(Notice(), "背景：蓝色，可以裁剪保存；头像太大，请把照片缩小一些");
    workspace.MoveZoomSlider(-10);  // 200 x 280, centred under the frame
    workspace.Crop();
    const THead head = *HeadInCrop(workspace, accepted);
    EXPECT_DOUBLE_EQ(head.left, 25);
    EXPECT_DOUBLE_EQ(head.Width(), 140);
    EXPECT_DOUBLE_EQ(head.top, 50);
    EXPECT_EQ(Notice(), "背景：蓝色，可以裁剪保存");
    // Nothing shown, or no face: no head to place.
    workspace.MoveZoomSlider(-20);
    EXPECT_FALSE(HeadInCrop(workspace, accepted));
    workspace.MoveZoomSlider(0);
    accepted.faces.clear();
    EXPECT_FALSE(HeadInCrop(workspace, accepted));
}

TEST_F(CropWordsTest, WallOfAnotherColourSaysWhatToDo) {
    Crop({55, 140, 150}, {53, 173, 54, 254});
    const std::string words =
        "背景不是蓝、红或白色单色，不能保存；请在蓝、红或白色单色墙前拍照，或在头后挂白纸";
    EXPECT_EQ(Notice(), words);
    // The same words without a face to measure.
    face.reset();
    EXPECT_EQ(Notice(), words);
}

// A crop that took white from around the photo says so once: the hint that white is cut into
// the photo is not added to words that already say it.
TEST_F(CropWordsTest, UncoveredFrameIsSaidOnce) {
    struct Case {
        const char* name;
        int zoom;
        int drag;  // pixels the photo is dragged right, the last move overshooting the frame
        std::string words;
    };
    const Case cases[] = {
        {"one white column on the left", 0, 14, "照片没有盖满裁剪框，有白色边框，不能保存"},
        {"white all round", -20, 0, "框的底部是白色：照片太小或没有盖满框的下部"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        face->sharpness = 500;
        Crop(kBlue, {53, 173, 54, 254});
        workspace.MoveZoomSlider(c.zoom);
        workspace.BeginDrag(0, 0);
        workspace.DragTo(c.drag, 0);
        workspace.EndDrag();
        workspace.Crop();
        const TFrameVerdict verdict = JudgeWorkspaceResult(workspace);
        ASSERT_FALSE(verdict.frameCovered);
        EXPECT_EQ(CropHints(verdict, face, workspace.ZoomPosition()).front(),
                  THint::FrameNotCovered);
        EXPECT_EQ(Notice(), c.words);
        // Another hint still follows the words.
        face->sharpness = 0;
        EXPECT_EQ(Notice(), c.words + "；照片不够清晰");
    }
}

TEST_F(CropWordsTest, AnotherPersonComesBeforeWhereTheHeadSits) {
    Crop(kBlue, {33, 184, 28, 254});
    face->severalPeople = true;
    EXPECT_EQ(CropHints(JudgeWorkspaceResult(workspace), face, 0, HeadInCrop(workspace, accepted)),
              (std::vector<THint>{THint::SeveralFaces, THint::CrownNearTop, THint::HeadTooWide}));
    EXPECT_EQ(Notice(), "背景：蓝色，可以裁剪保存；照片中有多个人脸，报名照只能有本人一人");
}

TEST(StatusWords, SavedNoticeNamesTheSizeAndTheQuality) {
    struct Case {
        std::uintmax_t bytes;
        int quality;
        std::string text;
    };
    const Case cases[] = {
        {30729, 94, "已保存：30.0 KB，JPEG 质量 94"},  // the largest a save writes
        {29747, 96, "已保存：29.0 KB，JPEG 质量 96"},  // 29.05 KB rounds down
        {29748, 96, "已保存：29.1 KB，JPEG 质量 96"}, {512, 100, "已保存：0.5 KB，JPEG 质量 100"},
        {40000, 2, "已保存：39.1 KB，JPEG 质量 2"},  // nothing fitted: quality 2, over the limit
    };
    for (const Case& c : cases) {
        TSaveReport report(TSaveResult::Saved);
        report.bytes = c.bytes;
        report.quality = c.quality;
        EXPECT_EQ(SavedNotice(report), c.text) << c.bytes;
    }
    EXPECT_EQ(SavedNotice(TSaveResult::Cancelled), "");
}

}  // namespace
}  // namespace corvantis
