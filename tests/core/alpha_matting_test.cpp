#include "core/background/alpha_matting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/background/edge_refinement.h"
#include "core/faces/person_separation.h"
#include "core/picture/area_reduction.h"
#include "core/picture/jpeg_codec.h"
#include "eval/edge_score.h"
#include "tests/support.h"

namespace corvantis {
namespace {

// The share of band pixels more than 24 levels off that the known-answer test allows.
constexpr double kKnownAnswerBound = 0.22;

// A 40 × 40 mask with the person a 20 × 20 square from (10, 10).
TMask Square() {
    TMask m(40, 40);
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x) m.At(x, y) = 255;
    return m;
}

struct TTrimapCase {
    double inside, outside;
};
class TrimapWidths : public testing::TestWithParam<TTrimapCase> {};

// Along the square's middle row: `inside` columns of the person and `outside` of the wall next to
// the edge are unknown, the rest known.
TEST_P(TrimapWidths, LeaveTheBandAroundTheEdgeUnknown) {
    const TTrimapCase c = GetParam();
    const TMask t = MakeTrimap(Square(), c.inside, c.outside);
    for (int x = 0; x < 20; ++x) {
        const std::uint8_t want = x >= 10 ? (x - 10 < c.inside ? kTrimapUnknown : kTrimapPerson)
                                          : (10 - x <= c.outside ? kTrimapUnknown : kTrimapWall);
        EXPECT_EQ(t.At(x, 20), want) << "column " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(AlphaMatting, TrimapWidths,
                         testing::Values(TTrimapCase{3, 6}, TTrimapCase{0, 4}, TTrimapCase{5, 0}));

// A person colour varying along rows and a wall colour varying down the columns, blended across a
// soft vertical edge with a known alpha (a ramp 6 pixels wide from column 20).
struct TSoftEdge {
    TRgbRaster photo = TRgbRaster::MakeWhite(48, 32);
    TMask alpha{48, 32};
};
TSoftEdge SoftEdge() {
    TSoftEdge e;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) {
            const double a = std::clamp((x - 19.5) / 6.0, 0.0, 1.0);
            const double f[3] = {200.0 - y, 70.0 + y, 40.0}, b[3] = {30.0, 90.0 + 2 * y, 210.0 - x};
            for (int c = 0; c < 3; ++c)
                e.photo.Row(y)[3 * x + c] = static_cast<std::uint8_t>(std::lround(a * f[c] + (1 - a) * b[c]));
            e.alpha.At(x, y) = static_cast<std::uint8_t>(std::lround(a * 255));
        }
    return e;
}

// From a hard mask two pixels off the true edge, the soft edge's alpha comes back.
TEST(AlphaMatting, SolveFindsASoftEdgeFromAHardMaskBesideIt) {
    const TSoftEdge e = SoftEdge();
    TMask mask(48, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 25; x < 48; ++x) mask.At(x, y) = 255;
    const TMask alpha = SolveAlpha(e.photo, MakeTrimap(mask, 8, 8), mask, TMattingOptions{});
    for (int y = 2; y < 30; ++y)
        for (int x = 0; x < 48; ++x) ASSERT_NEAR(alpha.At(x, y), e.alpha.At(x, y), 12) << x << ", " << y;
}

// The person's colour under the soft edge, the wall taken out: put on another colour, the edge is
// as the person would be on it.
TEST(AlphaMatting, ColoursTakeTheWallOutOfTheEdge) {
    const TSoftEdge e = SoftEdge();
    const TMatteColours colours = EstimateMatteColours(e.photo, e.alpha, 8, 1);
    const double k[3] = {255, 255, 0};
    for (int y = 4; y < 28; ++y)
        for (int x = 20; x < 26; ++x)
            for (int c = 0; c < 3; ++c) {
                const double f[3] = {200.0 - y, 70.0 + y, 40.0};
                const double a = e.alpha.At(x, y) / 255.0;
                ASSERT_NEAR(a * colours.foreground.Row(y)[3 * x + c] + (1 - a) * k[c], a * f[c] + (1 - a) * k[c], 12)
                    << x << ", " << y << " channel " << c;
            }
}

// Fair hair thinning out over a dark wall: the alpha falls from 1 to 0 over 10 pixels, and the
// person's colour there has nothing of the wall in it. Put on white, no pixel of the edge is darker
// than the hair itself would be there (a grey fringe is the dark wall kept in the person's colour).
TEST(AlphaMatting, ColoursKeepADarkWallOutOfFairHairOnWhite) {
    const int w = 64, h = 40;
    TRgbRaster photo = TRgbRaster::MakeWhite(w, h);
    TMask alpha(w, h);
    auto hair = [](int x, int y) {
        return std::array<double, 3>{215.0 + 10 * std::sin(0.7 * x + 0.3 * y), 185.0 + 8 * std::sin(0.5 * y), 130.0};
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double a = std::clamp((x - 21.5) / 10.0, 0.0, 1.0);
            const auto f = hair(x, y);
            const double b[3] = {30.0 + 0.3 * y, 28.0 + 0.3 * y, 34.0};
            for (int c = 0; c < 3; ++c)
                photo.Row(y)[3 * x + c] = static_cast<std::uint8_t>(std::lround(a * f[std::size_t(c)] + (1 - a) * b[c]));
            alpha.At(x, y) = static_cast<std::uint8_t>(std::lround(a * 255));
        }
    const TEdgeMatting settings;
    const TMatteColours colours = EstimateMatteColours(photo, alpha, settings.wideRadius, settings.narrowRadius,
                                                       settings.meanPower, settings.widePasses);
    double worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 22; x < 32; ++x) {
            const double a = alpha.At(x, y) / 255.0;
            const auto f = hair(x, y);
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, a * (f[std::size_t(c)] - colours.foreground.Row(y)[3 * x + c]));
        }
    EXPECT_LE(worst, 6.0) << "levels darker than the hair on white";
}

