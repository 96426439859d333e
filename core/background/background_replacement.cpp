#include "core/background/background_replacement.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/background/body_continuation.h"
#include "core/background/clothes_colour.h"
#include "core/background/alpha_matting.h"
#include "core/background/edge_refinement.h"
#include "core/background/person_split.h"
#include "core/background/wall_pieces.h"
#include "core/picture/area_reduction.h"

namespace corvantis {
namespace {

// The working pixels the area reaches beside the head's centre, above the crown and below it.
constexpr double kAreaHalfWidth = 170, kAreaAbove = 110, kAreaBelow = 320;
// The area is reduced this much larger than the working size, so that the canvas (at the scale
// the mask's head asks for, which differs from the intake's by a few per cent) is nearly always
// reduced from it rather than from the photo again.
constexpr double kAreaOversize = 1.25;

// Beside the photo, a pixel continued with less of the person than this (of 255) is faded into
// the colour by that share: the edge of a separation does not run out as a stripe.
constexpr float kPersonBeside = 96;
// The edge asks for a look where its alpha stays uncertain (more than kUncertainShare of a
// sector's band) along more than kUncertainStretch of the turn round the head.
constexpr double kUncertainShare = 0.4, kUncertainStretch = 0.15;
// Or where more than this share of the head's edge still has the old wall's colour.
constexpr double kWallLeftShare = 0.006;

// Plausible person regions: the head's width in face widths, and the region's share of the area.
// Close phone selfies (a wide lens a hand's length away) give face boxes up to 1.25 times the
// head's width, hence the low bound.
constexpr double kMinHeadInFaces = 0.65, kMaxHeadInFaces = 3.2;
constexpr double kMinPersonInFaces = 1.0, kMaxShareOfArea = 0.8;

// Mask value at fractional pixel coordinates (pixel centres at i + 0.5), the nearest edge
// pixel outside the mask.
double Bilinear(const TMask& m, double x, double y) {
    x = std::clamp(x - 0.5, 0.0, m.width - 1.0);
    y = std::clamp(y - 0.5, 0.0, m.height - 1.0);
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = std::min(x0 + 1, m.width - 1), y1 = std::min(y0 + 1, m.height - 1);
    const double fx = x - x0, fy = y - y0;
    return (1 - fy) * ((1 - fx) * m.At(x0, y0) + fx * m.At(x1, y0)) +
           fy * ((1 - fx) * m.At(x0, y1) + fx * m.At(x1, y1));
}

TMask ResizeBilinear(const TMask& m, TSize size) {
    TMask out(size.width, size.height);
    const double kx = double(m.width) / size.width, ky = double(m.height) / size.height;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            out.At(x, y) = static_cast<std::uint8_t>(std::lround(Bilinear(m, (x + 0.5) * kx, (y + 0.5) * ky)));
    return out;
}

// Flood fill over pixels where inside(i) holds, from the seeds; marks reached pixels in `reached`.
template <class Inside>
void Fill(int w, int h, std::vector<int> stack, std::vector<std::uint8_t>& reached, Inside inside) {
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        const int x = i % w, y = i / w;
        const int next[4] = {x > 0 ? i - 1 : -1, x + 1 < w ? i + 1 : -1, y > 0 ? i - w : -1,
                             y + 1 < h ? i + w : -1};
        for (const int j : next)
            if (j >= 0 && !reached[std::size_t(j)] && inside(j)) {
                reached[std::size_t(j)] = 1;
                stack.push_back(j);
            }
    }
}

}  // namespace

