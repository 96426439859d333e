// Splitting a person region between the person whose face was found and what is joined to them
// (another person met along a shoulder, a sign or a booth beside them): each pixel of the region
// goes to the seed it is reached from most cheaply along paths inside the region, a step costing
// its length and more where the colour changes, so that the line between the two follows the
// edge between their colours rather than a straight cut.
#pragma once

#include <cstdint>
#include <vector>

#include "core/picture/mask.h"
#include "core/picture/raster.h"

namespace corvantis {

enum class TSeed : std::uint8_t { None = 0, Main = 1, Other = 2 };

// The cost of one step between 4-neighbours: its length, and this much per level of the mean
// absolute difference of their colours (a step across a clear edge of 40 levels costs as much
// as ten pixels of length).
inline constexpr int kStepLength = 8;
inline constexpr int kColourStepWeight = 2;

// A step of a path from Main into a pixel marked dear costs this much more (where the person at
// the face is unlikely to reach).
inline constexpr int kDearStep = 8 * kStepLength;

// For each pixel of region (alpha above 0): the kind of seed it is reached from most cheaply,
// through region pixels only; None outside the region and where no seed reaches. seeds (one per
// pixel of picture, the same size as region) keep their kind; ties go to Main. dearForMain, when
// not empty, marks (one per pixel) where Main's paths pay kDearStep a step more. Deterministic.
std::vector<TSeed> SplitAlongPaths(const TMask& region, const TRgbRaster& picture, std::vector<TSeed> seeds,
                                   const std::vector<std::uint8_t>& dearForMain = {});

}  // namespace corvantis
