#include "core/background/background_replacement.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/background/backdrop.h"
#include "core/background/edge_refinement.h"
#include "core/background/head_room.h"
#include "core/background/person_split.h"
#include "core/picture/area_reduction.h"
#include "core/checks/checks.h"
#include "core/checks/frame_check.h"
#include "core/session/auto_framing.h"
#include "core/picture/jpeg_codec.h"
#include "core/session/export.h"
#include "tests/support.h"

namespace corvantis {
namespace {

std::uint8_t Clamp(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// A deterministic offset in [-amplitude, amplitude].
struct TNoise {
    std::uint32_t state = 12345;
    int Next(int amplitude) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 16) % std::uint32_t(2 * amplitude + 1)) - amplitude;
    }
};

// ---- Backdrop colours --------------------------------------------------------------------

class Backdrops : public testing::TestWithParam<TBackdrop> {};

TEST_P(Backdrops, PassTheBackgroundCheckWithNoiseAtEveryCorner) {
    const TRgb c = BackdropColour(GetParam());
    for (int corner = 0; corner < 8; ++corner) {
        const int d[3] = {corner & 1 ? 15 : -15, corner & 2 ? 15 : -15, corner & 4 ? 15 : -15};
        const TRgb noisy{Clamp(c.r + d[0]), Clamp(c.g + d[1]), Clamp(c.b + d[2])};
        EXPECT_EQ(PixelMismatch(noisy, BackdropClass(GetParam())), 0) << corner;
        EXPECT_TRUE(BackgroundIsUniform(test::SolidRaster(200, 280, noisy))) << corner;
    }
}

TEST_P(Backdrops, PassAfterTheJpegTheExportWritesAndTheLowestQuality) {
    const TRgb c = BackdropColour(GetParam());
    TRgbRaster result = test::SolidRaster(200, 280, c);
    TNoise noise;
    for (int y = 0; y < 280; ++y)
        for (int x = 0; x < 200; ++x)
            result.SetPixel(x, y, {Clamp(c.r + noise.Next(15)), Clamp(c.g + noise.Next(15)), Clamp(c.b + noise.Next(15))});
    const TEncodedPhoto saved = EncodeUnderLimit(result);
    EXPECT_TRUE(BackgroundIsUniform(DecodeJpeg(saved.bytes))) << "quality " << saved.quality;
    EXPECT_TRUE(BackgroundIsUniform(DecodeJpeg(EncodeJpeg(result, 2))));
    EXPECT_EQ(CountMismatches(DecodeJpeg(EncodeJpeg(result, 2)), BackdropClass(GetParam())), 0);
}

INSTANTIATE_TEST_SUITE_P(Colours, Backdrops,
                         testing::Values(TBackdrop::Blue, TBackdrop::Red, TBackdrop::White));

// ---- Edge refinement ---------------------------------------------------------------------

TEST(GuideMask, MovesTheSteepestStepOfAnEdgeAFewPixelsOffOntoThePhotosEdge) {
    // The photo changes from dark to light at x = 20; the mask says the person ends at x = 23.
    TRgbRaster photo = test::SolidRaster(40, 20, {40, 40, 40});
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x) photo.SetPixel(x, y, {220, 220, 220});
    TMask mask(40, 20, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 23; ++x) mask.At(x, y) = 255;
    const TMask out = GuideMask(photo, mask, 4, 1e-3);
    for (int y = 0; y < 20; ++y) {
        int steepest = 0, step = 0;
        for (int x = 1; x < 40; ++x)
            if (out.At(x - 1, y) - out.At(x, y) > step) {
                step = out.At(x - 1, y) - out.At(x, y);
                steepest = x;
            }
        EXPECT_EQ(steepest, 20) << y;
        EXPECT_GT(out.At(19, y), 240) << y;
        EXPECT_LT(out.At(23, y), 128) << y;  // the mask's own edge is now mostly outside
        EXPECT_EQ(out.At(0, y), 255) << y;   // far inside: unchanged
        EXPECT_EQ(out.At(39, y), 0) << y;    // far outside: unchanged
    }
}

class Decontamination : public testing::TestWithParam<int> {};

TEST_P(Decontamination, TakesTheOldWallOutOfAPartialPixel) {
    // A red person on a green wall, one column of partial pixels between.
    const int a = GetParam();
    const TRgb person{200, 40, 50}, wall{20, 200, 30};
    TRgbRaster photo = test::SolidRaster(30, 10, wall);
    TMask mask(30, 10, 0);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 14; ++x) {
            photo.SetPixel(x, y, person);
            mask.At(x, y) = 255;
        }
        auto mix = [&](int f, int b) { return Clamp((a * f + (255 - a) * b + 127) / 255); };
        photo.SetPixel(14, y, {mix(person.r, wall.r), mix(person.g, wall.g), mix(person.b, wall.b)});
        mask.At(14, y) = static_cast<std::uint8_t>(a);
    }
    const TRgbRaster background = EstimateBackground(photo, mask, 6);
    EXPECT_EQ(PixelAt(background, 14, 5), wall);
    const TRgbRaster clean = Decontaminate(photo, mask, background);
    const TRgb f = PixelAt(clean, 14, 5);
    EXPECT_NEAR(f.r, person.r, 3);
    EXPECT_NEAR(f.g, person.g, 3);
    EXPECT_NEAR(f.b, person.b, 3);
    // On white, the edge pixel is a mix of the person and white only: no green left.
    const TRgb c = PixelAt(CompositeOnColour(clean, mask, kWhite), 14, 5);
    EXPECT_LE(c.g, c.b + 3);
    EXPECT_EQ(PixelAt(clean, 3, 3), person);
}

INSTANTIATE_TEST_SUITE_P(Alphas, Decontamination, testing::Values(40, 90, 128, 192, 240));

// ---- Room around the head ----------------------------------------------------------------

// How the canvas holds the head: framed as asked, grown within its tolerance so that the photo
// reaches further down, or enlarged beyond it.
enum class TCanvasHead { AsAsked, Grown, Enlarged };

struct TRoomCase {
    const char* name;
    TSize photo;
    THead head;
    TCanvasHead kind;
    double headWidth;  // in the frame
    int rows;          // continued below the photo
};

class CanvasPlans : public testing::TestWithParam<TRoomCase> {};

