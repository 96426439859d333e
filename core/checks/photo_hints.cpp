/*
 * Measures the largest face from the pixels and turns the numbers into an ordered list of hints.
 * The face's middle is first reduced to a luma grid of fixed size, and brightness, side balance,
 * sharpness and the eye band are all read from that one grid, so the thresholds hold for large and
 * small faces alike. The tilt comes separately from the eye line. The hint functions then only
 * compare against thresholds, and the order in which they push is the order of importance the
 * caller receives.
 */
#include "core/checks/photo_hints.h"

#include <algorithm>
#include <cmath>

#include "core/faces/eye_line.h"

namespace corvantis {
namespace {

// The face's middle: its width's inner 70 %, from the brows to the mouth.
struct TArea {
    // Right and bottom are exclusive.
    int left, top, right, bottom;
};

TArea FaceMiddle(const TRgbRaster& photo, TFaceBox face) {
    const int left = std::max(0, face.x + face.width * 15 / 100);
    const int right = std::min(photo.Width(), face.x + face.width * 85 / 100);
    const int top = std::max(0, face.y + face.height * 20 / 100);
    const int bottom = std::min(photo.Height(), face.y + face.height * 90 / 100);
    // A box wholly outside the photo would end before it starts after the clamping; raising right
    // and bottom makes it an empty area, which LumaGrid recognises.
    return {left, top, std::max(left, right), std::max(top, bottom)};
}

// The weights add up to 1, so luma stays within 0..255, the scale of the brightness limits.
double Luma(const std::uint8_t* p) { return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]; }

// The area averaged down to size x size luma values (box filter): the same measure for every
// size of face.
constexpr int kGrid = 96;

std::vector<double> LumaGrid(const TRgbRaster& photo, TArea a) {
    std::vector<double> grid(kGrid * kGrid, 0.0);
    const int w = a.right - a.left, h = a.bottom - a.top;
    // An empty area leaves the grid black: brightness and sharpness come out as 0, side balance
    // and eye band ratio as 1.
    if (w <= 0 || h <= 0) return grid;
    for (int gy = 0; gy < kGrid; ++gy) {
        // Each cell covers at least one pixel row, so a face smaller than the grid repeats pixels.
        // With h = 48, cells 0 and 1 both read row a.top.
        const int y0 = a.top + gy * h / kGrid, y1 = std::max(y0 + 1, a.top + (gy + 1) * h / kGrid);
        for (int gx = 0; gx < kGrid; ++gx) {
            const int x0 = a.left + gx * w / kGrid;
            const int x1 = std::max(x0 + 1, a.left + (gx + 1) * w / kGrid);
            // At most 4 x 4 samples a cell: enough for a mean, cheap on a large face.
            const int sx = std::max(1, (x1 - x0) / 4), sy = std::max(1, (y1 - y0) / 4);
            double sum = 0;
            int n = 0;
            for (int y = y0; y < std::min(y1, photo.Height()); y += sy)
                for (int x = x0; x < std::min(x1, photo.Width()); x += sx, ++n)
                    sum += Luma(photo.Row(y) + 3 * x);
            grid[gy * kGrid + gx] = n ? sum / n : 0;
        }
    }
    return grid;
}

}  // namespace

