#include <gtest/gtest.h>

#include <cmath>

#include "core/background/body_continuation.h"
#include "core/background/clothes_colour.h"
#include "tests/support.h"

namespace corvantis {
namespace {

// ---- Clothes against the colours ---------------------------------------------------------

// A made person on a plain grey: a head (an oval 120 wide, the chin at row 160) and shoulders
// below it in the clothes' colour, the neck in skin; the alpha says which is the person.
struct TMadePerson {
    TRgbRaster foreground;
    TMask alpha;
    THead head{90, 210, 40, 160};
};

TMadePerson MakePerson(TRgb clothes) {
    TMadePerson p;
    const int w = 300, h = 280;
    p.foreground = test::SolidRaster(w, h, {128, 128, 128});
    p.alpha = TMask(w, h, 0);
    const TRgb skin{225, 180, 150};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5 - 150) / 60, dy = (y + 0.5 - 100) / 60;
            const double half = y < 175 ? 0 : std::min(40.0 + 2.0 * (y - 175), 140.0);
            const bool headHere = dx * dx + dy * dy < 1, neck = y >= 150 && y < 190 && std::abs(x + 0.5 - 150) < 30;
            const bool body = std::abs(x + 0.5 - 150) < half;
            if (!(headHere || neck || body)) continue;
            p.alpha.At(x, y) = 255;
            p.foreground.SetPixel(x, y, body && !neck ? clothes : skin);
        }
    return p;
}

struct TClothesCase {
    const char* name;
    TRgb clothes;
    std::array<bool, 3> near;  // blue, red, white
    TBackdrop apart;
};
class Clothes : public testing::TestWithParam<TClothesCase> {};

TEST_P(Clothes, AreNearTheColoursTheyMeltIntoAndApartFromTheFirstTheyStandOutOn) {
    const TMadePerson p = MakePerson(GetParam().clothes);
    const std::vector<TRgb> along = ShoulderColours(p.foreground, p.alpha, p.head);
    ASSERT_GT(along.size(), 500u);
    for (const TRgb c : along) EXPECT_EQ(c, GetParam().clothes);  // neither the neck nor the face
    const std::array<double, 3> d = ClothesDistances(along);
    EXPECT_EQ(ClothesNear(d), GetParam().near);
    EXPECT_EQ(ColourApartFromClothes(d), GetParam().apart);
}

INSTANTIATE_TEST_SUITE_P(
    Shirts, Clothes,
    testing::Values(TClothesCase{"WhiteShirt", {238, 238, 242}, {false, false, true}, TBackdrop::Blue},
                    TClothesCase{"BlueShirt", {55, 125, 200}, {true, false, false}, TBackdrop::White},
                    TClothesCase{"RedDress", {215, 25, 30}, {false, true, false}, TBackdrop::Blue},
                    TClothesCase{"DarkSuit", {40, 42, 50}, {false, false, false}, TBackdrop::Blue},
                    TClothesCase{"LightGreyShirt", {190, 190, 195}, {false, false, false}, TBackdrop::Blue}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Clothes, AreNoneAlongBareShoulders) {
    const TMadePerson p = MakePerson({225, 180, 150});  // skin down to the photo's bottom
    EXPECT_TRUE(ShoulderColours(p.foreground, p.alpha, p.head).empty());
    EXPECT_EQ(ClothesNear(ClothesDistances({})), (std::array<bool, 3>{false, false, false}));
}

// ---- Continuing beyond an edge -----------------------------------------------------------

// 60 known rows of a picture 140 wide: left of a line at x = 20 + slope · y dark cloth with a
// fine weave, right of it the plain colour.
TFloatPicture Shoulder(double slope, int height) {
    TFloatPicture pic(140, height, 3);
    std::uint32_t state = 7;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 140; ++x) {
            state = state * 1664525u + 1013904223u;
            const float weave = float(int((state >> 16) % 17) - 8);
            const bool cloth = x + 0.5 < 20 + slope * (y + 0.5);
            for (int c = 0; c < 3; ++c) pic.At(x, y)[c] = cloth ? 60 + weave : (c == 2 ? 219.f : 142.f);
        }
    return pic;
}

