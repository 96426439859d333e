#include "core/session/words.h"

#include <algorithm>
#include <gtest/gtest.h>

#include "core/session/auto_framing.h"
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
        "背景不是蓝、红或白色单色，不能保存；请按换背景（Ctrl+B）换成蓝、红或白色背景";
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

// The saved file's name as it is: a character that turns the text's direction is shown, not obeyed.
TEST(StatusWords, SavedMessageShowsTheNameAsItIs) {
    TSaveReport report(TSaveResult::Saved);
    report.path = PathFromUtf8("报名照\u202Egpj.exe");
    const auto message = SaveMessage(report);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text, std::string(kSavedMessage) + "报名照<RLO>gpj.exe");
}

// ---- the batch report's words

TEST(ReportWords, TheWindowsWordsStayAsTheyAre) {
    TFaceMeasures face;
    face.tiltDegrees = -12.4;
    const std::pair<THint, const char*> hints[] = {
        {THint::SeveralFaces, "照片中有多个人脸，报名照只能有本人一人"},
        {THint::WallColour, "请按换背景（Ctrl+B）换成蓝、红或白色背景"},
        {THint::CrownNearTop, "头顶离照片上边太近，请把照片往下移一些"},
        {THint::HeadTooWide, "头像太大，请把照片缩小一些"},
        {THint::HeadTooNarrow, "头像太小，请把照片放大一些"},
        {THint::Enlarged, "头像需要放大，生成的照片可能模糊，最好换一张更清晰的照片"},
        {THint::FrameNotCovered, "照片没有盖满裁剪框，白色部分会被裁入照片"},
        {THint::NearEdge, "头像太靠近照片边缘，无法完全按要求放置"},
        {THint::Tilted, "头部倾斜约12度，最好使用端正的照片"},
        {THint::UnevenLight, "脸部一侧偏暗，光线不均匀"},
        {THint::TooDark, "脸部太暗，最好换一张光线充足的照片"},
        {THint::TooBright, "脸部太亮，曝光过度"},
        {THint::Blurred, "照片不够清晰"},
    };
    for (const auto& [hint, text] : hints) EXPECT_EQ(HintText(hint, face), text);
    const std::pair<TFramingWarning, const char*> warnings[] = {
        {TFramingWarning::TooSmallToCover, "照片太小，放到最大也盖不满裁剪框，请换一张更大的照片"},
        {TFramingWarning::NearEdge, "头像太靠近照片边缘，无法完全按要求放置"},
        {TFramingWarning::LargeKeptForCover, "照片中的头像较大，为盖满裁剪框不能再缩小"},
        {TFramingWarning::SmallAtLargestZoom, "照片中的头像太小，已放到最大仍偏小"},
        {TFramingWarning::SmallerByZoomStep, "受缩放档位所限，头像比要求的小一些"},
        {TFramingWarning::LargerByZoomStep, "受缩放档位所限，头像比要求的大一些"},
    };
    for (const auto& [warning, text] : warnings) EXPECT_EQ(FramingWarningText(warning), text);
}

const TFramingWarning kEveryWarning[] = {
    TFramingWarning::TooSmallToCover,   TFramingWarning::NearEdge,
    TFramingWarning::LargeKeptForCover, TFramingWarning::SmallAtLargestZoom,
    TFramingWarning::SmallerByZoomStep, TFramingWarning::LargerByZoomStep,
};

