// Pieces of the old wall that a separation kept as the person: a patch of a red backdrop beside an
// ear, the white wall seen beside the neck under a jaw, the pink between hair and cheek. Their
// colour is the wall's just outside the person and like none of the person's surer pixels nearby.
// A pure function over a picture and a mask of the same size; the same input always gives the
// same answer.
#pragma once

#include "core/faces/head_outline.h"
#include "core/picture/mask.h"
#include "core/picture/raster.h"

namespace corvantis {

// Widths, in face widths: the person's pixels this near their edge are looked at; the wall's
// pixels at least `wallGap` beyond the edge are its samples, the person's at least `personDepth`
// inside it theirs; samples within `reach` count.
struct TWallPieceRules {
    double edgeDepth = 0.12;
    double wallGap = 0.05;
    double personDepth = 0.3;
    double reach = 0.5;
    // Rows below the face's top, in face heights, down to which pieces are looked for (the head
    // and the neck; lower, white collars meet white walls and tell nothing).
    double lowestRow = 1.35;
    // A piece: within `wallLike` of a wall sample (a distance of colours with luma at 0.4 of its
    // weight and chroma relative to brightness), and further from every person sample by
    // `personApart` more and `apartRatio` times as much.
    double wallLike = 22;
    // ... and at least this share of the wall's samples within reach are that near.
    double likeShare = 0.25;
    double personApart = 20;
    double apartRatio = 2;
    // Only pixels of a colour (chroma at least this) and not dark (luma, 0..255, at least this):
    // dark or grey hair is told from a dark or grey wall by nothing a colour says.
    double minChroma = 30;
    double minLuma = 50;
};

// The mask with the wall's pieces near its edge set to 0, in up to kWallPiecePasses passes (the rest unchanged); face in the
// picture's pixels. Sizes must agree (else the mask is returned as it is).
inline constexpr int kWallPiecePasses = 3;
TMask WithoutWallPieces(const TRgbRaster& picture, const TMask& mask, const TBoxF& face,
                        const TWallPieceRules& rules = {});

}  // namespace corvantis

namespace corvantis {

// How colourful the old wall around a head is: of the pixels within zone that are surely the wall
// (alpha 0), the share whose chroma (as above) is at least kColourfulChroma and whose luma is at
// least kColourfulLuma. A red, pink or green backdrop casts its colour into hair and leaves it in
// what the separation kept; a white, grey or dark one does not show. Zero where the zone holds no
// wall.
inline constexpr double kColourfulChroma = 45;
inline constexpr double kColourfulLuma = 50;
double ColourfulWallShare(const TRgbRaster& photo, const TMask& alpha, const TRect& zone);

}  // namespace corvantis
