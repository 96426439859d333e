/*
 * Decides whether the wall around a head is plain, from a photo and its person mask. JudgeWall
 * clears the mask beside the head, takes the person at the face, checks that they cover the face's
 * middle, and only then has MeasureWall measure the frame from FrameOfHead for IsPlain to compare
 * with the limits. MeasureWall's stages build on one grid of pixels that are not wall and one
 * blurred copy of the wall's colours, so both must be complete before the edges and the shading
 * are worked out. SeparationPicture makes the reduced picture and the scales with which its Map
 * methods carry photo coordinates into it.
 */
#include "core/background/wall_plainness.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/background/background_replacement.h"
#include "core/picture/area_reduction.h"

namespace corvantis {
namespace {

// The result's size and the head's place in it.
constexpr double kResultWidth = 200, kResultHeight = 280;
// A separation region counts as the person from this alpha on (soft hair edges included).
constexpr std::uint8_t kPersonAlpha = 32;
// As the background replacement reduces and clears the area: a quarter more than the working
// size; above the shoulders (1.1 face heights below the face's top) nothing further than 1.6 face
// widths from the face's middle is the person.
constexpr double kAreaOversize = 1.25;
constexpr double kShoulderRow = 1.1, kHeadHalfWidthInFaces = 1.6;
// Rounds of the shading's fit, each without the blotches of the one before.
constexpr int kFitRounds = 3;
constexpr double kLumaWeight = 0.5;

// The weights add up to 1 and the sum is linear, so it serves for differences of colours as well
// as for colours.
double Luma(double r, double g, double b) { return 0.299 * r + 0.587 * g + 0.114 * b; }

// Dilates a 0/1 grid by radius (a square), in two passes.
std::vector<std::uint8_t> Dilate(const std::vector<std::uint8_t>& in, int w, int h, int radius) {
    // A square is dilated along rows, then along columns of that result, so the second pass must
    // read rows and not in. With radius 3 a single set pixel becomes 7 x 7, cut off at the grid's
    // borders.
    std::vector<std::uint8_t> rows(in.size(), 0), out(in.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t v = 0;
            for (int d = std::max(0, x - radius); d <= std::min(w - 1, x + radius) && !v; ++d)
                v = in[std::size_t(y * w + d)];
            rows[std::size_t(y * w + x)] = v;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t v = 0;
            for (int d = std::max(0, y - radius); d <= std::min(h - 1, y + radius) && !v; ++d)
                v = rows[std::size_t(d * w + x)];
            out[std::size_t(y * w + x)] = v;
        }
    return out;
}

// Solves the 6 x 6 system a·x = b in place (Gaussian elimination with pivoting); false when
// singular.
bool Solve(std::array<std::array<double, 6>, 6>& a, std::array<double, 6>& b) {
    // Each column takes its largest remaining entry as the pivot, then clears the rows below it.
    // Both a and b are overwritten: on success b holds x, on failure both are left half worked.
    for (int c = 0; c < 6; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 6; ++r)
            if (std::abs(a[r][c]) > std::abs(a[pivot][c])) pivot = r;
        if (std::abs(a[pivot][c]) < 1e-9) return false;
        std::swap(a[c], a[pivot]);
        std::swap(b[c], b[pivot]);
        for (int r = c + 1; r < 6; ++r) {
            const double f = a[r][c] / a[c][c];
            for (int k = c; k < 6; ++k) a[r][k] -= f * a[c][k];
            b[r] -= f * b[c];
        }
    }
    // Back substitution runs from the last unknown up, since each row needs the unknowns after it
    // already solved.
    for (int c = 5; c >= 0; --c) {
        for (int k = c + 1; k < 6; ++k) b[c] -= a[c][k] * b[k];
        b[c] /= a[c][c];
    }
    return true;
}

// The order fixes what each coefficient of the shading means; the constant must stay first, as the
// fallback to a mean colour sets only that one.
std::array<double, 6> Terms(double u, double v) { return {1, u, v, u * u, u * v, v * v}; }

}  // namespace

