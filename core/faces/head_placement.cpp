#include "core/faces/head_placement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/picture/geometry.h"
#include "core/framing/workspace.h"

namespace corvantis {
namespace {

// Where the head's edges lie, measured on the labelled portraits of tests/fixtures/heads.txt:
// from the eyes in eye distances (the tighter relation), or else from the face box in widths.
constexpr double kLeftFromEyes = -1.45, kRightFromEyes = 1.53;
constexpr double kTopFromEyes = -1.99, kBottomFromEyes = 1.69;
constexpr double kLeftFromFace = -0.09, kRightFromFace = 1.12;
constexpr double kTopFromFace = -0.43, kBottomFromFace = 1.06;

double Distance(TPointF a, TPointF b) { return std::hypot(a.x - b.x, a.y - b.y); }

TPointF Centre(const TFaceBox& b) { return {b.x + b.width / 2.0, b.y + b.height / 2.0}; }

// Mean and spread of a rectangle of the photo (clipped); no value when nothing of it is inside.
struct TPatch {
    double mean[3] = {0, 0, 0};
    double spread = 0;  // largest standard deviation of the three channels
};

std::optional<TPatch> Sample(const TRgbRaster& photo, int left, int top, int right, int bottom) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, photo.Width());
    bottom = std::min(bottom, photo.Height());
    if (right - left < 2 || bottom - top < 2) return std::nullopt;
    double sum[3] = {0, 0, 0}, squares[3] = {0, 0, 0};
    const int stepX = std::max(1, (right - left) / 24), stepY = std::max(1, (bottom - top) / 24);
    int n = 0;
    for (int y = top; y < bottom; y += stepY) {
        const std::uint8_t* row = photo.Row(y);
        for (int x = left; x < right; x += stepX, ++n)
            for (int c = 0; c < 3; ++c) {
                const double v = row[3 * x + c];
                sum[c] += v;
                squares[c] += v * v;
            }
    }
    TPatch patch;
    for (int c = 0; c < 3; ++c) {
        patch.mean[c] = sum[c] / n;
        patch.spread =
            std::max(patch.spread, std::sqrt(std::max(0.0, squares[c] / n - patch.mean[c] * patch.mean[c])));
    }
    return patch;
}

// A background is plain where its samples vary this little, and a pixel belongs to it when no
// channel is further than this from its mean.
constexpr double kPlainSpread = 14;
constexpr double kBackgroundDistance = 36;
// Background must go on this long before the head is taken to end.
constexpr int kBackgroundRun = 4;

bool IsBackground(const std::uint8_t* pixel, const TPatch& background) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(pixel[c] - background.mean[c]) > kBackgroundDistance) return false;
    return true;
}

// From `from` towards `to` (exclusive) along row `line` (or column `line`), the last position
// before background begins; no value when no run of background is met.
std::optional<int> Edge(const TRgbRaster& photo, bool alongRow, int line, int from, int to,
                        const TPatch& background) {
    const int step = to > from ? 1 : -1;
    int run = 0;
    for (int i = from; i != to; i += step) {
        const std::uint8_t* pixel = alongRow ? photo.Row(line) + 3 * i : photo.Row(i) + 3 * line;
        run = IsBackground(pixel, background) ? run + 1 : 0;
        if (run == kBackgroundRun) return i - step * kBackgroundRun;
    }
    return std::nullopt;
}

}  // namespace

std::optional<TFaceBox> LargestFace(const std::vector<TFaceBox>& faces) {
    if (faces.empty()) return std::nullopt;
    return *std::max_element(faces.begin(), faces.end(), [](const TFaceBox& a, const TFaceBox& b) {
        return a.width * a.height < b.width * b.height;
    });
}