TFaceBox SeparationArea(TSize photo, const THead& head) {
    const double u = 1.0 / WorkingScale(head.Width());
    const int left = std::max(0, static_cast<int>(std::floor(head.CentreX() - kAreaHalfWidth * u)));
    const int right = std::min(photo.width, static_cast<int>(std::ceil(head.CentreX() + kAreaHalfWidth * u)));
    const int top = std::max(0, static_cast<int>(std::floor(head.top - kAreaAbove * u)));
    const int bottom = std::min(photo.height, static_cast<int>(std::ceil(head.top + kAreaBelow * u)));
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

std::optional<TMask> PersonAtFace(const TMask& mask, const TBoxF& face, double shoulderRow) {
    const int w = mask.width, h = mask.height;
    if (mask.Empty()) return std::nullopt;
    auto person = [&](int i) { return mask.alpha[std::size_t(i)] >= 128; };
    // The seed: the face's middle, or the person pixel nearest it in the face's middle third.
    int seed = -1;
    double best = 1e18;
    const int cx = static_cast<int>(face.CentreX()), cy = static_cast<int>(face.CentreY());
    const int rx = std::max(1, static_cast<int>(face.width / 6)), ry = std::max(1, static_cast<int>(face.height / 6));
    for (int y = std::max(0, cy - ry); y <= std::min(h - 1, cy + ry); ++y)
        for (int x = std::max(0, cx - rx); x <= std::min(w - 1, cx + rx); ++x) {
            const double d = double(x - cx) * (x - cx) + double(y - cy) * (y - cy);
            if (person(y * w + x) && d < best) {
                best = d;
                seed = y * w + x;
            }
        }
    if (seed < 0) return std::nullopt;
    std::vector<std::uint8_t> inPerson(std::size_t(w) * std::size_t(h), 0);
    inPerson[std::size_t(seed)] = 1;
    // Above the shoulders, only what is joined to the face there; below, what is joined to that.
    const int shoulders = std::clamp(static_cast<int>(shoulderRow), seed / w + 1, h);
    Fill(w, h, {seed}, inPerson, [&](int i) { return i / w < shoulders && person(i); });
    std::vector<int> below;
    for (int x = 0; x < w && shoulders < h; ++x)
        if (inPerson[std::size_t((shoulders - 1) * w + x)]) below.push_back((shoulders - 1) * w + x);
    Fill(w, h, std::move(below), inPerson, [&](int i) { return i / w >= shoulders && person(i); });
    // The background reached from the picture's border; what it does not reach is a hole.
    std::vector<std::uint8_t> outside(inPerson.size(), 0);
    std::vector<int> border;
    for (int x = 0; x < w; ++x)
        for (const int y : {0, h - 1})
            if (!inPerson[std::size_t(y * w + x)] && !outside[std::size_t(y * w + x)]) {
                outside[std::size_t(y * w + x)] = 1;
                border.push_back(y * w + x);
            }
    for (int y = 0; y < h; ++y)
        for (const int x : {0, w - 1})
            if (!inPerson[std::size_t(y * w + x)] && !outside[std::size_t(y * w + x)]) {
                outside[std::size_t(y * w + x)] = 1;
                border.push_back(y * w + x);
            }
    Fill(w, h, std::move(border), outside, [&](int i) { return !inPerson[std::size_t(i)]; });
    TMask out(w, h);
    for (std::size_t i = 0; i < out.alpha.size(); ++i) {
        if (inPerson[i]) out.alpha[i] = mask.alpha[i];
        else if (!outside[i]) out.alpha[i] = 255;
        else out.alpha[i] = mask.alpha[i] < 128 ? mask.alpha[i] : 0;
    }
    return out;
}

THeadInMask MeasureHeadInMask(const TMask& person, const TBoxF& face, double eyeRow) {
    THeadInMask m;
    const int w = person.width, h = person.height;
    const double cx = face.CentreX();
    // The crown: the highest the person reaches in an unbroken run up from the face's top, in the
    // columns over the face's middle (so that a region beside the head that meets it lower down
    // does not count).
    const int c0 = std::max(0, static_cast<int>(cx - 0.5 * face.width));
    const int c1 = std::min(w - 1, static_cast<int>(cx + 0.5 * face.width));
    const int faceTop = std::clamp(static_cast<int>(face.y + 0.15 * face.height), 0, h - 1);
    int top = -1;
    for (int x = c0; x <= c1; ++x) {
        if (person.At(x, faceTop) < 128) continue;
        int y = faceTop;
        while (y > 0 && person.At(x, y - 1) >= 128) --y;
        top = top < 0 ? y : std::min(top, y);
        m.topColumns += y == 0;
    }
    for (std::size_t i = 0; i < person.alpha.size(); ++i) m.personPixels += person.alpha[i] >= 128;
    if (top < 0) return m;
    m.top = top;
    m.touchesTop = top == 0;
    const int noseRow = std::clamp(static_cast<int>(eyeRow + 0.25 * face.height), 0, h - 1);
    m.noseRow = noseRow;
    // The sides: the run through the face's middle in each row from the crown down to the nose,
    // as wide as it stays over kSideRows of the face's height in a row, so that a strand standing
    // out for a row or two is not taken for the side of the head.
    const int x = std::clamp(static_cast<int>(cx), 0, w - 1);
    std::vector<int> lefts, rights;
    for (int y = top; y <= noseRow; ++y) {
        int l = x, r = x;
        if (person.At(x, y) >= 128) {
            while (l > 0 && person.At(l - 1, y) >= 128) --l;
            while (r + 1 < w && person.At(r + 1, y) >= 128) ++r;
        }
        lefts.push_back(l);
        rights.push_back(r);
        m.leftEdgeRows += person.At(x, y) >= 128 && l == 0;
        m.rightEdgeRows += person.At(x, y) >= 128 && r == w - 1;
    }
    const std::size_t rows = std::clamp<std::size_t>(static_cast<std::size_t>(kSideRows * face.height), 1,
                                                     std::max<std::size_t>(lefts.size(), 1));
    int left = x, right = x;
    for (std::size_t i = 0; i + rows <= lefts.size(); ++i) {
        left = std::min(left, *std::max_element(lefts.begin() + std::ptrdiff_t(i),
                                                lefts.begin() + std::ptrdiff_t(i + rows)));
        right = std::max(right, *std::min_element(rights.begin() + std::ptrdiff_t(i),
                                                  rights.begin() + std::ptrdiff_t(i + rows)));
    }
    m.left = left;
    m.right = right + 1;
    return m;
}

namespace {

// One separation of an area of the photo around the head, cleaned to the person at the face.
struct TAreaSeparation {
    TFaceBox area;
    TRgbRaster picture;  // the area at the separation's scale
    double kx = 1, ky = 1;
    TBoxF face;          // in the picture's pixels
    std::optional<TMask> person;
    THeadInMask hm;
    TSeparationProblem problem = TSeparationProblem::None;
    TReplacementFindings findings;
    double personInFaces = 0;
    bool crownAtPhotoTop = false;  // the person reaches the photo's top over the face
    // The person reaches the area's left or right side (the photo going on beyond) high beside
    // the head: what joins them there may be someone whose head the area leaves out.
    bool tallAtLeft = false, tallAtRight = false;
};

// The separation's scale: the head at a quarter more than the working size, whatever the photo's
// own pixel size (a small photo is enlarged), so that every rule below speaks of the same pixels.
double SeparationScale(const THead& head) {
    return head.Width() > 0 ? kAreaOversize * kTargetHeadWidth / head.Width() : 1.0;
}

// The rows above the shoulders, in face heights below the face's top.
constexpr double kShoulderRow = 1.1;
// A part of the mask above the shoulders that the rules cut away from the person and that goes on
// below them leads a split there when it is at least this large (in face areas) and reaches above
// the face's middle, as a head beside the person or a sign does.
constexpr double kMinCutAway = 0.3;
// The person's own seed below the shoulders: the chest under the face, this many face widths
// either side of its middle.
constexpr double kChestHalfWidth = 0.25;
// A split that takes at least this much (face areas) from the region joined to the person has
// taken someone away; a part cut away no wider than this (face widths) and at least this tall
// (face heights) was a head.
constexpr double kMinRemoved = 0.25;
constexpr double kMaxCutHeadWidth = 2.2, kMinCutHeadHeight = 0.6;
// Of a part cut away, the rows from its top that lead the split (face heights).
constexpr double kCutSeedRows = 1.0;
// On the side of a part cut away, the person's paths pay more beyond their other side's reach and
// this many face widths more.
constexpr double kMirrorSlack = 0.3;
// Another face found by the intake is another person when at least this wide against the face's
// and its middle above the face's bottom (a face found on the clothes is none).
constexpr double kMinOtherFace = 0.5;
// The photo's edge cuts the head where the head's run reaches it in this many face widths of
// columns over the face (the top), or face heights of rows from the crown to the nose (a side),
// not where a single strand touches it.
constexpr double kMinCutColumns = 0.15, kMinCutRows = 0.15;
// The run through the face is a head's where its far side reaches no further from the eyes'
// middle than this many times its near side, or than the intake's head does, and a little more.
constexpr double kMaxSideRatio = 2.2, kSideSlack = 0.1;
// A kept part cut straight along the shoulders' row over this many face widths is something the
// split could not tell from the person.
constexpr double kMinStraightCut = 0.25;
// When the canvas needs more of the photo than the area holds, the area grows to it and this many
// working pixels more.
constexpr double kGrowMargin = 40;
// A person's own shoulders reach the area's side lower than this (face heights below the face's
// top); reaching it higher, the area grows on that side by this many working pixels, so that a
// head beside (a person behind, met along the shoulder) is seen and split away.
constexpr double kTallBeside = 1.6, kSideGrowth = 110;

TAreaSeparation SeparateArea(const TReplacementInput& in, const TFaceBox& area, const TAreaSeparator& separate) {
    TAreaSeparation out;
    out.area = area;
    const double s = SeparationScale(in.head);
    const TSize size = ScaledSize({area.width, area.height}, s);
    out.picture = ResampleByArea(in.photo, {double(area.x), double(area.y), double(area.width), double(area.height)},
                                 size);
    const double kx = double(size.width) / area.width, ky = double(size.height) / area.height;
    out.kx = kx;
    out.ky = ky;
    const auto toArea = [&](const TFaceBox& f) {
        return TBoxF{(f.x - area.x) * kx, (f.y - area.y) * ky, f.width * kx, f.height * ky};
    };
    const TBoxF face = toArea(in.face);
    out.face = face;
    std::optional<TMask> mask = separate ? separate(out.picture, face) : std::nullopt;
    if (!mask || mask->width != size.width || mask->height != size.height) {
        out.problem = TSeparationProblem::NotSeparated;
        return out;
    }
    const int w = mask->width, h = mask->height;
    const TMask raw = *mask;
    const double shoulderRow = face.y + kShoulderRow * face.height;
    const int shoulders = std::clamp(static_cast<int>(shoulderRow), 0, h);
    // Above the shoulders, nothing further from the face's middle than the widest head reaches
    // belongs to the person (another person behind, a sign the separation took for them).
    for (int y = 0; y < shoulders; ++y)
        for (int x = 0; x < w; ++x)
            if (std::abs(x + 0.5 - face.CentreX()) > kMaxHeadInFaces / 2 * face.width) mask->At(x, y) = 0;
    std::optional<TMask> person = PersonAtFace(*mask, face, shoulderRow);
    if (!person) {
        out.problem = TSeparationProblem::NoPersonAtFace;
        return out;
    }
    const double eyeRow = in.eyes ? ((in.eyes->left.y + in.eyes->right.y) / 2 - area.y) * ky
                                  : face.y + 0.42 * face.height;
    THeadInMask hm = MeasureHeadInMask(*person, face, eyeRow);
    // A run through the face far wider on one side of the eyes' middle than on the other, and
    // wider there than the intake's head, has met something beside the head (a bystander behind,
    // a banner): above the shoulders the person ends where a head would.
    {
        const double cx = in.eyes ? ((in.eyes->left.x + in.eyes->right.x) / 2 - area.x) * kx : face.CentreX();
        const double headLeft = (in.head.left - area.x) * kx, headRight = (in.head.right - area.x) * kx;
        const double slack = kSideSlack * (headRight - headLeft);
        const double nearLeft = cx - hm.left, nearRight = hm.right - cx;
        const double limitRight = cx + std::max(kMaxSideRatio * nearLeft, headRight - cx + slack);
        const double limitLeft = cx - std::max(kMaxSideRatio * nearRight, cx - headLeft + slack);
        if (nearLeft > 0 && nearRight > 0 && (hm.right > limitRight || hm.left < limitLeft)) {
            for (int y = 0; y < shoulders; ++y)
                for (int x = 0; x < w; ++x)
                    if (x + 0.5 > limitRight || x + 0.5 < limitLeft) person->At(x, y) = 0;
            if (std::optional<TMask> again = PersonAtFace(*person, face, shoulderRow)) person = std::move(again);
            hm = MeasureHeadInMask(*person, face, eyeRow);
        }
    }
    // Down to the nose, whatever lies beside the head's widest run is not the head (someone
    // behind, met lower down): it is not the person.
    for (int y = 0; y <= std::min(hm.noseRow, h - 1); ++y)
        for (int x = 0; x < w; ++x)
            if (x < hm.left - 2 || x >= hm.right + 2) person->At(x, y) = 0;

    // What the rules cut away above the shoulders and still goes on below them into the person:
    // another person beside, a sign. The person below is split between the two along the cheapest
    // paths; only where such a part was cut away, so that nothing is taken otherwise.
    const double faceArea = std::max(face.width * face.height, 1.0);
    std::vector<TSeed> seeds(std::size_t(w) * std::size_t(h), TSeed::None);
    bool cutHead = false, anyCut = false;
    bool cutLeft = false, cutRight = false;  // on which side of the face a part was cut away
    {
        std::vector<std::uint8_t> seen(seeds.size(), 0);
        auto cutAway = [&](int i) {
            return i / w < shoulders && raw.alpha[std::size_t(i)] >= 128 && person->alpha[std::size_t(i)] < 128;
        };
        for (int i = 0; i < w * shoulders; ++i) {
            if (seen[std::size_t(i)] || !cutAway(i)) continue;
            seen[std::size_t(i)] = 1;
            std::vector<int> part{i}, stack{i};
            while (!stack.empty()) {
                const int j = stack.back();
                stack.pop_back();
                const int x = j % w, y = j / w;
                const int next[4] = {x > 0 ? j - 1 : -1, x + 1 < w ? j + 1 : -1, y > 0 ? j - w : -1,
                                     y + 1 < h ? j + w : -1};
                for (const int k : next)
                    if (k >= 0 && !seen[std::size_t(k)] && cutAway(k)) {
                        seen[std::size_t(k)] = 1;
                        part.push_back(k);
                        stack.push_back(k);
                    }
            }
            int top = h, x0 = w, x1 = -1;
            bool goesOn = false;
            for (const int j : part) {
                top = std::min(top, j / w);
                x0 = std::min(x0, j % w);
                x1 = std::max(x1, j % w);
                // Its last row above the shoulders lies on the person's region below them.
                goesOn = goesOn || (j / w == shoulders - 1 && shoulders < h &&
                                    person->alpha[std::size_t(j + w)] >= 128);
            }
            if (!goesOn || double(part.size()) < kMinCutAway * faceArea || top >= face.CentreY()) continue;
            anyCut = true;
            ((x0 + x1) / 2.0 > face.CentreX() ? cutRight : cutLeft) = true;
            cutHead = cutHead || ((x1 - x0 + 1) <= kMaxCutHeadWidth * face.width &&
                                  shoulders - top >= kMinCutHeadHeight * face.height);
            // Its top leads (a head, the top of a sign); what lies lower, beside the person's own
            // shoulder, is left for the paths to decide.
            for (const int j : part)
                if (j / w < top + kCutSeedRows * face.height) seeds[std::size_t(j)] = TSeed::Other;
        }
    }
    // Other faces the intake found inside the separation: other people.
    std::vector<TBoxF> others;
    for (const TFaceBox& f : in.others) {
        if (f.width < kMinOtherFace * in.face.width) continue;
        const TBoxF o = toArea(f);
        const int ox = static_cast<int>(o.CentreX()), oy = static_cast<int>(o.CentreY());
        if (ox < 0 || oy < 0 || ox >= w || oy >= face.y + face.height || oy >= h || raw.At(ox, oy) < 128) continue;
        // The main face found twice is no other person.
        if (std::abs(o.CentreX() - face.CentreX()) < 0.5 * face.width && std::abs(o.CentreY() - face.CentreY()) < 0.5 * face.height)
            continue;
        others.push_back(o);
    }
    const bool split = anyCut || !others.empty();
    if (split) {
        TMask region = raw;
        for (std::size_t i = 0; i < region.alpha.size(); ++i)
            region.alpha[i] = std::max(region.alpha[i], person->alpha[i]);
        for (const TBoxF& o : others)
            for (int y = std::max(0, static_cast<int>(o.y + o.height / 3)); y < std::min(h, static_cast<int>(o.y + 2 * o.height / 3)); ++y)
                for (int x = std::max(0, static_cast<int>(o.x + o.width / 3)); x < std::min(w, static_cast<int>(o.x + 2 * o.width / 3)); ++x)
                    if (raw.At(x, y) >= 128) seeds[std::size_t(y) * std::size_t(w) + std::size_t(x)] = TSeed::Other;
        // The person's own: the head and neck kept above the shoulders, the chest below the face.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t i = std::size_t(y) * std::size_t(w) + std::size_t(x);
                if (person->alpha[i] < 128 || seeds[i] == TSeed::Other) continue;
                if (y < shoulders || (y >= face.y + face.height && std::abs(x + 0.5 - face.CentreX()) <= kChestHalfWidth * face.width))
                    seeds[i] = TSeed::Main;
            }
        // A person faces the camera about square: below the shoulders, on a side where a part was
        // cut away (and not on the other), the person's paths pay more where they reach further
        // from the face's middle than the other side does in that row (not where that side runs
        // to the area's edge, which says nothing of how far it goes).
        std::vector<std::uint8_t> dear;
        if (cutLeft != cutRight) {
            dear.assign(seeds.size(), 0);
            const double cx = face.CentreX(), slack = kMirrorSlack * face.width;
            for (int y = shoulders; y < h; ++y) {
                const std::uint8_t* row = person->alpha.data() + std::size_t(y) * std::size_t(w);
                int far = -1;  // the other side's outermost person pixel
                if (cutRight) {
                    for (int x = 0; x < static_cast<int>(cx) && far < 0; ++x)
                        if (row[x] >= 128) far = x;
                    if (far <= 0) continue;
                    for (int x = std::max(0, static_cast<int>(2 * cx - far + slack)); x < w; ++x)
                        dear[std::size_t(y) * std::size_t(w) + std::size_t(x)] = 1;
                } else {
                    for (int x = w - 1; x > static_cast<int>(cx) && far < 0; --x)
                        if (row[x] >= 128) far = x;
                    if (far < 0 || far >= w - 1) continue;
                    for (int x = std::min(w - 1, static_cast<int>(2 * cx - far - slack)); x >= 0; --x)
                        dear[std::size_t(y) * std::size_t(w) + std::size_t(x)] = 1;
                }
            }
        }
        const std::vector<TSeed> sides = SplitAlongPaths(region, out.picture, std::move(seeds), dear);
        double removed = 0;
        for (std::size_t i = 0; i < sides.size(); ++i)
            if (sides[i] == TSeed::Other && person->alpha[i] > 0) {
                removed += person->alpha[i] >= 128;
                person->alpha[i] = 0;
            }
        if (std::optional<TMask> again = PersonAtFace(*person, face, shoulderRow)) person = std::move(again);
        hm = MeasureHeadInMask(*person, face, eyeRow);
        out.findings.secondPersonRemoved = removed >= kMinRemoved * faceArea && (cutHead || !others.empty());
    }
    // Another face still in the person, or a part cut straight along the shoulders' row that the
    // split could not take: not told apart from the person.
    for (const TBoxF& o : others) {
        const int ox = static_cast<int>(o.CentreX()), oy = static_cast<int>(o.CentreY());
        if (person->At(ox, oy) >= 128) out.findings.secondPersonKept = true;
    }
    if (shoulders > 0 && shoulders < h) {
        int straight = 0;
        for (int x = 0; x < w; ++x)
            straight += person->At(x, shoulders) >= 128 && person->At(x, shoulders - 1) < 128 &&
                        raw.At(x, shoulders - 1) >= 128;
        out.findings.objectKept = !out.findings.secondPersonKept && straight >= kMinStraightCut * face.width;
    }
    // The old wall's pieces kept beside the head and the neck go back to the wall (the head as
    // measured stays: its width and crown are the intake's and the mask's together).
    {
        TMask cleared = WithoutWallPieces(out.picture, *person, face);
        if (std::optional<TMask> again = PersonAtFace(cleared, face, shoulderRow)) person = std::move(again);
    }

    out.personInFaces = hm.personPixels / faceArea;
    const double headInFaces = (hm.right - hm.left) / std::max(face.width, 1.0);
    if (hm.touchesTop && area.y > 0) out.problem = TSeparationProblem::ReachesAreaTop;
    else if (headInFaces > kMaxHeadInFaces || hm.personPixels > kMaxShareOfArea * w * h)
        out.problem = TSeparationProblem::LargerThanFaceImplies;
    else if (headInFaces < kMinHeadInFaces || out.personInFaces < kMinPersonInFaces)
        out.problem = TSeparationProblem::SmallerThanFaceImplies;
    // The photo's edge through the head: its top at the crown, a side through the run of the head
    // held over a few rows (hair or face).
    out.crownAtPhotoTop = hm.touchesTop && area.y == 0;
    out.findings.crownCut = out.crownAtPhotoTop && hm.topColumns >= kMinCutColumns * face.width;
    out.findings.headCutLeft = area.x == 0 && hm.leftEdgeRows >= kMinCutRows * face.height;
    out.findings.headCutRight = area.x + area.width >= in.photo.Width() && hm.rightEdgeRows >= kMinCutRows * face.height;
    const int tallRow = std::clamp(static_cast<int>(face.y + kTallBeside * face.height), 0, h);
    for (int y = 0; y < tallRow; ++y) {
        out.tallAtLeft = out.tallAtLeft || (area.x > 0 && person->At(0, y) >= 128);
        out.tallAtRight = out.tallAtRight || (area.x + area.width < in.photo.Width() && person->At(w - 1, y) >= 128);
    }
    out.person = std::move(person);
    out.hm = hm;
    return out;
}

// The head the separation measured, in photo pixels (the intake's crown where the photo's top
// cuts it).
THead MeasuredHead(const TAreaSeparation& s, const TReplacementInput& in) {
    THead head{s.hm.left / s.kx + s.area.x, s.hm.right / s.kx + s.area.x, s.hm.top / s.ky + s.area.y, in.head.bottom};
    if (s.crownAtPhotoTop) head.top = std::min(head.top, in.head.top);
    return head;
}

// The photo pixels the canvas for that head covers.
TAreaF CanvasInPhoto(TSize photo, const THead& head) {
    const TCanvasLayout layout = PlanCanvas(photo, head);
    const TRect& p = layout.photoInCanvas;
    const TPhotoToCanvas& t = layout.transform;
    return {(p.left - t.offsetX) / t.scale, (p.top - t.offsetY) / t.scale, p.Width() / t.scale, p.Height() / t.scale};
}

}  // namespace

