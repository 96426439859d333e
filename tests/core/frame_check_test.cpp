#include "core/checks/frame_check.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "core/checks/verdict_marks.h"
#include "core/framing/workspace.h"
#include "core/session/words.h"
#include "tests/support.h"

namespace corvantis {
namespace {

constexpr TSize kResult{200, 280};
constexpr TRgb kBlue{30, 60, 200}, kRed{200, 30, 30}, kGrey{128, 128, 128}, kHair{40, 30, 20};
// Just outside blue (R + G = 195) and just inside (180); just below white and just above.
constexpr TRgb kTeal{55, 140, 150}, kBluishTeal{45, 135, 150};
constexpr TRgb kLightGrey{198, 198, 198}, kWhitish{205, 205, 205};

// A blue result with these pixels changed.
TRgbRaster Result(TRgb background, const std::vector<std::pair<TPoint, TRgb>>& changes) {
    TRgbRaster r = test::SolidRaster(200, 280, background);
    for (int x = 0; x < 200; ++x) r.SetPixel(x, 277, kHair);  // a person down to the bottom
    for (const auto& [p, c] : changes) r.SetPixel(p.x, p.y, c);
    return r;
}

std::vector<TPoint> Failing(const TFrameVerdict& v) {
    std::vector<TPoint> points;
    for (const TSampleVerdict& p : v.points)
        if (p.fails) points.push_back(p.point);
    return points;
}

TEST(FrameCheck, MarksAndWords) {
    std::vector<std::pair<TPoint, TRgb>> whiteBottom;
    for (int x = 0; x < 200; ++x) whiteBottom.push_back({{x, 277}, kWhite});
    struct Case {
        const char* name;
        TRgbRaster result;
        std::vector<TPoint> failing;
        std::string text;
    };
    const Case cases[] = {
        {"all blue", Result(kBlue, {}), {}, "背景：蓝色，可以裁剪保存"},
        {"all red", Result(kRed, {}), {}, "背景：红色，可以裁剪保存"},
        {"a strand of hair at the right", Result(kWhite, {{{197, 71}, kHair}}), {{197, 71}},
         "右侧上部不是同一种背景色"},
        {"grey pixels at the top left", Result(kWhite, {{{1, 3}, kGrey}}), {{1, 3}},
         "左上角不是同一种背景色"},
        {"two places",
         Result(kBlue, {{{1, 3}, kGrey}, {{197, 71}, kGrey}}), {{1, 3}, {197, 71}},
         "左上角和右侧上部不是同一种背景色"},
        {"something else at the left edge",
         Result(kBlue, {{{1, 3}, kHair}, {{3, 1}, kHair}, {{3, 71}, kHair}, {{41, 3}, kHair}}),
         {{1, 3}, {41, 3}, {3, 1}, {3, 71}}, "左上角、上边左侧和左侧上部不是同一种背景色"},
        // Four blue, four red, one grey: a tie is judged as blue, in the check's order.
        {"a tie goes to blue",
         Result(kBlue, {{{121, 3}, kRed}, {{161, 3}, kRed}, {{197, 1}, kRed}, {{197, 71}, kGrey},
                        {{81, 3}, kRed}}),
         {{81, 3}, {121, 3}, {161, 3}, {197, 1}, {197, 71}},
         "上边中间、上边右侧、右上角和右侧上部不是同一种背景色"},
        {"no colour fits anywhere", Result(kGrey, {}),
         {{1, 3}, {41, 3}, {81, 3}, {121, 3}, {161, 3}, {3, 1}, {3, 71}, {197, 1}, {197, 71}},
         "背景不是蓝、红或白色单色，不能保存"},
        // One wall all round, a little off blue or white: some points fit, the rest only just
        // do not. That is the wall's colour, not something in front of it.
        {"a teal wall, bluer at some points",
         Result(kTeal, {{{1, 3}, kBluishTeal}, {{41, 3}, kBluishTeal}, {{81, 3}, kBluishTeal},
                        {{3, 1}, kBluishTeal}}),
         {{121, 3}, {161, 3}, {3, 71}, {197, 1}, {197, 71}}, "背景不是蓝、红或白色单色，不能保存"},
        {"a light grey wall, whiter at some points",
         Result(kLightGrey, {{{1, 3}, kWhitish}, {{41, 3}, kWhitish}, {{81, 3}, kWhitish}}),
         {{121, 3}, {161, 3}, {3, 1}, {3, 71}, {197, 1}, {197, 71}},
         "背景不是蓝、红或白色单色，不能保存"},
        {"white bottom: all five", Result(kBlue, whiteBottom),
         {{1, 277}, {41, 277}, {81, 277}, {121, 277}, {161, 277}},
         "框的底部是白色：照片太小或没有盖满框的下部"},
        {"one bottom point not white: none",
         [&] {
             auto changes = whiteBottom;
             changes.push_back({{81, 277}, kHair});
             return Result(kBlue, changes);
         }(),
         {}, "背景：蓝色，可以裁剪保存"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TFrameVerdict v = JudgeResult(c.result);
        EXPECT_EQ(Failing(v), c.failing);
        EXPECT_EQ(DescribeVerdict(v, kResult), c.text);
        EXPECT_EQ(v.otherColourWall, c.text == "背景不是蓝、红或白色单色，不能保存");
    }
}

// The marks never disagree with what saving would say, whatever lies under the points.
TEST(FrameCheck, AgreesWithTheSaveChecks) {
    const TRgb palette[] = {kBlue, kRed, kWhite, kGrey, kHair, {0, 0, 120}, {201, 201, 200}};
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, 6), few(0, 3);
    for (int trial = 0; trial < 3000; ++trial) {
        TRgbRaster r = test::SolidRaster(200, 280, palette[pick(random)]);
        const int changed = few(random);
        std::vector<TPoint> points = BorderSamplePoints(kResult);
        const auto bottom = BottomSamplePoints(kResult);
        points.insert(points.end(), bottom.begin(), bottom.end());
        for (int i = 0; i < changed; ++i)
            r.SetPixel(points[random() % points.size()].x, points[random() % points.size()].y,
                       palette[pick(random)]);
        for (const TPoint& p : bottom)
            if (few(random) == 0) r.SetPixel(p.x, p.y, palette[pick(random)]);
        const TFrameVerdict v = JudgeResult(r);
        ASSERT_EQ(v.backgroundUniform, BackgroundIsUniform(r));
        ASSERT_EQ(v.bottomWhite, BottomRowAllWhite(r));
        bool borderRed = false, bottomRed = false;
        for (const TSampleVerdict& p : v.points) (p.bottom ? bottomRed : borderRed) |= p.fails;
        ASSERT_EQ(borderRed, !BackgroundIsUniform(r));
        ASSERT_EQ(bottomRed, BottomRowAllWhite(r));
    }
}

// What the frame holds now is exactly what a crop made now would hold, at every zoom and place.
TEST(FrameCheck, PixelUnderFrameIsTheCropsPixel) {
    test::TScriptedUi ui;
    TPhotoWorkspace workspace;
    workspace.PlacePhoto(test::PositionRaster(300, 400));
    std::mt19937 random(3);
    for (int trial = 0; trial < 60; ++trial) {
        workspace.MoveZoomSlider(static_cast<int>(random() % 41) - 20);
        workspace.PlaceBox({static_cast<int>(random() % 400) - 300,
                            static_cast<int>(random() % 500) - 400});
        workspace.Crop();
        const TRgbRaster& result = *workspace.Result();
        for (int y = 0; y < 280; y += 3)
            for (int x = 0; x < 200; x += 3)
                ASSERT_EQ(workspace.PixelUnderFrame({x, y}), PixelAt(result, x, y))
                    << "zoom " << workspace.ZoomPosition() << " at " << x << "," << y;
        // The photo has no white pixel: white in the crop came from around it.
        bool white = false;
        for (int y = 0; y < 280 && !white; ++y)
            for (int x = 0; x < 200 && !white; ++x) white = PixelAt(result, x, y) == kWhite;
        ASSERT_EQ(workspace.FrameCovered(), !white) << "zoom " << workspace.ZoomPosition();
        ASSERT_EQ(workspace.ResultCoversFrame(), !white);
        ASSERT_EQ(JudgeFrameNow(workspace).Passes() && white, false);
    }
}

// The marks a report shows on a refused crop: each sample point a small square, red where it
// fails and green where it passes, on the result and on a thumbnail of it; nothing else changes.
TEST(VerdictMarks, SquaresWhereThePointsAreOnThePictureOfTheResult) {
    const TSize result{200, 280};
    const TRgb wall{30, 60, 200};
    TFrameVerdict verdict = JudgeResult(test::SolidRaster(200, 280, wall));
    ASSERT_EQ(verdict.points.size(), 14u);
    verdict.points[2].fails = true;  // the top edge's middle
    verdict.points[6].fails = true;  // the left side, lower
    for (const TSize size : {result, TSize{100, 140}}) {
        SCOPED_TRACE(size.width);
        TRgbRaster picture = test::SolidRaster(size.width, size.height, wall);
        DrawVerdictMarks(picture, verdict, result);
        // Every pixel of every square (cut at the picture's edge), and none else, is marked.
        std::set<std::pair<int, int>> squares;
        std::vector<TPoint> centres;
        for (const TSampleVerdict& p : verdict.points) {
            centres.push_back(MarkCentre(p.point, result, size));
            for (int y = centres.back().y - 1; y <= centres.back().y + 1; ++y)
                for (int x = centres.back().x - 1; x <= centres.back().x + 1; ++x)
                    if (x >= 0 && y >= 0 && x < size.width && y < size.height)
                        squares.insert({x, y});
        }
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                EXPECT_EQ(!(PixelAt(picture, x, y) == wall), squares.count({x, y}) == 1)
                    << x << "," << y;
        // Its colour where no other square covers it.
        for (std::size_t i = 0; i < centres.size(); ++i) {
            bool alone = true;
            for (std::size_t j = 0; j < centres.size(); ++j)
                alone = alone && (i == j || std::abs(centres[i].x - centres[j].x) > 1 ||
                                  std::abs(centres[i].y - centres[j].y) > 1);
            if (alone) {
                EXPECT_EQ(PixelAt(picture, centres[i].x, centres[i].y),
                          verdict.points[i].fails ? kFailingMark : kPassingMark)
                    << i;
            }
        }
    }
    EXPECT_EQ(MarkCentre({3, 3}, result, result), (TPoint{3, 3}));
    EXPECT_EQ(MarkCentre({197, 277}, result, {100, 140}), (TPoint{98, 138}));
    TRgbRaster empty;
    DrawVerdictMarks(empty, verdict, result);  // nothing to draw on
}

}  // namespace
}  // namespace corvantis
