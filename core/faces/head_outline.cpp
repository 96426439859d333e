#include "core/faces/head_outline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <future>

#include "core/faces/photo_threads.h"

namespace corvantis {
namespace {

// The face's width in the reduced copy.
constexpr double kFaceWidth = 64;
// How far the copy reaches beside the face's centre, in face widths.
constexpr double kCopySide = 2.3;
// No head reaches further than this from the face's centre, nor higher above the face's top, in
// face widths (of the labelled heads, the widest reaches 0.96, the highest crown 0.84).
constexpr double kSideLimit = 1.05;
constexpr double kTopLimit = 0.95;
// Separations agree on an edge when they put it within this many face widths of each other.
constexpr double kAgreement = 0.06;
// A head narrower than this many face widths lost its hair or part of the face.
constexpr double kNarrowest = 0.92;
// A boundary between head and background differs by at least this much in some channel between
// the four pixels inside it and the four outside it (mean from the crown to the nose).
constexpr double kLeastContrast = 15;
// How much of the head's middle comes from the face's proportions rather than the separations.
constexpr double kEstimateShareOfCentre = 0.3;

double Square(double v) { return v * v; }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The mean colour of the picture's columns [from, to) over rows [top, bottom); nothing outside.
std::optional<std::array<double, 3>> MeanColour(const TRgbRaster& picture, int from, int to,
                                                int top, int bottom) {
    from = std::max(0, from);
    to = std::min(picture.Width(), to);
    top = std::max(0, top);
    bottom = std::min(picture.Height(), bottom);
    if (from >= to || top >= bottom) return std::nullopt;
    std::array<double, 3> sum{0, 0, 0};
    for (int y = top; y < bottom; ++y)
        for (int x = from; x < to; ++x)
            for (int c = 0; c < 3; ++c) sum[c] += picture.Row(y)[3 * x + c];
    const double n = double(to - from) * (bottom - top);
    for (double& v : sum) v /= n;
    return sum;
}

// A side edge with the same colour on both sides is no boundary the photo has: the separation
// ran on into the background there.
void MarkEdgesWithoutContrast(const TRgbRaster& picture, const TBoxF& f, TOutlineMeasure& m) {
    const int top = static_cast<int>(m.top), bottom = static_cast<int>(f.y + 0.65 * f.height);
    auto flat = [&](int edge, int inward) {
        const int in0 = inward > 0 ? edge : edge - 4, out0 = inward > 0 ? edge - 4 : edge;
        const auto inside = MeanColour(picture, in0, in0 + 4, top, bottom);
        const auto outside = MeanColour(picture, out0, out0 + 4, top, bottom);
        if (!inside || !outside) return false;
        double d = 0;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs((*inside)[c] - (*outside)[c]));
        return d < kLeastContrast;
    };
    if (flat(static_cast<int>(m.left), 1)) m.leftAtLimit = true;
    if (flat(static_cast<int>(m.right), -1)) m.rightAtLimit = true;
}

}  // namespace

TBoxF TReducedCopy::Face(TFaceBox face) const {
    return {(face.x - region.x) * ScaleX(), (face.y - region.y) * ScaleY(), face.width * ScaleX(),
            face.height * ScaleY()};
}

TReducedCopy ReducedCopyAround(TSize photo, TFaceBox face) {
    const double w = face.width, centre = face.x + w / 2.0;
    const int left = std::clamp(static_cast<int>(centre - kCopySide * w), 0, photo.width - 1);
    const int right = std::clamp(static_cast<int>(centre + kCopySide * w), left + 1, photo.width);
    const int top = std::clamp(static_cast<int>(face.y - 1.25 * w), 0, photo.height - 1);
    const int bottom = std::clamp(static_cast<int>(face.y + 1.5 * w), top + 1, photo.height);
    TReducedCopy copy;
    copy.region = {left, top, right - left, bottom - top};
    const double k = kFaceWidth / std::max(1.0, w);
    copy.size = {std::max(1, static_cast<int>(std::lround(copy.region.width * k))),
                 std::max(1, static_cast<int>(std::lround(copy.region.height * k)))};
    return copy;
}