TFaceMeasures MeasureFace(const TRgbRaster& photo, TFaceBox face,
                          const std::optional<TEyes>& eyes) {
    TFaceMeasures m;
    if (eyes) {
        const TEyeLine line = MeasureEyeLine(photo, *eyes);
        const bool agree =
            line.boxesAlike && std::abs(line.fromBoxes - line.fromPupils) <= kMaxTiltDisagreement;
        // Boxes unlike in size still tell a tilted head when both measures say it is one.
        const bool bothTilted =
            std::min(std::abs(line.fromBoxes), std::abs(line.fromPupils)) > kMaxTiltDegrees &&
            line.fromBoxes * line.fromPupils > 0 &&
            std::abs(line.fromBoxes - line.fromPupils) <= 2 * kMaxTiltDisagreement;
        // Lines of 10 and 15 degrees differ too much to agree, but both exceed 9 on the same side
        // and lie within 6 of each other, so the tilt is 12.5. Otherwise it stays empty, which
        // PhotoHints takes as no tilt to report.
        if (agree || bothTilted) m.tiltDegrees = (line.fromBoxes + line.fromPupils) / 2;
    }
    const std::vector<double> grid = LumaGrid(photo, FaceMiddle(photo, face));
    double left = 0, right = 0;
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x) (x < kGrid / 2 ? left : right) += grid[y * kGrid + x];
    const double half = kGrid * kGrid / 2.0;
    left /= half;
    right /= half;
    m.brightness = (left + right) / 2;
    // Halves of 90 and 120 give 0.75. Two black halves count as balanced, which also avoids
    // dividing by zero.
    m.sideBalance = std::max(left, right) > 0 ? std::min(left, right) / std::max(left, right) : 1;
    // Variance of the 4-neighbour Laplacian.
    double sum = 0, squares = 0;
    int n = 0;
    // The outermost cells lack a neighbour and are left out; 94 x 94 cells remain, so n is never
    // zero.
    for (int y = 1; y + 1 < kGrid; ++y)
        for (int x = 1; x + 1 < kGrid; ++x, ++n) {
            // Flat skin and a steady slope of light both give 0 here; only abrupt changes, such as
            // lashes or brows in focus, give large values.
            const double l = grid[(y - 1) * kGrid + x] + grid[(y + 1) * kGrid + x] +
                             grid[y * kGrid + x - 1] + grid[y * kGrid + x + 1] -
                             4 * grid[y * kGrid + x];
            sum += l;
            squares += l * l;
        }
    m.sharpness = squares / n - (sum / n) * (sum / n);
    // The band of the eyes (30 to 45 % of the face's height) against the cheeks below them (55
    // to 70 %), over the columns of the eyes: dark glasses make the band far darker.
    auto bandMean = [&](int topPercent, int bottomPercent) {
        // FaceMiddle spans 20 to 90 % of the face's height and 15 to 85 % of its width.
        const int y0 = (topPercent - 20) * kGrid / 70, y1 = (bottomPercent - 20) * kGrid / 70;
        double total = 0;
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < kGrid; ++x) {
                const int percent = 15 + x * 70 / kGrid;
                // These are columns 7 to 41 and 55 to 89 of the grid: an equal strip on each side,
                // without the middle of the face.
                if ((percent >= 20 && percent < 45) || (percent >= 55 && percent < 80)) {
                    total += grid[y * kGrid + x];
                    ++count;
                }
            }
        return count ? total / count : 0.0;
    };
    // In grid rows the cheeks are 48 to 67 and the eye band 13 to 33.
    const double cheeks = bandMean(55, 70);
    m.eyeBandRatio = cheeks > 0 ? bandMean(30, 45) / cheeks : 1;
    // Found eyes rule dark glasses out, however dark the band is.
    m.darkGlasses = !eyes && m.eyeBandRatio < kMaxDarkGlassesRatio;
    return m;
}

TFaceMeasures MeasurePhoto(const TRgbRaster& photo, const std::vector<TFaceBox>& faces,
                           const std::optional<TEyes>& eyes) {
    const auto largest = LargestFace(faces);
    // These defaults hold zero brightness and sharpness, which PhotoHints would report as dark and
    // blurred. For a photo without a face, give CropHints an empty optional instead.
    if (!largest) return {};
    TFaceMeasures m = MeasureFace(photo, *largest, eyes);
    m.severalPeople = SeveralPeople(faces);
    return m;
}

bool SeveralPeople(const std::vector<TFaceBox>& faces) {
    const auto largest = LargestFace(faces);
    if (!largest) return false;
    const double w = largest->width;
    const double cx = largest->x + w / 2.0, cy = largest->y + largest->height / 2.0;
    for (const TFaceBox& f : faces) {
        // Faces are compared by value, so a duplicate of the largest box is skipped too.
        if (f == *largest || f.width < kComparableFaceWidth * w) continue;
        // The other face's centre, in the largest face's widths from its centre.
        const double dx = (f.x + f.width / 2.0 - cx) / w, dy = (f.y + f.height / 2.0 - cy) / w;
        // For a largest face 100 wide, a centre 150 to the side and 80 lower (1.5, 0.8) falls on
        // the body and is ignored; 150 to the side at the same height (1.5, 0) is another person.
        const bool inside = std::abs(dx) < 0.5 && std::abs(dy) < 0.5;
        const bool onBody = dy > kBodyTop && std::abs(dx) < kBodyHalfWidth;
        if (!inside && !onBody) return true;
    }
    return false;
}