// Hair reaching 6 pixels beyond the mask (the separation missed it), before a wall: on a plain
// wall unlike the hair the band reaches it and the hair is kept whole (a narrow band leaves it a
// ramp fading into the colour); on a busy wall, or a plain one of the hair's own colour, the band
// stays as narrow as elsewhere (a wider one there lets the wall in: a haze round the hair).
enum class TWall { PlainBlue, PlainLikeTheHair, Busy };
struct TMissedHairCase {
    const char* name;
    TWall wall;
    TRgb hair;
    bool kept;
};
class MissedHair : public testing::TestWithParam<TMissedHairCase> {};

TEST_P(MissedHair, IsFollowedOnlyWhereTheWallTellsItApart) {
    const TMissedHairCase c = GetParam();
    const int w = 80, h = 60, edge = 34, maskEdge = 40;
    TRgbRaster photo = test::SolidRaster(w, h, c.hair);
    const TRgbRaster noise = test::NoiseRaster(w, h, 5);
    TMask mask(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (x >= maskEdge) mask.At(x, y) = 255;
            if (x >= edge) continue;
            // A little grain on the plain walls, as a photo has.
            const int grain = (x * 7 + y * 13) % 5 - 2;
            TRgb b = c.wall == TWall::PlainBlue ? TRgb{40, 95, 200} : TRgb{48, 44, 46};
            if (c.wall == TWall::Busy) b = PixelAt(noise, x, y);
            photo.SetPixel(x, y, {std::uint8_t(std::clamp(b.r + grain, 0, 255)), std::uint8_t(std::clamp(b.g + grain, 0, 255)),
                                  std::uint8_t(std::clamp(b.b + grain, 0, 255))});
        }
    const TMatte matte = MatteEdge(photo, mask, TEdgeMatting{});
    if (c.kept) {
        for (int y = 8; y < h - 8; ++y)
            for (int x = edge + 1; x < maskEdge; ++x) ASSERT_GE(matte.alpha.At(x, y), 200) << "the hair at " << x << ", " << y;
    } else {
        TEdgeMatting narrow;
        narrow.plainOutside = narrow.outside;
        EXPECT_EQ(matte.alpha.alpha, MatteEdge(photo, mask, narrow).alpha.alpha) << "as with the narrow band";
    }
}