// The head framed as asked (120 px, crown at 40) or, grown, with the margins beside and above
// it equally near 40: crown at 40 + d for a head 120 + 2d wide, d at most 5.5.
void ExpectMarginsAsAsked(const TFraming& f, TCanvasHead kind) {
    if (kind == TCanvasHead::AsAsked) {
        EXPECT_NEAR(f.headTop, 40, 1);
        EXPECT_NEAR(f.headWidth, 120, 0.5);
        return;
    }
    EXPECT_GT(f.headWidth, 120);
    if (kind == TCanvasHead::Grown) {
        EXPECT_LE(f.headWidth, kMaxGrownHead + 1e-6);
    } else {
        EXPECT_GT(f.headWidth, kMaxGrownHead);
    }
    EXPECT_NEAR(f.headTop, 40 + std::min(5.5, (f.headWidth - 120) / 2), 1);
    EXPECT_LE(f.headTop, 45.5 + 1e-6);  // whole rows never push the crown past the shift
    EXPECT_FALSE(HeadOutOfPlace(f, kStandardSize));
}

TEST_P(CanvasPlans, LetAutoFrameSizeAndPlaceTheHeadAsAskedWithTheFrameCovered) {
    const TRoomCase& c = GetParam();
    const TCanvasLayout l = PlanCanvas(c.photo, c.head);
    EXPECT_EQ(l.headEnlarged, c.kind == TCanvasHead::Enlarged);
    EXPECT_EQ(l.bodyContinuedRows, c.rows);
    EXPECT_LE(l.bodyContinuedRows, kMaxBodyContinuation);
    EXPECT_EQ(l.photoInCanvas.bottom + l.bodyContinuedRows, l.canvas.height);
    const THead head = l.transform.Map(c.head);
    const TFraming f = FrameHead(l.canvas, head, FrameOrigin(kViewportSize, kStandardSize), kStandardSize);
    EXPECT_TRUE(f.fillsFrame);
    EXPECT_EQ(f.placedExactly, c.kind == TCanvasHead::AsAsked);
    EXPECT_EQ(f.zoom, 0);
    EXPECT_NEAR(f.headCentreX, 100, 1);
    ExpectMarginsAsAsked(f, c.kind);
    EXPECT_NEAR(f.headWidth, c.headWidth, 1);
    // Room to drag: the canvas is larger than the viewport unless the photo ends above the frame.
    if (c.kind == TCanvasHead::AsAsked) {
        EXPECT_GE(l.canvas.height, 320);
    }
    EXPECT_GT(l.canvas.width, kViewportSize.width);
}