// Nothing in the report can be moved or zoomed: its words never ask for that, and every hint that
// may get the photo refused says what photo to take instead.
TEST(ReportWords, NothingAsksTheReaderToMoveOrZoomThePhoto) {
    TFaceMeasures face;
    face.tiltDegrees = 12;
    std::vector<std::string> texts;
    for (const THint h : AllHints()) texts.push_back(HintText(h, face, TAudience::Report));
    for (const TFramingWarning w : kEveryWarning)
        texts.push_back(FramingWarningText(w, TAudience::Report));
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(text.empty());
        for (const char* move : {"请把照片", "往下移", "缩小一些", "放大一些", "微调"})
            EXPECT_EQ(text.find(move), std::string::npos) << move;
    }
    // What the replacement made up or took away asks for a look, and a wall that is not plain for
    // a colour; every other hint names the photo to take instead.
    const std::vector<THint> forALook = {THint::NearEdge,      THint::SecondPersonRemoved,
                                         THint::ObjectKept,    THint::RowsInvented,
                                         THint::EdgeUncertain, THint::ColourfulWall,
                                         THint::ClothesNearColour,
                                         THint::WallNotPlain};
    for (const THint h : AllHints()) {
        if (std::find(forALook.begin(), forALook.end(), h) != forALook.end()) continue;
        const std::string text = HintText(h, face, TAudience::Report);
        EXPECT_NE(text.find("换一张"), std::string::npos) << text;
    }
}

// The report of a batch run from the window never names an option of the console program; the
// console's report does where an option mends the photo.
TEST(ReportWords, TheWindowsReportNamesNoConsoleOption) {
    TFaceMeasures face;
    face.tiltDegrees = 12;
    TFrameVerdict otherColour;
    otherColour.otherColourWall = true;
    TFrameVerdict whiteBottom;
    whiteBottom.backgroundUniform = whiteBottom.bottomWhite = whiteBottom.frameCovered = true;
    for (const TAudience audience : {TAudience::WindowReport, TAudience::Report}) {
        std::vector<std::string> texts;
        for (const THint h : AllHints()) texts.push_back(HintText(h, face, audience));
        for (const TFramingWarning w : kEveryWarning)
            texts.push_back(FramingWarningText(w, audience));
        for (const TFrameVerdict& v : {otherColour, whiteBottom}) {
            const TReportHints words = ReportHints({}, {THint::WallColour}, face, v, audience);
            texts.insert(texts.end(), words.flags.begin(), words.flags.end());
        }
        std::size_t naming = 0;
        for (const std::string& text : texts) naming += text.find("--") != std::string::npos;
        if (audience == TAudience::WindowReport)
            EXPECT_EQ(naming, 0u);
        else
            EXPECT_GE(naming, 3u);  // the wall's colour, a white bottom, a wall not plain
    }
    EXPECT_EQ(HintText(THint::Tilted, face, TAudience::WindowReport),
              HintText(THint::Tilted, face, TAudience::Report));
}

TFrameVerdict PassingVerdict() {
    TFrameVerdict v;
    v.backgroundUniform = true;
    return v;
}

