#include "core/crop_notice.h"

#include <gtest/gtest.h>

#include "tests/support.h"

namespace corvantis {
namespace {

// A 400 x 560 photo at its own size, its box at (8, 0) under the frame at (21, 14): photo
// coordinates are result coordinates plus (13, 14).
class CropNoticeTest : public testing::Test {
  protected:
    void Crop(TRgb wall, THead head) {
        workspace.PlacePhoto(test::SolidRaster(400, 560, wall));
        workspace.Crop();
        accepted.faces = {{100, 100, 200, 200}};
        accepted.head = head;
    }
    std::string Notice() const { return CropNotice(workspace, accepted, face); }

    test::TScriptedUi ui;
    TPhotoWorkspace workspace{ui};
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
TEST_F(CropNoticeTest, HeadPlaceInTheResult) {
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
TEST_F(CropNoticeTest, HeadFollowsTheZoom) {
    Crop(kBlue, {50, 330, 100, 500});  // 280 wide at the photo's own size
    EXPECT_EQ(Notice(), "背景：蓝色，可以裁剪保存；头像太大，请把照片缩小一些");
    workspace.MoveZoomSlider(-10);  // 200 x 280, centred under the frame
    workspace.Crop();
    EXPECT_EQ(Notice(), "背景：蓝色，可以裁剪保存");
}

TEST_F(CropNoticeTest, WallOfAnotherColourSaysWhatToDo) {
    Crop({55, 140, 150}, {53, 173, 54, 254});
    EXPECT_EQ(Notice(),
              "背景不是蓝、红或白色单色，不能保存；请在蓝色、红色或白色的单色墙前拍照，或在头后挂"
              "一张白纸");
    // The same words without a face to measure.
    face.reset();
    EXPECT_EQ(Notice(),
              "背景不是蓝、红或白色单色，不能保存；请在蓝色、红色或白色的单色墙前拍照，或在头后挂"
              "一张白纸");
}

TEST_F(CropNoticeTest, AnotherPersonComesBeforeWhereTheHeadSits) {
    Crop(kBlue, {33, 184, 28, 254});
    face->severalPeople = true;
    EXPECT_EQ(CropHints(workspace, accepted, face),
              (std::vector<THint>{THint::SeveralFaces, THint::CrownNearTop, THint::HeadTooWide}));
    EXPECT_EQ(Notice(), "背景：蓝色，可以裁剪保存；照片中有多个人脸，报名照只能有本人一人");
}

}  // namespace
}  // namespace corvantis