// The comparisons with thresholds are strict, so a value exactly on a limit gives no hint. The
// darkGlasses measure gives none here.
std::vector<THint> PhotoHints(const TFaceMeasures& face, int zoom, bool frameCovered,
                              bool placedExactly) {
    std::vector<THint> hints;
    if (face.severalPeople) hints.push_back(THint::SeveralFaces);
    if (!frameCovered) hints.push_back(THint::FrameNotCovered);
    if (!placedExactly) hints.push_back(THint::NearEdge);
    if (zoom > 0) hints.push_back(THint::Enlarged);
    if (face.sharpness < kMinSharpness) hints.push_back(THint::Blurred);
    if (face.tiltDegrees && std::abs(*face.tiltDegrees) > kMaxTiltDegrees)
        hints.push_back(THint::Tilted);
    if (face.brightness < kMinBrightness) hints.push_back(THint::TooDark);
    if (face.brightness > kMaxBrightness) hints.push_back(THint::TooBright);
    if (face.sideBalance < kMinSideBalance) hints.push_back(THint::UnevenLight);
    return hints;
}

// The limits are pixels of a 200 x 280 result, so the head must be given in that scale.
std::vector<THint> HeadHints(const THead& head) {
    std::vector<THint> hints;
    if (head.top < kMinCrownGap) hints.push_back(THint::CrownNearTop);
    if (head.Width() > kMaxHeadWidth) hints.push_back(THint::HeadTooWide);
    if (head.Width() < kMinHeadWidth) hints.push_back(THint::HeadTooNarrow);
    return hints;
}

std::vector<THint> HintsForFraming(const TFaceMeasures& face, const TFraming& framing,
                                   TSize frame) {
    return PhotoHints(face, framing.zoom, framing.fillsFrame, !HeadOutOfPlace(framing, frame));
}

std::vector<THint> CropHints(const TFrameVerdict& verdict, const std::optional<TFaceMeasures>& face,
                             int zoom, const std::optional<THead>& headInResult) {
    std::vector<THint> hints;
    if (verdict.otherColourWall) hints.push_back(THint::WallColour);
    if (!face) return hints;
    // Passing true for placedExactly suppresses NearEdge: after a crop, the head's place is judged
    // from the result by HeadHints.
    std::vector<THint> photo = PhotoHints(*face, zoom, verdict.frameCovered, true);
    // Another person matters more than where the head sits.
    if (const auto several = std::find(photo.begin(), photo.end(), THint::SeveralFaces);
        several != photo.end()) {
        // Moved ahead of the head hints and erased from the rest, so that it appears once.
        hints.push_back(THint::SeveralFaces);
        photo.erase(several);
    }
    if (headInResult)
        for (const THint h : HeadHints(*headInResult)) hints.push_back(h);
    hints.insert(hints.end(), photo.begin(), photo.end());
    return hints;
}

// Kept by hand: a new THint value must be added here as well, since the compiler will not notice
// an omission.
std::vector<THint> AllHints() {
    return {THint::SeveralFaces, THint::WallColour,  THint::CrownNearTop, THint::HeadTooWide,
            THint::HeadTooNarrow, THint::FrameNotCovered, THint::NearEdge, THint::Enlarged,
            THint::Blurred,      THint::Tilted,      THint::TooDark,      THint::TooBright,
            THint::UnevenLight,  THint::NoPerson,    THint::NoEyes,       THint::CrownCut,
            THint::HeadCutLeft,  THint::HeadCutRight, THint::SecondPersonKept,
            THint::SecondPersonRemoved, THint::ObjectKept, THint::RowsInvented,
            THint::EdgeUncertain, THint::ColourfulWall, THint::ClothesNearColour, THint::WallNotPlain};
}

}  // namespace corvantis
