/*
 * Paints 300 x 400 photos from formulas, a fixed figure before a chosen wall, and checks the
 * verdict on that wall against a known answer. IsPerson decides which pixels are figure, and both
 * the painted photo and the mask come from it, so the two agree to the pixel. The parameterised
 * test passes photo, mask and head frame to MeasureWall and its measures to IsPlain, at full and
 * at half size. The remaining tests cover too little wall, JudgeWall's check for a person at the
 * face, and the frame geometry.
 */
#include "core/background/wall_plainness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "core/picture/area_reduction.h"
#include "core/picture/jpeg_codec.h"

namespace corvantis {
namespace {

// A made photo at the result's scale: 300 x 400, the head 120 wide (90..210), its crown at row
// 60, so that the frame is 50..250 by 20..300; the person a head and shoulders.
constexpr THead kHead{90, 210, 60, 216};
constexpr TBoxF kFace{105, 95, 90, 100};

// The ellipse is centred on (150, 138) with radii 60 and 78, so it spans columns 90..210 and rows
// 60..216, the same figures as kHead. Change one and the other must follow.
bool IsPerson(int x, int y) {
    const double hx = (x + 0.5 - 150) / 60, hy = (y + 0.5 - 138) / 78;
    if (hx * hx + hy * hy <= 1) return true;
    // At row 200 the ellipse reaches about 36 pixels to each side, so shoulders starting at 35
    // join it without a gap; they reach the cap of 140 at row 270 (35 + 1.5 * 70).
    if (y >= 200) return std::abs(x + 0.5 - 150) <= std::min(140.0, 35 + 1.5 * (y - 200));
    return false;
}

TMask PersonMask() {
    TMask mask(300, 400);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 300; ++x) mask.At(x, y) = IsPerson(x, y) ? 255 : 0;
    return mask;
}

std::uint8_t Clamp(double v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}
TRgb Grey(double v) { return {Clamp(v), Clamp(v), Clamp(v)}; }

// Deterministic noise of about ±amplitude, like a camera's.
double Noise(int x, int y, double amplitude) {
    std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (double(h % 1000) / 999.0 * 2 - 1) * amplitude;
}

// The letters E, L, T and H, 24 x 34 pixels with 5-pixel strokes, from (x0, y0).
bool OnLetters(int x, int y, int x0, int y0) {
    // Each letter has a 30-pixel cell, 24 of letter and 6 of gap. Division truncates towards zero,
    // so x = x0 - 1 also yields i = 0, which is why x < x0 is tested before the strokes are looked
    // at.
    const int i = (x - x0) / 30, lx = (x - x0) % 30, ly = y - y0;
    if (x < x0 || i > 3 || lx >= 24 || ly < 0 || ly >= 34) return false;
    const bool left = lx < 5, right = lx >= 19, top = ly < 5, middle = ly >= 15 && ly < 20,
               bottom = ly >= 29, stem = lx >= 10 && lx < 15;
    switch (i) {
        case 0:
            return left || top || middle || bottom;
        case 1:
            return left || bottom;
        case 2:
            return top || stem;
        default:
            return left || right || middle;
    }
}

struct TWallCase {
    const char* name;
    std::function<TRgb(int x, int y)> wall;
    bool plain;
};

class WallTest : public testing::TestWithParam<TWallCase> {};

// As the photo is, and the same photo at half its size (judged at its own size, not enlarged).
TEST_P(WallTest, IsJudgedAsAPersonSeesIt) {
    const TWallCase& c = GetParam();
    TRgbRaster photo = TRgbRaster::MakeWhite(300, 400);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 300; ++x)
            photo.SetPixel(
                x, y,
                IsPerson(x, y) ? (y < 200 ? TRgb{225, 180, 150} : TRgb{30, 30, 60}) : c.wall(x, y));
    const TWallMeasures m = MeasureWall(photo, PersonMask(), *FrameOfHead(kHead));
    // A photo with too little wall counts as plain whatever it shows, so without this check the
    // plain cases could pass with nothing judged.
    EXPECT_GT(m.wallShare, 0.3);
    EXPECT_EQ(IsPlain(m), c.plain)
        << "edges " << m.edges << ", blotches " << m.blotches << ", spread " << m.spread;
    // The JPEG round trip adds compression traces to the reduction, and the verdict must survive
    // both. The head below is kHead halved, to match the 150 x 200 picture.
    const TRgbRaster half = DecodeJpeg(EncodeJpeg(ResampleByArea(photo, {150, 200}), 85));
    const TWallMeasures h = MeasureWall(half, ResampleMaskByArea(PersonMask(), {150, 200}),
                                        *FrameOfHead({45, 105, 30, 108}));
    EXPECT_EQ(IsPlain(h), c.plain)
        << "at half: edges " << h.edges << ", blotches " << h.blotches << ", spread " << h.spread;
}

const TRgb kBlue{67, 142, 219};