INSTANTIATE_TEST_SUITE_P(
    Photos, CanvasPlans,
    testing::Values(
        TRoomCase{"PlentyOfRoom", {3000, 4000}, {880, 1120, 1000, 1300}, TCanvasHead::AsAsked, 120, 0},
        TRoomCase{"CrownAtTheTop", {1000, 1400}, {400, 700, 3, 380}, TCanvasHead::AsAsked, 120, 0},
        TRoomCase{"HeadAtTheLeftEdge", {1000, 1400}, {5, 305, 300, 700}, TCanvasHead::AsAsked, 120, 0},
        // 300 / (560 + 150) · 300: the head grows by 6.8 and no row is made up
        TRoomCase{"EndsALittleAboveTheFrameBottom", {1000, 660}, {350, 650, 100, 480}, TCanvasHead::Grown,
                  126.8, 0},
        // at 130 wide (the crown at 45) the photo ends 5.3 rows short
        TRoomCase{"EndsAFewRowsShort", {1000, 630}, {350, 650, 100, 480}, TCanvasHead::Grown, 130, 6},
        // 22.7 rows short at 130; with the photo on whole rows the head keeps within 130 at 24
        TRoomCase{"EndsJustBelowTheChin", {1000, 590}, {350, 650, 100, 480}, TCanvasHead::Grown, 130, 24},
        // 206.5 / 400 · 300: the crown 5.5 lower, the rest taken by the head
        TRoomCase{"EndsAtTheChin", {1000, 500}, {350, 650, 100, 480}, TCanvasHead::Enlarged, 154.9,
                  kMaxBodyContinuation},
        // a phone photo whose top falls past the middle of a row: the row below would push the
        // crown past the shift (45.98)
        TRoomCase{"EndsAtTheChinTopBetweenRows", {3024, 1526}, {1100, 1900, 356, 1350}, TCanvasHead::Enlarged,
                  141.55, kMaxBodyContinuation},
        TRoomCase{"HeadSmallerThanTheTarget", {400, 500}, {170, 230, 100, 180}, TCanvasHead::AsAsked, 120, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExtendBeyondPhoto, GoesOnWithTheEdgeColourAndFadesToThePlainColour) {
    TRgbRaster canvas = test::SolidRaster(100, 80, {0, 0, 0});
    const TRect photo{40, 30, 70, 60};
    for (int y = photo.top; y < photo.bottom; ++y)
        for (int x = photo.left; x < photo.right; ++x) canvas.SetPixel(x, y, {200, 30, 30});
    TRgbRaster plain = canvas;
    ExtendBeyondPhoto(plain, photo, {});
    for (int y = 0; y < 80; y += 7)
        for (int x = 0; x < 100; x += 9) EXPECT_EQ(PixelAt(plain, x, y), (TRgb{200, 30, 30})) << x << "," << y;
    const TRgb blue = BackdropColour(TBackdrop::Blue);
    ExtendBeyondPhoto(canvas, photo, {blue, std::nullopt, 24, 16});
    EXPECT_EQ(PixelAt(canvas, 5, 45), blue);        // 35 left of the photo
    EXPECT_EQ(PixelAt(canvas, 55, 5), blue);        // 25 above it
    EXPECT_GT(PixelAt(canvas, 39, 45).r, 180);      // next to it: nearly its colour
    EXPECT_EQ(PixelAt(canvas, 55, 75), (TRgb{200, 30, 30}));  // below: the body goes on
}

struct TFramed {
    TFraming framing;
    TRgbRaster result;
    bool covered = false;
};
TFramed FrameOnCanvas(const THeadRoom& room) {
    TSilentUi ui;
    TPhotoWorkspace workspace;
    workspace.PlacePhoto(room.canvas);
    TAcceptedPhoto accepted;
    accepted.head = room.head;
    TFramed out;
    out.framing = PlanAutoFrame(workspace, accepted);
    ApplyFraming(workspace, out.framing);
    workspace.Crop();
    out.result = *workspace.Result();
    out.covered = workspace.ResultCoversFrame();
    return out;
}

// A photo of a blue wall with noise, a dark head near its top edge.
TRgbRaster WallPhoto(TSize size, TRgb wall, const THead& head) {
    TRgbRaster photo = test::SolidRaster(size.width, size.height, wall);
    TNoise noise;
    const double cx = head.CentreX(), cy = (head.top + head.bottom) / 2, rx = head.Width() / 2,
                 ry = (head.bottom - head.top) / 2;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            const bool body = y > head.bottom && std::abs(x + 0.5 - cx) < rx * 1.6;
            const TRgb c = dx * dx + dy * dy < 1 || body ? TRgb{70, 50, 40} : wall;
            photo.SetPixel(x, y, {Clamp(c.r + noise.Next(8)), Clamp(c.g + noise.Next(8)), Clamp(c.b + noise.Next(8))});
        }
    return photo;
}

TEST(ExtendPlainWall, GivesATightBluePhotoRoomThatPassesTheChecks) {
    const THead head{150, 450, 4, 380};  // the crown 4 pixels below the photo's top
    const TRgbRaster photo = WallPhoto({600, 760}, BackdropColour(TBackdrop::Blue), head);
    ASSERT_EQ(PlainWallClass(photo, head), ColourClass::B);
    const THeadRoom room = ExtendPlainWall(photo, head);
    TSilentUi ui;
    TPhotoWorkspace workspace;
    workspace.PlacePhoto(room.canvas);
    TAcceptedPhoto accepted;
    accepted.head = room.head;
    const TFraming f = PlanAutoFrame(workspace, accepted);
    ApplyFraming(workspace, f);
    workspace.Crop();
    ASSERT_TRUE(workspace.Result());
    EXPECT_TRUE(workspace.ResultCoversFrame());
    EXPECT_TRUE(BackgroundIsUniform(*workspace.Result()));
    EXPECT_NEAR(f.headWidth, 120, 0.5);
    EXPECT_NEAR(f.headTop, 40, 1);
    // Above the photo the wall goes on smoothly: near its mean, without the photo's noise.
    const int top = static_cast<int>(room.transform.offsetY);
    ASSERT_GT(top, 20);
    for (int x = 10; x < 290; x += 20) {
        const TRgb c = PixelAt(room.canvas, x, top / 2);
        EXPECT_NEAR(c.r, 67, 4);
        EXPECT_NEAR(c.g, 142, 4);
        EXPECT_NEAR(c.b, 219, 4);
    }
}

TEST(ExtendPlainWall, RunsAShoulderCutByThePhotosSideOnOutOfTheFrame) {
    // The body reaches 240 pixels right of the head's middle; the photo ends 170 right of it.
    const THead head{100, 400, 4, 380};
    const TRgbRaster photo = WallPhoto({420, 760}, BackdropColour(TBackdrop::Blue), head);
    const THeadRoom room = ExtendPlainWall(photo, head);
    const TFramed f = FrameOnCanvas(room);
    ASSERT_TRUE(f.covered);
    EXPECT_TRUE(BackgroundIsUniform(f.result));
    // The shoulder's top where the photo still is, and beside it: as sharp out there, neither
    // blurred into the wall nor faded.
    int shoulder = 0;
    while (shoulder < 279 && PixelAt(f.result, 164, shoulder).b > 150) ++shoulder;
    ASSERT_GT(shoulder, 150);
    ASSERT_LT(shoulder, 260);
    for (const int x : {185, 199}) {
        EXPECT_GT(PixelAt(f.result, x, shoulder - 6).b, 190) << x;  // the wall
        for (const int y : {shoulder + 6, 279}) EXPECT_LT(PixelAt(f.result, x, y).b, 100) << x << "," << y;
    }
}

TEST(PlainWallClass, IsNoneOnABusyWall) {
    EXPECT_FALSE(PlainWallClass(test::NoiseRaster(600, 760, 5), {150, 450, 100, 480}));
    EXPECT_EQ(PlainWallClass(test::SolidRaster(600, 760, kWhite), {150, 450, 100, 480}), ColourClass::W);
}

// ---- Replacement -------------------------------------------------------------------------

// A person before a busy green wall: hair and face (an oval 300 wide, the crown at 410), the
// body below it; everything of the person is redder than green, the wall greener than red.
struct TScene {
    TRgbRaster photo;
    TFaceBox face{340, 520, 220, 220};
    THead head{300, 600, 410, 790};
};

TScene MakeScene(int height, TRgb clothes = {150, 30, 40}) {
    TScene s;
    s.photo = TRgbRaster::MakeWhite(900, height);
    TNoise noise;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 900; ++x) {
            const double dx = (x + 0.5 - 450) / 150, dy = (y + 0.5 - 600) / 190;
            const double half = std::min(110.0 + 1.5 * (y - 760), 330.0);
            TRgb c;
            if (dx * dx + dy * dy < 1) c = y < 480 ? TRgb{90, 50, 30} : TRgb{220, 170, 140};
            else if (y >= 760 && std::abs(x + 0.5 - 450) < half) c = clothes;
            else c = ((x / 23 + y / 31) % 2) ? TRgb{40, 190, 60} : TRgb{90, 150, 70};  // busy wall
            s.photo.SetPixel(x, y, {Clamp(c.r + noise.Next(10)), Clamp(c.g + noise.Next(10)), Clamp(c.b + noise.Next(10))});
        }
    return s;
}

// A separator that knows the scene: the person is redder than green.
std::optional<TMask> TrueSeparation(const TRgbRaster& area, const TBoxF&) {
    TMask m(area.Width(), area.Height());
    for (int y = 0; y < area.Height(); ++y)
        for (int x = 0; x < area.Width(); ++x) {
            const TRgb c = PixelAt(area, x, y);
            m.At(x, y) = c.r > c.g + 20 ? 255 : 0;
        }
    return m;
}