namespace {

// Black bars: the level, the share of a row's pixels at most at it, how much brighter the picture
// beside them is, the bars' largest share of the side.
constexpr int kBarLevel = 24, kBarStep = 30;
constexpr double kBarShare = 0.98, kMaxBar = 0.25;

TReplacement ReplaceInside(const TReplacementInput& in, const TAreaSeparator& separate);

}  // namespace

TRect WithoutBlackBars(const TRgbRaster& photo) {
    const int w = photo.Width(), h = photo.Height();
    TRect inside{0, 0, w, h};
    if (w < 8 || h < 8) return inside;
    // Over a row (or column) from a to b: how many pixels are black, and the mean level.
    auto line = [&](bool row, int at, int from, int to, int& black) {
        double sum = 0;
        black = 0;
        for (int i = from; i < to; ++i) {
            const std::uint8_t* p = row ? photo.Row(at) + 3 * i : photo.Row(i) + 3 * at;
            black += std::max({p[0], p[1], p[2]}) <= kBarLevel;
            sum += (p[0] + p[1] + p[2]) / 3.0;
        }
        return sum / std::max(1, to - from);
    };
    // From one edge inward while the lines are black; the bar is kept when the line after it is
    // clearly brighter.
    auto bar = [&](bool row, int first, int step, int limit, int from, int to) {
        int at = first, black = 0, n = 0;
        double barMean = 0;
        while (n < limit) {
            const double mean = line(row, at, from, to, black);
            if (black < kBarShare * (to - from)) {
                return n >= 2 && mean >= barMean / n + kBarStep ? n : 0;
            }
            barMean += mean;
            ++n;
            at += step;
        }
        return 0;
    };
    const int rows = static_cast<int>(kMaxBar * h), columns = static_cast<int>(kMaxBar * w);
    inside.top = bar(true, 0, 1, rows, 0, w);
    inside.bottom = h - bar(true, h - 1, -1, rows, 0, w);
    inside.left = bar(false, 0, 1, columns, inside.top, inside.bottom);
    inside.right = w - bar(false, w - 1, -1, columns, inside.top, inside.bottom);
    return inside;
}