// The scale comes from the head's width alone. With a target head 120 wide, a head of 240 gives k
// = 2 and a frame of 400 x 560. The comparison is written so that a width that is not a number is
// refused too.
std::optional<TBoxF> FrameOfHead(const THead& head) {
    const double w = head.Width();
    if (!(w > 0)) return std::nullopt;
    const double k = w / kTargetHeadWidth;  // picture pixels per result pixel
    return TBoxF{head.CentreX() - kResultWidth / 2 * k, head.top - kTargetHeadTop * k,
                 kResultWidth * k, kResultHeight * k};
}

TWallMeasures MeasureWall(const TRgbRaster& picture, const TMask& person, const TBoxF& frame,
                          TRgbRaster* marks) {
    // Every early return hands back what is measured so far, the rest being zero.
    TWallMeasures m;
    if (picture.IsEmpty() || person.width != picture.Width() || person.height != picture.Height() ||
        !(frame.width > 0) || !(frame.height > 0))
        return m;
    // The frame's part inside the picture, at the result's scale, or at the picture's own where
    // that is smaller: enlarged, the JPEG's blocks and the noise become steps.
    const double k = std::min(1.0, kResultWidth / frame.width);  // pixels judged per picture pixel
    const double left = std::max(0.0, frame.x), top = std::max(0.0, frame.y);
    const double right = std::min(double(picture.Width()), frame.x + frame.width);
    const double bottom = std::min(double(picture.Height()), frame.y + frame.height);
    const int w = static_cast<int>(std::lround((right - left) * k));
    const int h = static_cast<int>(std::lround((bottom - top) * k));
    // Also catches a frame wholly outside the picture, whose clipped width or height is zero or
    // negative, before anything is resampled or allocated.
    if (w < 8 || h < 8) return m;
    const TRgbRaster seen =
        ResampleByArea(picture, {left, top, right - left, bottom - top}, {w, h});
    const std::size_t n = std::size_t(w) * std::size_t(h);

    // The person (nearest mask pixel) and the margin around them.
    std::vector<std::uint8_t> personHere(n, 0);
    for (int y = 0; y < h; ++y) {
        // The middle of each judged pixel is carried back to the mask: at half scale with left =
        // 10, x = 0 reads column 11. The clamp keeps rounding at the far border inside the mask.
        const int py = std::clamp(static_cast<int>(top + (y + 0.5) * (bottom - top) / h), 0,
                                  person.height - 1);
        for (int x = 0; x < w; ++x) {
            const int px = std::clamp(static_cast<int>(left + (x + 0.5) * (right - left) / w), 0,
                                      person.width - 1);
            personHere[std::size_t(y * w + x)] = person.At(px, py) >= kPersonAlpha;
        }
    }
    // From here on the person and the margin are one: a pixel is wall only where this grid is 0.
    const std::vector<std::uint8_t> notWall = Dilate(personHere, w, h, kWallMargin);
    std::size_t wallCount = 0;
    for (const std::uint8_t v : notWall) wallCount += !v;
    m.wallShare = double(wallCount) / double(n);
    // Filled before the return for too little wall, so that marks then still shows the dimmed
    // frame.
    if (marks) {
        *marks = seen;
        for (std::size_t i = 0; i < n; ++i)
            if (notWall[i])
                for (int c = 0; c < 3; ++c) marks->Data()[3 * i + std::size_t(c)] /= 3;
    }
    // Past this point wallCount is above zero, which the divisions by it further down rely on.
    if (m.wallShare < kMinWallShare) return m;

    // A 3 x 3 blur of the wall's colours (the person's pixels left out of it).
    std::vector<std::array<float, 3>> soft(n, {0, 0, 0});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float sum[3] = {0, 0, 0};
            int count = 0;
            for (int j = std::max(0, y - 1); j <= std::min(h - 1, y + 1); ++j)
                for (int i = std::max(0, x - 1); i <= std::min(w - 1, x + 1); ++i) {
                    // Only a wall pixel leaves its non-wall neighbours out. A pixel that is not
                    // wall averages all of them, and as the centre is counted either way, count is
                    // never 0.
                    if (notWall[std::size_t(j * w + i)] && !notWall[std::size_t(y * w + x)])
                        continue;
                    const std::uint8_t* p = seen.Row(j) + 3 * i;
                    for (int c = 0; c < 3; ++c) sum[c] += p[c];
                    ++count;
                }
            for (int c = 0; c < 3; ++c)
                soft[std::size_t(y * w + x)][std::size_t(c)] = sum[c] / float(count);
        }

    // Sharp edges, where the whole 3 x 3 neighbourhood is wall.
    std::size_t edgeCount = 0, edgeChecked = 0;
    std::vector<std::uint8_t> edgeAt(n, 0);
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            // One pixel of person or margin nearby rules the pixel out, as its blurred colour
            // would make the person's outline look like an edge of the wall.
            bool inside = true;
            for (int j = -1; j <= 1 && inside; ++j)
                for (int i = -1; i <= 1 && inside; ++i)
                    inside = !notWall[std::size_t((y + j) * w + x + i)];
            if (!inside) continue;
            ++edgeChecked;
            auto at = [&](int i, int j, int c) {
                return soft[std::size_t((y + j) * w + x + i)][std::size_t(c)];
            };
            // The strongest channel decides, so a change of hue at equal luma is still an edge.
            // Dividing by 8 makes the gradient levels per pixel: an upright step of 18 is blurred
            // to 0, 6, 12, 18, and its two middle pixels get 6, above the limit of 5.
            double strongest = 0;
            for (int c = 0; c < 3; ++c) {
                const double gx = (at(1, -1, c) + 2 * at(1, 0, c) + at(1, 1, c) - at(-1, -1, c) -
                                   2 * at(-1, 0, c) - at(-1, 1, c)) /
                                  8;
                const double gy = (at(-1, 1, c) + 2 * at(0, 1, c) + at(1, 1, c) - at(-1, -1, c) -
                                   2 * at(0, -1, c) - at(1, -1, c)) /
                                  8;
                strongest = std::max(strongest, std::hypot(gx, gy));
            }
            const bool edge =
                strongest > kEdgeStep / 2;  // a step of kEdgeStep spreads over two pixels
            edgeCount += edge;
            if (edge) edgeAt[std::size_t(y * w + x)] = 1;
        }
    // The share is of the pixels checked, not of the whole wall, as those by the margin and the
    // border were never tested.
    m.edges = edgeChecked ? double(edgeCount) / double(edgeChecked) : 0;

    // The wall's smooth shading: a quadratic per channel, fitted again without what lies far from
    // it.
    std::vector<std::uint8_t> use(n, 0);
    for (std::size_t i = 0; i < n; ++i) use[i] = !notWall[i];
    // The lambdas below hold this by reference, so model and distance follow the latest fit.
    std::array<std::array<double, 6>, 3> shading{};
    // Coordinates run from -1 to 1 across the frame, which keeps the squared terms and their sums
    // of similar size for the solver, whatever the frame's size.
    auto uOf = [&](int x) { return (x + 0.5) / w * 2 - 1; };
    auto vOf = [&](int y) { return (y + 0.5) / h * 2 - 1; };
    auto model = [&](int c, int x, int y) {
        const std::array<double, 6> t = Terms(uOf(x), vOf(y));
        double s = 0;
        for (int i = 0; i < 6; ++i)
            s += shading[std::size_t(c)][std::size_t(i)] * t[std::size_t(i)];
        return s;
    };
    // Shading darkens a wall without changing its hue: luma counts half as much as colour.
    auto distance = [&](int x, int y) {
        const std::array<float, 3>& p = soft[std::size_t(y * w + x)];
        const double r = p[0] - model(0, x, y), g = p[1] - model(1, x, y),
                     b = p[2] - model(2, x, y);
        const double l = Luma(r, g, b);
        // The chroma terms are YCbCr's Cb and Cr. A grey 48 darker has no chroma part and gives
        // 0.5 * 48 = 24, just a blotch; red alone 40 higher gives about 21.9 and is not one.
        return std::sqrt(std::pow(kLumaWeight * l, 2) + std::pow(0.564 * (b - l), 2) +
                         std::pow(0.713 * (r - l), 2));
    };
    for (int round = 0; round < kFitRounds; ++round) {
        // The least-squares sums are built afresh each round: a from products of the terms, shared
        // by the channels, and b from terms times colour, one per channel.
        std::array<std::array<double, 6>, 6> a{};
        std::array<std::array<double, 6>, 3> b{};
        std::size_t used = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (!use[std::size_t(y * w + x)]) continue;
                ++used;
                const std::array<double, 6> t = Terms(uOf(x), vOf(y));
                for (int i = 0; i < 6; ++i) {
                    for (int j = 0; j < 6; ++j)
                        a[std::size_t(i)][std::size_t(j)] += t[std::size_t(i)] * t[std::size_t(j)];
                    for (int c = 0; c < 3; ++c)
                        b[std::size_t(c)][std::size_t(i)] +=
                            t[std::size_t(i)] * soft[std::size_t(y * w + x)][std::size_t(c)];
                }
            }
        // Six unknowns need at least six pixels; with fewer, the shading stays as it was before
        // this round.
        if (used < 6) break;
        bool solved = true;
        for (int c = 0; c < 3 && solved; ++c) {
            // Solve destroys its matrix, so each channel gets a copy.
            std::array<std::array<double, 6>, 6> ac = a;
            solved = Solve(ac, b[std::size_t(c)]);
            if (solved) shading[std::size_t(c)] = b[std::size_t(c)];
        }
        if (!solved) {
            // Too narrow a strip of wall for a quadratic: its mean colour.
            for (int c = 0; c < 3; ++c) {
                // The matrix is the same for all channels, so a failure comes at the first one,
                // before the others' sums are touched. The first channel's constant sum survives
                // as well: the constant's row has the largest entry in its column and is never
                // swapped away.
                shading[std::size_t(c)] = {};
                shading[std::size_t(c)][0] = b[std::size_t(c)][0] / double(used);
            }
        }
        // All of the wall is tested again, not just the pixels last used, so one dropped by an
        // early, skewed fit can come back.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (!notWall[std::size_t(y * w + x)])
                    use[std::size_t(y * w + x)] = distance(x, y) < kBlotchDistance;
    }
    std::size_t blotchCount = 0;
    double squares = 0;
    std::vector<double> shades;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (notWall[std::size_t(y * w + x)]) continue;
            const double d = distance(x, y);
            blotchCount += d >= kBlotchDistance;
            // Capping the distance keeps a few far-off objects from ruling the roughness, which
            // therefore cannot exceed kBlotchDistance.
            squares += std::pow(std::min(d, kBlotchDistance), 2);
            if (d < kBlotchDistance)
                shades.push_back(Luma(model(0, x, y), model(1, x, y), model(2, x, y)));
        }
    m.blotches = double(blotchCount) / double(wallCount);
    m.roughness = std::sqrt(squares / double(wallCount));
    if (!shades.empty()) {
        // Where the wall is, not where the quadratic strays beyond it: its 2nd to 98th percentile.
        std::sort(shades.begin(), shades.end());
        // Both indices stay below the size: 1000 shades give 980 and 20, and a single one gives 0
        // twice, so a spread of 0.
        m.spread = shades[shades.size() * 98 / 100] - shades[shades.size() * 2 / 100];
    }
    if (marks) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = marks->Row(y) + 3 * x;
                const std::size_t i = std::size_t(y * w + x);
                if (notWall[i]) continue;
                // An edge takes precedence where a pixel is both an edge and a blotch.
                if (edgeAt[i]) {
                    p[0] = 255, p[1] = 0, p[2] = 0;
                } else if (distance(x, y) >= kBlotchDistance) {
                    p[0] = 255, p[1] = 230, p[2] = 0;
                }
            }
    }
    return m;
}

