// Finding the head's outline, hair included, on any background: head and hair are separated from
// the background around the face (GrabCut, in the detector module) on a reduced copy, from seeds
// laid by the face box, several times with different seeds and surroundings; an edge is taken
// where those separations agree and none of them ran into the limits a head can have. Everything
// but the reduction and the separation themselves is plain geometry over plain values.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/faces/face_detector.h"
#include "core/faces/head_placement.h"

namespace corvantis {

// Labels of a separation, given and answered, one byte per pixel of the reduced copy.
enum TSeedLabel : std::uint8_t {
    kBackground = 0,
    kForeground = 1,
    kProbablyBackground = 2,
    kProbablyForeground = 3,
};

// A rectangle in the reduced copy's pixels (fractional where it comes from the photo).
struct TBoxF {
    double x = 0, y = 0, width = 0, height = 0;
    double CentreX() const { return x + width / 2; }
    double CentreY() const { return y + height / 2; }
};

// The part of the photo around the face that is looked at, and the size it is reduced to: from
// 2.3 face widths left of the face's centre to 2.3 right of it, from 1.25 above the face's top to
// 1.5 below it, with the face 64 pixels wide.
struct TReducedCopy {
    TFaceBox region;  // photo coordinates, inside the photo
    TSize size;       // the reduced copy
    double ScaleX() const { return double(size.width) / region.width; }
    double ScaleY() const { return double(size.height) / region.height; }
    TBoxF Face(TFaceBox face) const;  // the face in the copy's pixels
};
TReducedCopy ReducedCopyAround(TSize photo, TFaceBox face);

// How much of the surroundings is probably head to begin with: a wide oval for long or full
// hair, or a narrow column for short hair.
enum class TSeedShape { Wide, Narrow };

// The seeds for a picture of this size with the face there: the middle of the face and the top of
// the forehead are head; what lies further from the face than any head reaches is background;
// the shape given is probably head, the rest probably background.
std::vector<std::uint8_t> HeadSeeds(TSize picture, const TBoxF& face, TSeedShape shape);

// What one separation says of the head, in the separated picture's pixels.
struct TOutlineMeasure {
    double left = 0, right = 0, top = 0;
    // Where the head met the limits set by the seeds (or the picture's edge), the edge is unknown.
    bool leftAtLimit = false, rightAtLimit = false, topAtLimit = false;
    double widthInFaces = 0;  // the head's width in face widths
};

// The head in a separation's answer: the part of the foreground joined to the middle of the face,
// its widest extent from its crown down to the bottom of the nose, and its crown.
std::optional<TOutlineMeasure> MeasureOutline(const std::vector<std::uint8_t>& labels,
                                              TSize picture, const TBoxF& face);

// Each edge of the estimate replaced by the one most separations agree on, where they do; all in
// the same pixels, faceWidth in them too.
THead CombineOutlines(const THead& estimate, const std::vector<TOutlineMeasure>& measures,
                      double faceWidth, int* agreedEdges = nullptr);

// Rounds of GrabCut per separation: more change next to nothing on the labelled portraits.
inline constexpr int kSegmentationIterations = 2;

// What the finding needs from OpenCV: a region of the photo reduced by area, and a separation of
// a small picture from seeds (see TFaceDetector::Reduce and Segment). No value when it cannot.
struct THeadSeparator {
    std::function<std::optional<TRgbRaster>(const TRgbRaster& photo, TFaceBox region, TSize size)>
        reduce;
    std::function<std::optional<std::vector<std::uint8_t>>(const TRgbRaster& picture,
                                                            std::vector<std::uint8_t> seeds)>
        separate;
};
// The detector's, with every failure of OpenCV taken as no value.
THeadSeparator SeparatorOf(TFaceDetector& detector);

struct THeadFinding {
    THead head;
    int agreedEdges = 0;  // of left, right and crown, how many came from the photo's pixels
};

// The head around the face: the estimate from the face and the eyes, its edges replaced where
// the separations agree.
THeadFinding FindHead(const TRgbRaster& photo, TFaceBox face, const std::optional<TEyes>& eyes,
                      const THeadSeparator& separator);

// The head around the face, as the intake finds it: its outline along rows and columns where the
// background beside it is plain, else by the separations.
THeadFinding LocateHead(const TRgbRaster& photo, TFaceBox face,
                        const std::optional<TEyes>& eyes, TFaceDetector& detector);

}  // namespace corvantis
