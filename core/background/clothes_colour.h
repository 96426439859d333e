// The clothes against the plain colours: how near the clothes along the shoulders come to each
// backdrop colour (a white shirt on white, a blue shirt on blue melt into it), and the colour
// that keeps them apart.
#pragma once

#include <array>
#include <vector>

#include "core/background/backdrop.h"
#include "core/faces/head_placement.h"
#include "core/picture/mask.h"
#include "core/picture/raster.h"

namespace corvantis {

// Where the clothes come nearer a colour than this (RGB distance, of the nearer two fifths of
// their pixels along the shoulders), their outline hardly shows on it.
inline constexpr double kClothesNear = 75;

// The person's colours along the shoulders: the pixels surely the person (alpha at least 250)
// within kShoulderBand pixels inside the outline, below the chin by a tenth of the head's width
// and beside the neck (further than 0.35 head widths from the head's middle), not skin-coloured
// (a white top's strap beside bare shoulders still counts). foreground and
// alpha have one size; head is in their pixels.
inline constexpr int kShoulderBand = 6;
std::vector<TRgb> ShoulderColours(const TRgbRaster& foreground, const TMask& alpha, const THead& head);

// How near the clothes come to each colour (indexed by TBackdrop): the distance the nearer two
// fifths of the colours are within; where there are none, the largest distance there is.
std::array<double, 3> ClothesDistances(const std::vector<TRgb>& clothes);

// Whether that is near each colour.
std::array<bool, 3> ClothesNear(const std::array<double, 3>& distances);

// The colour that keeps the clothes apart: blue, else white, else red, the first they are not
// near; where they are near all three, the farthest (ties: blue before red before white).
TBackdrop ColourApartFromClothes(const std::array<double, 3>& distances);

}  // namespace corvantis