// The share must be tested first, as the other measures are left at zero below it. Roughness has
// no part in the verdict, and a value equal to its limit still passes.
bool IsPlain(const TWallMeasures& wall) {
    if (wall.wallShare < kMinWallShare) return true;
    return wall.edges <= kMaxWallEdges && wall.blotches <= kMaxWallBlotches &&
           wall.spread <= kMaxWallSpread;
}

// Without a person at the face, plain keeps its default of true and marks is not written, so
// personAtFace has to be read before plain.
std::optional<TWallJudgement> JudgeWall(const TRgbRaster& picture, const TMask& separation,
                                        const TBoxF& face, const THead& head, TRgbRaster* marks) {
    TWallJudgement judgement;
    if (separation.width != picture.Width() || separation.height != picture.Height() ||
        picture.IsEmpty())
        return std::nullopt;
    TMask mask = separation;
    const double shoulders = face.y + kShoulderRow * face.height;
    for (int y = 0; y < std::min(mask.height, static_cast<int>(shoulders)); ++y)
        for (int x = 0; x < mask.width; ++x)
            if (std::abs(x + 0.5 - face.CentreX()) > kHeadHalfWidthInFaces * face.width)
                mask.At(x, y) = 0;
    const std::optional<TMask> person = PersonAtFace(mask, face, shoulders);
    if (!person) return judgement;
    double inPerson = 0, inFace = 0;
    // The window is clipped to the mask. A face from row 100 and 50 tall is tested on rows 110 to
    // 139.
    for (int y = std::max(0, static_cast<int>(face.y + 0.2 * face.height));
         y < std::min(person->height, static_cast<int>(std::ceil(face.y + 0.8 * face.height))); ++y)
        for (int x = std::max(0, static_cast<int>(face.x + 0.2 * face.width));
             x < std::min(person->width, static_cast<int>(std::ceil(face.x + 0.8 * face.width)));
             ++x) {
            inFace += 1;
            // Stricter than kPersonAlpha: the inside of a face has to be mostly person, where a
            // soft hair edge need not be.
            inPerson += person->At(x, y) >= 128;
        }
    // A face outside the picture has no pixels to test, and 0 >= 0 would pass without the first
    // condition.
    judgement.personAtFace = inFace > 0 && inPerson >= kMinFaceInPerson * inFace;
    if (!judgement.personAtFace) return judgement;
    // A head of no width has no frame: the person is still reported, with zero measures and plain
    // left true.
    if (const std::optional<TBoxF> frame = FrameOfHead(head)) {
        judgement.wall = MeasureWall(picture, *person, *frame, marks);
        judgement.plain = IsPlain(judgement.wall);
    }
    return judgement;
}

