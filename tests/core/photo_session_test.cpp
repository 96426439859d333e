#include "core/session/photo_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "core/picture/jpeg_codec.h"
#include "core/session/words.h"
#include "tests/support.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

// A name in the temporary folder no other run of this test uses.
fs::path TempPath(const std::string& name) {
    const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
    return fs::temp_directory_path() / ("photo-session-" + std::to_string(tick) + "-" + name);
}

class PhotoSessionTest : public testing::Test {
  protected:
    TFaceDetector faces{CORVANTIS_CASCADE_DIR};
    TFaceDetector eyes{CORVANTIS_CASCADE_DIR, kEyeCascadeFileName};
    TPhotoSession session{faces, eyes};
};

// ---- one rule for the save and the live marks

struct TRuleCase {
    const char* name;
    TRgbRaster photo;
    TPoint box;  // where the photo box is placed (kept within the drag limits)
    TSaveVerdict expected;
};

class SaveRuleTest : public PhotoSessionTest, public testing::WithParamInterface<TRuleCase> {};

TRgbRaster BlueWithRedCorner() {
    TRgbRaster photo = test::SolidRaster(300, 400, {20, 40, 210});
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) photo.SetPixel(x, y, {220, 20, 20});
    return photo;
}

// What the marks say of a crop made now is what the save says of that crop once made.
TEST_P(SaveRuleTest, MarksBeforeTheCropSayWhatTheSaveSays) {
    const TRuleCase& c = GetParam();
    session.Workspace().PlacePhoto(c.photo);
    session.Workspace().PlaceBox(c.box);
    EXPECT_EQ(SaveVerdict(session.FrameVerdictNow()), c.expected);
    ASSERT_EQ(session.Crop(), TViewStep::Done);
    const TSaveCheck expected = c.expected == TSaveVerdict::Passes ? TSaveCheck::Passes
                                : c.expected == TSaveVerdict::BadBackground
                                    ? TSaveCheck::BadBackground
                                    : TSaveCheck::WhiteBorder;
    EXPECT_EQ(session.Check(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Crops, SaveRuleTest,
    testing::Values(
        TRuleCase{
            "blue_wall", test::SolidRaster(300, 400, {20, 40, 210}), {0, 0}, TSaveVerdict::Passes},
        TRuleCase{"grey_wall",
                  test::SolidRaster(300, 400, {128, 128, 128}),
                  {0, 0},
                  TSaveVerdict::BadBackground},
        TRuleCase{"red_corner", BlueWithRedCorner(), {21, 14}, TSaveVerdict::BadBackground},
        // A photo smaller than the frame: white all round, its bottom too.
        TRuleCase{"small_photo",
                  test::SolidRaster(100, 100, {20, 40, 210}),
                  {71, 104},
                  TSaveVerdict::WhiteBorder},
        // Lower than the frame, at its top: the wall is blue, the bottom rows white.
        TRuleCase{"bottom_uncovered",
                  test::SolidRaster(300, 275, {20, 40, 210}),
                  {0, 14},
                  TSaveVerdict::WhiteBorder}),
    [](const testing::TestParamInfo<TRuleCase>& info) { return std::string(info.param.name); });

// ---- the steps of one photo

TEST_F(PhotoSessionTest, AnotherPersonIsMeasuredAndHinted) {
    const fs::path folder = TempPath("group");
    fs::create_directories(folder);
    test::WriteFile(folder / "group.jpg", EncodeJpeg(test::TwoPeoplePhoto(), 92));
    ASSERT_TRUE(session.OpenFile(folder / "group.jpg").Accepted());
    fs::remove_all(folder);
    ASSERT_TRUE(session.Face());
    EXPECT_TRUE(session.Face()->severalPeople);
    ASSERT_TRUE(session.AutoFrame());
    ASSERT_EQ(session.Crop(), TViewStep::Done);
    const std::vector<THint> hints = session.Hints().result;
    EXPECT_NE(std::find(hints.begin(), hints.end(), THint::SeveralFaces), hints.end());

    // One person, and a false face on the suit: no other person.
    ASSERT_TRUE(session.OpenFile(test::FixturePath("portrait.jpg")).Accepted());
    EXPECT_FALSE(session.Face()->severalPeople);
}

TEST_F(PhotoSessionTest, RefusalsAreOutcomesNotMessages) {
    EXPECT_FALSE(session.AutoFrame());
    EXPECT_EQ(session.Crop(), TViewStep::NoPhoto);
    EXPECT_EQ(session.Check(), TSaveCheck::NoResult);
    const TIntakeOutcome noFace = session.OpenFile(test::FixturePath("no-face.jpg"));
    EXPECT_EQ(noFace.result, TIntakeResult::NoFace);
    EXPECT_EQ(IntakeMessage(noFace),
              (TMessage{kNoFaceMessage, kErrorCaption, TMessageKind::Error}));
    EXPECT_FALSE(session.Face());
    EXPECT_FALSE(session.CanAutoFrame());
    EXPECT_EQ(session.OpenBytes({}).result, TIntakeResult::TooSmall);
}

// The working photo replaced (as a new background will replace it): the framing stays, the crop
// is cut from the new pixels and the face is measured on them.
TEST_F(PhotoSessionTest, AdoptedWorkingPhotoKeepsTheFraming) {
    EXPECT_THROW(session.AdoptWorkingPhoto(test::SolidRaster(10, 10, kWhite)),
                 std::invalid_argument);
    ASSERT_TRUE(session.OpenFile(test::FixturePath("portrait.jpg")).Accepted());
    ASSERT_TRUE(session.AutoFrame());
    const TPhotoWorkspace& w = session.Workspace();
    const int zoom = w.ZoomPosition();
    const TPoint box = w.BoxPosition();
    const double brightness = session.Face()->brightness;

    TRgbRaster darker = *w.WorkingPhoto();
    for (std::size_t i = 0; i < darker.ByteCount(); ++i) darker.Data()[i] /= 2;
    const TRgbRaster expected = darker;
    session.AdoptWorkingPhoto(std::move(darker));
    EXPECT_EQ(*w.WorkingPhoto(), expected);
    EXPECT_EQ(w.ZoomPosition(), zoom);
    EXPECT_EQ(w.BoxPosition(), box);
    EXPECT_LT(session.Face()->brightness, brightness * 0.6);
    ASSERT_EQ(session.Crop(), TViewStep::Done);
    EXPECT_EQ(PixelAt(*w.Result(), 100, 140), w.PixelUnderFrame({100, 140}));

    EXPECT_THROW(session.AdoptWorkingPhoto(test::SolidRaster(10, 10, kWhite)),
                 std::invalid_argument);
}

TEST_F(PhotoSessionTest, ARefusedSaveWritesNothingAndDropsTheResult) {
    session.Workspace().PlacePhoto(test::SolidRaster(300, 400, {128, 128, 128}));
    ASSERT_EQ(session.Crop(), TViewStep::Done);
    const fs::path target = TempPath("refused.jpg");
    int codes = 0;
    const TSaveReport saved = session.SaveTo(target, [&](const fs::path&) { return ++codes > 0; });
    EXPECT_EQ(saved.result, TSaveResult::BadBackground);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(codes, 0);
    EXPECT_FALSE(session.Workspace().Result());
}

TEST(ResultName, TheOneEnding) {
    EXPECT_EQ(ResultFileName(PathFromUtf8("照片/me.jpg")), PathFromUtf8("me_报名照.jpg"));
    EXPECT_EQ(ResultFileName({}), PathFromUtf8("报名照.jpg"));
    EXPECT_EQ(ProposedSaveName(PathFromUtf8("照片/me.jpg")), PathFromUtf8("照片/me_报名照.jpg"));
}

}  // namespace
}  // namespace corvantis