// Where the row changes from cloth to colour, and how much its pixels vary from one to the next
// vertically within the cloth.
double LineAt(const TFloatPicture& pic, int y) {
    for (int x = 0; x < pic.width; ++x)
        if (pic.At(x, y)[2] > 140) return x;
    return pic.width;
}
double VerticalGrain(const TFloatPicture& pic, int y0, int y1) {
    double sum = 0;
    int n = 0;
    for (int y = y0; y + 1 < y1; ++y)
        for (int x = 2; x < 12; ++x, ++n) sum += std::abs(pic.At(x, y + 1)[0] - pic.At(x, y)[0]);
    return sum / n;
}

class Continuation : public testing::TestWithParam<double> {};

TEST_P(Continuation, CarriesTheLineOnInItsDirectionWithTheClothsGrain) {
    const double slope = GetParam();
    TFloatPicture pic = Shoulder(slope, 88);
    ContinueDownward(pic, 0, pic.width, 0, 60, 88);
    for (const int y : {60, 70, 87})
        EXPECT_NEAR(LineAt(pic, y), 20 + slope * (y + 0.5), 3.0) << y;  // 28 rows on: within 3
    // Not streaks: the grain runs on down the rows as in the photo.
    EXPECT_GT(VerticalGrain(pic, 60, 88), 0.6 * VerticalGrain(pic, 30, 60));
    // The plain colour stays exactly the colour.
    EXPECT_FLOAT_EQ(pic.At(139, 87)[2], 219.f);
    EXPECT_FLOAT_EQ(pic.At(139, 87)[1], 142.f);
}

INSTANTIATE_TEST_SUITE_P(Slopes, Continuation, testing::Values(0.0, 0.4, 1.0));

// A black and white print (blobs 3 pixels across in no direction) keeps its contrast rather than
// going on as grey.
TEST(Continuation, KeepsAPrintsContrast) {
    TFloatPicture pic(60, 70, 3);
    std::uint32_t state = 3;
    for (int y = 0; y < 42; y += 3)
        for (int x = 0; x < 60; x += 3) {
            state = state * 1664525u + 1013904223u;
            const float v = (state >> 16) % 2 ? 240.f : 20.f;
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i)
                    for (int c = 0; c < 3; ++c) pic.At(x + i, y + j)[c] = v;
        }
    ContinueDownward(pic, 0, 60, 0, 42, 70);
    auto spread = [&](int y0, int y1) {
        double sum = 0, squares = 0;
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < 60; ++x, ++n) {
                sum += pic.At(x, y)[0];
                squares += double(pic.At(x, y)[0]) * pic.At(x, y)[0];
            }
        return std::sqrt(squares / n - (sum / n) * (sum / n));
    };
    EXPECT_GT(spread(42, 70), 0.8 * spread(0, 42));
}

TEST(Continuation, RunsAShoulderCutByThePhotosSideOnOutward) {
    // A photo whose right side (x = 60) cuts a shoulder that falls a row every 4 columns.
    TFloatPicture pic(100, 60, 3);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool cloth = y + 0.5 > 20 + 0.25 * (x + 0.5);
            for (int c = 0; c < 3; ++c) pic.At(x, y)[c] = cloth ? 50.f : 219.f;
        }
    ContinueBeyond(pic, {0, 0, 60, 60}, TContinuedSide::Right);
    for (const int x : {60, 80, 99}) {
        int top = 0;
        while (top < 60 && pic.At(x, top)[0] > 135) ++top;
        EXPECT_NEAR(top, 20 + 0.25 * (x + 0.5), 2.0) << x;
        EXPECT_FLOAT_EQ(pic.At(x, 59)[0], 50.f) << x;  // the cloth, not faded
    }
}

}  // namespace
}  // namespace corvantis
