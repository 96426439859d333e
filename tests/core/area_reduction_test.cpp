/*
 * Compares the area-averaging resampler with a slow brute-force integral, one destination channel
 * at a time, over noise pictures whose sizes and areas come from the parameter table. Separate
 * tests then pin what the comparison leaves out: areas reaching past the photo, empty results, and
 * masks. The last group checks the scale that brings a head to working width and the photo size
 * that follows from it.
 */
#include "core/picture/area_reduction.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support.h"

namespace corvantis {
namespace {

// The exact mean of the source over a destination pixel's area, by integrating the source's
// pixel squares one by one (slow and obviously right).
double ReferenceMean(const TRgbRaster& src, const TAreaF& area, TSize size, int x, int y, int c) {
    // Source pixels per destination pixel, fractional in general: in FractionalArea sx is 11.5 / 4
    // = 2.875, so column 1 covers 5.375 to 8.25.
    const double sx = area.width / size.width, sy = area.height / size.height;
    const double x0 = area.left + x * sx, x1 = x0 + sx, y0 = area.top + y * sy, y1 = y0 + sy;
    double sum = 0, weight = 0;
    for (int j = 0; j < src.Height(); ++j)
        for (int i = 0; i < src.Width(); ++i) {
            // The overlap of the two squares, clamped at 0 so that pixels outside the area add
            // nothing. For 5.375 to 8.25, column 5 counts 0.625, columns 6 and 7 count 1, column 8
            // counts 0.25.
            const double w = std::max(0.0, std::min(x1, i + 1.0) - std::max(x0, double(i))) *
                             std::max(0.0, std::min(y1, j + 1.0) - std::max(y0, double(j)));
            sum += w * src.Row(j)[3 * i + c];
            weight += w;
        }
    // An area wholly outside the source would give 0 / 0 here, so the cases keep theirs within it.
    return sum / weight;
}

struct TReductionCase {
    const char* name;
    TSize source;
    TAreaF area;
    TSize size;
};

class AreaReduction : public testing::TestWithParam<TReductionCase> {};

TEST_P(AreaReduction, EveryPixelIsTheExactMeanOfTheAreaUnderIt) {
    const TReductionCase& c = GetParam();
    const TRgbRaster src = test::NoiseRaster(c.source.width, c.source.height, 7);
    const TRgbRaster out = ResampleByArea(src, c.area, c.size);
    ASSERT_EQ(out.Size(), c.size);
    // Rounding to whole levels may be off by 0.5; the remaining 0.01 allows for arithmetic error.
    for (int y = 0; y < c.size.height; ++y)
        for (int x = 0; x < c.size.width; ++x)
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(out.Row(y)[3 * x + k], ReferenceMean(src, c.area, c.size, x, y, k), 0.51)
                    << x << "," << y << " channel " << k;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AreaReduction,
    testing::Values(TReductionCase{"WholeFactors", {12, 8}, {0, 0, 12, 8}, {4, 4}},
                    TReductionCase{"FactorTwoAndAHalf", {10, 10}, {0, 0, 10, 10}, {4, 4}},
                    TReductionCase{"OddSizes", {17, 13}, {0, 0, 17, 13}, {5, 3}},
                    TReductionCase{"FractionalArea", {20, 20}, {2.5, 3.25, 11.5, 9.75}, {4, 3}},
                    TReductionCase{"OneRowAndColumn", {9, 7}, {0, 0, 9, 7}, {1, 1}},
                    TReductionCase{"Enlargement", {4, 3}, {0, 0, 4, 3}, {10, 7}},
                    TReductionCase{"SameSize", {6, 5}, {0, 0, 6, 5}, {6, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AreaReductionEdges, AnAreaReachingPastThePhotoIsClippedToIt) {
    const TRgbRaster src = test::NoiseRaster(8, 8, 3);
    // Clipped to the 8 x 8 photo, -4 to 12 is the whole of it.
    EXPECT_EQ(ResampleByArea(src, {-4, -4, 16, 16}, {4, 4}), ResampleByArea(src, {4, 4}));
    EXPECT_TRUE(ResampleByArea(src, {10, 10, 4, 4}, {2, 2}).IsEmpty());
    EXPECT_TRUE(ResampleByArea(src, {0, 0}).IsEmpty());
}

TEST(AreaReductionEdges, AMaskIsReducedTheSameWay) {
    TMask m(4, 2, 0);
    m.At(0, 0) = m.At(1, 0) = m.At(0, 1) = 255;  // three of the left 2 x 2 block
    const TMask out = ResampleMaskByArea(m, {2, 1});
    // 3 * 255 / 4 = 191.25, rounded to 191.
    EXPECT_EQ(out.At(0, 0), 191);
    EXPECT_EQ(out.At(1, 0), 0);
}

struct TScaleCase {
    double headWidth, scale;
};
class WorkingScaleOf : public testing::TestWithParam<TScaleCase> {};
TEST_P(WorkingScaleOf, MakesTheHeadTheTargetWidthAndNeverEnlarges) {
    EXPECT_DOUBLE_EQ(WorkingScale(GetParam().headWidth), GetParam().scale);
}
// The scale is 120 / width, capped at 1; a width of 0 also gives 1.
INSTANTIATE_TEST_SUITE_P(Heads, WorkingScaleOf,
                         testing::Values(TScaleCase{1200, 0.1}, TScaleCase{240, 0.5}, TScaleCase{120, 1},
                                         TScaleCase{60, 1}, TScaleCase{0, 1}));

TEST(WorkingScaleOf, APhoneHeadBecomesFineGrainedSteps) {
    // A head of 1500 of a 3024 x 4032 photo: 120 wide at zoom 0, so one slider step is 6 pixels.
    const double s = WorkingScale(1500);
    // The scale is 120 / 1500 = 0.08, so the sides are 241.92 and 322.56, each rounded to the
    // nearest pixel.
    const TSize size = ScaledSize({3024, 4032}, s);
    EXPECT_EQ(size, (TSize{242, 323}));
    EXPECT_NEAR(1500 * s * 0.05, 6.0, 1e-9);
}

}  // namespace
}  // namespace corvantis
