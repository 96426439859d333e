// Room around the head: a canvas on which 自动对齐 finds the head 120 pixels wide, its crown 40
// pixels below the frame's top and centred, with the frame covered, even where the photo ends
// close to the head (the head then grown a little). The photo is reduced once to that size; the
// canvas goes on beyond the photo's edges with the colour found at them (or a plain colour), and
// the body continues a little below a photo that ends above the frame's bottom.
#pragma once

#include <optional>

#include "core/checks/checks.h"
#include "core/faces/head_placement.h"
#include "core/picture/raster.h"

namespace corvantis {

// Canvas pixels from photo pixels: canvas = photo · scale + offset.
struct TPhotoToCanvas {
    double scale = 1;
    double offsetX = 0, offsetY = 0;
    TPointF Map(TPointF p) const { return {p.x * scale + offsetX, p.y * scale + offsetY}; }
    THead Map(const THead& h) const {
        return {h.left * scale + offsetX, h.right * scale + offsetX, h.top * scale + offsetY,
                h.bottom * scale + offsetY};
    }
};

// The canvas for a head of the target width: 300 pixels wide, the head centred, its crown at row
// 80, at most 380 rows (60 below the frame's bottom when the head is framed as asked).
inline constexpr int kCanvasWidth = 300;
inline constexpr int kCanvasCrownRow = 80;
inline constexpr int kCanvasMaxHeight = 380;
// Below a photo that ends above the frame's bottom the head first grows within its tolerance, up
// to kMaxGrownHead wide (132 less the two pixels a head found in the separation is often off
// from the one a person sees), so that the photo reaches further down; only then is the body
// continued with its own lines and texture (body_continuation.h), by at most a tenth of the frame;
// a photo that ends higher still gets its head enlarged just enough beyond that. On the labelled
// portraits 33 of 41 then have no row made up, 2 up to 10, 6 more (4 of them enlarged).
inline constexpr double kMaxGrownHead = 130;
inline constexpr int kMaxBodyContinuation = 28;

struct TCanvasLayout {
    TPhotoToCanvas transform;
    TSize canvas;
    TRect photoInCanvas;  // the canvas pixels the photo covers
    int bodyContinuedRows = 0;  // rows below the photo that continue the body
    // The photo ends so close below the head that the head is made wider than kMaxGrownHead so
    // that the body (continued) still reaches the frame's bottom.
    bool headEnlarged = false;
};

// Where the photo goes on the canvas for the head (photo coordinates, the whole head, hair
// included). With the head at the target width the canvas is at least as tall as the frame's
// bottom below the crown at row 80. When the photo ends above the frame's bottom there, the canvas
// ends where the frame does (294 rows, the frame's top at row 14), so that no smaller zoom covers
// the frame and 自动对齐 keeps it, and the head grows just enough that the photo reaches the
// canvas's end; where that takes a head wider than kMaxGrownHead, the head is kMaxGrownHead wide
// and the rows left are continued, and where those would be more than kMaxBodyContinuation, the
// head grows further until they are not (enlarged). Of a grown head's growth the format's margins
// share the burden: the crown sits d below 40 for a head 120 + 2d wide (the room beside the head
// shrinks by d on each side, the room above grows by d), d at most 5.5; beyond that only the head
// grows.
TCanvasLayout PlanCanvas(TSize photo, const THead& head);

// How the canvas goes on beyond the photo: with the colour found at the photo's edge, faded to a
// plain colour over that many pixels at the sides and the top (never at the bottom, where the
// body continues), or not faded (the sides then continued as the bottom is).
struct TExtension {
    std::optional<TRgb> fadeTo;
    // Above the photo, edge pixels far from this colour (a head at the photo's top) are taken as
    // it, so that hair is not drawn out upward.
    std::optional<TRgb> wallAbove;
    int sideFade = 24;
    int topFade = 16;
};
// Fills the canvas outside photoInCanvas from the rows and columns at the photo's edge: above it
// (and beside it where it fades) blurred more the further from it, so that noise and texture are
// not drawn out into stripes; below it (and beside it where it does not fade) with the photo's
// lines carried on in their direction and its texture (body_continuation.h).
void ExtendBeyondPhoto(TRgbRaster& canvas, TRect photoInCanvas, const TExtension& extension);

// A canvas and how it was made.
struct THeadRoom {
    TRgbRaster canvas;
    TPhotoToCanvas transform;
    THead head;  // in canvas pixels
    int bodyContinuedRows = 0;
    bool headEnlarged = false;
};

// The canvas of a photo whose own background is a plain wall that passes the checks: the photo
// reduced by area to the canvas's scale and extended with the wall's own colour.
THeadRoom ExtendPlainWall(const TRgbRaster& photo, const THead& head);

// The class of the wall around the head when every point sampled above and beside it (outside
// the head, within the photo) passes the save checks as that one class; none when the points
// disagree or too few lie in the photo.
std::optional<ColourClass> PlainWallClass(const TRgbRaster& photo, const THead& head);
// The mean colour of those points, where they pass as one class.
std::optional<TRgb> PlainWallColour(const TRgbRaster& photo, const THead& head);

}  // namespace corvantis
