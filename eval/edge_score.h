// A test of the person's edge with a known answer: a person from a photo on a plain wall, matted
// there (where it is easy), set on a busy background; the edge the program makes of that picture
// is then put on a plain colour and compared with the known person on the same colour.
#pragma once

#include <functional>
#include <optional>

#include "core/faces/head_outline.h"
#include "core/faces/head_placement.h"
#include "core/picture/mask.h"
#include "core/picture/raster.h"

namespace corvantis::eval {

// Made busy backgrounds (the same size and seed always give the same picture).
enum class TBusyKind { Stripes, Noise, Blocks };
TRgbRaster BusyBackground(TBusyKind kind, TSize size, unsigned seed);

// A separation: the person in a picture (0 .. 255, its size), or none.
using TMaskMaker = std::function<std::optional<TMask>(const TRgbRaster&)>;

// The known person at the working size (the head 120 pixels wide) and at twice that size: alpha
// and their own colour, and the band around their edge that is scored.
struct TKnownPerson {
    TRgbRaster plain, plain2x;  // the photo around the head, on its plain wall
    TMask alpha, alpha2x;
    TRgbRaster foreground, foreground2x;
    TMask band;     // 255 where scored: within 4 pixels of the edge, or partly the person
    TBoxF head;     // the labelled head, working pixels
};

// From a photo on a plain wall and its labelled head (photo pixels): the area around the head
// (170 working pixels each side of its centre, 110 above the crown, 320 below), the person found
// there by `separate` and matted at twice the working size with a wide band. No value when the
// separation finds nothing.
std::optional<TKnownPerson> MakeKnownPerson(const TRgbRaster& photo, const THead& head, const TMaskMaker& separate);

// a·F + (1 − a)·background (premultiplied reduction keeps this exact at every size).
TRgbRaster Composite(const TRgbRaster& foreground, const TMask& alpha, const TRgbRaster& background);
TRgbRaster PlainPicture(TSize size, TRgb colour);

// The known person set on a busy background, at twice the working size (ResampleByArea to
// the working size gives the picture there).
TRgbRaster OnBusyBackground(const TKnownPerson& person, TBusyKind kind, unsigned seed);

// The share of the band's pixels whose composite on `colour` is more than 24 levels off (in any
// channel) the known person's composite on it.
double EdgeError(const TKnownPerson& person, const TRgbRaster& foreground, const TMask& alpha, TRgb colour);

// The person region of a separation joined to the head, holes filled (as the replacement cleans it).
std::optional<TMask> PersonAtHead(const TMask& mask, const TBoxF& head);

}  // namespace corvantis::eval