TReplacement ReplaceBackground(const TReplacementInput& in, const TAreaSeparator& separate) {
    const TRect inside = WithoutBlackBars(in.photo);
    if (inside == TRect{0, 0, in.photo.Width(), in.photo.Height()}) return ReplaceInside(in, separate);
    // The photo within its bars, and everything about it moved there; the answer moved back.
    const TRgbRaster photo =
        ResampleByArea(in.photo, {double(inside.left), double(inside.top), double(inside.Width()), double(inside.Height())},
                       {inside.Width(), inside.Height()});
    const double dx = inside.left, dy = inside.top;
    auto box = [&](TFaceBox f) {
        f.x -= inside.left;
        f.y -= inside.top;
        return f;
    };
    std::optional<TEyes> eyes = in.eyes;
    if (eyes) {
        eyes->left = {eyes->left.x - dx, eyes->left.y - dy};
        eyes->right = {eyes->right.x - dx, eyes->right.y - dy};
    }
    std::vector<TFaceBox> others;
    for (const TFaceBox& f : in.others) others.push_back(box(f));
    TReplacement out = ReplaceInside(
        {photo, box(in.face), eyes, {in.head.left - dx, in.head.right - dx, in.head.top - dy, in.head.bottom - dy},
         in.backdrop, std::move(others)},
        separate);
    THead& head = out.measures.head;
    head = {head.left + dx, head.right + dx, head.top + dy, head.bottom + dy};
    TPhotoToCanvas& t = out.room.transform;
    t.offsetX -= dx * t.scale;
    t.offsetY -= dy * t.scale;
    return out;
}