std::vector<std::uint8_t> HeadSeeds(TSize picture, const TBoxF& f, TSeedShape shape) {
    std::vector<std::uint8_t> seeds(
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height),
        kProbablyBackground);
    const double cx = f.CentreX();
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            std::uint8_t& s = seeds[static_cast<std::size_t>(y) * picture.width + x];
            const double dx = x - cx;
            const bool probable =
                shape == TSeedShape::Wide
                    ? Square(dx / (0.8 * f.width)) +
                              Square((y - (f.y + 0.35 * f.width)) / (0.95 * f.width)) <= 1
                    : std::abs(dx) < 0.62 * f.width && y > f.y - 0.3 * f.width &&
                          y < f.y + f.height;
            if (probable) s = kProbablyForeground;
            // The middle of the face, and the top of the forehead or the hair just above it.
            const bool face = Square(dx / (0.28 * f.width)) +
                                  Square((y - (f.y + 0.55 * f.height)) / (0.38 * f.height)) <=
                              1;
            const bool forehead = std::abs(dx) < 0.22 * f.width && y >= f.y - 0.06 * f.width &&
                                  y < f.y + 0.12 * f.height;
            if (face || forehead) s = kForeground;
            // Beside the head above the shoulders, and above the highest crown.
            const bool far = (std::abs(dx) > kSideLimit * f.width && y < f.y + 0.9 * f.height) ||
                             y < f.y - kTopLimit * f.width;
            if (far) s = kBackground;
        }
    }
    return seeds;
}

std::optional<TOutlineMeasure> MeasureOutline(const std::vector<std::uint8_t>& labels,
                                              TSize picture, const TBoxF& f) {
    const int w = picture.width, h = picture.height;
    if (w <= 0 || h <= 0 || labels.size() != static_cast<std::size_t>(w) * h)
        return std::nullopt;
    auto at = [w](int x, int y) { return static_cast<std::size_t>(y) * w + x; };
    auto foreground = [&](std::size_t i) {
        return labels[i] == kForeground || labels[i] == kProbablyForeground;
    };
    // The foreground joined to the middle of the face (8 neighbours).
    const int sx = static_cast<int>(f.CentreX()), sy = static_cast<int>(f.CentreY());
    if (sx < 0 || sy < 0 || sx >= w || sy >= h || !foreground(at(sx, sy))) return std::nullopt;
    std::vector<std::uint8_t> head(labels.size(), 0);
    std::vector<std::size_t> stack{at(sx, sy)};
    head[at(sx, sy)] = 1;
    while (!stack.empty()) {
        const std::size_t i = stack.back();
        stack.pop_back();
        const int x = static_cast<int>(i % w), y = static_cast<int>(i / w);
        for (int ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1); ++ny)
            for (int nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx)
                if (!head[at(nx, ny)] && foreground(at(nx, ny))) {
                    head[at(nx, ny)] = 1;
                    stack.push_back(at(nx, ny));
                }
    }
    // The crown: the first row with head in the middle band of the face's columns.
    const int ear = std::clamp(static_cast<int>(f.y + 0.65 * f.height), 0, h - 1);
    const int bandLeft = std::max(0, static_cast<int>(f.CentreX() - 0.3 * f.width));
    const int bandRight = std::min(w, static_cast<int>(f.CentreX() + 0.3 * f.width));
    std::optional<int> crown;
    for (int y = 0; y < ear && !crown; ++y) {
        int n = 0;
        for (int x = bandLeft; x < bandRight; ++x) n += head[at(x, y)];
        if (n >= 2) crown = y;
    }
    if (!crown) return std::nullopt;
    // The widest extent from the crown down to the bottom of the nose.
    int left = w, right = -1;
    for (int y = *crown; y <= ear; ++y)
        for (int x = 0; x < w; ++x)
            if (head[at(x, y)]) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
            }
    if (right < 0) return std::nullopt;
    TOutlineMeasure m;
    m.left = left;
    m.right = right;
    m.top = *crown;
    // Within a pixel and a half of where the seeds (or the picture's edge) stop a head.
    m.leftAtLimit = left <= std::max(0.0, f.CentreX() - kSideLimit * f.width) + 1.5;
    m.rightAtLimit = right >= std::min(double(w), f.CentreX() + kSideLimit * f.width) - 1.5;
    m.topAtLimit = *crown <= std::max(0.0, f.y - kTopLimit * f.width) + 1.5;
    m.widthInFaces = (right - left) / f.width;
    return m;
}

THead CombineOutlines(const THead& estimate, const std::vector<TOutlineMeasure>& measures,
                      double faceWidth, int* agreedEdges) {
    THead head = estimate;
    int agreed = 0;
    auto combine = [&](double THead::*edge, double TOutlineMeasure::*value,
                       bool TOutlineMeasure::*atLimit, bool needsWidth) {
        std::vector<double> values;
        for (const TOutlineMeasure& m : measures)
            if (!(m.*atLimit) && (!needsWidth || m.widthInFaces >= kNarrowest))
                values.push_back(m.*value);
        if (values.size() < 2) return;
        const double middle = Median(values);
        std::vector<double> near;
        for (const double v : values)
            if (std::abs(v - middle) <= kAgreement * faceWidth) near.push_back(v);
        // Most of them, and at least two, put the edge in the same place.
        if (near.size() < std::max<std::size_t>(2, values.size() / 2 + 1)) return;
        head.*edge = Median(near);
        ++agreed;
    };
    combine(&THead::left, &TOutlineMeasure::left, &TOutlineMeasure::leftAtLimit, true);
    combine(&THead::right, &TOutlineMeasure::right, &TOutlineMeasure::rightAtLimit, true);
    combine(&THead::top, &TOutlineMeasure::top, &TOutlineMeasure::topAtLimit, false);
    if (agreedEdges) *agreedEdges = agreed;
    return head;
}

