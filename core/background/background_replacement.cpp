#include "core/background/background_replacement.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/background/body_continuation.h"
#include "core/background/clothes_colour.h"
#include "core/background/alpha_matting.h"
#include "core/background/edge_refinement.h"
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

TReplacement ReplaceBackground(const TReplacementInput& in, const TAreaSeparator& separate) {
    TReplacement out;
    const TFaceBox area = SeparationArea(in.photo.Size(), in.head);
    const double s0 = std::min(1.0, kAreaOversize * WorkingScale(in.head.Width()));
    const TSize size0 = ScaledSize({area.width, area.height}, s0);
    const TRgbRaster picture = ResampleByArea(
        in.photo, {double(area.x), double(area.y), double(area.width), double(area.height)}, size0);
    const double kx = double(size0.width) / area.width, ky = double(size0.height) / area.height;
    const TBoxF face{(in.face.x - area.x) * kx, (in.face.y - area.y) * ky, in.face.width * kx,
                     in.face.height * ky};
    std::optional<TMask> mask = separate ? separate(picture, face) : std::nullopt;
    if (!mask || mask->width != size0.width || mask->height != size0.height) {
        out.problem = TSeparationProblem::NotSeparated;
        return out;
    }
    // Above the shoulders, nothing further from the face's middle than the widest head reaches
    // belongs to the person (another person behind, a sign the separation took for them).
    for (int y = 0; y < std::min(mask->height, static_cast<int>(face.y + 1.1 * face.height)); ++y)
        for (int x = 0; x < mask->width; ++x)
            if (std::abs(x + 0.5 - face.CentreX()) > kMaxHeadInFaces / 2 * face.width) mask->At(x, y) = 0;
    std::optional<TMask> person = PersonAtFace(*mask, face, face.y + 1.1 * face.height);
    if (!person) {
        out.problem = TSeparationProblem::NoPersonAtFace;
        return out;
    }
    const double eyeRow = in.eyes ? ((in.eyes->left.y + in.eyes->right.y) / 2 - area.y) * ky
                                  : face.y + 0.42 * face.height;
    const THeadInMask hm = MeasureHeadInMask(*person, face, eyeRow);
    const double faceArea = face.width * face.height;
    out.measures.personInFaces = hm.personPixels / std::max(faceArea, 1.0);
    const double headInFaces = (hm.right - hm.left) / std::max(face.width, 1.0);
    if (hm.touchesTop && area.y > 0) out.problem = TSeparationProblem::ReachesAreaTop;
    else if (headInFaces > kMaxHeadInFaces || hm.personPixels > kMaxShareOfArea * size0.width * size0.height)
        out.problem = TSeparationProblem::LargerThanFaceImplies;
    else if (headInFaces < kMinHeadInFaces || out.measures.personInFaces < kMinPersonInFaces)
        out.problem = TSeparationProblem::SmallerThanFaceImplies;
    // Down to the nose, whatever lies beside the head's widest run is not the head (someone
    // behind, met lower down): it is not the person.
    for (int y = 0; y <= std::min(hm.noseRow, person->height - 1); ++y)
        for (int x = 0; x < person->width; ++x)
            if (x < hm.left - 2 || x >= hm.right + 2) person->At(x, y) = 0;
    THead head{hm.left / kx + area.x, hm.right / kx + area.x, hm.top / ky + area.y, in.head.bottom};
    out.measures.crownAtPhotoTop = hm.touchesTop && area.y == 0;
    if (out.measures.crownAtPhotoTop) head.top = std::min(head.top, in.head.top);
    out.measures.head = head;
    if (out.problem != TSeparationProblem::None) return out;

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
            alpha.At(x, y) = static_cast<std::uint8_t>(std::lround(Bilinear(*person, px, py)));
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
    out.findings.edgeUncertain = out.edgeUncertainty > kUncertainStretch;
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
    // Above, the colour found at the photo's top fades into the colour; below, the body goes on.
    ExtendBeyondPhoto(canvas, filled, {colour, std::nullopt, 24, 8});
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