TEST(ReplaceBackground, PutsThePersonOnBlueWithTheHeadWhereAutoFrameWantsIt) {
    const TScene s = MakeScene(1500);
    const TReplacement r = ReplaceBackground({s.photo, s.face, std::nullopt, s.head, TBackdrop::Blue}, TrueSeparation);
    ASSERT_EQ(r.problem, TSeparationProblem::None);
    // The head as measured in the mask: within a working pixel or two of the drawn oval.
    const double k = r.room.transform.scale;
    EXPECT_NEAR(r.measures.head.top * k, 410 * k, 1.5);
    EXPECT_NEAR(r.measures.head.left * k, 300 * k, 1.5);
    EXPECT_NEAR(r.measures.head.right * k, 600 * k, 1.5);
    const TFramed f = FrameOnCanvas(r.room);
    EXPECT_TRUE(f.covered);
    EXPECT_TRUE(BackgroundIsUniform(f.result));
    EXPECT_FALSE(BottomRowAllWhite(f.result));
    EXPECT_NEAR(f.framing.headWidth, 120, 0.5);
    EXPECT_NEAR(f.framing.headTop, 40, 1);
    EXPECT_NEAR(f.framing.headCentreX, 100, 1);
    EXPECT_EQ(r.room.bodyContinuedRows, 0);
    EXPECT_FALSE(r.room.headEnlarged);
    // No halo: hardly a pixel of the canvas keeps the old wall's green (a few at most, in the
    // notch between the jaw and the shoulders, where the wall's two colours are far from their
    // mean; along the rest of the outline of about a thousand pixels, none).
    int green = 0;
    for (int y = 0; y < r.room.canvas.Height(); ++y)
        for (int x = 0; x < r.room.canvas.Width(); ++x) {
            const TRgb c = PixelAt(r.room.canvas, x, y);
            green += c.g > std::max(c.r, c.b) + 15;
        }
    EXPECT_LE(green, 12);
}

int GreenOnCanvas(const TReplacement& r) {
    int green = 0;
    for (int y = 0; y < r.room.canvas.Height(); ++y)
        for (int x = 0; x < r.room.canvas.Width(); ++x) {
            const TRgb c = PixelAt(r.room.canvas, x, y);
            green += c.g > std::max(c.r, c.b) + 15;
        }
    return green;
}

// A separation that also keeps a block of the wall beside the jaw, as models do on a press wall.
std::optional<TMask> WithWallBesideTheJaw(const TRgbRaster& area, const TBoxF& face) {
    std::optional<TMask> m = TrueSeparation(area, face);
    // The scene's block x 280..316, y 650..720, in the area's pixels (the face box is 220 wide).
    const double k = face.width / 220;
    const double x0 = face.x - 60 * k, y0 = face.y + 130 * k;
    for (int y = static_cast<int>(y0); y < static_cast<int>(y0 + 70 * k); ++y)
        for (int x = static_cast<int>(x0); x < static_cast<int>(x0 + 36 * k); ++x) m->At(x, y) = 255;
    return m;
}

TEST(ReplaceBackground, PutsAPieceOfTheWallKeptBesideTheJawBackToTheWall) {
    const TScene s = MakeScene(1500);
    const TReplacement r = ReplaceBackground({s.photo, s.face, std::nullopt, s.head, TBackdrop::Blue}, WithWallBesideTheJaw);
    ASSERT_EQ(r.problem, TSeparationProblem::None);
    EXPECT_LE(GreenOnCanvas(r), 12);
}

TEST(ReplaceBackground, FindsTheOldWallColourfulOnlyWhereItIs) {
    TScene s = MakeScene(1500);
    const TReplacement green = ReplaceBackground({s.photo, s.face, std::nullopt, s.head, TBackdrop::White}, TrueSeparation);
    ASSERT_EQ(green.problem, TSeparationProblem::None);
    EXPECT_TRUE(green.findings.wallColourful);
    // The same person before a grey wall.
    for (int y = 0; y < s.photo.Height(); ++y)
        for (int x = 0; x < s.photo.Width(); ++x) {
            const TRgb c = PixelAt(s.photo, x, y);
            if (c.g > c.r) s.photo.SetPixel(x, y, {Clamp(c.g - 40), Clamp(c.g - 40), Clamp(c.g - 40)});
        }
    const TReplacement grey = ReplaceBackground({s.photo, s.face, std::nullopt, s.head, TBackdrop::White}, TrueSeparation);
    ASSERT_EQ(grey.problem, TSeparationProblem::None);
    EXPECT_FALSE(grey.findings.wallColourful);
}

// A phone held close gives a face box wider than the head itself (up to 1.25 times on the
// labelled selfies): still a person to put on the colour.
TEST(ReplaceBackground, TakesACloseSelfiesFaceBoxWiderThanTheHead) {
    const TScene s = MakeScene(1200);
    const TFaceBox wide{250, 470, 400, 400};
    const TReplacement r =
        ReplaceBackground({s.photo, wide, std::nullopt, s.head, TBackdrop::Blue}, TrueSeparation);
    ASSERT_EQ(r.problem, TSeparationProblem::None);
    const double k = r.room.transform.scale;
    EXPECT_NEAR(r.measures.head.left * k, 300 * k, 1.5);
    EXPECT_NEAR(r.measures.head.right * k, 600 * k, 1.5);
    EXPECT_TRUE(BackgroundIsUniform(FrameOnCanvas(r.room).result));
}

TEST(ReplaceBackground, LeavesOutAPersonBehindThatTouchesTheJaw) {
    const TScene s = MakeScene(1500);
    // The separation also takes a person behind, right of the head, joined to the body below it.
    auto withSomeoneBehind = [](const TRgbRaster& a, const TBoxF& f) -> std::optional<TMask> {
        TMask m = *TrueSeparation(a, f);
        for (int y = 0; y < a.Height(); ++y)
            for (int x = static_cast<int>(f.x + 1.55 * f.width); x < a.Width(); ++x)
                if (y > f.y - 0.6 * f.height) m.At(x, y) = 255;
        // ... and touching the jaw below the nose, above the shoulders.
        for (int y = static_cast<int>(f.y + 0.9 * f.height); y < f.y + f.height; ++y)
            for (int x = static_cast<int>(f.CentreX()); x < f.x + 1.6 * f.width; ++x) m.At(x, y) = 255;
        return m;
    };
    const TReplacement r = ReplaceBackground({s.photo, s.face, std::nullopt, s.head, TBackdrop::Blue}, withSomeoneBehind);
    ASSERT_EQ(r.problem, TSeparationProblem::None);
    const double k = r.room.transform.scale;
    EXPECT_NEAR(r.measures.head.right * k, 600 * k, 1.5);
    const TFramed f = FrameOnCanvas(r.room);
    EXPECT_TRUE(BackgroundIsUniform(f.result));
    EXPECT_NEAR(f.framing.headWidth, 120, 0.5);
}

struct TEndCase {
    const char* name;
    int height;  // where the photo ends
    TCanvasHead kind;
    bool rows;   // rows are made up below it
};
class PhotoEndingAboveTheFrame : public testing::TestWithParam<TEndCase> {};