std::optional<TEyes> PickEyes(TFaceBox face, const std::vector<TFaceBox>& candidates) {
    const double w = face.width, h = face.height;
    const TPointF expected[2] = {{face.x + 0.3 * w, face.y + 0.38 * h},
                                 {face.x + 0.7 * w, face.y + 0.38 * h}};
    std::optional<TFaceBox> best[2];
    double bestDistance[2] = {0, 0};
    for (const TFaceBox& c : candidates) {
        const TPointF centre = Centre(c);
        // An eye is a tenth to nearly half the face wide and sits in its upper half.
        if (c.width < 0.1 * w || c.width > 0.45 * w) continue;
        if (centre.y < face.y + 0.15 * h || centre.y > face.y + 0.6 * h) continue;
        const int side = centre.x < face.x + w / 2 ? 0 : 1;
        const double d = Distance(centre, expected[side]);
        if (d > 0.25 * w) continue;
        if (!best[side] || d < bestDistance[side]) {
            best[side] = c;
            bestDistance[side] = d;
        }
    }
    if (!best[0] || !best[1]) return std::nullopt;
    return TEyes{Centre(*best[0]), Centre(*best[1]), static_cast<double>(best[0]->width),
                 static_cast<double>(best[1]->width)};
}

THead EstimateHead(TFaceBox face, const std::optional<TEyes>& eyes) {
    if (eyes) {
        const TPointF mid{(eyes->left.x + eyes->right.x) / 2, (eyes->left.y + eyes->right.y) / 2};
        const double d = Distance(eyes->left, eyes->right);
        return {mid.x + kLeftFromEyes * d, mid.x + kRightFromEyes * d, mid.y + kTopFromEyes * d,
                mid.y + kBottomFromEyes * d};
    }
    const double w = face.width;
    return {face.x + kLeftFromFace * w, face.x + kRightFromFace * w, face.y + kTopFromFace * w,
            face.y + kBottomFromFace * w};
}

std::optional<THead> MeasureHead(const TRgbRaster& photo, TFaceBox face, const THead& estimate) {
    const int w = face.width;
    const int cx = face.x + w / 2;
    // Background beside the head, at the height of the forehead and eyes, well clear of hair.
    const int bandTop = face.y, bandBottom = face.y + w / 2;
    const auto left = Sample(photo, face.x - w, bandTop, face.x - w * 6 / 10, bandBottom);
    const auto right =
        Sample(photo, face.x + w + w * 6 / 10, bandTop, face.x + 2 * w, bandBottom);
    if (!left || !right || left->spread > kPlainSpread || right->spread > kPlainSpread)
        return std::nullopt;

    THead head = estimate;
    // The widest the head gets between a little above the face box and the eyes.
    std::optional<int> leftmost, rightmost;
    for (int y = std::max(0, face.y - w / 5); y < std::min(photo.Height(), face.y + w / 2);
         y += 2) {
        const auto l = Edge(photo, true, y, cx, std::max(-1, face.x - w), *left);
        const auto r = Edge(photo, true, y, cx, std::min(photo.Width(), face.x + 2 * w), *right);
        if (!l || !r) return std::nullopt;  // the head reaches past where background was seen
        leftmost = std::min(leftmost.value_or(*l), *l);
        rightmost = std::max(rightmost.value_or(*r), *r);
    }
    if (!leftmost || !rightmost) return std::nullopt;
    head.left = *leftmost;
    head.right = *rightmost + 1;

    // The crown: the highest point of the head above the face's middle, against the background
    // above it where there is some, else against the background beside it.
    const auto above = Sample(photo, cx - w / 3, face.y - w, cx + w / 3, face.y - w * 7 / 10);
    const TPatch topBackground =
        above && above->spread <= kPlainSpread ? *above : *left;
    std::optional<int> crown;
    for (int x = cx - w / 6; x <= cx + w / 6; x += 2) {
        if (x < 0 || x >= photo.Width()) continue;
        const auto t = Edge(photo, false, x, face.y + w / 10, -1, topBackground);
        if (t) crown = std::min(crown.value_or(*t), *t);
    }
    if (crown) head.top = *crown;

    // What a face of this size can have around it; anything else was not the head's outline.
    const bool plausible = head.Width() >= 0.8 * w && head.Width() <= 2.2 * w &&
                           head.top <= face.y && head.top >= face.y - 1.0 * w &&
                           head.CentreX() > face.x && head.CentreX() < face.x + w;
    if (!plausible) return std::nullopt;
    return head;
}

