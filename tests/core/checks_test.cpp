#include "core/checks/checks.h"
#include "core/checks/frame_check.h"

#include <gtest/gtest.h>

#include "tests/support.h"

namespace corvantis {
namespace {

struct TPixelCase {
    TRgb pixel;
    int blue, red, white;  // expected PixelMismatch per class
};

TEST(Checks, PixelClassesAroundEachThreshold) {
    const TPixelCase cases[] = {
        {{0, 0, 120}, 0, 1, 1},      // dark blue: B > 100, R + G < 190
        {{100, 100, 100}, 1, 1, 1},  // grey belongs to nothing
        {{60, 80, 230}, 0, 1, 1},    // bright blue: t = 80, R + G = 140 < 270
        {{201, 201, 201}, 1, 1, 0}, {{201, 201, 200}, 1, 1, 1},
        {{0, 0, 101}, 0, 1, 1},      // B just above 100
        {{0, 0, 100}, 1, 1, 1},      // B at 100
        {{100, 89, 150}, 0, 1, 1},   // R + G = 189 < 190
        {{100, 90, 150}, 1, 1, 1},   // R + G = 190
        {{100, 130, 255}, 0, 1, 1},  // B > 150: R + G = 230 < B + 40 = 295
        {{150, 145, 255}, 1, 1, 1},  // R + G = 295, not below B + 40
        {{200, 30, 40}, 1, 0, 1},    // red: t = 50, G + B = 70 < 240
        {{151, 100, 140}, 1, 1, 1},  // red: t = 1, G + B = 240, not below 191
        {{255, 255, 255}, 1, 1, 0},
    };
    for (const TPixelCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int{c.pixel.r} << "," << int{c.pixel.g} << "," << int{c.pixel.b});
        EXPECT_EQ(PixelMismatch(c.pixel, ColourClass::B), c.blue);
        EXPECT_EQ(PixelMismatch(c.pixel, ColourClass::R), c.red);
        EXPECT_EQ(PixelMismatch(c.pixel, ColourClass::W), c.white);
    }
}

TEST(Checks, SamplePointsOfTheStandardSize) {
    const std::vector<TPoint> border = {{1, 3}, {41, 3}, {81, 3},  {121, 3}, {161, 3},
                                        {3, 1}, {3, 71}, {197, 1}, {197, 71}};
    EXPECT_EQ(BorderSamplePoints({200, 280}), border);
    const std::vector<TPoint> bottom = {{1, 277}, {41, 277}, {81, 277}, {121, 277}, {161, 277}};
    EXPECT_EQ(BottomSamplePoints({200, 280}), bottom);
}

TEST(Checks, SamplePointsOfAnotherSizeRoundHalfToEven) {
    // 105 / 5 = 21; 90 / 4 = 22.5 -> 22; 90 / 2 = 45.
    const std::vector<TPoint> border = {{1, 3}, {22, 3}, {43, 3},  {64, 3},  {85, 3},
                                        {3, 1}, {3, 23}, {102, 1}, {102, 23}};
    EXPECT_EQ(BorderSamplePoints({105, 90}), border);
    EXPECT_EQ(BottomSamplePoints({105, 90}).front(), (TPoint{1, 87}));
}

TEST(Checks, UniformBackgrounds) {
    for (const TRgb colour : {TRgb{20, 40, 200}, TRgb{210, 20, 20}, TRgb{250, 250, 250}}) {
        EXPECT_TRUE(BackgroundIsUniform(test::SolidRaster(200, 280, colour)));
    }
    EXPECT_FALSE(BackgroundIsUniform(test::SolidRaster(200, 280, {120, 120, 120})));
}

TEST(Checks, OneDarkSamplePointFailsTheBackground) {
    TRgbRaster result = test::SolidRaster(200, 280, {20, 40, 200});
    result.SetPixel(1, 3, {30, 20, 10});  // a hair on the first sample point
    EXPECT_EQ(CountMismatches(result, ColourClass::B), 1);
    EXPECT_FALSE(BackgroundIsUniform(result));
}

TEST(Checks, PureWhitePassesTheBackgroundAndFailsTheBottom) {
    const TRgbRaster white = TRgbRaster::MakeWhite(200, 280);
    EXPECT_TRUE(BackgroundIsUniform(white));
    EXPECT_TRUE(BottomRowAllWhite(white));
}

TEST(Checks, OnlyTheSamplePointsAreLookedAt) {
    TRgbRaster result = test::SolidRaster(200, 280, {20, 40, 200});
    for (int y = 100; y < 270; ++y)
        for (int x = 0; x < 6; ++x) result.SetPixel(x, y, kWhite);  // a white patch on the left
    EXPECT_TRUE(BackgroundIsUniform(result));
    EXPECT_FALSE(BottomRowAllWhite(result));
    // One dark bottom point is enough for the bottom test to pass.
    TRgbRaster band = TRgbRaster::MakeWhite(200, 280);
    band.SetPixel(81, 277, {0, 0, 0});
    EXPECT_FALSE(BottomRowAllWhite(band));
}

TEST(Checks, TinyPicturesDoNotHang) {
    EXPECT_EQ(BottomSamplePoints({4, 4}).size(), 3u);
    EXPECT_FALSE(BorderSamplePoints({4, 4}).empty());
}

}  // namespace
}  // namespace corvantis
