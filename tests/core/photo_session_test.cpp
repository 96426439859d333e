#include "core/session/photo_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "core/checks/photo_hints.h"
#include "core/picture/area_reduction.h"
#include "core/picture/jpeg_codec.h"
#include "core/session/words.h"
#include "tests/support.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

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

// Dark glasses: the face is found, its eyes are not, and the band where they are is far darker
// than the cheeks. Such a result is never ready to hand in; the same face without them is.
TEST_F(PhotoSessionTest, DarkGlassesAreNeverReadyToHandIn) {
    const TRgbRaster photo = DecodeJpeg(test::ReadFile(test::FixturePath("astronaut-blue.jpg")));
    ASSERT_TRUE(session.OpenBytes(EncodeJpeg(photo, 95)).Accepted());
    ASSERT_TRUE(session.AutoFrame());
    ASSERT_EQ(session.Crop(), TViewStep::Done);
    EXPECT_FALSE(session.Face()->darkGlasses);
    EXPECT_EQ(session.Hints().verdict.tier, TTier::Ready);

    // Two dark lenses over the eyes, 30 to 45 % down the face box.
    const TFaceBox face = *LargestFace(session.Accepted().faces);
    TRgbRaster glasses = photo;
    for (int y = face.y + face.height * 32 / 100; y < face.y + face.height * 44 / 100; ++y)
        for (int x = face.x + face.width * 20 / 100; x < face.x + face.width * 80 / 100; ++x) {
            const int percent = (x - face.x) * 100 / face.width;
            if (percent < 46 || percent >= 54) glasses.SetPixel(x, y, {18, 18, 22});
        }
    ASSERT_TRUE(session.OpenBytes(EncodeJpeg(glasses, 95)).Accepted());
    ASSERT_FALSE(session.Accepted().eyes);
    EXPECT_TRUE(session.Face()->darkGlasses);
    ASSERT_TRUE(session.AutoFrame());
    ASSERT_EQ(session.Crop(), TViewStep::Done);
    const TVerdict verdict = session.Hints().verdict;
    EXPECT_NE(verdict.tier, TTier::Ready);
    EXPECT_NE(std::find(verdict.findings.begin(), verdict.findings.end(), THint::NoEyes),
              verdict.findings.end());
}

