// Continuing a picture beyond one of its edges with its own look: the lines that meet the edge
// (a shoulder's outline, a jacket's lapel, a collar) go on in the direction they run there, over a
// smooth base of the colours along the edge, and the fine texture of the rows next to the edge
// (the weave, the grain) is laid over it repeated, so that the continued part has the clothes'
// texture rather than streaks or blurred blocks.
#pragma once

#include <cstddef>
#include <vector>

#include "core/picture/raster.h"

namespace corvantis {

// A picture of floats, `channels` values per pixel, row-major.
struct TFloatPicture {
    int width = 0, height = 0, channels = 0;
    std::vector<float> values;
    TFloatPicture() = default;
    TFloatPicture(int w, int h, int c) : width(w), height(h), channels(c), values(std::size_t(w) * std::size_t(h) * std::size_t(c), 0.f) {}
    float* At(int x, int y) {
        return values.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * std::size_t(channels);
    }
    const float* At(int x, int y) const {
        return values.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * std::size_t(channels);
    }
};

// How much of the fine texture is carried over: the part of a pixel that differs from its 5 × 5
// neighbourhood, at most this far either way (a collar's sharp edge is not copied as a second
// collar), or in a pattern (most pixels far from their neighbourhood) as far as it reaches.
inline constexpr float kMaxTexture = 12;
// How far a line may move sideways per row continued (pixels).
inline constexpr float kMaxSlope = 1.5f;

// Fills rows [edge, end) of the columns [left, right) from the rows [first, edge) above them. A
// single known row is repeated; rows outside the picture are not written.
void ContinueDownward(TFloatPicture& picture, int left, int right, int first, int edge, int end);

enum class TContinuedSide { Left, Right, Bottom };
// Fills the picture beyond one side of `known` from it: to the left or right along the rows
// known.top to known.bottom out to the picture's edge, or below it along the columns
// known.left to known.right down to the picture's bottom.
void ContinueBeyond(TFloatPicture& picture, TRect known, TContinuedSide side);

}  // namespace corvantis
