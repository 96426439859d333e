/*
 * Pins the integer arithmetic that places a photo box behind the crop frame, with results worked
 * out by hand. The frame origin {21, 14} found for a 242 by 309 viewport is repeated as a literal
 * in the drag and crop tests, so a change to its rounding must be carried there too.
 */
#include "core/picture/geometry.h"

#include <gtest/gtest.h>

namespace corvantis {
namespace {

TEST(Geometry, RoundHalfEven) {
    const std::vector<std::pair<double, int>> cases = {
        {14.5, 14},  {15.5, 16},  {0.5, 0},  {-2.5, -2},   {-3.5, -4}, {1.5, 2},
        {2.4999, 2}, {2.5001, 3}, {-0.4, 0}, {104.5, 104}, {71.0, 71}, {-179.0, -179}};
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(round_half_even(value), expected);
    }
}

TEST(Geometry, FrameOriginRoundsTheHalfDown) {
    // (242 - 200) / 2 is 21 exactly; (309 - 280) / 2 is 14.5 and goes to 14.
    EXPECT_EQ(FrameOrigin({242, 309}, {200, 280}), (TPoint{21, 14}));
}

TEST(Geometry, CentringOnlyWhereSmallerThanTheViewport) {
    EXPECT_EQ(CentredCoordinate(8, 100, 242), 71);
    // (309 - 100) / 2 is 104.5, a tie that goes to the even 104.
    EXPECT_EQ(CentredCoordinate(0, 100, 309), 104);
    EXPECT_EQ(CentredCoordinate(8, 242, 242), 8);  // as large as the viewport: kept
    EXPECT_EQ(CentredCoordinate(-50, 640, 242), -50);
}

TEST(Geometry, ZoomedSizes) {
    struct Case {
        int position;
        TSize expected;
    };
    // The factor is 1 + position / 20: position 1 gives 300 * 1.05 = 315, and -20 shrinks the
    // photo to nothing.
    for (const Case c : {Case{20, {600, 800}}, Case{-10, {150, 200}}, Case{-20, {0, 0}},
                         Case{0, {300, 400}}, Case{1, {315, 420}}, Case{-19, {15, 20}}}) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(ZoomedSize({300, 400}, c.position), c.expected);
    }
    EXPECT_EQ(ZoomedSize({4032, 3024}, 20), (TSize{8064, 6048}));
}

TEST(Geometry, DragLimitsKeepTheFrameCovered) {
    const TDragLimits limits = DragLimits({21, 14}, {200, 280}, {400, 500});
    // The box's right edge may not pass the frame's: 21 + 200 - 400 = -179.
    EXPECT_EQ(limits.minLeft, -179);
    EXPECT_EQ(limits.maxLeft, 21);
    EXPECT_EQ(limits.minTop, -206);
    EXPECT_EQ(limits.maxTop, 14);
}

TEST(Geometry, DragAxisOvershootsByOneMoveThenSnaps) {
    struct Case {
        const char* name;
        int position, delta, expected;
    };
    // Limits are -179 and 21. A zero delta is held to the minimum like a move left.
    const Case cases[] = {
        {"free move right", 8, 30, 38},  // test made against the position before moving
        {"past max snaps back", 38, 1, 21},
        {"on max stays", 21, 5, 21},
        {"free move left", 8, -30, -22},
        {"past min snaps back", -185, -1, -179},
        {"zero delta past min snaps", -185, 0, -179},
        {"zero delta inside moves nothing", 0, 0, 0},
        {"zero delta on min stays", -179, 0, -179},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DragAxis(c.position, c.delta, -179, 21), c.expected);
    }
}

TEST(Geometry, NarrowBoxJumpsBetweenTheLimits) {
    // A 100-wide box under a 200-wide frame: min left 121 exceeds max left 21.
    const TDragLimits limits = DragLimits({21, 14}, {200, 280}, {100, 100});
    // 71 is already below the minimum of 121, so any move left snaps there.
    EXPECT_EQ(DragAxis(71, -1, limits.minLeft, limits.maxLeft), 121);
    EXPECT_EQ(DragAxis(121, 1, limits.minLeft, limits.maxLeft), 21);
}

TEST(Geometry, CropOffset) {
    EXPECT_EQ(CropOffset({21, 14}, {-50, -20}), (TPoint{71, 34}));
    // Origin minus box position: negative where the frame starts outside the photo.
    EXPECT_EQ(CropOffset({21, 14}, {71, 104}), (TPoint{-50, -90}));
}

}  // namespace
}  // namespace corvantis