TEST_F(PhotoSessionTest, AnotherPersonIsMeasuredAndHinted) {
    const test::TTestFolder folder("group");
    test::WriteFile(folder / "group.jpg", EncodeJpeg(test::TwoPeoplePhoto(), 92));
    ASSERT_TRUE(session.OpenFile(folder / "group.jpg").Accepted());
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

TEST_F(PhotoSessionTest, ARefusedSaveWritesNothingAndDropsTheResult) {
    session.Workspace().PlacePhoto(test::SolidRaster(300, 400, {128, 128, 128}));
    ASSERT_EQ(session.Crop(), TViewStep::Done);
    const test::TTestFolder folder("refused");
    const fs::path target = folder / "refused.jpg";
    int codes = 0;
    TSaveRequest request;
    request.path = target;
    request.addCode = [&](const fs::path&) { return ++codes > 0; };
    const TSaveReport saved = session.SaveTo(request);
    EXPECT_EQ(saved.result, TSaveResult::BadBackground);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(codes, 0);
    EXPECT_FALSE(session.Workspace().Result());
}

// ---- 换背景

// One model for every test here: loading it is the slow part.
TPersonSeparator& Model() {
    static TPersonSeparator separator{fs::path(CORVANTIS_CASCADE_DIR)};
    return separator;
}

class ReplaceTest : public testing::Test {
  protected:
    TFaceDetector faces{CORVANTIS_CASCADE_DIR};
    TFaceDetector eyes{CORVANTIS_CASCADE_DIR, kEyeCascadeFileName};
    TPhotoSession session{faces, eyes, &Model()};

    // The pixels, the zoom and the box: what a failed step must leave as it was.
    struct TState {
        TSize photo;
        std::vector<std::uint8_t> pixels;
        int zoom;
        TPoint box;
        friend bool operator==(const TState&, const TState&) = default;
    };
    TState State() const {
        const TRgbRaster& p = *session.Workspace().WorkingPhoto();
        std::vector<std::uint8_t> pixels;
        for (int y = 0; y < p.Height(); ++y)
            pixels.insert(pixels.end(), p.Row(y), p.Row(y) + 3 * p.Width());
        return {p.Size(), pixels, session.Workspace().ZoomPosition(),
                session.Workspace().BoxPosition()};
    }
};

// The portrait before a grey studio wall with shadows, which the save refuses as it is: on blue it
// is framed as asked and saved, and the result says it was cut from a replaced photo.
TEST_F(ReplaceTest, AReplacedPhotoIsFramedAndPassesTheSave) {
    ASSERT_TRUE(session.OpenFile(test::FixturePath("hopper.jpg")).Accepted());
    session.AutoFrame();
    session.Crop();
    ASSERT_NE(session.Check(), TSaveCheck::Passes);  // its own wall does not pass

    const TReplaceOutcome outcome = session.ReplaceBackground(TBackdrop::Blue);
    ASSERT_EQ(outcome.result, TReplaceResult::Replaced);
    EXPECT_EQ(session.ReplacedBackdrop(), TBackdrop::Blue);
    ASSERT_TRUE(outcome.framing);
    EXPECT_NEAR(outcome.framing->headWidth, 120, 12);
    EXPECT_NEAR(outcome.framing->headTop, 40, 6);
    EXPECT_NEAR(outcome.framing->headCentreX, 100, 8);
    EXPECT_TRUE(outcome.framing->fillsFrame);
    EXPECT_EQ(session.Workspace().WorkingPhoto()->Width(), kCanvasWidth);
    EXPECT_EQ(ReplaceNotice(outcome).rfind("已换成蓝色背景", 0), 0u);

    ASSERT_EQ(session.Crop(), TViewStep::Done);
    EXPECT_EQ(session.Check(), TSaveCheck::Passes);
    EXPECT_EQ(session.ResultVerdict().borderClass, ColourClass::B);
    EXPECT_EQ(session.Hints().replacedBackdrop, TBackdrop::Blue);
    // The face's measures are those of the photo opened.
    ASSERT_TRUE(session.Face());
}

// Another colour composes the same person again: no second separation, the same framing.
TEST_F(ReplaceTest, AnotherColourComposesAgainWithoutSeparating) {
    int separations = 0;
    session.SetAreaSeparator([&](const TRgbRaster& area, const TBoxF&) {
        ++separations;
        return Model().SeparatePerson(area);
    });
    ASSERT_TRUE(session.OpenFile(test::FixturePath("hopper.jpg")).Accepted());
    const TReplaceOutcome blue = session.ReplaceBackground(TBackdrop::Blue);
    ASSERT_EQ(blue.result, TReplaceResult::Replaced);
    for (const TBackdrop colour : {TBackdrop::Red, TBackdrop::White}) {
        const TReplaceOutcome again = session.ReplaceBackground(colour);
        ASSERT_EQ(again.result, TReplaceResult::Replaced);
        EXPECT_EQ(session.ReplacedBackdrop(), colour);
        ASSERT_TRUE(again.framing);
        EXPECT_EQ(again.framing->zoom, blue.framing->zoom);
        EXPECT_EQ(again.framing->box, blue.framing->box);
        ASSERT_EQ(session.Crop(), TViewStep::Done);
        EXPECT_EQ(session.Check(), TSaveCheck::Passes);
        EXPECT_EQ(session.ResultVerdict().borderClass, BackdropClass(colour));
    }
    EXPECT_EQ(separations, 1);
    EXPECT_EQ(ReplaceNotice(session.ReplaceBackground(TBackdrop::Red)).rfind("已换成红色背景", 0),
              0u);
}

// Opening the photo again brings back its own background, and the result cut before a replacement
// is not marked.
TEST_F(ReplaceTest, OpeningAgainBringsBackTheOriginal) {
    ASSERT_TRUE(session.OpenFile(test::FixturePath("hopper.jpg")).Accepted());
    const TState opened = State();
    ASSERT_EQ(session.ReplaceBackground(TBackdrop::Blue).result, TReplaceResult::Replaced);
    ASSERT_TRUE(session.OpenFile(test::FixturePath("hopper.jpg")).Accepted());
    EXPECT_EQ(session.ReplacedBackdrop(), std::nullopt);
    EXPECT_EQ(State().photo, opened.photo);
    EXPECT_TRUE(State().pixels == opened.pixels);
    session.AutoFrame();
    session.Crop();
    EXPECT_EQ(session.Hints().replacedBackdrop, std::nullopt);
}

// Without the model file nothing is replaced and the file is named.
// The same photo at five pixel sizes (enlarged and reduced) gives the same replacement: the head
// the mask measures, in working pixels, within what resampling explains; the same findings; the
// result framed alike and saved alike.
class ReplaceAtSizes : public ReplaceTest, public testing::WithParamInterface<const char*> {};

TEST_P(ReplaceAtSizes, TheSamePhotoAtFiveSizesGivesTheSameResult) {
    const TRgbRaster photo = DecodeJpeg(test::ReadFile(test::FixturePath(GetParam())));
    struct TAtSize {
        THead head;  // the mask's head, in working pixels of the photo at its first size
        TReplacementFindings findings;
        TFraming framing;
        bool saved = false;
    };
    std::vector<TAtSize> runs;
    for (const int width : {240, 410, 600, 930, 1500}) {
        const TSize size{width, static_cast<int>(std::lround(double(width) * photo.Height() / photo.Width()))};
        TPhotoSession s{faces, eyes, &Model()};
        ASSERT_TRUE(s.OpenBytes(EncodeJpeg(ResampleByArea(photo, size), 95)).Accepted()) << width;
        const TReplaceOutcome outcome = s.ReplaceBackground(TBackdrop::Blue);
        ASSERT_EQ(outcome.result, TReplaceResult::Replaced) << width;
        ASSERT_TRUE(outcome.framing);
        s.Crop();
        const TReplacement& r = *s.Replacement();
        // In pixels of the 240-wide photo, then at the working scale there.
        const double k = 240.0 / width, working = r.room.transform.scale / k;
        const THead& h = r.measures.head;
        runs.push_back({{h.left * k * working, h.right * k * working, h.top * k * working, 0}, r.findings,
                        *outcome.framing, s.Check() == TSaveCheck::Passes});
    }
    for (std::size_t i = 1; i < runs.size(); ++i) {
        const TAtSize& a = runs[0];
        const TAtSize& b = runs[i];
        // A working pixel or two from resampling, the face found a little elsewhere.
        EXPECT_NEAR(b.head.left, a.head.left, 4) << i;
        EXPECT_NEAR(b.head.right, a.head.right, 4) << i;
        EXPECT_NEAR(b.head.top, a.head.top, 4) << i;
        EXPECT_EQ(b.findings.crownCut, a.findings.crownCut) << i;
        EXPECT_EQ(b.findings.headCutLeft, a.findings.headCutLeft) << i;
        EXPECT_EQ(b.findings.headCutRight, a.findings.headCutRight) << i;
        EXPECT_EQ(b.findings.secondPersonRemoved, a.findings.secondPersonRemoved) << i;
        EXPECT_EQ(b.findings.secondPersonKept, a.findings.secondPersonKept) << i;
        EXPECT_EQ(b.findings.objectKept, a.findings.objectKept) << i;
        EXPECT_NEAR(b.framing.headWidth, a.framing.headWidth, 2) << i;
        EXPECT_NEAR(b.framing.headTop, a.framing.headTop, 2) << i;
        EXPECT_NEAR(b.framing.headCentreX, a.framing.headCentreX, 2) << i;
        EXPECT_EQ(b.saved, a.saved) << i;
    }
}

// A grey studio wall; a wall with a flag and a model beside the person (and a false face).
INSTANTIATE_TEST_SUITE_P(Fixtures, ReplaceAtSizes, testing::Values("hopper.jpg", "portrait.jpg"),
                         [](const auto& info) { return std::string(info.param).substr(0, std::string(info.param).find('.')); });

TEST_F(ReplaceTest, AMissingModelChangesNothing) {
    const test::TTestFolder empty("no-model");
    TPersonSeparator missing{*empty};
    TPhotoSession without{faces, eyes, &missing};
    TPhotoSession none{faces, eyes};
    for (TPhotoSession* s : {&without, &none}) {
        ASSERT_TRUE(s->OpenFile(test::FixturePath("hopper.jpg")).Accepted());
        s->AutoFrame();
        const TRgbRaster before = *s->Workspace().WorkingPhoto();
        const int zoom = s->Workspace().ZoomPosition();
        const TReplaceOutcome outcome = s->ReplaceBackground(TBackdrop::Blue);
        EXPECT_EQ(outcome.result, TReplaceResult::SeparatorMissing);
        EXPECT_FALSE(outcome.missingFile.empty());
        EXPECT_NE(ReplaceNotice(outcome).find(outcome.missingFile), std::string::npos);
        EXPECT_EQ(s->Workspace().WorkingPhoto()->Size(), before.Size());
        EXPECT_EQ(s->Workspace().ZoomPosition(), zoom);
        EXPECT_EQ(s->ReplacedBackdrop(), std::nullopt);
    }
    EXPECT_EQ(none.ReplaceBackground(TBackdrop::Red).missingFile, kPersonModelFileName);
}

// Separations that cannot be believed leave the photo as it was and say why.
struct TImplausibleCase {
    const char* name;
    // The person's columns around the face (in face widths from its middle), from the area's top
    // down; none at all when zero.
    double halfWidth;
    TSeparationProblem expected;
    const char* words;
};

class ImplausibleSeparationTest : public ReplaceTest,
                                  public testing::WithParamInterface<TImplausibleCase> {};

TEST_P(ImplausibleSeparationTest, ChangesNothing) {
    const TImplausibleCase& c = GetParam();
    session.SetAreaSeparator([&](const TRgbRaster& area, const TBoxF& face) {
        TMask mask(area.Width(), area.Height());
        for (int y = 0; y < mask.height; ++y)
            for (int x = 0; x < mask.width; ++x)
                if (std::abs(x + 0.5 - face.CentreX()) < c.halfWidth * face.width)
                    mask.At(x, y) = 255;
        return std::optional<TMask>(std::move(mask));
    });
    ASSERT_TRUE(session.OpenFile(test::FixturePath("hopper.jpg")).Accepted());
    session.AutoFrame();
    const TState before = State();
    const TReplaceOutcome outcome = session.ReplaceBackground(TBackdrop::Blue);
    EXPECT_EQ(outcome.result, TReplaceResult::Implausible);
    EXPECT_EQ(outcome.problem, c.expected);
    EXPECT_EQ(ReplaceNotice(outcome), c.words);
    EXPECT_TRUE(State() == before);
    EXPECT_EQ(session.ReplacedBackdrop(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Separations, ImplausibleSeparationTest,
    testing::Values(
        TImplausibleCase{"nobody", 0, TSeparationProblem::NoPersonAtFace,
                         "没有换背景：照片中分不出人像，请换一张人像清楚的照片"},
        TImplausibleCase{
            "everything", 100, TSeparationProblem::LargerThanFaceImplies,
            "没有换背景：分出的人像大小不对（背景中可能有别的人或物），请换一张背景简单的照片"}),
    [](const testing::TestParamInfo<TImplausibleCase>& info) {
        return std::string(info.param.name);
    });

// What 换背景 says, for each outcome: what was done and what to look at, or what to do.
TEST(ReplaceNotice, SaysWhatWasDoneOrWhatToDo) {
    struct TCase {
        TReplaceOutcome outcome;
        const char* words;
    };
    auto replaced = [](TBackdrop b, int continued, bool enlarged) {
        TReplaceOutcome o;
        o.result = TReplaceResult::Replaced;
        o.backdrop = b;
        o.bodyContinuedRows = continued;
        o.headEnlarged = enlarged;
        return o;
    };
    auto refused = [](TSeparationProblem p) {
        TReplaceOutcome o;
        o.result = TReplaceResult::Implausible;
        o.problem = p;
        return o;
    };
    TReplaceOutcome missing;
    missing.result = TReplaceResult::SeparatorMissing;
    missing.missingFile = "selfie_segmentation.onnx";
    const TCase cases[] = {
        {replaced(TBackdrop::Blue, 0, false), "已换成蓝色背景"},
        {replaced(TBackdrop::Red, 12, false), "已换成红色背景；照片下部太短，肩部以下是补画的，请看一眼"},
        // Rows made up and the head enlarged: both are said.
        {replaced(TBackdrop::White, 28, true),
         "已换成白色背景；照片下部太短，肩部以下是补画的，头像也已放大到刚好盖满裁剪框，请看一眼"},
        {replaced(TBackdrop::White, 0, true), "已换成白色背景；照片下部太短，头像已放大到刚好盖满裁剪框"},
        {refused(TSeparationProblem::NoPersonAtFace),
         "没有换背景：照片中分不出人像，请换一张人像清楚的照片"},
        {refused(TSeparationProblem::ReachesAreaTop),
         "没有换背景：头顶上方分不出背景，请换一张头顶上方留有背景的照片"},
        {refused(TSeparationProblem::SmallerThanFaceImplies),
         "没有换背景：分出的人像大小不对（背景中可能有别的人或物），请换一张背景简单的照片"},
        {missing, "没有换背景：找不到人像分割文件 selfie_segmentation.onnx，请重新安装本程序"},
        {TReplaceOutcome{}, "请先读取照片！"},
    };
    for (const TCase& c : cases) EXPECT_EQ(ReplaceNotice(c.outcome), c.words);
}

// A print shop's CMYK export of the portrait is read and framed like the portrait's RGB JPEG.
TEST_F(PhotoSessionTest, ACmykPortraitIsFramedLikeItsRgbTwin) {
    const TRgbRaster photo = DecodeJpeg(test::ReadFile(test::FixturePath("portrait.jpg")));
    struct TFramed {
        TFraming framing;
        THead head;
    };
    auto frame = [&](std::vector<std::uint8_t> bytes) -> std::optional<TFramed> {
        if (!session.OpenBytes(std::move(bytes)).Accepted()) return std::nullopt;
        const auto framing = session.AutoFrame();
        if (!framing || session.Crop() != TViewStep::Done) return std::nullopt;
        const auto head = HeadInCrop(session.Workspace(), session.Accepted());
        if (!head) return std::nullopt;
        return TFramed{*framing, *head};
    };
    const auto rgb = frame(EncodeJpeg(photo, 95));
    const auto cmyk = frame(test::EncodeInkJpeg(photo, test::TInkForm::Inverted, 95));
    ASSERT_TRUE(rgb);
    ASSERT_TRUE(cmyk);
    EXPECT_EQ(cmyk->framing.zoom, rgb->framing.zoom);
    EXPECT_NEAR(cmyk->head.left, rgb->head.left, 2);
    EXPECT_NEAR(cmyk->head.right, rgb->head.right, 2);
    EXPECT_NEAR(cmyk->head.top, rgb->head.top, 2);
    EXPECT_NEAR(cmyk->head.bottom, rgb->head.bottom, 2);
}

// ---- the photo's own wall, as the person separation shows it

bool Has(const std::vector<THint>& hints, THint hint) {
    return std::find(hints.begin(), hints.end(), hint) != hints.end();
}

// The blue-wall portrait's wall with dark bars beside the head, between the points 自动对齐's
// wall extension samples (and within the frame), as large lettering on a backdrop would be.
TRgbRaster WithLettering(const TRgbRaster& photo, const THead& head) {
    TRgbRaster out = photo;
    const double w = head.Width(), h = head.bottom - head.top;
    for (const double side : {-1.0, 1.0}) {
        const double edge = side < 0 ? head.left : head.right;
        for (int bar = 0; bar < 3; ++bar) {
            const int x0 = static_cast<int>(edge + side * (0.23 + 0.035 * bar) * w);
            for (int y = static_cast<int>(head.top + 0.25 * h); y < head.top + 0.45 * h; ++y)
                for (int x = x0; x < x0 + 0.02 * w; ++x)
                    if (x >= 0 && x < out.Width()) out.SetPixel(x, y, {250, 250, 250});
        }
    }
    return out;
}

class OwnWallTest : public ReplaceTest {
  protected:
    int separations = 0;
    void SetUp() override {
        session.SetAreaSeparator([this](const TRgbRaster& area, const TBoxF&) {
            ++separations;
            return Model().SeparatePerson(area);
        });
    }
    TPhotoHints CropHintsOf(const TRgbRaster& photo) {
        EXPECT_TRUE(session.OpenBytes(EncodeJpeg(photo, 95)).Accepted());
        session.AutoFrame();
        session.Crop();
        return session.Hints();
    }
};

// A plain wall says nothing; the person is separated once for 自动对齐, the crop and 换背景.
TEST_F(OwnWallTest, APlainWallIsSeparatedOnceAndSaysNothing) {
    const TRgbRaster blue = DecodeJpeg(test::ReadFile(test::FixturePath("hopper-blue.jpg")));
    const TPhotoHints hints = CropHintsOf(blue);
    ASSERT_TRUE(session.Wall());
    EXPECT_TRUE(session.Wall()->personAtFace);
    EXPECT_TRUE(session.Wall()->plain);
    EXPECT_FALSE(Has(hints.result, THint::WallNotPlain));
    EXPECT_EQ(session.ReplaceBackground(TBackdrop::Red).result, TReplaceResult::Replaced);
    session.Crop();
    EXPECT_EQ(separations, 1);
}

// Lettering the save's fourteen points miss: the hint, never the top tier, in the window's words.
TEST_F(OwnWallTest, LetteringOnTheWallIsNotPlain) {
    const TRgbRaster blue = DecodeJpeg(test::ReadFile(test::FixturePath("hopper-blue.jpg")));
    ASSERT_TRUE(session.OpenBytes(EncodeJpeg(blue, 95)).Accepted());
    const TPhotoHints hints = CropHintsOf(WithLettering(blue, session.Accepted().head));
    ASSERT_EQ(session.Check(), TSaveCheck::Passes);  // the checks see a blue wall
    ASSERT_FALSE(hints.result.empty());
    EXPECT_EQ(hints.result.front(), THint::WallNotPlain);
    EXPECT_NE(hints.verdict.tier, TTier::Ready);
    EXPECT_NE(CropNotice(session.ResultVerdict(), session.Workspace().Result()->Size(),
                         hints.result, session.Face())
                  .find("背景不是单色"),
              std::string::npos);
    // On a replaced background the wall is the colour: no such hint.
    ASSERT_EQ(session.ReplaceBackground(TBackdrop::Blue).result, TReplaceResult::Replaced);
    session.Crop();
    EXPECT_FALSE(Has(session.Hints().result, THint::WallNotPlain));
}

// A wall that is not plain is not extended where the photo leaves no room above the head.
TEST_F(OwnWallTest, AWallThatIsNotPlainIsNotExtended) {
    const TRgbRaster whole = DecodeJpeg(test::ReadFile(test::FixturePath("hopper-blue.jpg")));
    TRgbRaster cut = TRgbRaster::MakeWhite(whole.Width(), whole.Height() - 263);
    CopyRegion(cut, {0, 0, cut.Width(), cut.Height()}, whole, {0, 263, whole.Width(), whole.Height()});
    ASSERT_TRUE(session.OpenBytes(EncodeJpeg(cut, 95)).Accepted());
    const THead head = session.Accepted().head;
    session.AutoFrame();
    ASSERT_EQ(session.Workspace().WorkingPhoto()->Width(), kCanvasWidth);  // extended, as plain

    const TPhotoHints hints = CropHintsOf(WithLettering(cut, head));
    EXPECT_NE(session.Workspace().WorkingPhoto()->Width(), kCanvasWidth);
    EXPECT_TRUE(Has(hints.result, THint::WallNotPlain));
}

// Where the separation finds no person at the face (a drawing, cards, a city from above): told so
// first and never in the top tier, whether or not 换背景 was tried.
TEST_F(OwnWallTest, NoPersonAtTheFaceNeedsANewPhoto) {
    session.SetAreaSeparator([this](const TRgbRaster& area, const TBoxF&) {
        ++separations;
        return std::optional<TMask>(TMask(area.Width(), area.Height()));
    });
    const TRgbRaster blue = DecodeJpeg(test::ReadFile(test::FixturePath("hopper-blue.jpg")));
    for (const bool replace : {false, true}) {
        ASSERT_TRUE(session.OpenBytes(EncodeJpeg(blue, 95)).Accepted());
        if (replace) {
            const TReplaceOutcome outcome = session.ReplaceBackground(TBackdrop::Blue);
            EXPECT_EQ(outcome.problem, TSeparationProblem::NoPersonAtFace);
        }
        session.AutoFrame();
        session.Crop();
        ASSERT_EQ(session.Check(), TSaveCheck::Passes);
        const TPhotoHints hints = session.Hints();
        ASSERT_FALSE(hints.result.empty());
        EXPECT_EQ(hints.result.front(), THint::NoPerson);
        EXPECT_EQ(hints.verdict.tier, TTier::NewPhoto);
        EXPECT_EQ(hints.verdict.findings.front(), THint::NoPerson);
    }
    EXPECT_EQ(separations, 2);  // once per photo opened
}

// A corner of the deep-sky photograph, its contrast raised: the cascade finds a face in a cluster
// of galaxies and the model takes part of it for a person, enough for 换背景. Not a person's
// face: told so, with or without 换背景.
TEST_F(ReplaceTest, AFaceInAStarFieldIsNoPerson) {
    const TRgbRaster sky = DecodeJpeg(test::ReadFile(test::FixturePath("no-face.jpg")));
    TRgbRaster corner = ResampleByArea(sky, {0, 636, 160, 160}, {400, 400});
    for (int y = 0; y < corner.Height(); ++y)
        for (int x = 0; x < 3 * corner.Width(); ++x)
            corner.Row(y)[x] = static_cast<std::uint8_t>(std::clamp((corner.Row(y)[x] - 20) * 3, 0, 255));
    const std::vector<std::uint8_t> bytes = EncodeJpeg(corner, 92);
    for (const bool replace : {false, true}) {
        ASSERT_TRUE(session.OpenBytes(bytes).Accepted());
        if (replace) session.ReplaceBackground(TBackdrop::Blue);
        session.AutoFrame();
        session.Crop();
        ASSERT_TRUE(session.Wall());
        EXPECT_FALSE(session.Wall()->personAtFace);
        const TPhotoHints hints = session.Hints();
        ASSERT_FALSE(hints.result.empty());
        EXPECT_EQ(hints.result.front(), THint::NoPerson);
        EXPECT_EQ(hints.verdict.tier, TTier::NewPhoto);
    }
}

// Without a separator nothing is said of the wall, and 自动对齐 goes by the checks alone.
TEST_F(PhotoSessionTest, WithoutASeparatorTheWallIsNotJudged) {
    ASSERT_TRUE(session.OpenFile(test::FixturePath("hopper.jpg")).Accepted());
    session.AutoFrame();
    session.Crop();
    EXPECT_FALSE(session.Wall());
    EXPECT_FALSE(Has(session.Hints().result, THint::WallNotPlain));
    EXPECT_FALSE(Has(session.Hints().result, THint::NoPerson));
}

// ---- 自动对齐 at the working size

// The blue-wall portrait as a phone would take it, three times as large: the slider's steps give
// its head 128 or 96 pixels; reduced once it is framed at 120 and saved.
TEST_F(PhotoSessionTest, ALargePhotoIsReducedOnceSoThatTheHeadHasItsSize) {
    const TRgbRaster blue = DecodeJpeg(test::ReadFile(test::FixturePath("hopper-blue.jpg")));
    const test::TTestFolder folder("large");
    test::WriteFile(folder / "large.jpg",
                    EncodeJpeg(ResampleByArea(blue, {blue.Width() * 3, blue.Height() * 3}), 90));
    ASSERT_TRUE(session.OpenFile(folder / "large.jpg").Accepted());
    const TSize opened = session.Workspace().WorkingPhoto()->Size();
    const TFraming bySlider = PlanAutoFrame(session.Workspace(), session.Accepted());
    ASSERT_GT(std::abs(bySlider.headWidth - 120), 6);  // as it was before

    const auto framing = session.AutoFrame();
    ASSERT_TRUE(framing);
    EXPECT_NEAR(framing->headWidth, 120, 3);
    EXPECT_FALSE(HeadOutOfPlace(*framing, session.Workspace().FrameSize()));
    EXPECT_TRUE(session.Hints().framing.empty());
    EXPECT_LT(session.Workspace().WorkingPhoto()->Width(), opened.width / 3);
    ASSERT_EQ(session.Crop(), TViewStep::Done);
    EXPECT_EQ(session.Check(), TSaveCheck::Passes);
    const auto head = HeadInCrop(session.Workspace(), session.Accepted());
    ASSERT_TRUE(head);
    EXPECT_NEAR(head->Width(), 120, 3);
    // Not reduced again, and not marked as replaced.
    EXPECT_EQ(session.AutoFrame()->zoom, framing->zoom);
    EXPECT_EQ(session.Hints().replacedBackdrop, std::nullopt);
}

// A large photo before a grey wall that ends close below the chin: reduced to the head's size
// it must be zoomed in a step to cover the frame, yet its own pixels are still shrunk to a fifth.
// The words on opening must not call that enlarging (a blurry result to be expected).
TEST_F(PhotoSessionTest, AReducedPhotoZoomedInIsNotCalledEnlarged) {
    const TRgbRaster grey = DecodeJpeg(test::ReadFile(test::FixturePath("hopper.jpg")));
    const TRgbRaster large = ResampleByArea(grey, {grey.Width() * 5, grey.Height() * 5});
    ASSERT_TRUE(session.OpenBytes(EncodeJpeg(large, 90)).Accepted());
    const THead head = session.Accepted().head;
    const int rows = static_cast<int>(head.top + 1.6 * head.Width());
    ASSERT_LT(rows, large.Height());
    TRgbRaster cut = TRgbRaster::MakeWhite(large.Width(), rows);
    CopyRegion(cut, {0, 0, cut.Width(), rows}, large, {0, 0, large.Width(), rows});
    ASSERT_TRUE(session.OpenBytes(EncodeJpeg(cut, 90)).Accepted());
    const TSize frame = session.Workspace().FrameSize();
    const TFraming planned = *session.PlanAutoFrame();
    ASSERT_GT(planned.zoom, 0);  // zoomed in on the reduced photo
    auto enlarged = [&](const TFraming& f) {
        const std::vector<THint> hints = HintsForFraming(*session.Face(), f, frame);
        return std::find(hints.begin(), hints.end(), THint::Enlarged) != hints.end();
    };
    EXPECT_TRUE(enlarged(planned));  // as the plan's own zoom would have it
    EXPECT_FALSE(enlarged(*session.PlanForHints()));
    EXPECT_EQ(session.PlanForHints()->headWidth, planned.headWidth);
}

// The blue-wall portrait cut 20 rows above the crown: the frame cannot be covered with the head
// where it belongs, so the wall is extended above it, and the head sits as asked.
TEST_F(PhotoSessionTest, APlainWallIsExtendedWhereThePhotoLeavesNoRoom) {
    const TRgbRaster whole = DecodeJpeg(test::ReadFile(test::FixturePath("hopper-blue.jpg")));
    TRgbRaster cut = TRgbRaster::MakeWhite(whole.Width(), whole.Height() - 263);
    CopyRegion(cut, {0, 0, cut.Width(), cut.Height()}, whole,
               {0, 263, whole.Width(), whole.Height()});
    ASSERT_TRUE(session.OpenBytes(EncodeJpeg(cut, 95)).Accepted());
    const TFraming bySlider = PlanAutoFrame(session.Workspace(), session.Accepted());
    ASSERT_TRUE(HeadOutOfPlace(bySlider, session.Workspace().FrameSize()));  // as it was before

    const auto framing = session.AutoFrame();
    ASSERT_TRUE(framing);
    EXPECT_FALSE(HeadOutOfPlace(*framing, session.Workspace().FrameSize()));
    EXPECT_NEAR(framing->headWidth, 120, 6);
    EXPECT_TRUE(framing->fillsFrame);
    EXPECT_EQ(session.Workspace().WorkingPhoto()->Width(), kCanvasWidth);
    ASSERT_EQ(session.Crop(), TViewStep::Done);
    EXPECT_EQ(session.Check(), TSaveCheck::Passes);
    EXPECT_EQ(session.ResultVerdict().borderClass, ColourClass::B);
    EXPECT_EQ(session.ReplacedBackdrop(), std::nullopt);
}

TEST(ResultName, TheOneEnding) {
    EXPECT_EQ(ResultFileName(PathFromUtf8("照片/me.jpg")), PathFromUtf8("me_报名照.jpg"));
    EXPECT_EQ(ResultFileName({}), PathFromUtf8("报名照.jpg"));
    EXPECT_EQ(ProposedSaveName(PathFromUtf8("照片/me.jpg")), PathFromUtf8("照片/me_报名照.jpg"));
}

}  // namespace
}  // namespace corvantis