THead HeadInResult(const THead& head, TSize photo, TSize viewSize, TPoint box, TPoint frameOrigin) {
    // A photo without pixels shows no head; its scale is taken as 1 rather than divided by 0.
    const double sx = photo.width > 0 ? static_cast<double>(viewSize.width) / photo.width : 1;
    const double sy = photo.height > 0 ? static_cast<double>(viewSize.height) / photo.height : 1;
    const double dx = box.x - frameOrigin.x, dy = box.y - frameOrigin.y;
    return {head.left * sx + dx, head.right * sx + dx, head.top * sy + dy, head.bottom * sy + dy};
}

bool HeadOutOfPlace(const TFraming& f, TSize frame) {
    const double top = kTargetHeadTop * frame.height / 280.0;
    return std::abs(f.headTop - top) > 6 * frame.height / 280.0 ||
           std::abs(f.headCentreX - frame.width / 2.0) > 8 * frame.width / 200.0;
}

TFraming FrameHead(TSize photo, const THead& head, TPoint frameOrigin, TSize frame) {
    // Scale factors for the result, which has the frame's size.
    const double target = kTargetHeadWidth * frame.width / 200.0;
    auto covers = [&](int z) {
        const TSize size = ZoomedSize(photo, z);
        return size.width >= frame.width && size.height >= frame.height;
    };
    // Only positions at which the photo can cover the whole frame; when there is none (a photo
    // smaller than the frame even at the largest zoom), every position that shows something.
    bool anyCovers = false;
    for (int z = kMinZoom + 1; z <= kMaxZoom; ++z) anyCovers = anyCovers || covers(z);
    // The position whose head width is nearest the target among those allowed; -20 shows
    // nothing, and ascending order gives a tie to the smaller zoom.
    auto nearest = [&](bool onlyCovering) {
        int zoom = 0;
        std::optional<double> bestError;
        for (int z = kMinZoom + 1; z <= kMaxZoom; ++z) {
            const TSize size = ZoomedSize(photo, z);
            if (size.width == 0 || size.height == 0 || (onlyCovering && !covers(z))) continue;
            const double error = std::abs(head.Width() * size.width / photo.width - target);
            if (!bestError || error < *bestError) {
                zoom = z;
                bestError = error;
            }
        }
        return zoom;
    };
    const int zoom = nearest(anyCovers);
    TFraming best = FrameHeadAtZoom(photo, head, frameOrigin, frame, zoom);
    best.sizeKeptForCover = zoom != nearest(false);
    return best;
}

TFraming FrameHeadAtZoom(TSize photo, const THead& head, TPoint frameOrigin, TSize frame, int zoom,
                         TPoint nudge) {
    const double targetTop = kTargetHeadTop * frame.height / 280.0;
    TFraming f;
    f.zoom = zoom;
    const TSize size = ZoomedSize(photo, zoom);
    const double sx = static_cast<double>(size.width) / photo.width;
    const double sy = static_cast<double>(size.height) / photo.height;
    const TPoint wanted{
        round_half_even(frameOrigin.x + frame.width / 2.0 - head.CentreX() * sx) + nudge.x,
        round_half_even(frameOrigin.y + targetTop - head.top * sy) + nudge.y};
    f.box = ClampToDragLimits(wanted, frameOrigin, frame, size);
    f.placedExactly = f.box == wanted;
    f.fillsFrame = BoxCoversFrame(f.box, size, frameOrigin, frame);
    f.headWidth = head.Width() * sx;
    f.headTop = head.top * sy + f.box.y - frameOrigin.y;
    f.headCentreX = head.CentreX() * sx + f.box.x - frameOrigin.x;
    return f;
}

}  // namespace corvantis
