/*
 * Checks the pixel raster: how it is made and copied, which sizes it accepts, how it is resampled
 * to another size and how a rectangle of it is copied into another raster with clipping. Expected
 * pixels are looked up in the source at coordinates computed in the test, so an index wrong by one
 * shows up wherever neighbouring pixels differ. The last test ties the parts together by requiring
 * the stretched draw to equal a resample followed by a copy.
 */
#include "core/picture/raster.h"

#include <gtest/gtest.h>

#include "tests/support.h"

namespace corvantis {
namespace {

using test::PositionRaster;

TEST(Raster, NewRasterIsWhiteAndCopiesAreDeep) {
    TRgbRaster a = TRgbRaster::MakeWhite(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelAt(a, x, y), kWhite);
    TRgbRaster b = a;
    b.SetPixel(1, 1, {1, 2, 3});
    EXPECT_EQ(PixelAt(a, 1, 1), kWhite);
    EXPECT_EQ(PixelAt(b, 1, 1), (TRgb{1, 2, 3}));
}

TEST(Raster, ZeroSideIsEmpty) {
    for (const TSize size : {TSize{0, 0}, TSize{0, 7}, TSize{7, 0}}) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        const TRgbRaster raster = TRgbRaster::MakeWhite(size.width, size.height);
        EXPECT_TRUE(raster.IsEmpty());
        EXPECT_EQ(raster.ByteCount(), 0u);
    }
    // A zero target on one axis is enough to give an empty result, even though the source has
    // pixels.
    EXPECT_TRUE(Resample(PositionRaster(5, 5), 0, 9).IsEmpty());
    EXPECT_TRUE(Resample(PositionRaster(5, 5), 9, 0).IsEmpty());
}

TEST(Raster, SizeLimitIsOverflowSafe) {
    EXPECT_TRUE(RasterSizeAllowed(16384, 16384));
    EXPECT_FALSE(RasterSizeAllowed(65500, 65500));
    // The product is 2^80, which wraps to 0 in 64 bits, so a check that multiplied first would
    // take this size for an empty raster.
    EXPECT_FALSE(RasterSizeAllowed(std::int64_t{1} << 40, std::int64_t{1} << 40));
    EXPECT_FALSE(RasterSizeAllowed(-1, 5));
    EXPECT_THROW(TRgbRaster::MakeWhite(65500, 65500), std::length_error);
}

TEST(Raster, ResampleRepeatsWholeColumnsAndRowsWhenEnlarging) {
    const TRgbRaster source = PositionRaster(3, 2);
    const TRgbRaster big = Resample(source, 6, 4);
    // Integer halving gives each source pixel a 2 x 2 block: destination columns 4 and 5 both read
    // source column 2.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(PixelAt(big, x, y), PixelAt(source, x / 2, y / 2));
}

TEST(Raster, ResampleDropsWholeColumnsAndRowsWhenShrinking) {
    const TRgbRaster source = PositionRaster(9, 6);
    // At a scale of 3 the centre of destination column x lies at 3x + 1.5 in the source, so
    // columns 1, 4 and 7 are taken, not 0, 3 and 6.
    const TRgbRaster small = Resample(source, 3, 2);
    // Each destination pixel takes the source pixel under its centre.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(PixelAt(small, x, y), PixelAt(source, 3 * x + 1, 3 * y + 1));
}

TEST(Raster, ResampleToOwnSizeIsIdentityAndAxesAreIndependent) {
    const TRgbRaster source = PositionRaster(17, 11);
    EXPECT_EQ(Resample(source, 17, 11), source);
    const TRgbRaster wide = Resample(source, 34, 11);
    // Only the width doubles, so row 5 must still come from source row 5.
    for (int x = 0; x < 34; ++x) EXPECT_EQ(PixelAt(wide, x, 5), PixelAt(source, x / 2, 5));
}

TEST(Raster, NearestSourceIndexStaysInRange) {
    for (const auto& [source, destination] :
         std::vector<std::pair<int, int>>{{1, 1000}, {1000, 1}, {7, 3}, {3, 7}, {4032, 8064}}) {
        for (int i = 0; i < destination; ++i) {
            const int s = NearestSourceIndex(i, source, destination);
            ASSERT_GE(s, 0);
            ASSERT_LT(s, source);
        }
    }
}

struct TCopyCase {
    const char* name;
    TRect destination;
    TRect source;
    TRect expectedCopied;  // in destination coordinates; the rest stays white
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the struct's raw
// bytes.
void PrintTo(const TCopyCase& c, std::ostream* os) { *os << c.name; }

class CopyRegionTest : public testing::TestWithParam<TCopyCase> {};

TEST_P(CopyRegionTest, CopiesOnlyTheOverlap) {
    const TCopyCase& c = GetParam();
    const TRgbRaster source = PositionRaster(10, 8);
    TRgbRaster destination = TRgbRaster::MakeWhite(6, 5);
    CopyRegion(destination, c.destination, source, c.source);
    for (int y = 0; y < destination.Height(); ++y) {
        for (int x = 0; x < destination.Width(); ++x) {
            // Right and bottom are exclusive, so the all-zero rectangle of the last case matches
            // no pixel.
            const bool copied = x >= c.expectedCopied.left && x < c.expectedCopied.right &&
                                y >= c.expectedCopied.top && y < c.expectedCopied.bottom;
            // The source is read only for copied pixels, since elsewhere the shifted coordinates
            // may lie outside it. In "source_left_and_above", x = 2 maps to 2 - 0 + (-2) = 0, the
            // first source column.
            const TRgb expected = copied ? PixelAt(source, x - c.destination.left + c.source.left,
                                                   y - c.destination.top + c.source.top)
                                         : kWhite;
            ASSERT_EQ(PixelAt(destination, x, y), expected) << x << "," << y;
        }
    }
}

// The expected rectangles follow from a 10 x 8 source and a 6 x 5 destination. A source rectangle
// starting at (7, 6) has 10 - 7 = 3 columns and 8 - 6 = 2 rows left to give.
INSTANTIATE_TEST_SUITE_P(
    Clipping, CopyRegionTest,
    testing::Values(
        TCopyCase{"inside", {0, 0, 6, 5}, {2, 1, 8, 6}, {0, 0, 6, 5}},
        TCopyCase{"source_left_and_above", {0, 0, 6, 5}, {-2, -3, 4, 2}, {2, 3, 6, 5}},
        TCopyCase{"source_right_and_below", {0, 0, 6, 5}, {7, 6, 13, 11}, {0, 0, 3, 2}},
        TCopyCase{"destination_partly_outside", {-1, 3, 5, 8}, {0, 0, 6, 5}, {0, 3, 5, 5}},
        TCopyCase{"source_entirely_outside", {0, 0, 6, 5}, {-10, -10, -4, -5}, {0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Raster, DrawingAnEmptyRasterChangesNothing) {
    TRgbRaster destination = TRgbRaster::MakeWhite(4, 4);
    DrawStretched(destination, {0, 0, 4, 4}, TRgbRaster::MakeWhite(0, 3));
    EXPECT_EQ(destination, TRgbRaster::MakeWhite(4, 4));
}

TEST(Raster, DrawStretchedIsResampleThenCopy) {
    const TRgbRaster source = PositionRaster(5, 3);
    TRgbRaster destination = TRgbRaster::MakeWhite(12, 9);
    DrawStretched(destination, {2, 1, 12, 7}, source);
    TRgbRaster expected = TRgbRaster::MakeWhite(12, 9);
    // The target rectangle spans 2 to 12 and 1 to 7, hence the 10 x 6 resample; the columns and
    // rows outside it stay white.
    CopyRegion(expected, {2, 1, 12, 7}, Resample(source, 10, 6), {0, 0, 10, 6});
    EXPECT_EQ(destination, expected);
}

}  // namespace
}  // namespace corvantis