namespace {

// The old wall is judged this far beside and above the head (in head widths); more than this share
// of it strongly coloured casts its colour into the hair (calibrated on the labelled portraits:
// the pink, red, teal, magenta, green and blue press and studio walls come to 0.67 to 1.0, white,
// grey, beige, dark and busy rooms to at most 0.41).
constexpr double kColourfulZone = 0.3, kColourfulWallShare = 0.5;

TReplacement ReplaceInside(const TReplacementInput& in, const TAreaSeparator& separate) {
    TReplacement out;
    const TSize photoSize = in.photo.Size();
    TAreaSeparation sep = SeparateArea(in, SeparationArea(photoSize, in.head), separate);
    if (sep.problem == TSeparationProblem::NotSeparated || sep.problem == TSeparationProblem::NoPersonAtFace) {
        out.problem = sep.problem;
        return out;
    }
    THead head = MeasuredHead(sep, in);
    // Where the canvas needs more of the photo than the area holds (the head found elsewhere than
    // the intake had it), the area grows there rather than its edge showing as a straight cut.
    if (sep.problem == TSeparationProblem::None) {
        const TAreaF need = CanvasInPhoto(photoSize, head);
        const TFaceBox& a = sep.area;
        const double margin = kGrowMargin / SeparationScale(in.head);
        int left = a.x, top = a.y, right = a.x + a.width, bottom = a.y + a.height;
        const double side = kSideGrowth / SeparationScale(in.head) * kAreaOversize;
        if (sep.tallAtLeft) left = static_cast<int>(std::floor(left - side));
        if (sep.tallAtRight) right = static_cast<int>(std::ceil(right + side));
        if (need.left < left) left = static_cast<int>(std::floor(need.left - margin));
        if (need.top < top) top = static_cast<int>(std::floor(need.top - margin));
        if (need.Right() > right + 1e-6) right = static_cast<int>(std::ceil(need.Right() + margin));
        if (need.Bottom() > bottom + 1e-6) bottom = static_cast<int>(std::ceil(need.Bottom() + margin));
        left = std::max(left, 0);
        top = std::max(top, 0);
        right = std::min(right, photoSize.width);
        bottom = std::min(bottom, photoSize.height);
        const TFaceBox grown{left, top, right - left, bottom - top};
        if (!(grown == a)) {
            TAreaSeparation again = SeparateArea(in, grown, separate);
            if (again.problem == TSeparationProblem::None) {
                sep = std::move(again);
                head = MeasuredHead(sep, in);
            }
        }
    }
    out.findings = sep.findings;
    out.problem = sep.problem;
    out.measures.personInFaces = sep.personInFaces;
    out.measures.crownAtPhotoTop = sep.findings.crownCut;
    out.measures.head = head;
    if (out.problem != TSeparationProblem::None) return out;

    const TFaceBox& area = sep.area;
    const double kx = sep.kx, ky = sep.ky;
    const TMask& person = *sep.person;
    const TRgbRaster& picture = sep.picture;
    // The canvas: the photo at the canvas's scale, the mask brought to it, refined, composited.
    const TCanvasLayout layout = PlanCanvas(in.photo.Size(), head);
    const TRect& p = layout.photoInCanvas;
    const TPhotoToCanvas& t = layout.transform;
    const TAreaF inPhoto{(p.left - t.offsetX) / t.scale, (p.top - t.offsetY) / t.scale, p.Width() / t.scale,
                         p.Height() / t.scale};
    // From the reduced area where it holds enough detail and covers the canvas's part of the
    // photo, else from the photo.
    const bool fromArea = t.scale <= std::min(kx, ky) && inPhoto.left >= area.x && inPhoto.top >= area.y &&
                          inPhoto.Right() <= area.x + area.width + 1e-6 &&
                          inPhoto.Bottom() <= area.y + area.height + 1e-6;
    const TRgbRaster region =
        fromArea ? ResampleByArea(picture, {(inPhoto.left - area.x) * kx, (inPhoto.top - area.y) * ky,
                                            inPhoto.width * kx, inPhoto.height * ky},
                                  {p.Width(), p.Height()})
                 : ResampleByArea(in.photo, inPhoto, {p.Width(), p.Height()});
    TMask alpha(p.Width(), p.Height());
    for (int y = 0; y < p.Height(); ++y) {
        const double py = ((p.top + y + 0.5 - t.offsetY) / t.scale - area.y) * ky;
        for (int x = 0; x < p.Width(); ++x) {
            const double px = ((p.left + x + 0.5 - t.offsetX) / t.scale - area.x) * kx;
            alpha.At(x, y) = static_cast<std::uint8_t>(std::lround(Bilinear(person, px, py)));
        }
    }
    // The edge matted in a band around the mask; the head's part of it (the crown to the chin,
    // a tenth of its width to each side) judged for uncertainty.
    TMatte matte = MatteEdge(region, alpha, TEdgeMatting{});
    const THead h = t.Map(head);
    const double margin = 0.1 * h.Width();
    out.edgeUncertainty = UncertainStretch(
        matte, h.CentreX() - p.left, (h.top + h.bottom) / 2 - p.top,
        {static_cast<int>(h.left - margin) - p.left, static_cast<int>(h.top - margin) - p.top,
         static_cast<int>(h.right + margin) - p.left, static_cast<int>(h.bottom) - p.top},
        kUncertainShare);
    out.wallLeft = WallLeftAtEdge(
        region, matte.alpha, matte.foreground,
        {static_cast<int>(h.left - margin) - p.left, static_cast<int>(h.top - margin) - p.top,
         static_cast<int>(h.right + margin) - p.left, static_cast<int>(h.bottom) - p.top});
    out.findings.edgeUncertain = out.edgeUncertainty > kUncertainStretch || out.wallLeft > kWallLeftShare;
    // The old wall beside and above the head (0.3 of its width out), for its colour.
    const double side = kColourfulZone * h.Width();
    out.colourfulWall = ColourfulWallShare(
        region, matte.alpha,
        {static_cast<int>(h.left - side) - p.left, static_cast<int>(h.top - side) - p.top,
         static_cast<int>(h.right + side) - p.left, static_cast<int>(h.bottom) - p.top});
    out.findings.wallColourful = out.colourfulWall > kColourfulWallShare;
    // The clothes along the shoulders against each colour.
    const THead headInRegion{h.left - p.left, h.right - p.left, h.top - p.top, h.bottom - p.top};
    out.findings.clothesDistance =
        ClothesDistances(ShoulderColours(matte.foreground, matte.alpha, headInRegion));
    out.findings.clothesNear = ClothesNear(out.findings.clothesDistance);
    out.foreground = std::move(matte.foreground);
    out.alpha = std::move(matte.alpha);
    out.photoInCanvas = p;
    THeadRoom& room = out.room;
    room.transform = t;
    room.head = t.Map(head);
    room.bodyContinuedRows = layout.bodyContinuedRows;
    room.headEnlarged = layout.headEnlarged;
    room.canvas = TRgbRaster::MakeUninitialised(layout.canvas.width, layout.canvas.height);
    ComposeCanvas(out, in.backdrop);
    return out;
}

}  // namespace