TEST_P(PhotoEndingAboveTheFrame, TheBodyStillReachesTheFramesBottom) {
    const TScene s = MakeScene(GetParam().height);
    const TReplacement r = ReplaceBackground({s.photo, s.face, std::nullopt, s.head, TBackdrop::Blue}, TrueSeparation);
    ASSERT_EQ(r.problem, TSeparationProblem::None);
    EXPECT_EQ(r.room.headEnlarged, GetParam().kind == TCanvasHead::Enlarged);
    EXPECT_EQ(r.room.bodyContinuedRows > 0, GetParam().rows);
    EXPECT_LE(r.room.bodyContinuedRows, kMaxBodyContinuation);
    const TFramed f = FrameOnCanvas(r.room);
    EXPECT_TRUE(f.covered);
    EXPECT_TRUE(f.framing.fillsFrame);
    ExpectMarginsAsAsked(f.framing, GetParam().kind);
    // The bottom row's middle is the body (red), not the blue.
    for (int x = 80; x <= 120; x += 10) {
        const TRgb c = PixelAt(f.result, x, 277);
        EXPECT_GT(c.r, c.b + 50) << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, PhotoEndingAboveTheFrame,
                         testing::Values(TEndCase{"ALittle", 960, TCanvasHead::Grown, false},
                                         TEndCase{"FurtherUp", 920, TCanvasHead::Grown, true},
                                         TEndCase{"AtTheShoulders", 880, TCanvasHead::Enlarged, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The photo's sides cut the shoulders inside the frame: they run on out of it in their own
// colour, neither faded into the blue nor cut off straight.
TEST(ReplaceBackground, RunsShouldersCutByThePhotosSidesOnOutOfTheFrame) {
    const TScene wide = MakeScene(1500);
    const int left = 250, right = 650;  // 160 canvas pixels of the frame's 200
    TRgbRaster photo = TRgbRaster::MakeWhite(right - left, wide.photo.Height());
    CopyRegion(photo, {0, 0, right - left, photo.Height()}, wide.photo, {left, 0, right, photo.Height()});
    const TFaceBox face{wide.face.x - left, wide.face.y, wide.face.width, wide.face.height};
    const THead head{wide.head.left - left, wide.head.right - left, wide.head.top, wide.head.bottom};
    const TReplacement r = ReplaceBackground({photo, face, std::nullopt, head, TBackdrop::Blue}, TrueSeparation);
    ASSERT_EQ(r.problem, TSeparationProblem::None);
    const TFramed f = FrameOnCanvas(r.room);
    ASSERT_TRUE(f.covered);
    for (const int y : {240, 260, 279})
        for (const int x : {0, 5, 194, 199}) {
            const TRgb c = PixelAt(f.result, x, y);
            EXPECT_GT(c.r, 120) << x << "," << y;
            EXPECT_LT(c.b, 80) << x << "," << y;
        }
    // Above the shoulders beside the head: the blue.
    EXPECT_EQ(PixelAt(f.result, 3, 60), BackdropColour(TBackdrop::Blue));
}

// A separator that knows a scene whose clothes may be white: the wall is greener than red.
std::optional<TMask> NotTheWall(const TRgbRaster& area, const TBoxF&) {
    TMask m(area.Width(), area.Height());
    for (int y = 0; y < area.Height(); ++y)
        for (int x = 0; x < area.Width(); ++x) {
            const TRgb c = PixelAt(area, x, y);
            m.At(x, y) = c.g > c.r + 25 && c.g > c.b + 25 ? 0 : 255;
        }
    return m;
}

struct TShirtCase {
    const char* name;
    TRgb clothes;
    std::array<bool, 3> near;  // blue, red, white
};
class ShirtsOnColours : public testing::TestWithParam<TShirtCase> {};

TEST_P(ShirtsOnColours, AreFoundNearTheColoursTheyMeltInto) {
    const TScene s = MakeScene(1500, GetParam().clothes);
    const TReplacement r = ReplaceBackground({s.photo, s.face, std::nullopt, s.head, TBackdrop::White}, NotTheWall);
    ASSERT_EQ(r.problem, TSeparationProblem::None);
    EXPECT_EQ(r.findings.clothesNear, GetParam().near);
}

INSTANTIATE_TEST_SUITE_P(Shirts, ShirtsOnColours,
                         testing::Values(TShirtCase{"White", {236, 236, 240}, {false, false, true}},
                                         TShirtCase{"Blue", {60, 130, 205}, {true, false, false}},
                                         TShirtCase{"DarkRed", {150, 30, 40}, {false, false, false}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TProblemCase {
    const char* name;
    std::function<std::optional<TMask>(const TRgbRaster&, const TBoxF&)> separate;
    TSeparationProblem problem;
};
class ImplausibleSeparations : public testing::TestWithParam<TProblemCase> {};

TEST_P(ImplausibleSeparations, ReplaceNothing) {
    const TScene s = MakeScene(1500);
    const TReplacement r = ReplaceBackground({s.photo, s.face, std::nullopt, s.head, TBackdrop::Blue}, GetParam().separate);
    EXPECT_EQ(r.problem, GetParam().problem);
    EXPECT_TRUE(r.room.canvas.IsEmpty());
}

TMask Filled(const TRgbRaster& area, std::uint8_t v) { return TMask(area.Width(), area.Height(), v); }

INSTANTIATE_TEST_SUITE_P(
    Masks, ImplausibleSeparations,
    testing::Values(
        TProblemCase{"NoAnswer", [](const TRgbRaster&, const TBoxF&) -> std::optional<TMask> { return std::nullopt; },
                     TSeparationProblem::NotSeparated},
        TProblemCase{"WrongSize", [](const TRgbRaster& a, const TBoxF&) -> std::optional<TMask> { return TMask(a.Width() + 1, a.Height()); },
                     TSeparationProblem::NotSeparated},
        TProblemCase{"NobodyThere", [](const TRgbRaster& a, const TBoxF&) -> std::optional<TMask> { return Filled(a, 0); },
                     TSeparationProblem::NoPersonAtFace},
        TProblemCase{"EverythingIsThePerson", [](const TRgbRaster& a, const TBoxF&) -> std::optional<TMask> { return Filled(a, 255); },
                     TSeparationProblem::ReachesAreaTop},
        TProblemCase{"TheWallBesideTheHeadLeaksIn",
                     [](const TRgbRaster& a, const TBoxF& f) -> std::optional<TMask> {
                         TMask m = *TrueSeparation(a, f);
                         for (int y = static_cast<int>(f.y); y < static_cast<int>(f.y + f.height / 2); ++y)
                             for (int x = 0; x < a.Width(); ++x) m.At(x, y) = 255;
                         return m;
                     },
                     TSeparationProblem::LargerThanFaceImplies},
        TProblemCase{"OnlyTheFacesMiddle",
                     [](const TRgbRaster& a, const TBoxF& f) -> std::optional<TMask> {
                         TMask m = Filled(a, 0);
                         for (int y = static_cast<int>(f.CentreY() - 8); y < f.CentreY() + 8; ++y)
                             for (int x = static_cast<int>(f.CentreX() - 8); x < f.CentreX() + 8; ++x) m.At(x, y) = 255;
                         return m;
                     },
                     TSeparationProblem::SmallerThanFaceImplies}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Only the person at the face ------------------------------------------------------

// The scene of MakeScene, wider, with a second person right of the first: her head (skin and
// dark hair) beside his at 860, her neck and her blue clothes from 800 on, a gap of wall between
// her body and his; joined, where asked, by a thin band of her clothes along his shoulder.
constexpr TRgb kHerClothes{40, 60, 170};
TScene MakeTwoPeople(bool band) {
    TScene s;
    const int width = 1300, height = 1500;
    s.photo = TRgbRaster::MakeWhite(width, height);
    TNoise noise;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double dx = (x + 0.5 - 450) / 150, dy = (y + 0.5 - 600) / 190;
            const double half = std::min(110.0 + 1.5 * (y - 760), 330.0);
            const double hx = (x + 0.5 - 860) / 110, hy = (y + 0.5 - 600) / 110;
            TRgb c = ((x / 23 + y / 31) % 2) ? TRgb{40, 190, 60} : TRgb{90, 150, 70};
            if (dx * dx + dy * dy < 1) c = y < 480 ? TRgb{90, 50, 30} : TRgb{220, 170, 140};
            else if (y >= 760 && std::abs(x + 0.5 - 450) < half) c = {150, 30, 40};
            else if (hx * hx + hy * hy < 1) c = y < 540 ? TRgb{80, 50, 40} : TRgb{200, 150, 120};
            else if ((y >= 700 && x >= 820 && x < 900) || (y >= 780 && x >= 800)) c = kHerClothes;
            else if (band && y >= 950 && y < 958 && x >= 700 && x < 800) c = kHerClothes;
            s.photo.SetPixel(x, y, {Clamp(c.r + noise.Next(10)), Clamp(c.g + noise.Next(10)), Clamp(c.b + noise.Next(10))});
        }
    return s;
}
// The separation of both: the person redder than green, her clothes bluer than either.
std::optional<TMask> BothPeople(const TRgbRaster& area, const TBoxF& f) {
    TMask m = *TrueSeparation(area, f);
    for (int y = 0; y < area.Height(); ++y)
        for (int x = 0; x < area.Width(); ++x) {
            const TRgb c = PixelAt(area, x, y);
            if (c.b > c.g + 40 && c.b > c.r + 40) m.At(x, y) = 255;
        }
    return m;
}
bool IsHerBody(int x, int y) { return x >= 805 && y >= 790; }
bool IsHisBody(int x, int y) {
    const double half = std::min(110.0 + 1.5 * (y - 760), 330.0);
    return y >= 770 && std::abs(x + 0.5 - 450) < half - 6;
}

// Of her body and of his, the share the result keeps (alpha at least 128), over the canvas
// pixels that show the photo.
struct TKept {
    double her = 0, hisLost = 0;
};
TKept Kept(const TReplacement& r) {
    int her = 0, herKept = 0, his = 0, hisLost = 0;
    const TRect& p = r.photoInCanvas;
    const TPhotoToCanvas& t = r.room.transform;
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) {
            const int px = static_cast<int>((p.left + x + 0.5 - t.offsetX) / t.scale);
            const int py = static_cast<int>((p.top + y + 0.5 - t.offsetY) / t.scale);
            const bool kept = r.alpha.At(x, y) >= 128;
            if (IsHerBody(px, py)) {
                ++her;
                herKept += kept;
            } else if (IsHisBody(px, py)) {
                ++his;
                hisLost += !kept;
            }
        }
    return {her ? double(herKept) / her : 0, his ? double(hisLost) / his : 0};
}

struct TSecondPersonCase {
    const char* name;
    bool band;                      // her body joined to his along the shoulder
    std::vector<TFaceBox> others;   // the other faces the intake found
    bool removed, kept;             // the findings
};
class SecondPerson : public testing::TestWithParam<TSecondPersonCase> {};

TEST_P(SecondPerson, IsTakenAwayWithoutTakingAnyOfThePersonAtTheFace) {
    const TSecondPersonCase& c = GetParam();
    const TScene s = MakeTwoPeople(c.band);
    const TReplacement r =
        ReplaceBackground({s.photo, s.face, std::nullopt, s.head, TBackdrop::Blue, c.others}, BothPeople);
    ASSERT_EQ(r.problem, TSeparationProblem::None);
    EXPECT_EQ(r.findings.secondPersonRemoved, c.removed);
    EXPECT_EQ(r.findings.secondPersonKept, c.kept);
    EXPECT_FALSE(r.findings.objectKept);
    const TKept k = Kept(r);
    EXPECT_LE(k.her, 0.15);
    EXPECT_LE(k.hisLost, 0.005);
    // The head measured is his alone.
    const double scale = r.room.transform.scale;
    EXPECT_NEAR(r.measures.head.right * scale, 600 * scale, 1.5);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, SecondPerson,
    testing::Values(TSecondPersonCase{"JoinedAlongTheShoulder", true, {}, true, false},
                    TSecondPersonCase{"JoinedWithHerFaceFound", true, {{790, 560, 140, 140}}, true, false},
                    TSecondPersonCase{"NotJoined", false, {}, false, false},
                    // A face found on his clothes is no second person.
                    TSecondPersonCase{"AFaceOnTheClothes", false, {{420, 1000, 120, 120}}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A second face in his hair, joined to his head above the shoulders: it cannot be told apart.
TEST(SecondPerson, JoinedAtTheHeadIsFlaggedAsKept) {
    const TScene s = MakeScene(1500);
    auto withHead = [](const TRgbRaster& a, const TBoxF& f) -> std::optional<TMask> {
        TMask m = *TrueSeparation(a, f);
        // Another head pressed to his right temple.
        for (int y = static_cast<int>(f.y); y < f.y + f.height; ++y)
            for (int x = static_cast<int>(f.x + f.width); x < f.x + 1.5 * f.width; ++x) m.At(x, y) = 255;
        return m;
    };
    const TReplacement r = ReplaceBackground(
        {s.photo, s.face, std::nullopt, s.head, TBackdrop::Blue, {{570, 560, 120, 120}}}, withHead);
    EXPECT_TRUE(r.findings.secondPersonKept);
}

TEST(SplitAlongPaths, FollowsTheColourEdgeBetweenTwoSeeds) {
    // A strip of two colours meeting at x = 30; seeds at its ends: the split is at the edge,
    // not at the middle (x = 20).
    TRgbRaster picture = test::SolidRaster(40, 5, {200, 40, 40});
    for (int y = 0; y < 5; ++y)
        for (int x = 30; x < 40; ++x) picture.SetPixel(x, y, {40, 40, 200});
    TMask region(40, 5, 255);
    std::vector<TSeed> seeds(40 * 5, TSeed::None);
    seeds[0] = TSeed::Main;
    seeds[39] = TSeed::Other;
    const std::vector<TSeed> sides = SplitAlongPaths(region, picture, seeds);
    for (int x = 0; x < 40; ++x) EXPECT_EQ(sides[std::size_t(2 * 40 + x)], x < 30 ? TSeed::Main : TSeed::Other) << x;
    // On one colour the split is at the middle, nearer Main where Main's steps are dear there.
    const TRgbRaster plain = test::SolidRaster(40, 5, {200, 40, 40});
    std::vector<std::uint8_t> dear(40 * 5, 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 10; x < 40; ++x) dear[std::size_t(y * 40 + x)] = 1;
    const std::vector<TSeed> even = SplitAlongPaths(region, plain, seeds);
    const std::vector<TSeed> pushed = SplitAlongPaths(region, plain, seeds, dear);
    EXPECT_EQ(even[2 * 40 + 19], TSeed::Main);
    EXPECT_EQ(even[2 * 40 + 20], TSeed::Other);
    EXPECT_EQ(pushed[2 * 40 + 12], TSeed::Other);
    EXPECT_EQ(pushed[2 * 40 + 9], TSeed::Main);
    // Outside the region, nothing.
    region.At(5, 0) = 0;
    EXPECT_EQ(SplitAlongPaths(region, picture, seeds)[5], TSeed::None);
}

// ---- The photo's edge through the head -----------------------------------------------------

struct TCutCase {
    const char* name;
    int left, top, right;  // the photo of MakeScene cut to these columns and rows from the top
    bool crown, sideLeft, sideRight;
};
class HeadCutByThePhoto : public testing::TestWithParam<TCutCase> {};

TEST_P(HeadCutByThePhoto, IsFoundAndNoHairIsDrawnAboveIt) {
    const TCutCase& c = GetParam();
    const TScene whole = MakeScene(1500);
    const TRgbRaster photo = ResampleByArea(
        whole.photo, {double(c.left), double(c.top), double(c.right - c.left), double(1500 - c.top)},
        {c.right - c.left, 1500 - c.top});
    // The intake's face and head, in the cut photo (the face box kept inside it).
    const double l = 340 - c.left, t = 520 - c.top;
    const TFaceBox face{std::max(0, int(l)), std::max(0, int(t)), int(std::min(l + 220, double(photo.Width())) - std::max(0.0, l)),
                        int(220 - std::max(0.0, -t))};
    const THead head{300.0 - c.left, 600.0 - c.left, 410.0 - c.top, 790.0 - c.top};
    const TReplacement r = ReplaceBackground({photo, face, std::nullopt, head, TBackdrop::Blue}, TrueSeparation);
    ASSERT_EQ(r.problem, TSeparationProblem::None);
    EXPECT_EQ(r.findings.crownCut, c.crown);
    EXPECT_EQ(r.findings.headCutLeft, c.sideLeft);
    EXPECT_EQ(r.findings.headCutRight, c.sideRight);
    // Above a cut crown the canvas is the plain colour: no band drawn out of the hair.
    if (c.crown) {
        const TRgb blue = BackdropColour(TBackdrop::Blue);
        ASSERT_GT(r.photoInCanvas.top, 0);
        for (int y = 0; y < r.photoInCanvas.top; ++y)
            for (int x = 0; x < r.room.canvas.Width(); x += 3) {
                const TRgb p = PixelAt(r.room.canvas, x, y);
                ASSERT_LE(std::abs(p.r - blue.r) + std::abs(p.g - blue.g) + std::abs(p.b - blue.b), 6) << x << "," << y;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, HeadCutByThePhoto,
    testing::Values(TCutCase{"Whole", 0, 0, 900, false, false, false},
                    TCutCase{"ThroughTheForehead", 0, 500, 900, true, false, false},
                    TCutCase{"JustAboveTheCrown", 0, 400, 900, false, false, false},
                    TCutCase{"LeftBetweenEyeAndEar", 380, 0, 900, false, true, false},
                    TCutCase{"RightThroughTheHair", 0, 0, 580, false, false, true},
                    TCutCase{"LeftBesideTheHair", 280, 0, 900, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The intake put the head a little left of where it is: the area separated around it ends left
// of what the canvas shows on the right. The area grows there instead of its edge being drawn on
// as a straight cut (the wall beside the shoulder kept as the person).
TEST(ReplaceBackground, GrowsTheAreaWhereTheCanvasNeedsMoreOfThePhoto) {
    const TScene s = MakeScene(1500);
    const THead left{s.head.left - 130, s.head.right - 130, s.head.top, s.head.bottom};
    const TReplacement r = ReplaceBackground({s.photo, s.face, std::nullopt, left, TBackdrop::Blue}, TrueSeparation);
    ASSERT_EQ(r.problem, TSeparationProblem::None);
    const double k = r.room.transform.scale;
    EXPECT_NEAR(r.measures.head.right * k, 600 * k, 1.5);
    // Right of the shoulder (the body ends at 780), the wall: on the colour, not kept.
    const TRect& p = r.photoInCanvas;
    const TPhotoToCanvas& t = r.room.transform;
    int kept = 0, seen = 0;
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) {
            const double px = (p.left + x + 0.5 - t.offsetX) / t.scale, py = (p.top + y + 0.5 - t.offsetY) / t.scale;
            if (px < 795 || py < 1000) continue;
            ++seen;
            kept += r.alpha.At(x, y) >= 128;
        }
    ASSERT_GT(seen, 100);
    EXPECT_EQ(kept, 0);
}

// ---- Black bars along the photo's edges -------------------------------------------------

struct TBarCase {
    const char* name;
    int top, bottom, left, right;  // black bars drawn on a made photo
    TRgb wall;                     // the picture inside them
    TRect inside;                  // what is kept
};
class BlackBars : public testing::TestWithParam<TBarCase> {};

TEST_P(BlackBars, AreLeftOutWhereThePictureBesideThemIsBrighter) {
    const TBarCase& c = GetParam();
    TRgbRaster photo = test::SolidRaster(200, 150, c.wall);
    TNoise noise;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool bar = y < c.top || y >= 150 - c.bottom || x < c.left || x >= 200 - c.right;
            const TRgb p = bar ? TRgb{Clamp(8 + noise.Next(8)), Clamp(8 + noise.Next(8)), Clamp(8 + noise.Next(8))}
                               : TRgb{Clamp(c.wall.r + noise.Next(8)), Clamp(c.wall.g + noise.Next(8)), Clamp(c.wall.b + noise.Next(8))};
            photo.SetPixel(x, y, p);
        }
    EXPECT_EQ(WithoutBlackBars(photo), c.inside);
}

INSTANTIATE_TEST_SUITE_P(
    Photos, BlackBars,
    testing::Values(TBarCase{"None", 0, 0, 0, 0, {120, 130, 140}, {0, 0, 200, 150}},
                    TBarCase{"BelowAVideoFrame", 0, 12, 0, 0, {120, 130, 140}, {0, 0, 200, 138}},
                    TBarCase{"AllRound", 6, 6, 20, 20, {120, 130, 140}, {20, 6, 180, 144}},
                    // A single dark row is the photo's own, and so is a dark wall.
                    TBarCase{"OneRow", 0, 1, 0, 0, {120, 130, 140}, {0, 0, 200, 150}},
                    TBarCase{"ADarkWall", 0, 12, 0, 0, {20, 22, 24}, {0, 0, 200, 150}},
                    // More than a quarter of the photo black is a dark picture, not a bar.
                    TBarCase{"HalfBlack", 0, 75, 0, 0, {120, 130, 140}, {0, 0, 200, 150}}),
    [](const auto& info) { return std::string(info.param.name); });

// A video frame whose black bar below meets dark clothes, which the separation takes for the
// person: no black line is kept across the result, nor drawn on below the photo.
TEST(ReplaceBackground, LeavesOutTheBlackBarBelowAVideoFrame) {
    TScene s = MakeScene(1000);
    for (int y = 970; y < 1000; ++y)
        for (int x = 0; x < 900; ++x) s.photo.SetPixel(x, y, {6, 6, 6});
    auto withTheBar = [](const TRgbRaster& a, const TBoxF& f) -> std::optional<TMask> {
        TMask m = *TrueSeparation(a, f);
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x) {
                const TRgb c = PixelAt(a, x, y);
                if (std::max({c.r, c.g, c.b}) <= 40) m.At(x, y) = 255;
            }
        return m;
    };
    const TReplacement r = ReplaceBackground({s.photo, s.face, std::nullopt, s.head, TBackdrop::Blue}, withTheBar);
    ASSERT_EQ(r.problem, TSeparationProblem::None);
    const TFramed f = FrameOnCanvas(r.room);
    EXPECT_NEAR(f.framing.headWidth, 120, 12);  // the head may grow a little for a short photo
    for (int y = 200; y < 280; ++y) {
        int dark = 0;
        for (int x = 0; x < 200; ++x) dark += std::max({PixelAt(f.result, x, y).r, PixelAt(f.result, x, y).g, PixelAt(f.result, x, y).b}) <= 40;
        EXPECT_LT(dark, 20) << y;
    }
}

TEST(PersonAtFace, KeepsTheFacesRegionWithItsHolesAndDropsTheRest) {
    TMask m(40, 40, 0);
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x) m.At(x, y) = 255;
    m.At(20, 14) = 0;                          // a hole (an eye's highlight)
    for (int y = 2; y < 6; ++y) m.At(35, y) = 255;  // another region (a leak)
    m.At(9, 20) = 100;                         // a soft edge pixel
    for (int y = 2; y < 40; ++y) m.At(2, y) = 255;  // a person behind, met at the shoulders
    for (int x = 2; x < 10; ++x) m.At(x, 28) = 255;
    const auto person = PersonAtFace(m, {14, 14, 12, 12}, 26);
    ASSERT_TRUE(person);
    EXPECT_EQ(person->At(20, 14), 255);
    EXPECT_EQ(person->At(35, 3), 0);
    EXPECT_EQ(person->At(9, 20), 100);
    EXPECT_EQ(person->At(12, 12), 255);
    EXPECT_EQ(person->At(2, 10), 0);   // above the shoulders: not joined to the face there
    EXPECT_EQ(person->At(2, 30), 255); // below them it is the same region
    EXPECT_FALSE(PersonAtFace(TMask(40, 40, 0), {14, 14, 12, 12}, 26));
}

TEST(MeasureHeadInMask, TakesTheCrownAndTheWidestSidesDownToTheNoseLeavingStrandsOut) {
    TMask m(120, 160, 0);
    for (int y = 20; y < 160; ++y)
        for (int x = 40; x < 80; ++x) m.At(x, y) = 255;  // the head, crown at 20
    for (int y = 55; y < 65; ++y)
        for (int x = 30; x < 90; ++x) m.At(x, y) = 255;  // ears, rows 55-64
    for (int y = 30; y < 32; ++y)
        for (int x = 10; x < 40; ++x) m.At(x, y) = 255;  // a strand standing out for two rows
    for (int y = 120; y < 160; ++y)
        for (int x = 0; x < 120; ++x) m.At(x, y) = 255;  // shoulders, below the nose
    const TBoxF face{44, 36, 32, 60};                     // the sides held over 3 rows
    const THeadInMask h = MeasureHeadInMask(m, face, 52);
    EXPECT_EQ(h.top, 20);
    EXPECT_EQ(h.left, 30);
    EXPECT_EQ(h.right, 90);
    EXPECT_FALSE(h.touchesTop);
}

}  // namespace
}  // namespace corvantis
