#include "core/background/wall_pieces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace corvantis {
namespace {

// A made head and shoulders, 300 x 400: the head an ellipse round (150, 138), 120 x 156, dark
// hair round a face of skin, a shirt below row 200; the face box as a cascade finds it.
constexpr TBoxF kFace{105, 95, 90, 100};
constexpr TRgb kHair{60, 40, 30}, kSkin{220, 170, 140}, kShirt{30, 40, 90};

bool InEllipse(int x, int y, double cx, double cy, double rx, double ry) {
    const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
    return dx * dx + dy * dy <= 1;
}
bool InHead(int x, int y) { return InEllipse(x, y, 150, 138, 60, 78); }
bool InBody(int x, int y) { return y >= 200 && std::abs(x + 0.5 - 150) <= std::min(140.0, 35 + 1.5 * (y - 200)); }
// What the separation kept of the wall beside the jaw: a block joined to the head's side.
bool InPiece(int x, int y) { return x >= 85 && x < 108 && y >= 180 && y < 212 && !InHead(x, y); }

struct TPieceCase {
    std::string name;
    TRgb wall;
    TRgb piece;      // the wall's pixels the mask kept
    bool removed;    // whether they go back to the wall
    // A patch of the wall near the piece has the piece's colour (a logo): the rest of it not.
    bool logo = false;
};

class WallPieces : public testing::TestWithParam<TPieceCase> {};

TEST_P(WallPieces, GoBackToTheWallOnlyWhereNothingOfThePersonHasTheirColour) {
    const TPieceCase& c = GetParam();
    TRgbRaster picture = TRgbRaster::MakeWhite(300, 400);
    TMask mask(300, 400);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 300; ++x) {
            TRgb colour = c.wall;
            if (InHead(x, y)) colour = InEllipse(x, y, 150, 145, 45, 62) ? kSkin : kHair;
            else if (InBody(x, y)) colour = kShirt;
            else if (InPiece(x, y)) colour = c.piece;
            else if (c.logo && x >= 60 && x < 75 && y >= 185 && y < 205) colour = c.piece;
            std::uint8_t* p = picture.Row(y) + 3 * x;
            p[0] = colour.r, p[1] = colour.g, p[2] = colour.b;
            mask.At(x, y) = InHead(x, y) || InBody(x, y) || InPiece(x, y) ? 255 : 0;
        }
    const TMask out = WithoutWallPieces(picture, mask, kFace);
    int piece = 0, pieceCleared = 0, person = 0, personCleared = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 300; ++x) {
            const bool cleared = out.At(x, y) == 0 && mask.At(x, y) == 255;
            if (InPiece(x, y)) piece++, pieceCleared += cleared;
            else if (InHead(x, y) || InBody(x, y)) person++, personCleared += cleared;
            else EXPECT_EQ(out.At(x, y), 0);
        }
    if (c.removed) EXPECT_GE(pieceCleared, 0.9 * piece);
    else EXPECT_LE(pieceCleared, 0.02 * piece);
    EXPECT_LE(personCleared, 0.002 * person);
}

INSTANTIATE_TEST_SUITE_P(
    MadeHeads, WallPieces,
    testing::Values(
        TPieceCase{"PinkWall", {230, 60, 140}, {230, 60, 140}, true},
        // The wall in the head's shadow is darker and still the wall.
        TPieceCase{"PinkWallInShadow", {230, 60, 140}, {161, 42, 98}, true},
        TPieceCase{"GreenWall", {40, 150, 70}, {44, 146, 72}, true},
        // An orange logo on a dark blue wall beside a shoulder of the logo's colour.
        TPieceCase{"ColourOfALogoOnTheWall", {30, 40, 110}, {230, 150, 60}, false, true},
        // A wall of the face's own colour: the piece cannot be told from the cheek beside it.
        TPieceCase{"SkinColouredWall", kSkin, kSkin, false},
        // Grey and dark walls tell nothing: grey and dark hair have their colours.
        TPieceCase{"GreyWall", {128, 128, 128}, {128, 128, 128}, false},
        TPieceCase{"DarkWall", {45, 30, 30}, {45, 30, 30}, false}),
    [](const testing::TestParamInfo<TPieceCase>& info) { return info.param.name; });

TEST(WallPieces, AMaskOfAnotherSizeIsReturnedAsItIs) {
    const TMask mask(10, 10, 255);
    EXPECT_EQ(WithoutWallPieces(TRgbRaster::MakeWhite(12, 10), mask, kFace).alpha, mask.alpha);
}

struct TColourfulCase {
    std::string name;
    TRgb left, right;  // the wall's two halves
    double share;
};

class ColourfulWall : public testing::TestWithParam<TColourfulCase> {};

TEST_P(ColourfulWall, IsTheShareOfTheWallStronglyColoured) {
    const TColourfulCase& c = GetParam();
    TRgbRaster picture = TRgbRaster::MakeWhite(100, 60);
    TMask alpha(100, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) {
            const TRgb colour = x < 50 ? c.left : c.right;
            std::uint8_t* p = picture.Row(y) + 3 * x;
            p[0] = colour.r, p[1] = colour.g, p[2] = colour.b;
            // The person in the middle is not the wall, whatever their colour.
            alpha.At(x, y) = x >= 40 && x < 60 ? (x == 40 ? 100 : 255) : 0;
        }
    EXPECT_NEAR(ColourfulWallShare(picture, alpha, {0, 0, 100, 60}), c.share, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Walls, ColourfulWall,
    testing::Values(TColourfulCase{"Pink", {230, 60, 140}, {230, 60, 140}, 1.0},
                    TColourfulCase{"PressRed", {210, 90, 90}, {210, 90, 90}, 1.0},
                    TColourfulCase{"White", {245, 245, 245}, {245, 245, 245}, 0.0},
                    TColourfulCase{"Grey", {128, 128, 128}, {128, 128, 128}, 0.0},
                    TColourfulCase{"Beige", {200, 185, 165}, {200, 185, 165}, 0.0},
                    // Dark red is dark: hair and shadow beside it show no cast.
                    TColourfulCase{"DarkRed", {70, 20, 20}, {70, 20, 20}, 0.0},
                    TColourfulCase{"HalfPinkHalfWhite", {230, 60, 140}, {245, 245, 245}, 0.5}),
    [](const testing::TestParamInfo<TColourfulCase>& info) { return info.param.name; });

}  // namespace
}  // namespace corvantis