void ComposeCanvas(TReplacement& r, TBackdrop backdrop) {
    TRgbRaster& canvas = r.room.canvas;
    if (canvas.IsEmpty() || r.alpha.Empty()) return;
    const TRgb colour = BackdropColour(backdrop);
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x) {
            std::uint8_t* q = canvas.Row(y) + 3 * x;
            q[0] = colour.r;
            q[1] = colour.g;
            q[2] = colour.b;
        }
    const TRect& p = r.photoInCanvas;
    const TRgbRaster composite = CompositeOnColour(r.foreground, r.alpha, colour);
    CopyRegion(canvas, p, composite, {0, 0, p.Width(), p.Height()});
    // Beside the photo the person goes on with their lines and texture (a shoulder cut by the
    // photo's side runs on out of the frame), their share of each pixel with them; what is
    // hardly the person there fades into the colour.
    TRect filled = p;
    if (p.left > 0 || p.right < canvas.Width()) {
        TFloatPicture rows(canvas.Width(), p.Height(), 4);
        for (int y = 0; y < p.Height(); ++y)
            for (int x = 0; x < p.Width(); ++x) {
                const TRgb c = PixelAt(composite, x, y);
                float* v = rows.At(p.left + x, y);
                v[0] = c.r;
                v[1] = c.g;
                v[2] = c.b;
                v[3] = r.alpha.At(x, y);
            }
        const TRect known{p.left, 0, p.right, p.Height()};
        if (p.left > 0) ContinueBeyond(rows, known, TContinuedSide::Left);
        if (p.right < canvas.Width()) ContinueBeyond(rows, known, TContinuedSide::Right);
        const float plain[3] = {float(colour.r), float(colour.g), float(colour.b)};
        for (int y = 0; y < p.Height(); ++y) {
            std::uint8_t* q = canvas.Row(p.top + y);
            for (int x = 0; x < canvas.Width(); ++x) {
                if (x >= p.left && x < p.right) continue;
                const float* v = rows.At(x, y);
                const float share = std::clamp(v[3] / kPersonBeside, 0.f, 1.f);
                for (int k = 0; k < 3; ++k)
                    q[3 * x + k] = static_cast<std::uint8_t>(
                        std::clamp(plain[k] + (v[k] - plain[k]) * share + 0.5f, 0.f, 255.f));
            }
        }
        filled.left = 0;
        filled.right = canvas.Width();
    }
    // Above the photo, the colour itself: the person's own top is inside the photo, and whatever
    // faint trace the edge left along the photo's top row, drawn out upward, would be a smudge
    // with a flat edge (above a crown the photo's top cuts, a band); below, the body goes on.
    ExtendBeyondPhoto(canvas, filled, {colour, colour, 24, 8});
}