INSTANTIATE_TEST_SUITE_P(AlphaMatting, MissedHair,
                         testing::Values(TMissedHairCase{"fairOnPlainBlue", TWall::PlainBlue, {215, 185, 130}, true},
                                         TMissedHairCase{"darkOnPlainDark", TWall::PlainLikeTheHair, {30, 27, 28}, false},
                                         TMissedHairCase{"darkOnBusy", TWall::Busy, {30, 27, 28}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A head-sized disc: its edge crisp all round, or left half-way (alpha 128) over its top quarter
// turn, as wisps before a wall of the same colour leave it.
struct TUncertainCase {
    const char* name;
    bool softTop;
    double atLeast, atMost;
};
class UncertainEdge : public testing::TestWithParam<TUncertainCase> {};

TEST_P(UncertainEdge, IsMeasuredAlongTheTurnRoundTheHead) {
    const TUncertainCase c = GetParam();
    TMask mask(160, 160);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 160; ++x) mask.At(x, y) = std::hypot(x + 0.5 - 80, y + 0.5 - 80) < 50 ? 255 : 0;
    TMatte matte;
    matte.trimap = MakeTrimap(mask, 3, 4);
    matte.alpha = mask;
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 160; ++x) {
            const double dx = x + 0.5 - 80, dy = y + 0.5 - 80;
            // The top quarter: within 45 degrees of straight up.
            if (c.softTop && matte.trimap.At(x, y) == kTrimapUnknown && dy < 0 && std::abs(dx) < -dy) matte.alpha.At(x, y) = 128;
        }
    const double stretch = UncertainStretch(matte, 80, 80, {0, 0, 160, 160}, 0.4);
    EXPECT_GE(stretch, c.atLeast);
    EXPECT_LE(stretch, c.atMost);
}

INSTANTIATE_TEST_SUITE_P(AlphaMatting, UncertainEdge,
                         testing::Values(TUncertainCase{"crisp", false, 0.0, 0.0},
                                         TUncertainCase{"softTop", true, 0.22, 0.28}),
                         [](const auto& info) { return std::string(info.param.name); });

// The known answer: the two people of the fixtures from their plain blue walls, matted there, set
// on stripes, noise and text-like blocks; each separated as the program separates, its edge
// matted, put on blue and on white and compared with the known person in the band around them.
// Dark hair on a pale wall: its edge is clean, or holds wall-coloured pixels among the hair
// (the old wall caught in it), which WallLeftAtEdge measures; the wall's own pixels never count.
TEST(WallLeftAtEdge, CountsTheWallsColourAmongThePersonsEdgeOnly) {
    const int w = 120, h = 120;
    const TRgb wall{225, 215, 200}, hair{35, 28, 25};
    auto scene = [&](int caught) {
        TRgbRaster photo = test::SolidRaster(w, h, wall);
        TMask alpha(w, h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double d = std::hypot(x + 0.5 - 60, y + 0.5 - 70);
                if (d >= 40) continue;
                alpha.At(x, y) = 255;
                // Every `caught`-th pixel of the outer 3 pixels keeps the wall's colour.
                const bool wallHere = caught > 0 && d > 37 && (x + y) % caught == 0;
                photo.SetPixel(x, y, wallHere ? wall : hair);
            }
        return std::pair{photo, alpha};
    };
    const TRect zone{0, 0, w, h};
    const auto [clean, cleanAlpha] = scene(0);
    EXPECT_EQ(WallLeftAtEdge(clean, cleanAlpha, clean, zone), 0.0);
    const auto [caught, caughtAlpha] = scene(2);
    const double share = WallLeftAtEdge(caught, caughtAlpha, caught, zone);
    EXPECT_GT(share, 0.1);  // about half of the outer three of the band's five rings
    EXPECT_LT(share, 0.5);
    // Outside the zone nothing is measured.
    EXPECT_EQ(WallLeftAtEdge(caught, caughtAlpha, caught, {0, 0, 10, 10}), 0.0);
}

TEST(AlphaMatting, EdgeOnBusyBackgroundsIsCloseToTheKnownPerson) {
    static TPersonSeparator separator(std::filesystem::path(CORVANTIS_CASCADE_DIR));
    ASSERT_TRUE(separator.EnsureLoaded()) << separator.MissingFile();
    const eval::TMaskMaker separate = [](const TRgbRaster& area) { return separator.SeparatePerson(area); };
    struct TPerson {
        std::string file;
        THead head;  // tests/fixtures/heads.txt
    };
    const TPerson people[] = {{"astronaut-blue.jpg", {193, 342, 215, 381}}, {"hopper-blue.jpg", {220, 434, 283, 580}}};
    const eval::TBusyKind kinds[] = {eval::TBusyKind::Stripes, eval::TBusyKind::Noise, eval::TBusyKind::Blocks};
    double matted[2] = {0, 0}, guided[2] = {0, 0};
    int pairs = 0;
    for (const TPerson& p : people) {
        const TRgbRaster photo = DecodeJpeg(test::ReadFile(test::FixturePath(p.file)));
        const auto known = eval::MakeKnownPerson(photo, p.head, separate);
        ASSERT_TRUE(known) << p.file;
        for (int k = 0; k < 3; ++k) {
            const TRgbRaster busy =
                ResampleByArea(eval::OnBusyBackground(*known, kinds[k], 7u + unsigned(k)), known->plain.Size());
            const auto found = separate(busy);
            ASSERT_TRUE(found);
            const auto mask = eval::PersonAtHead(*found, known->head);
            ASSERT_TRUE(mask) << p.file << " on background " << k;
            const TMatte matte = MatteEdge(busy, *mask, TEdgeMatting{});
            if (k == 0) {
                EXPECT_EQ(MatteEdge(busy, *mask, TEdgeMatting{}).alpha.alpha, matte.alpha.alpha) << "the same every time";
            }
            // The guided filter the replacement used before, for comparison.
            const TMask g = GuideMask(busy, *mask, 3, 1e-3);
            const TRgbRaster gF = Decontaminate(busy, g, EstimateBackground(busy, g, 10));
            for (int c = 0; c < 2; ++c) {
                const TRgb colour = c == 0 ? TRgb{0, 0, 255} : kWhite;
                matted[c] += eval::EdgeError(*known, matte.foreground, matte.alpha, colour);
                guided[c] += eval::EdgeError(*known, gF, g, colour);
            }
            ++pairs;
        }
    }
    for (int c = 0; c < 2; ++c) {
        const char* colour = c == 0 ? "blue" : "white";
        matted[c] /= pairs;
        guided[c] /= pairs;
        EXPECT_LE(matted[c], kKnownAnswerBound) << "edge pixels off on " << colour;
        std::printf("edge pixels off on %s: matted %.1f %%, guided filter %.1f %%\n", colour, 100 * matted[c], 100 * guided[c]);
        EXPECT_LE(matted[c], 0.6 * guided[c]) << "against the guided filter's " << guided[c] << " on " << colour;
    }
}

}  // namespace
}  // namespace corvantis
