// The photo's own wall as a person sees it: over the part of the result that is not the person
// (the person separation's region at the face), whether it shows lettering, stripes or outlines,
// objects, other people, a room, or a strong gradient. Soft gradients and shadows are plain. Beside
// the save's checks, which sample fourteen points of the result's border: a backdrop with large
// lettering passes them and still is no plain wall.
#pragma once

#include <optional>

#include "core/faces/head_outline.h"
#include "core/faces/head_placement.h"
#include "core/picture/mask.h"
#include "core/picture/raster.h"

namespace corvantis {

// The part of a picture (its pixels, not clipped) that a result framed as asked shows of a head:
// the head kTargetHeadWidth of 200 wide and centred, its crown kTargetHeadTop below the top, 280
// tall; none for a head of no width.
std::optional<TBoxF> FrameOfHead(const THead& head);

// What is measured of the wall, at the result's scale (the head 120 pixels wide; a smaller picture
// at its own), over the frame's pixels inside the picture that are not the person nor within
// kWallMargin of them.
struct TWallMeasures {
    double wallShare = 0;  // of the frame's pixels, the wall's
    // Of the wall's pixels, those on a sharp edge (lettering, stripes, outlines), and those far
    // from the wall's smooth shading (objects, people, a room).
    double edges = 0;
    double blotches = 0;
    double spread = 0;     // the smooth shading's range of luma over the wall: a strong gradient
    double roughness = 0;  // the RMS distance from the shading (each pixel's capped at a blotch's)
};

// The person's edge (hair, a blurred outline) is no part of the wall: result pixels this near it.
inline constexpr int kWallMargin = 3;
// A sharp edge: red, green or blue steps by this much within two result pixels (Sobel, after a
// 3 x 3 blur that takes out noise and the JPEG's blocks).
inline constexpr double kEdgeStep = 10;
// A blotch: this far from the wall's shading (a quadratic in x and y fitted to the wall without
// its blotches), in YCbCr with luma at half weight: a grey 48 darker, or a colour 24 away.
inline constexpr double kBlotchDistance = 24;
// Calibrated on the labelled portraits and made walls (tests/core/wall_plainness_test.cpp).
inline constexpr double kMaxWallEdges = 0.02;
inline constexpr double kMaxWallBlotches = 0.03;
inline constexpr double kMaxWallSpread = 90;
// Less wall than this in the frame (the person fills it) is too little to judge: plain.
inline constexpr double kMinWallShare = 0.03;

// The wall of picture in frame (picture pixels) outside person (0 wall .. 255 person, the
// picture's size). marks, where given, becomes the frame as judged (for evaluation): the person
// and the margin dimmed, sharp edges red, blotches yellow.
TWallMeasures MeasureWall(const TRgbRaster& picture, const TMask& person, const TBoxF& frame,
                          TRgbRaster* marks = nullptr);
bool IsPlain(const TWallMeasures& wall);

// What the person separation says of a photo: whether there is a person at the face, and where
// there is, what their wall is like.
struct TWallJudgement {
    bool personAtFace = false;
    TWallMeasures wall;
    bool plain = true;  // the wall, where there is a person
};

// Judges the separation of a picture (0 background .. 255 person, the picture's size) around the
// face and the head the intake found (picture pixels): the person is the region PersonAtFace
// gives, with what stands beside the head above the shoulders cleared as the background
// replacement clears it; everything else is wall, another person's region included. There is a
// person at the face only where that region covers at least kMinFaceInPerson of the face box's
// middle (its middle three fifths each way): a face is the person's through and through, where a
// face the cascade found in a star field or a drawing is only partly "person" if at all. None for
// a separation of another size (no answer about this picture).
inline constexpr double kMinFaceInPerson = 0.9;
std::optional<TWallJudgement> JudgeWall(const TRgbRaster& picture, const TMask& separation,
                                        const TBoxF& face, const THead& head,
                                        TRgbRaster* marks = nullptr);

// The area of the photo the person is separated in (SeparationArea), reduced as the background
// replacement reduces it, and where the photo's pixels land in it.
struct TSeparationPicture {
    TRgbRaster picture;
    TFaceBox area;          // photo pixels
    double kx = 1, ky = 1;  // picture pixels per photo pixel
    TBoxF Map(const TFaceBox& box) const;
    THead Map(const THead& head) const;
};
TSeparationPicture SeparationPicture(const TRgbRaster& photo, const THead& head);

}  // namespace corvantis