TAreaSeparator GrabCutSeparator(TFaceDetector& detector) {
    return [&detector](const TRgbRaster& area, const TBoxF& f) -> std::optional<TMask> {
        const TSize half{std::max(1, area.Width() / 2), std::max(1, area.Height() / 2)};
        const TRgbRaster small = ResampleByArea(area, half);
        const double k = double(half.width) / area.Width();
        const double fw = f.width * k, fh = f.height * k, cx = f.CentreX() * k, fy = f.y * k;
        const int w = half.width, h = half.height;
        std::vector<std::uint8_t> seeds(std::size_t(w) * std::size_t(h), kProbablyBackground);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double dx = x + 0.5 - cx, dy = y + 0.5 - fy;
                std::uint8_t s = kProbablyBackground;
                // Probably the person: an oval for head and hair, the shoulders widening below.
                const double hx = dx / (0.9 * fw), hy = (dy - 0.45 * fh) / (1.0 * fh);
                const double below = dy - 1.0 * fh;
                const double shoulders = below < 0 ? -1 : std::min(0.45 * fw + 1.4 * below, 2.4 * fw);
                if (hx * hx + hy * hy < 1 || std::abs(dx) < shoulders) s = kProbablyForeground;
                // Surely the person: the middle of the face, the neck and chest below it.
                const double sx = dx / (0.3 * fw), sy = (dy - 0.55 * fh) / (0.33 * fh);
                if (sx * sx + sy * sy < 1 || (dy > 1.05 * fh && std::abs(dx) < 0.22 * fw) ||
                    (dy > 1.7 * fh && std::abs(dx) < 0.6 * fw))
                    s = kForeground;
                // Surely background: the border above the shoulders, far above and beside the head.
                const bool aboveShoulders = dy < 1.1 * fh;
                if ((aboveShoulders && (x < 2 || x >= w - 2)) || y < 2 || dy < -1.05 * fh ||
                    (dy < 0.9 * fh && std::abs(dx) > 1.6 * fw))
                    s = kBackground;
                seeds[std::size_t(y) * std::size_t(w) + std::size_t(x)] = s;
            }
        const auto labels = detector.Segment(small, std::move(seeds), 3);
        if (!labels || labels->size() != std::size_t(w) * std::size_t(h)) return std::nullopt;
        TMask m(w, h);
        for (std::size_t i = 0; i < labels->size(); ++i)
            m.alpha[i] = ((*labels)[i] == kForeground || (*labels)[i] == kProbablyForeground) ? 255 : 0;
        return ResizeBilinear(m, area.Size());
    };
}

}  // namespace corvantis
