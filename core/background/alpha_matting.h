// The person's edge matted: how much of each pixel along the edge is the person, found from the
// photo's colours in a band around a coarse mask (closed-form matting: Levin, Lischinski and
// Weiss, 2008), and the person's own colour there with the old background taken out. Pure
// functions over rasters and masks of the same size; the same input always gives the same answer.
#pragma once

#include "core/picture/mask.h"
#include "core/picture/raster.h"

namespace corvantis {

// Trimap values: surely the wall, not known, surely the person.
inline constexpr std::uint8_t kTrimapWall = 0;
inline constexpr std::uint8_t kTrimapUnknown = 128;
inline constexpr std::uint8_t kTrimapPerson = 255;

// The trimap of a mask (person at alpha 128 and more): surely the person where the person region
// eroded by `inside` pixels still is, surely the wall beyond it dilated by `outside` pixels,
// unknown between (distances Euclidean, to within a few per cent). A zero width leaves that side
// of the edge known right up to it.
TMask MakeTrimap(const TMask& mask, double inside, double outside);

struct TMattingOptions {
    // The regularisation of each 3 × 3 window's colour covariance (colours 0..1): smaller follows
    // finer colour differences.
    double eps = 1e-6;
    // How strongly each unknown pixel is held to its start value: small, so that it only decides
    // where the photo's colours say nothing.
    double prior = 1e-3;
    // How strongly each unknown pixel is pulled towards the alpha the best pair of nearby samples
    // explains it by (the nearest samplesEachSide known pixels of the person and of the wall
    // within sampleRadius, on a grid of sampleStep; a pair explains a pixel when it lies on the
    // line between their colours), weighted by how well the pair explains it: where the wall
    // behind is busy, the windows' colour lines alone do not tell it from the person. 0 for none.
    double sampleWeight = 0.1;
    int sampleRadius = 10, sampleStep = 2, samplesEachSide = 8;
    // How far off the pair's line (as a share of the distance between its colours) a pixel may
    // lie and still be well explained.
    double sampleSpread = 0.05;
    // The conjugate gradient stops after this many steps, or earlier once the residual has fallen
    // to `tolerance` of the right-hand side.
    int maxIterations = 30;
    double tolerance = 1e-4;
};

// The alpha over the trimap's unknown pixels from the matting Laplacian of the photo's colours,
// solved by conjugate gradient with a Jacobi preconditioner from `start`'s values (usually the
// mask); known pixels take 0 or 255. Sizes must agree.
TMask SolveAlpha(const TRgbRaster& photo, const TMask& trimap, const TMask& start, const TMattingOptions& options);

// The person's colour and the wall's colour behind each partial pixel, both smooth and making the
// photo together with alpha (blur fusion: Forte and Pitié, 2021): means weighted by alpha and by
// 1 − alpha in windows of (2 r + 1)², corrected so that a·F + (1 − a)·B = I; a wide pass, then a
// narrow one (radii in pixels). Pixels of alpha 255 keep their colour. With a meanPower k above 1
// the means are weighted by a^k and (1 − a)^k: the partial pixels, which mix the wall's colour with
// the person's, then hardly colour the person's mean (nor the person's the wall's); with widePasses
// above 1 the wide pass is repeated on its own corrected colours, each time leaving less of the
// wall in the person's.
struct TMatteColours {
    TRgbRaster foreground;
    TRgbRaster background;
};
TMatteColours EstimateMatteColours(const TRgbRaster& photo, const TMask& alpha, int wideRadius, int narrowRadius,
                                   int meanPower = 1, int widePasses = 1);

// All of it: trimap, alpha, the person's colour.
struct TMatte {
    TMask trimap;
    TMask alpha;
    TRgbRaster foreground;
};
struct TEdgeMatting {
    double inside = 3, outside = 4;  // trimap widths in pixels
    // Where the sure wall within plainRadius of a pixel beyond the band (to the nearest 4 pixels;
    // judged once, by the mask) is plain (each channel's spread below plainSpread levels) and its
    // mean colour plainContrast or more from the sure person's there, the band reaches
    // plainOutside pixels out: such a wall's colours tell the person from it well enough to
    // follow hair the mask missed, where on a busy wall, or one of the hair's own colour, a wide
    // band only lets the wall in (a grey haze round dark hair on a dark wall). plainOutside no
    // more than outside for none.
    double plainOutside = 7, plainSpread = 12, plainContrast = 80;
    int plainRadius = 8;
    TMattingOptions solve;
    int wideRadius = 8, narrowRadius = 1, meanPower = 4, widePasses = 2;
    // Rounds of matting: each after the first takes its trimap from the alpha the last one found,
    // so that an edge the mask missed by more than the band is followed further.
    int rounds = 2;
};
TMatte MatteEdge(const TRgbRaster& photo, const TMask& mask, const TEdgeMatting& settings);

// How much of the head's outline the edge stays uncertain along: the trimap's unknown pixels
// within zone, in sectors of 10 degrees round centre; a sector is uncertain where more than
// `share` of its unknown pixels (at least 8) have an alpha between 15 % and 85 % (a crisp edge has
// about one such pixel across the band; wisps, and a background the colours cannot tell from the
// person, many). The longest unbroken run of uncertain sectors, as a share of the whole turn.
double UncertainStretch(const TMatte& matte, double centreX, double centreY, const TRect& zone, double share);

// A mask at another size, each pixel the bilinear blend of the four nearest (edge pixels repeat
// beyond the border).
TMask ResizeMaskBilinear(const TMask& mask, TSize size);

// A matte reduced by area to a smaller size (any factor), the colour weighted by alpha so that
// the composite on any colour is the reduction of the composite at the larger size.
void ReduceMatte(const TMask& alpha, const TRgbRaster& foreground, TSize size, TMask& reducedAlpha,
                 TRgbRaster& reducedForeground);

}  // namespace corvantis
