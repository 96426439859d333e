#include "core/background/head_room.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/background/body_continuation.h"
#include "core/picture/area_reduction.h"

namespace corvantis {
namespace {

// Rows from the crown to the frame's bottom when the head is framed as asked (280 − 40).
constexpr int kFrameBelowCrown = 240;
// The crown's row in the frame when the head is framed as asked.
constexpr int kFrameCrown = 40;
// The canvas of an enlarged head ends where the frame does when its top is at row 14, so that no
// smaller zoom covers the frame and 自动对齐 keeps the frame there.
constexpr int kEnlargedFrameTop = 14;
constexpr int kEnlargedCanvasHeight = kEnlargedFrameTop + kFrameCrown + kFrameBelowCrown;
// How far an enlarged head's crown may sit below 40: the format asks for about 0.5 cm (40 px)
// beside and above the head, so the room an enlarged head takes beside it is partly given back
// above it, the three margins staying equally near 40 (crown at 40 + d, head 120 + 2d wide). d
// stays half a pixel short of 6, the most a crown may be off before 自动对齐 calls it out of
// place.
constexpr double kMaxMarginShift = 5.5;

// A line of pixels (a row or a column) along the photo's edge and the means of its stretches.
struct TEdgeLine {
    std::vector<double> prefix;  // 3 per entry, running sums
    int length = 0;
    void Build(const std::vector<float>& colours) {
        length = static_cast<int>(colours.size() / 3);
        prefix.assign(std::size_t(length + 1) * 3, 0.0);
        for (int i = 0; i < length; ++i)
            for (int k = 0; k < 3; ++k)
                prefix[std::size_t(i + 1) * 3 + std::size_t(k)] =
                    prefix[std::size_t(i) * 3 + std::size_t(k)] + colours[std::size_t(i) * 3 + std::size_t(k)];
    }
    // Mean over [i − r, i + r] within the line.
    void Mean(int i, int r, float out[3]) const {
        const int lo = std::max(0, i - r), hi = std::min(length - 1, i + r);
        for (int k = 0; k < 3; ++k)
            out[k] = static_cast<float>((prefix[std::size_t(hi + 1) * 3 + std::size_t(k)] -
                                         prefix[std::size_t(lo) * 3 + std::size_t(k)]) /
                                        (hi - lo + 1));
    }
};

void Put(std::uint8_t* px, const float colour[3], const std::optional<TRgb>& fadeTo, double fade) {
    const float plain[3] = {fadeTo ? float(fadeTo->r) : 0.f, fadeTo ? float(fadeTo->g) : 0.f,
                            fadeTo ? float(fadeTo->b) : 0.f};
    const float f = fadeTo ? static_cast<float>(std::clamp(fade, 0.0, 1.0)) : 0.0f;
    for (int k = 0; k < 3; ++k)
        px[k] = static_cast<std::uint8_t>(std::clamp((1 - f) * colour[k] + f * plain[k] + 0.5f, 0.0f, 255.0f));
}

}  // namespace

TCanvasLayout PlanCanvas(TSize photo, const THead& head) {
    TCanvasLayout l;
    const double width = std::max(head.Width(), 1.0);
    const double below = std::max(photo.height - head.top, 1.0);
    double s = kTargetHeadWidth / width;
    double oy = 0;
    int rows = 0;
    if (below * s >= kFrameBelowCrown) {
        oy = std::round(kCanvasCrownRow - s * head.top);
    } else {
        // The photo ends above the frame's bottom: the canvas ends where the frame does, and the
        // photo's bottom lies `rows` above that. For each number of rows, fewest first, the scale
        // that brings it there with the crown at 54 + d, d = (s · width − 120) / 2 at most 5.5:
        // the first whose head stays within kMaxGrownHead is taken; beyond kMaxBodyContinuation
        // rows the head grows further (enlarged).
        const double height = std::max(double(photo.height), 1.0);
        auto plan = [&](int r, double& scale, double& top) {
            const double reach = kFrameBelowCrown - r;
            scale = (reach + kTargetHeadWidth / 2) / (below + width / 2);
            if ((scale * width - kTargetHeadWidth) / 2 > kMaxMarginShift)  // beyond: only the head grows
                scale = (reach - kMaxMarginShift) / below;
            const double crownRow =
                kEnlargedFrameTop + kFrameCrown + std::min(kMaxMarginShift, (scale * width - kTargetHeadWidth) / 2);
            // The photo lies on whole rows, the row above its place or the one below, each with
            // the scale that brings its bottom back to where the continuation starts: the row
            // above lifts the crown (it stays within the shift), the row below lowers it and
            // shrinks the head; the one taken leaves both nearer the format (their shares of the
            // tolerances, 12 and 6).
            auto offFormat = [&](double row, double& sc) {
                sc = (kEnlargedCanvasHeight - r - row) / height;
                const double crownOff = row + sc * head.top - kEnlargedFrameTop - kFrameCrown;
                if (crownOff > kMaxMarginShift + 1e-9) return 1e9;
                return std::max((sc * width - kTargetHeadWidth) / 12, crownOff / 6);
            };
            const double above = std::floor(crownRow - scale * head.top + 1e-9);
            double aboveScale = scale, belowScale = scale;
            const double offAbove = offFormat(above, aboveScale);
            const double offBelow = offFormat(above + 1, belowScale);
            const bool lower = offBelow < offAbove;
            top = lower ? above + 1 : above;
            scale = lower ? belowScale : aboveScale;
        };
        for (rows = 0;; ++rows) {
            plan(rows, s, oy);
            if (s * width <= kMaxGrownHead + 1e-9) break;
            if (rows == kMaxBodyContinuation) {
                l.headEnlarged = true;
                break;
            }
        }
    }
    const double ox = std::round(kCanvasWidth / 2.0 - s * head.CentreX());
    l.transform = {s, ox, oy};
    const int bodyEnd = static_cast<int>(std::floor(oy + s * photo.height + 1e-6));
    const int frameBottom = kCanvasCrownRow + kFrameBelowCrown;
    const bool tight = below * (kTargetHeadWidth / width) < kFrameBelowCrown;
    const int height = tight ? kEnlargedCanvasHeight : std::min(kCanvasMaxHeight, std::max(frameBottom, bodyEnd));
    l.canvas = {kCanvasWidth, height};
    const int x0 = std::clamp(static_cast<int>(std::ceil(ox - 1e-6)), 0, kCanvasWidth);
    const int x1 = std::clamp(static_cast<int>(std::floor(ox + s * photo.width + 1e-6)), x0, kCanvasWidth);
    const int y0 = std::clamp(static_cast<int>(std::ceil(oy - 1e-6)), 0, height);
    const int y1 = std::clamp(bodyEnd, y0, height);
    l.photoInCanvas = {x0, y0, x1, y1};
    l.bodyContinuedRows = height - y1;
    return l;
}

void ExtendBeyondPhoto(TRgbRaster& canvas, TRect p, const TExtension& e) {
    const int W = canvas.Width(), H = canvas.Height();
    if (p.Width() <= 0 || p.Height() <= 0) return;
    std::vector<float> line;
    TEdgeLine edge;
    float colour[3];
    // The sides, along the photo's rows: where nothing fades, with the photo's lines and texture
    // (a shoulder cut by the photo's side runs on, the wall keeps its grain).
    if (!e.fadeTo && (p.left > 0 || p.right < W)) {
        TFloatPicture rows(W, p.Height(), 3);
        for (int y = 0; y < p.Height(); ++y) {
            const std::uint8_t* row = canvas.Row(p.top + y);
            std::copy(row + 3 * p.left, row + 3 * p.right, rows.At(p.left, y));
        }
        const TRect known{p.left, 0, p.right, p.Height()};
        if (p.left > 0) ContinueBeyond(rows, known, TContinuedSide::Left);
        if (p.right < W) ContinueBeyond(rows, known, TContinuedSide::Right);
        for (int y = 0; y < p.Height(); ++y) {
            std::uint8_t* row = canvas.Row(p.top + y);
            const float* from = rows.At(0, y);
            for (int i = 0; i < 3 * W; ++i)
                if (i < 3 * p.left || i >= 3 * p.right)
                    row[i] = static_cast<std::uint8_t>(std::clamp(from[i] + 0.5f, 0.f, 255.f));
        }
        p.left = 0;
        p.right = W;
    }
    for (int side = 0; side < 2; ++side) {
        const bool left = side == 0;
        if (left ? p.left <= 0 : p.right >= W) continue;
        const int depth = std::min(4, p.Width());
        line.assign(std::size_t(p.Height()) * 3, 0.f);
        for (int y = p.top; y < p.bottom; ++y) {
            const std::uint8_t* row = canvas.Row(y);
            for (int j = 0; j < depth; ++j) {
                const int x = left ? p.left + j : p.right - 1 - j;
                for (int k = 0; k < 3; ++k) line[std::size_t(y - p.top) * 3 + std::size_t(k)] += row[3 * x + k] / float(depth);
            }
        }
        edge.Build(line);
        const int from = left ? 0 : p.right, to = left ? p.left : W;
        for (int x = from; x < to; ++x) {
            const int d = left ? p.left - x : x - p.right + 1;
            const int r = std::min(2 + d / 3, 16);
            for (int y = p.top; y < p.bottom; ++y) {
                edge.Mean(y - p.top, r, colour);
                Put(canvas.Row(y) + 3 * x, colour, e.fadeTo, double(d) / std::max(e.sideFade, 1));
            }
        }
    }
    // Above, along whole rows (the sides are filled by now): the mean of the top rows.
    if (p.top > 0) {
        const int depth = std::min(4, p.Height());
        line.assign(std::size_t(W) * 3, 0.f);
        for (int j = 0; j < depth; ++j) {
            const std::uint8_t* row = canvas.Row(p.top + j);
            for (int x = 0; x < W; ++x) {
                const std::uint8_t* px = row + 3 * x;
                const bool unlike = e.wallAbove &&
                                    std::abs(px[0] - e.wallAbove->r) + std::abs(px[1] - e.wallAbove->g) +
                                            std::abs(px[2] - e.wallAbove->b) > 60;
                const std::uint8_t wall[3] = {e.wallAbove ? e.wallAbove->r : std::uint8_t(0),
                                              e.wallAbove ? e.wallAbove->g : std::uint8_t(0),
                                              e.wallAbove ? e.wallAbove->b : std::uint8_t(0)};
                for (int k = 0; k < 3; ++k)
                    line[std::size_t(3 * x + k)] += (unlike ? wall[k] : px[k]) / float(depth);
            }
        }
        edge.Build(line);
        for (int y = 0; y < p.top; ++y) {
            const int d = p.top - y;
            const int r = std::min(2 + d / 3, 16);
            std::uint8_t* row = canvas.Row(y);
            for (int x = 0; x < W; ++x) {
                edge.Mean(x, r, colour);
                Put(row + 3 * x, colour, e.fadeTo, double(d) / std::max(e.topFade, 1));
            }
        }
    }
    // Below, the body goes on with its lines and texture (body_continuation.h).
    if (p.bottom < H) {
        const int first = std::max(p.top, p.bottom - 32);
        TFloatPicture rows(W, H - first, 3);
        for (int y = first; y < p.bottom; ++y) {
            const std::uint8_t* row = canvas.Row(y);
            std::copy(row, row + std::size_t(W) * 3, rows.At(0, y - first));
        }
        ContinueDownward(rows, 0, W, 0, p.bottom - first, H - first);
        for (int y = p.bottom; y < H; ++y) {
            std::uint8_t* row = canvas.Row(y);
            const float* from = rows.At(0, y - first);
            for (int i = 0; i < 3 * W; ++i)
                row[i] = static_cast<std::uint8_t>(std::clamp(from[i] + 0.5f, 0.f, 255.f));
        }
    }
}

THeadRoom ExtendPlainWall(const TRgbRaster& photo, const THead& head) {
    const TCanvasLayout l = PlanCanvas(photo.Size(), head);
    THeadRoom room;
    room.canvas = TRgbRaster::MakeWhite(l.canvas.width, l.canvas.height);
    const TRect& p = l.photoInCanvas;
    const double s = l.transform.scale;
    const TRgbRaster region = ResampleByArea(
        photo, {(p.left - l.transform.offsetX) / s, (p.top - l.transform.offsetY) / s, p.Width() / s, p.Height() / s},
        {p.Width(), p.Height()});
    CopyRegion(room.canvas, p, region, {0, 0, p.Width(), p.Height()});
    TExtension extension;
    extension.wallAbove = PlainWallColour(photo, head);
    ExtendBeyondPhoto(room.canvas, p, extension);
    room.transform = l.transform;
    room.head = l.transform.Map(head);
    room.bodyContinuedRows = l.bodyContinuedRows;
    room.headEnlarged = l.headEnlarged;
    return room;
}

namespace {

struct TWallSamples {
    std::optional<ColourClass> colourClass;
    TRgb mean;
};

TWallSamples SampleWall(const TRgbRaster& photo, const THead& head) {
    const double w = head.Width(), h = head.bottom - head.top;
    std::vector<TPointF> points;
    for (const double dy : {0.12, 0.3})
        for (const double dx : {-0.6, -0.3, 0.0, 0.3, 0.6}) points.push_back({head.CentreX() + dx * w, head.top - dy * w});
    for (const double fy : {0.2, 0.5})
        for (const double dx : {0.2, 0.4}) {
            points.push_back({head.left - dx * w, head.top + fy * h});
            points.push_back({head.right + dx * w, head.top + fy * h});
        }
    std::vector<TRgb> colours;
    for (const TPointF q : points) {
        const int x = static_cast<int>(std::lround(q.x)), y = static_cast<int>(std::lround(q.y));
        if (x < 1 || y < 1 || x >= photo.Width() - 1 || y >= photo.Height() - 1) continue;
        int sum[3] = {0, 0, 0};
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i) {
                const TRgb c = PixelAt(photo, x + i, y + j);
                sum[0] += c.r;
                sum[1] += c.g;
                sum[2] += c.b;
            }
        colours.push_back({std::uint8_t(sum[0] / 9), std::uint8_t(sum[1] / 9), std::uint8_t(sum[2] / 9)});
    }
    TWallSamples out;
    if (colours.size() < 4) return out;
    int sum[3] = {0, 0, 0};
    for (const TRgb c : colours) {
        sum[0] += c.r;
        sum[1] += c.g;
        sum[2] += c.b;
    }
    const int n = static_cast<int>(colours.size());
    out.mean = {std::uint8_t(sum[0] / n), std::uint8_t(sum[1] / n), std::uint8_t(sum[2] / n)};
    for (const ColourClass c : {ColourClass::B, ColourClass::R, ColourClass::W}) {
        bool all = true;
        for (const TRgb colour : colours) all = all && PixelMismatch(colour, c) == 0;
        if (all) {
            out.colourClass = c;
            break;
        }
    }
    return out;
}

}  // namespace

std::optional<ColourClass> PlainWallClass(const TRgbRaster& photo, const THead& head) {
    return SampleWall(photo, head).colourClass;
}

std::optional<TRgb> PlainWallColour(const TRgbRaster& photo, const THead& head) {
    const TWallSamples s = SampleWall(photo, head);
    if (!s.colourClass) return std::nullopt;
    return s.mean;
}

}  // namespace corvantis