INSTANTIATE_TEST_SUITE_P(
    MadeWalls, WallTest,
    testing::Values(
        TWallCase{"PlainBlueWithNoise",
                  [](int x, int y) {
                      return TRgb{Clamp(67 + Noise(x, y, 6)), Clamp(142 + Noise(y, x, 6)),
                                  Clamp(219 + Noise(x + 7, y, 6))};
                  },
                  true},
        TWallCase{"SoftGradientTopToBottom", [](int, int y) { return Grey(205 - 0.12 * y); }, true},
        TWallCase{"LightFromTheLeft", [](int x, int) { return Grey(215 - 0.25 * x); }, true},
        TWallCase{"SoftShadowBesideTheHead",
                  [](int x, int y) {
                      // The shadow is deepest at (240, 170), where the grey falls to 155; 35
                      // pixels away it is about 173, so it fades with no sharp edge.
                      const double d2 = std::pow(x - 240, 2) + std::pow(y - 170, 2);
                      return Grey(200 - 45 * std::exp(-d2 / (2 * 35 * 35)));
                  },
                  true},
        TWallCase{"Vignette",
                  [](int x, int y) {
                      const double r2 =
                          std::pow((x - 150) / 150.0, 2) + std::pow((y - 200) / 200.0, 2);
                      return TRgb{Clamp(245 - 40 * r2), Clamp(245 - 40 * r2), Clamp(250 - 30 * r2)};
                  },
                  true},
        TWallCase{"Stripes", [](int x, int) { return Grey((x / 20) % 2 ? 250 : 222); }, false},
        TWallCase{"Lettering",
                  [](int x, int y) {
                      return OnLetters(x, y, 20, 24) || OnLetters(x, y, 200, 230)
                                 ? TRgb{60, 20, 40}
                                 : TRgb{230, 120, 160};
                  },
                  false},
        TWallCase{"SecondPerson",
                  [](int x, int y) {
                      // This head spans columns 235 to 315, so the frame, ending at 250, takes in
                      // only a strip of it.
                      const double hx = (x - 275) / 40.0, hy = (y - 150) / 55.0;
                      if (hx * hx + hy * hy > 1) return kBlue;
                      return y < 120 ? TRgb{50, 35, 25} : TRgb{220, 170, 140};
                  },
                  false},
        TWallCase{"StrongGradient", [](int x, int) { return Grey(20 + 0.75 * x); }, false},
        TWallCase{"PictureFrame",
                  [](int x, int y) {
                      const bool inside = x >= 214 && x < 250 && y >= 40 && y < 100;
                      const bool border = inside && (x < 218 || x >= 246 || y < 44 || y >= 96);
                      return border ? TRgb{90, 60, 30} : inside ? TRgb{120, 160, 90} : Grey(190);
                  },
                  false}),
    [](const testing::TestParamInfo<TWallCase>& info) { return std::string(info.param.name); });

// A person filling the frame leaves nothing to judge: plain, whatever shows at the edges.
TEST(Wall, TooLittleToJudgeIsPlain) {
    TRgbRaster photo = TRgbRaster::MakeWhite(300, 400);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 300; ++x) photo.SetPixel(x, y, (x / 10) % 2 ? TRgb{0, 0, 0} : kWhite);
    TMask all(300, 400, 255);
    // The only wall is one column of 280 pixels, half a percent of the 200 x 280 frame.
    for (int y = 20; y < 300; ++y) all.At(52, y) = 0;
    const TWallMeasures m = MeasureWall(photo, all, *FrameOfHead(kHead));
    EXPECT_LT(m.wallShare, kMinWallShare);
    EXPECT_TRUE(IsPlain(m));
}

// Whether there is a person at the face, from the separation alone; another region, not joined to
// the face, is wall.
TEST(Wall, APersonMustBeAtTheFace) {
    const TRgbRaster photo = TRgbRaster::MakeWhite(300, 400);
    EXPECT_FALSE(JudgeWall(photo, TMask(300, 400), kFace, kHead)->personAtFace);
    TMask elsewhere(300, 400);
    for (int y = 300; y < 400; ++y)
        for (int x = 0; x < 60; ++x) elsewhere.At(x, y) = 255;
    EXPECT_FALSE(JudgeWall(photo, elsewhere, kFace, kHead)->personAtFace);
    // A region through only a part of the face: no face of a person.
    TMask part = PersonMask();
    // The face's centre is (150, 145), so this clears the columns below 145 above row 155, about
    // 27 percent of the face box, and leaves the rest joined to the body.
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 300; ++x)
            if (x < kFace.CentreX() - 5 && y < kFace.CentreY() + 10) part.At(x, y) = 0;
    EXPECT_FALSE(JudgeWall(photo, part, kFace, kHead)->personAtFace);
    const TWallJudgement person = *JudgeWall(photo, PersonMask(), kFace, kHead);
    EXPECT_TRUE(person.personAtFace);
    EXPECT_TRUE(person.plain);
    // A mask of another size is no answer about this picture.
    EXPECT_FALSE(JudgeWall(photo, TMask(30, 40, 255), kFace, kHead));
}

TEST(Wall, TheFrameIsTheResultAroundTheHead) {
    // A head 60 wide gives a frame 60 / 0.6 = 100 wide and 1.4 times as high, centred on column
    // 130 and starting a fifth of its width above the crown.
    const auto frame = FrameOfHead({100, 160, 50, 130});
    ASSERT_TRUE(frame);
    EXPECT_DOUBLE_EQ(frame->width, 100);
    EXPECT_DOUBLE_EQ(frame->height, 140);
    EXPECT_DOUBLE_EQ(frame->x, 80);
    EXPECT_DOUBLE_EQ(frame->y, 30);
    EXPECT_FALSE(FrameOfHead({100, 100, 50, 130}));
}

}  // namespace
}  // namespace corvantis