THeadSeparator SeparatorOf(TFaceDetector& detector) {
    THeadSeparator separator;
    separator.reduce = [&detector](const TRgbRaster& photo, TFaceBox region,
                                   TSize size) -> std::optional<TRgbRaster> {
        try {
            return detector.Reduce(photo, region, size);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    separator.separate = [&detector](const TRgbRaster& picture, std::vector<std::uint8_t> seeds)
        -> std::optional<std::vector<std::uint8_t>> {
        try {
            return detector.Segment(picture, std::move(seeds), kSegmentationIterations);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    return separator;
}

THeadFinding FindHead(const TRgbRaster& photo, TFaceBox face, const std::optional<TEyes>& eyes,
                      const THeadSeparator& separator) {
    THeadFinding finding;
    const THead estimate = EstimateHead(face, eyes);
    finding.head = estimate;
    if (face.width <= 0 || face.height <= 0 || photo.IsEmpty()) return finding;
    const TReducedCopy copy = ReducedCopyAround(photo.Size(), face);
    const auto reduced = separator.reduce(photo, copy.region, copy.size);
    if (!reduced) return finding;
    const TBoxF f = copy.Face(face);
    // Different seeds and surroundings: a boundary the photo really has is found by most.
    const struct {
        TSeedShape shape;
        double left, right;  // face widths beside the face's centre
    } plans[] = {
        {TSeedShape::Wide, 1.3, 2.3},
        {TSeedShape::Wide, 2.3, 1.3},
        {TSeedShape::Wide, 1.5, 1.5},
        {TSeedShape::Narrow, 1.5, 1.5},
    };
    // The separations are independent of each other: they run side by side, unless the photo's
    // work is to keep to its own thread (a batch with a photo per core).
    const std::launch launch = PhotoThreads() == 1 ? std::launch::deferred : std::launch::async;
    std::vector<std::future<std::optional<std::optional<TOutlineMeasure>>>> separations;
    for (const auto& plan : plans) {
        const int left = std::max(0, static_cast<int>(f.CentreX() - plan.left * f.width));
        const int right =
            std::min(copy.size.width, static_cast<int>(f.CentreX() + plan.right * f.width));
        if (right - left < 2) continue;
        separations.push_back(std::async(
            launch,
            [&, left, right, shape = plan.shape]() -> std::optional<std::optional<TOutlineMeasure>> {
                const TSize size{right - left, copy.size.height};
                TRgbRaster part = TRgbRaster::MakeUninitialised(size.width, size.height);
                CopyRegion(part, {0, 0, size.width, size.height}, *reduced,
                           {left, 0, right, size.height});
                const TBoxF inPart{f.x - left, f.y, f.width, f.height};
                const auto labels = separator.separate(part, HeadSeeds(size, inPart, shape));
                if (!labels) return std::nullopt;
                auto m = MeasureOutline(*labels, size, inPart);
                if (m) {
                    MarkEdgesWithoutContrast(part, inPart, *m);
                    m->left += left;
                    m->right += left;
                }
                return m;
            }));
    }
    std::vector<TOutlineMeasure> measures;
    bool failed = false;
    for (auto& separation : separations) {
        const auto outcome = separation.get();
        failed = failed || !outcome;
        if (outcome && *outcome) measures.push_back(**outcome);
    }
    if (failed) return finding;
    // Back to the photo's pixels.
    const double kx = copy.ScaleX(), ky = copy.ScaleY();
    for (TOutlineMeasure& m : measures) {
        m.left = m.left / kx + copy.region.x;
        m.right = m.right / kx + copy.region.x;
        m.top = m.top / ky + copy.region.y;
    }
    finding.head = CombineOutlines(estimate, measures, face.width, &finding.agreedEdges);
    // A side that took the colour of the background beside it moves the head's middle; the
    // face's own middle keeps a part in it.
    const double shift = kEstimateShareOfCentre * (estimate.CentreX() - finding.head.CentreX());
    finding.head.left += shift;
    finding.head.right += shift;
    return finding;
}

THeadFinding LocateHead(const TRgbRaster& photo, TFaceBox face,
                        const std::optional<TEyes>& eyes, TFaceDetector& detector) {
    // Against a plain background the outline is found along rows and columns; on any other, by
    // separating head and hair from the background.
    if (const auto outline = MeasureHead(photo, face, EstimateHead(face, eyes)))
        return {*outline, 3};
    return FindHead(photo, face, eyes, SeparatorOf(detector));
}

}  // namespace corvantis