// Where 自动对齐 fell short of the format's ideal is a note; it is a hint only where the result
// shows it (the crown too near the top, the head too wide or too narrow), and then said once.
TEST(ReportWords, FramingShortfallsAreNotesUnlessTheResultShowsThem) {
    using W = TFramingWarning;
    struct TCase {
        const char* name;
        std::vector<W> framing;
        std::vector<THint> hints;
        std::size_t flags, notes;
    };
    const TCase cases[] = {
        {"head above its place, crown still clear of the top", {W::NearEdge}, {}, 0, 1},
        {"a zoom step larger", {W::NearEdge, W::LargerByZoomStep}, {}, 0, 2},
        {"crown too near the top", {W::NearEdge}, {THint::CrownNearTop}, 1, 0},
        {"large head kept and too wide", {W::LargeKeptForCover}, {THint::HeadTooWide}, 1, 0},
        {"small at the largest zoom", {W::SmallAtLargestZoom}, {THint::HeadTooNarrow}, 1, 0},
        {"too small to cover", {W::TooSmallToCover}, {THint::FrameNotCovered}, 1, 0},
        {"blurred", {}, {THint::Blurred}, 1, 0},
        {"crown near the top and head too wide, one other photo",
         {W::NearEdge, W::LargeKeptForCover},
         {THint::CrownNearTop, THint::HeadTooWide},
         1,
         0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TReportHints words = ReportHints(c.framing, c.hints, {}, PassingVerdict());
        EXPECT_EQ(words.flags.size(), c.flags);
        EXPECT_EQ(words.notes.size(), c.notes);
        for (const std::string& note : words.notes)
            EXPECT_EQ(std::find(words.flags.begin(), words.flags.end(), note), words.flags.end());
    }
    const TReportHints nearEdge = ReportHints({W::NearEdge}, {}, {}, PassingVerdict());
    ASSERT_EQ(nearEdge.notes.size(), 1u);
    EXPECT_EQ(nearEdge.notes[0], FramingWarningText(W::NearEdge, TAudience::Report));
}

// Every background the save refuses gets the wall advice first: a wall of another colour, and
// one whose places differ.
TEST(ReportWords, EveryBackgroundRefusalGetsTheWallAdvice) {
    const std::string advice = HintText(THint::WallColour, {}, TAudience::Report);
    EXPECT_NE(advice.find("--background"), std::string::npos);
    TFrameVerdict otherColour;
    otherColour.otherColourWall = true;
    TFrameVerdict placesDiffer;
    placesDiffer.borderFits = 5;
    placesDiffer.points = {{{3, 3}, false, true}, {{100, 3}, false, false}};
    ASSERT_NE(DescribeFault(placesDiffer, {200, 280}).find("不是同一种背景色"), std::string::npos);
    for (const auto& [verdict, hints] :
         {std::pair{otherColour, std::vector<THint>{THint::WallColour, THint::CrownNearTop}},
          std::pair{placesDiffer, std::vector<THint>{THint::CrownNearTop}}}) {
        const TReportHints words = ReportHints({}, hints, {}, verdict);
        ASSERT_EQ(words.flags.size(), 2u);
        EXPECT_EQ(words.flags[0], advice);
    }
    EXPECT_TRUE(ReportHints({}, {}, {}, PassingVerdict()).flags.empty());
}

// A white bottom row in a photo that covers the frame says what takes it away; a photo too small
// for the frame says to take a larger one, once.
TEST(ReportWords, AWhiteBottomSaysWhatTakesItAway) {
    TFrameVerdict whiteBottom = PassingVerdict();
    whiteBottom.bottomWhite = true;
    const TReportHints bottom = ReportHints({}, {}, {}, whiteBottom);
    ASSERT_EQ(bottom.flags.size(), 1u);
    EXPECT_NE(bottom.flags[0].find("--background"), std::string::npos);
    TFrameVerdict uncovered = whiteBottom;
    uncovered.frameCovered = false;
    const TReportHints small =
        ReportHints({TFramingWarning::TooSmallToCover}, {THint::FrameNotCovered}, {}, uncovered);
    EXPECT_EQ(small.flags, (std::vector<std::string>{FramingWarningText(
                               TFramingWarning::TooSmallToCover, TAudience::Report)}));
}

// A photo without a face says why: none was found, and it must be frontal with both eyes showing.
TEST(ReportWords, APhotoWithoutAFaceSaysWhy) {
    TIntakeOutcome noFace;
    noFace.result = TIntakeResult::NoFace;
    const std::string reason = IntakeReason(noFace);
    EXPECT_TRUE(reason.starts_with(kNoFaceMessage)) << reason;
    for (const char* why : {"没有找到人脸", "正对镜头", "双眼"})
        EXPECT_NE(reason.find(why), std::string::npos) << why;
    // The window's message box stays as it is.
    EXPECT_EQ(IntakeMessage(noFace)->text, kNoFaceMessage);
    // A missing detection file is named, not blamed on the photo.
    noFace.missingDetectionFile = "haarcascade_frontalface_alt.xml";
    EXPECT_EQ(IntakeReason(noFace), MissingDetectionFileMessage(noFace.missingDetectionFile));
}

}  // namespace
}  // namespace corvantis