// The area's corner is taken off first, in photo pixels, and the scale applied after; sizes are
// only scaled.
TBoxF TSeparationPicture::Map(const TFaceBox& box) const {
    return {(box.x - area.x) * kx, (box.y - area.y) * ky, box.width * kx, box.height * ky};
}

THead TSeparationPicture::Map(const THead& head) const {
    return {(head.left - area.x) * kx, (head.right - area.x) * kx, (head.top - area.y) * ky,
            (head.bottom - area.y) * ky};
}

TSeparationPicture SeparationPicture(const TRgbRaster& photo, const THead& head) {
    TSeparationPicture s;
    s.area = SeparationArea(photo.Size(), head);
    // Returns an empty picture with scales of 1, and keeps the divisions below from dividing by
    // zero.
    if (s.area.width <= 0 || s.area.height <= 0) return s;
    // Capped at 1, so a small head's area is never enlarged.
    const double scale = std::min(1.0, kAreaOversize * WorkingScale(head.Width()));
    const TSize size = ScaledSize({s.area.width, s.area.height}, scale);
    s.picture = ResampleByArea(
        photo, {double(s.area.x), double(s.area.y), double(s.area.width), double(s.area.height)},
        size);
    // Taken from the whole-pixel size rather than from scale, so that mapped boxes fit the picture
    // exactly: 333 pixels reduced to 167 give 0.5015, not 0.5. The two axes can therefore differ
    // slightly.
    s.kx = double(size.width) / s.area.width;
    s.ky = double(size.height) / s.area.height;
    return s;
}

}  // namespace corvantis
