#include "core/checks/savable_framing.h"

#include <gtest/gtest.h>

#include "core/framing/workspace.h"
#include "tests/support.h"

namespace corvantis {
namespace {

// A white studio photo: a white wall, a light face 116 pixels wide with its crown 50 rows down,
// a white shirt below; what lies further down starts a given number of result rows below the
// bottom points of the crop 自动对齐 chooses (a dark jacket, or more white shirt).
struct TStudio {
    TRgbRaster photo = test::SolidRaster(240, 340, {250, 250, 250});
    THead head{62, 178, 50, 200};
    TPoint origin = FrameOrigin(kViewportSize, kStandardSize);
    TFraming chosen = FrameHead(photo.Size(), head, origin, kStandardSize);

    explicit TStudio(std::optional<TRgb> below, int rowsBelow = 2) {
        for (int y = 50; y < 200; ++y)
            for (int x = 62; x < 178; ++x) {
                const double dx = (x + 0.5 - 120) / 58, dy = (y + 0.5 - 125) / 75;
                if (dx * dx + dy * dy <= 1) photo.SetPixel(x, y, {238, 214, 202});
            }
        if (!below) return;
        // The photo row under result row 277 + rowsBelow.
        const double scale = double(ZoomedSize(photo.Size(), chosen.zoom).height) / photo.Height();
        const int from = int((277 + rowsBelow + origin.y - chosen.box.y) / scale) + 1;
        for (int y = from; y < photo.Height(); ++y)
            for (int x = 0; x < photo.Width(); ++x) photo.SetPixel(x, y, *below);
    }
};

// What 自动对齐 chose is refused for its white bottom; a placement a few pixels higher passes, and
// is taken, the head still where it belongs.
TEST(KeepSavable, TakesANearbyPlacementThatPasses) {
    const TStudio studio(TRgb{60, 60, 70});
    const TFrameVerdict before = JudgeFraming(studio.photo, studio.origin, kStandardSize, studio.chosen);
    ASSERT_TRUE(before.backgroundUniform);
    ASSERT_TRUE(before.bottomWhite);

    const TSavableFraming kept =
        KeepSavable(studio.photo, studio.head, studio.origin, kStandardSize, studio.chosen);
    EXPECT_TRUE(kept.passes);
    EXPECT_TRUE(JudgeFraming(studio.photo, studio.origin, kStandardSize, kept.framing).Passes());
    EXPECT_EQ(kept.framing.zoom, studio.chosen.zoom);
    EXPECT_LE(std::abs(kept.framing.box.y - studio.chosen.box.y), kSavableNudge);
    EXPECT_EQ(kept.framing.box.x, studio.chosen.box.x);
    EXPECT_FALSE(HeadOutOfPlace(kept.framing, kStandardSize));
    EXPECT_TRUE(kept.framing.fillsFrame);
}

// A crop that passes is kept as chosen; where nothing near passes, the chosen one stays and says so.
TEST(KeepSavable, KeepsTheChoiceWhenItPassesOrNothingNearDoes) {
    const TStudio passing(TRgb{60, 60, 70}, -20);
    const TSavableFraming kept =
        KeepSavable(passing.photo, passing.head, passing.origin, kStandardSize, passing.chosen);
    EXPECT_TRUE(kept.passes);
    EXPECT_EQ(kept.framing.box, passing.chosen.box);
    EXPECT_EQ(kept.framing.zoom, passing.chosen.zoom);

    const TStudio allWhite(std::nullopt);
    const TSavableFraming none =
        KeepSavable(allWhite.photo, allWhite.head, allWhite.origin, kStandardSize, allWhite.chosen);
    EXPECT_FALSE(none.passes);
    EXPECT_EQ(none.framing.box, allWhite.chosen.box);
    EXPECT_EQ(none.framing.zoom, allWhite.chosen.zoom);
}

}  // namespace
}  // namespace corvantis
