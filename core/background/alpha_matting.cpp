#include "core/background/alpha_matting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/picture/area_reduction.h"

namespace corvantis {
namespace {

using TPlane = std::vector<double>;

std::size_t Index(int x, int y, int w) { return std::size_t(y) * std::size_t(w) + std::size_t(x); }

// Distance from each pixel to the nearest pixel where `source` holds, in fifths of a pixel (two
// chamfer passes with steps 5 and 7, within 8 % of Euclidean); far pixels stop at `cap`.
std::vector<std::int32_t> DistanceTo(const std::vector<std::uint8_t>& source, int w, int h, std::int32_t cap) {
    std::vector<std::int32_t> d(source.size());
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = source[i] ? 0 : cap;
    for (int y = 0; y < h; ++y) {
        std::int32_t* row = d.data() + Index(0, y, w);
        const std::int32_t* up = y > 0 ? row - w : nullptr;
        for (int x = 0; x < w; ++x) {
            std::int32_t v = row[x];
            if (x > 0) v = std::min(v, row[x - 1] + 5);
            if (up) {
                v = std::min(v, up[x] + 5);
                if (x > 0) v = std::min(v, up[x - 1] + 7);
                if (x + 1 < w) v = std::min(v, up[x + 1] + 7);
            }
            row[x] = v;
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        std::int32_t* row = d.data() + Index(0, y, w);
        const std::int32_t* down = y + 1 < h ? row + w : nullptr;
        for (int x = w - 1; x >= 0; --x) {
            std::int32_t v = row[x];
            if (x + 1 < w) v = std::min(v, row[x + 1] + 5);
            if (down) {
                v = std::min(v, down[x] + 5);
                if (x + 1 < w) v = std::min(v, down[x + 1] + 7);
                if (x > 0) v = std::min(v, down[x - 1] + 7);
            }
            row[x] = v;
        }
    }
    return d;
}

// The inverse of a symmetric 3 × 3 matrix (row-major), by its adjugate.
std::array<double, 9> InverseSymmetric(const std::array<double, 9>& m) {
    const double a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[8];
    const double A = d * f - e * e, B = c * e - b * f, C = b * e - c * d;
    const double D = a * f - c * c, E = b * c - a * e, F = a * d - b * b;
    const double det = a * A + b * B + c * C;
    const double k = det != 0 ? 1.0 / det : 0.0;
    return {A * k, B * k, C * k, B * k, D * k, E * k, C * k, E * k, F * k};
}

// 5 × 5 neighbourhood offsets: the pixels two 3 × 3 windows can share with a pixel.
constexpr int kReach = 2, kSpan = 2 * kReach + 1, kNeighbours = kSpan * kSpan;

// Where the wall beside the person is plain and unlike them, on a grid of kCell-pixel cells: each
// cell judged by the sure wall and sure person (of the trimap plainOutside wide) within plainRadius
// of it, to the nearest cell: the wall's colours spread by less than plainSpread levels in each
// channel, and its mean colour at least plainContrast from the person's there.
constexpr int kCell = 4;
struct TPlainCells {
    int columns = 0, rows = 0;
    std::vector<std::uint8_t> plain;
    bool At(int x, int y) const { return plain[std::size_t(y / kCell) * std::size_t(columns) + std::size_t(x / kCell)] != 0; }
};
TPlainCells PlainWallCells(const TRgbRaster& photo, const TMask& mask, const TEdgeMatting& s) {
    TPlainCells out;
    const int w = mask.width, h = mask.height;
    out.columns = (w + kCell - 1) / kCell;
    out.rows = (h + kCell - 1) / kCell;
    out.plain.assign(std::size_t(out.columns) * std::size_t(out.rows), 0);
    const TMask wide = MakeTrimap(mask, s.inside, s.plainOutside);
    // Per cell: the sure wall's count, colours and their squares; the sure person's count and colours.
    constexpr int kSums = 11;
    std::vector<std::array<double, kSums>> cells(out.plain.size(), std::array<double, kSums>{});
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* p = photo.Row(y);
        for (int x = 0; x < w; ++x) {
            const std::uint8_t t = wide.At(x, y);
            if (t == kTrimapUnknown) continue;
            auto& c = cells[std::size_t(y / kCell) * std::size_t(out.columns) + std::size_t(x / kCell)];
            if (t == kTrimapWall) {
                c[0] += 1;
                for (int k = 0; k < 3; ++k) {
                    c[1 + k] += p[3 * x + k];
                    c[4 + k] += double(p[3 * x + k]) * p[3 * x + k];
                }
            } else {
                c[7] += 1;
                for (int k = 0; k < 3; ++k) c[8 + k] += p[3 * x + k];
            }
        }
    }
    const int reach = (s.plainRadius + kCell / 2) / kCell;
    const double limit = s.plainSpread * s.plainSpread, apartLimit = s.plainContrast * s.plainContrast;
    for (int cy = 0; cy < out.rows; ++cy)
        for (int cx = 0; cx < out.columns; ++cx) {
            std::array<double, kSums> v{};
            for (int y = std::max(0, cy - reach); y <= std::min(out.rows - 1, cy + reach); ++y)
                for (int x = std::max(0, cx - reach); x <= std::min(out.columns - 1, cx + reach); ++x) {
                    const auto& c = cells[std::size_t(y) * std::size_t(out.columns) + std::size_t(x)];
                    for (int k = 0; k < kSums; ++k) v[std::size_t(k)] += c[std::size_t(k)];
                }
            // Too little wall or person to judge by: not plain.
            if (v[0] < 2 * s.plainRadius || v[7] < 1) continue;
            bool plain = true;
            double apart = 0;
            for (std::size_t k = 0; k < 3 && plain; ++k) {
                const double mean = v[1 + k] / v[0], person = v[8 + k] / v[7];
                plain = v[4 + k] / v[0] - mean * mean < limit;
                apart += (mean - person) * (mean - person);
            }
            out.plain[std::size_t(cy) * std::size_t(out.columns) + std::size_t(cx)] = plain && apart > apartLimit;
        }
    return out;
}

// The trimap for MatteEdge: the band `outside` pixels wide beyond the mask, and `plainOutside`
// wide where the wall beside is plain and unlike the person.
TMask BandTrimap(const TMask& mask, const TEdgeMatting& s, const TPlainCells& plain) {
    TMask trimap = MakeTrimap(mask, s.inside, s.outside);
    if (plain.plain.empty()) return trimap;
    const TMask wide = MakeTrimap(mask, s.inside, s.plainOutside);
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            if (trimap.At(x, y) == kTrimapWall && wide.At(x, y) == kTrimapUnknown && plain.At(x, y))
                trimap.At(x, y) = kTrimapUnknown;
    return trimap;
}

}  // namespace

TMask MakeTrimap(const TMask& mask, double inside, double outside) {
    const int w = mask.width, h = mask.height;
    TMask trimap(w, h);
    if (mask.Empty()) return trimap;
    std::vector<std::uint8_t> person(mask.alpha.size()), wall(mask.alpha.size());
    for (std::size_t i = 0; i < mask.alpha.size(); ++i) {
        person[i] = mask.alpha[i] >= 128;
        wall[i] = !person[i];
    }
    // In fifths of a pixel; nothing further than the wider side matters.
    const std::int32_t in5 = static_cast<std::int32_t>(std::lround(5 * inside)),
                       out5 = static_cast<std::int32_t>(std::lround(5 * outside));
    const std::int32_t cap = std::max(in5, out5) + 10;
    const auto toWall = DistanceTo(wall, w, h, cap), toPerson = DistanceTo(person, w, h, cap);
    for (std::size_t i = 0; i < mask.alpha.size(); ++i) {
        // A person pixel next to the wall is 1 from it: `inside` rows of the person are unknown.
        if (person[i]) trimap.alpha[i] = toWall[i] > in5 ? kTrimapPerson : kTrimapUnknown;
        else trimap.alpha[i] = toPerson[i] > out5 ? kTrimapWall : kTrimapUnknown;
    }
    return trimap;
}

TMask SolveAlpha(const TRgbRaster& photo, const TMask& trimap, const TMask& start, const TMattingOptions& o) {
    const int w = trimap.width, h = trimap.height;
    TMask out = trimap;
    if (trimap.Empty() || photo.Width() != w || photo.Height() != h || start.width != w || start.height != h)
        return out;
    // The unknown pixels, numbered in row order.
    std::vector<int> unknownAt(trimap.alpha.size(), -1);
    std::vector<std::size_t> pixelOf;
    for (std::size_t i = 0; i < trimap.alpha.size(); ++i)
        if (trimap.alpha[i] == kTrimapUnknown) {
            unknownAt[i] = static_cast<int>(pixelOf.size());
            pixelOf.push_back(i);
        }
    const std::size_t n = pixelOf.size();
    if (n == 0) return out;
    auto colour = [&](int x, int y, int c) { return photo.Row(y)[3 * x + c] / 255.0; };
    auto known = [&](std::size_t i) { return trimap.alpha[i] == kTrimapPerson ? 1.0 : 0.0; };

    // The matting Laplacian restricted to the unknown pixels (each row its 5 × 5 neighbourhood),
    // the known pixels' part moved to the right-hand side. Windows lie wholly inside the picture.
    std::vector<double> A(n * kNeighbours, 0.0), b(n, 0.0);
    const double windowEps = o.eps / 9.0;
    for (int cy = 1; cy + 1 < h; ++cy)
        for (int cx = 1; cx + 1 < w; ++cx) {
            bool any = false;
            for (int dy = -1; dy <= 1 && !any; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (unknownAt[Index(cx + dx, cy + dy, w)] >= 0) any = true;
            if (!any) continue;
            double I[9][3], mean[3] = {0, 0, 0};
            std::size_t at[9];
            for (int k = 0; k < 9; ++k) {
                const int x = cx + k % 3 - 1, y = cy + k / 3 - 1;
                at[k] = Index(x, y, w);
                for (int c = 0; c < 3; ++c) {
                    I[k][c] = colour(x, y, c);
                    mean[c] += I[k][c] / 9.0;
                }
            }
            std::array<double, 9> cov{};
            for (int k = 0; k < 9; ++k)
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c) cov[std::size_t(3 * r + c)] += (I[k][r] - mean[r]) * (I[k][c] - mean[c]) / 9.0;
            for (int c = 0; c < 3; ++c) cov[std::size_t(4 * c)] += windowEps;
            const std::array<double, 9> inv = InverseSymmetric(cov);
            double t[9][3];  // inv · (I_k − mean)
            for (int k = 0; k < 9; ++k)
                for (int r = 0; r < 3; ++r) {
                    t[k][r] = 0;
                    for (int c = 0; c < 3; ++c) t[k][r] += inv[std::size_t(3 * r + c)] * (I[k][c] - mean[c]);
                }
            for (int i = 0; i < 9; ++i) {
                const int u = unknownAt[at[i]];
                if (u < 0) continue;
                for (int j = 0; j < 9; ++j) {
                    double dot = 0;
                    for (int c = 0; c < 3; ++c) dot += (I[j][c] - mean[c]) * t[i][c];
                    const double v = (i == j ? 1.0 : 0.0) - (1.0 + dot) / 9.0;
                    if (unknownAt[at[j]] >= 0) {
                        const int ox = j % 3 - i % 3, oy = j / 3 - i / 3;
                        A[std::size_t(u) * kNeighbours + std::size_t((oy + kReach) * kSpan + ox + kReach)] += v;
                    } else {
                        b[std::size_t(u)] -= v * known(at[j]);
                    }
                }
            }
        }
    // The samples' estimate and its confidence per unknown pixel.
    std::vector<double> sampled(n, 0.0), confidence(n, 0.0);
    if (o.sampleWeight > 0) {
        // The grid's offsets nearest first (ties in row order), so that each pixel takes the
        // nearest samples of each side.
        std::vector<std::pair<int, int>> offsets;
        for (int dy = -o.sampleRadius; dy <= o.sampleRadius; dy += o.sampleStep)
            for (int dx = -o.sampleRadius; dx <= o.sampleRadius; dx += o.sampleStep) offsets.push_back({dx, dy});
        std::stable_sort(offsets.begin(), offsets.end(), [](const auto& p, const auto& q) {
            return p.first * p.first + p.second * p.second < q.first * q.first + q.second * q.second;
        });
        std::vector<std::array<double, 3>> fs, bs;
        for (std::size_t u = 0; u < n; ++u) {
            const std::size_t i = pixelOf[u];
            const int px = static_cast<int>(i % std::size_t(w)), py = static_cast<int>(i / std::size_t(w));
            fs.clear();
            bs.clear();
            for (const auto& [dx, dy] : offsets) {
                const int qx = px + dx, qy = py + dy;
                if (qx < 0 || qy < 0 || qx >= w || qy >= h) continue;
                const std::uint8_t t = trimap.At(qx, qy);
                if (t == kTrimapUnknown) continue;
                auto& side = t == kTrimapPerson ? fs : bs;
                if (int(side.size()) < o.samplesEachSide) side.push_back({colour(qx, qy, 0), colour(qx, qy, 1), colour(qx, qy, 2)});
                if (int(fs.size()) >= o.samplesEachSide && int(bs.size()) >= o.samplesEachSide) break;
            }
            if (fs.empty() || bs.empty()) continue;
            const double I[3] = {colour(px, py, 0), colour(px, py, 1), colour(px, py, 2)};
            double best = 1e30, bestAlpha = 0;
            for (const auto& F : fs)
                for (const auto& B : bs) {
                    const double d[3] = {F[0] - B[0], F[1] - B[1], F[2] - B[2]};
                    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                    if (dd < 1e-3) continue;
                    const double e[3] = {I[0] - B[0], I[1] - B[1], I[2] - B[2]};
                    const double a = std::clamp((e[0] * d[0] + e[1] * d[1] + e[2] * d[2]) / dd, 0.0, 1.0);
                    double miss = 0;
                    for (int c = 0; c < 3; ++c) miss += (e[c] - a * d[c]) * (e[c] - a * d[c]);
                    const double ratio = miss / dd;
                    if (ratio < best) {
                        best = ratio;
                        bestAlpha = a;
                    }
                }
            if (best >= 1e30) continue;
            sampled[u] = bestAlpha;
            confidence[u] = std::exp(-best / (o.sampleSpread * o.sampleSpread));
        }
    }
    // The pull towards the start values; the neighbours' numbers for the products.
    constexpr std::size_t kCentre = kReach * kSpan + kReach;
    std::vector<double> x(n), diag(n);
    std::vector<int> neighbour(n * kNeighbours, -1);
    for (std::size_t u = 0; u < n; ++u) {
        const std::size_t i = pixelOf[u];
        const int px = static_cast<int>(i % std::size_t(w)), py = static_cast<int>(i / std::size_t(w));
        x[u] = start.alpha[i] / 255.0;
        A[u * kNeighbours + kCentre] += o.prior + o.sampleWeight * confidence[u];
        b[u] += o.prior * x[u] + o.sampleWeight * confidence[u] * sampled[u];
        diag[u] = A[u * kNeighbours + kCentre];
        for (int oy = -kReach; oy <= kReach; ++oy)
            for (int ox = -kReach; ox <= kReach; ++ox) {
                const int qx = px + ox, qy = py + oy;
                if (qx < 0 || qy < 0 || qx >= w || qy >= h) continue;
                neighbour[u * kNeighbours + std::size_t((oy + kReach) * kSpan + ox + kReach)] = unknownAt[Index(qx, qy, w)];
            }
    }
    auto multiply = [&](const std::vector<double>& v, std::vector<double>& into) {
        for (std::size_t u = 0; u < n; ++u) {
            double s = 0;
            const double* row = A.data() + u * kNeighbours;
            const int* nb = neighbour.data() + u * kNeighbours;
            for (std::size_t k = 0; k < kNeighbours; ++k)
                if (nb[k] >= 0) s += row[k] * v[std::size_t(nb[k])];
            into[u] = s;
        }
    };
    auto dot = [&](const std::vector<double>& p, const std::vector<double>& q) {
        double s = 0;
        for (std::size_t u = 0; u < n; ++u) s += p[u] * q[u];
        return s;
    };
    // Conjugate gradient, preconditioned by the diagonal.
    std::vector<double> r(n), z(n), p(n), Ap(n);
    multiply(x, Ap);
    for (std::size_t u = 0; u < n; ++u) {
        r[u] = b[u] - Ap[u];
        z[u] = r[u] / diag[u];
    }
    p = z;
    double rz = dot(r, z);
    const double stop = o.tolerance * o.tolerance * std::max(dot(b, b), 1e-30);
    for (int step = 0; step < o.maxIterations && dot(r, r) > stop; ++step) {
        multiply(p, Ap);
        const double pAp = dot(p, Ap);
        if (!(pAp > 0)) break;
        const double a = rz / pAp;
        for (std::size_t u = 0; u < n; ++u) {
            x[u] += a * p[u];
            r[u] -= a * Ap[u];
            z[u] = r[u] / diag[u];
        }
        const double rzNext = dot(r, z);
        const double beta = rzNext / rz;
        rz = rzNext;
        for (std::size_t u = 0; u < n; ++u) p[u] = z[u] + beta * p[u];
    }
    for (std::size_t u = 0; u < n; ++u)
        out.alpha[pixelOf[u]] = static_cast<std::uint8_t>(std::lround(std::clamp(x[u], 0.0, 1.0) * 255.0));
    return out;
}

TMatteColours EstimateMatteColours(const TRgbRaster& photo, const TMask& alpha, int wideRadius, int narrowRadius,
                                   int meanPower, int widePasses) {
    const int w = photo.Width(), h = photo.Height();
    const std::size_t n = std::size_t(w) * std::size_t(h);
    // Only partial pixels change; elsewhere F (alpha 255) and B (alpha 0) are the photo itself,
    // which is also what a pass gives there.
    std::vector<std::size_t> partial;
    TPlane a(n), wf(n), wb(n), I[3] = {TPlane(n), TPlane(n), TPlane(n)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = Index(x, y, w);
            a[i] = alpha.alpha[i] / 255.0;
            wf[i] = 1;
            wb[i] = 1;
            for (int k = 0; k < meanPower; ++k) {
                wf[i] *= a[i];
                wb[i] *= 1 - a[i];
            }
            if (alpha.alpha[i] != 0 && alpha.alpha[i] != 255) partial.push_back(i);
            for (int c = 0; c < 3; ++c) I[c][i] = photo.Row(y)[3 * x + c];
        }
    TMatteColours out{photo, photo};
    if (partial.empty()) return out;
    // Sums over rectangles from a summed-area table ((w + 1) × (h + 1), zero first row and column).
    const std::size_t sw = std::size_t(w) + 1;
    auto table = [&](auto value) {
        TPlane t(sw * (std::size_t(h) + 1), 0.0);
        for (int y = 0; y < h; ++y) {
            double row = 0;
            for (int x = 0; x < w; ++x) {
                row += value(Index(x, y, w));
                t[(std::size_t(y) + 1) * sw + std::size_t(x) + 1] = t[std::size_t(y) * sw + std::size_t(x) + 1] + row;
            }
        }
        return t;
    };
    auto box = [&](const TPlane& t, std::size_t i, int r) {
        const int x = static_cast<int>(i % std::size_t(w)), y = static_cast<int>(i / std::size_t(w));
        const std::size_t x0 = std::size_t(std::max(0, x - r)), x1 = std::size_t(std::min(w, x + r + 1));
        const std::size_t y0 = std::size_t(std::max(0, y - r)), y1 = std::size_t(std::min(h, y + r + 1));
        return t[y1 * sw + x1] - t[y0 * sw + x1] - t[y1 * sw + x0] + t[y0 * sw + x0];
    };
    auto count = [&](std::size_t i, int r) {
        const int x = static_cast<int>(i % std::size_t(w)), y = static_cast<int>(i / std::size_t(w));
        return double(std::min(w, x + r + 1) - std::max(0, x - r)) * double(std::min(h, y + r + 1) - std::max(0, y - r));
    };
    // One pass: F and B from the means of fIn weighted by a^k and of bIn weighted by (1 − a)^k,
    // then corrected along the compositing equation (at the partial pixels; fIn and bIn are the
    // photo elsewhere).
    auto pass = [&](const TPlane (&fIn)[3], const TPlane (&bIn)[3], int r, TPlane (&fOut)[3], TPlane (&bOut)[3]) {
        const TPlane ta = table([&](std::size_t i) { return wf[i]; });
        const TPlane tw = meanPower == 1 ? TPlane() : table([&](std::size_t i) { return wb[i]; });
        for (int c = 0; c < 3; ++c) {
            const TPlane tf = table([&](std::size_t i) { return fIn[c][i] * wf[i]; });
            const TPlane tb = table([&](std::size_t i) { return bIn[c][i] * wb[i]; });
            fOut[c] = I[c];
            bOut[c] = I[c];
            for (const std::size_t i : partial) {
                const double wa = box(ta, i, r), wb = meanPower == 1 ? count(i, r) - wa : box(tw, i, r);
                const double F = wa > 1e-6 ? box(tf, i, r) / wa : I[c][i];
                const double B = wb > 1e-6 ? box(tb, i, r) / wb : I[c][i];
                const double miss = I[c][i] - a[i] * F - (1 - a[i]) * B;
                fOut[c][i] = std::clamp(F + a[i] * miss, 0.0, 255.0);
                bOut[c][i] = std::clamp(B + (1 - a[i]) * miss, 0.0, 255.0);
            }
        }
    };
    TPlane F1[3], B1[3], F2[3], B2[3];
    pass(I, I, wideRadius, F1, B1);
    // Each further wide pass takes the means of the last one's corrected colours, so that what is
    // left of the wall in the person's mean (and of the person in the wall's) shrinks each time.
    for (int k = 1; k < widePasses; ++k) {
        pass(F1, B1, wideRadius, F2, B2);
        std::swap(F1, F2);
        std::swap(B1, B2);
    }
    pass(F1, B1, narrowRadius, F2, B2);
    for (const std::size_t i : partial) {
        const int x = static_cast<int>(i % std::size_t(w)), y = static_cast<int>(i / std::size_t(w));
        for (int c = 0; c < 3; ++c) {
            out.foreground.Row(y)[3 * x + c] = static_cast<std::uint8_t>(std::lround(F2[c][i]));
            out.background.Row(y)[3 * x + c] = static_cast<std::uint8_t>(std::lround(B2[c][i]));
        }
    }
    return out;
}

TMatte MatteEdge(const TRgbRaster& photo, const TMask& mask, const TEdgeMatting& s) {
    TMatte out;
    // The wall beside judged once, by the mask; the band reaches out over a plain wall in the last
    // rounds only, from the edge the first one found (a wide band in every round costs a wide
    // solve more and finds little more).
    const TPlainCells plain = s.plainOutside > s.outside && !mask.Empty() ? PlainWallCells(photo, mask, s) : TPlainCells{};
    out.trimap = BandTrimap(mask, s, s.rounds > 1 ? TPlainCells{} : plain);
    out.alpha = SolveAlpha(photo, out.trimap, mask, s.solve);
    for (int round = 1; round < s.rounds; ++round) {
        out.trimap = BandTrimap(out.alpha, s, plain);
        out.alpha = SolveAlpha(photo, out.trimap, out.alpha, s.solve);
    }
    out.foreground = EstimateMatteColours(photo, out.alpha, s.wideRadius, s.narrowRadius, s.meanPower, s.widePasses).foreground;
    return out;
}

double UncertainStretch(const TMatte& m, double cx, double cy, const TRect& zone, double share) {
    constexpr int kSectors = 36;
    constexpr double kPi = 3.14159265358979323846;
    int unknown[kSectors] = {}, uncertain[kSectors] = {};
    for (int y = std::max(0, zone.top); y < std::min(m.trimap.height, zone.bottom); ++y)
        for (int x = std::max(0, zone.left); x < std::min(m.trimap.width, zone.right); ++x) {
            if (m.trimap.At(x, y) != kTrimapUnknown) continue;
            const double turn = (std::atan2(y + 0.5 - cy, x + 0.5 - cx) + kPi) / (2 * kPi);
            const int sector = std::min(kSectors - 1, static_cast<int>(turn * kSectors));
            ++unknown[sector];
            uncertain[sector] += m.alpha.At(x, y) >= 38 && m.alpha.At(x, y) <= 217;
        }
    bool bad[kSectors];
    for (int i = 0; i < kSectors; ++i) bad[i] = unknown[i] >= 8 && uncertain[i] > share * unknown[i];
    // The longest run, round the turn (twice over, so that a run across the start counts whole).
    int longest = 0, run = 0;
    for (int i = 0; i < 2 * kSectors; ++i) {
        run = bad[i % kSectors] ? run + 1 : 0;
        longest = std::max(longest, std::min(run, kSectors));
    }
    return double(longest) / kSectors;
}

TMask ResizeMaskBilinear(const TMask& m, TSize size) {
    TMask out(size.width, size.height);
    if (m.Empty()) return out;
    const double kx = double(m.width) / size.width, ky = double(m.height) / size.height;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const double sx = std::clamp((x + 0.5) * kx - 0.5, 0.0, m.width - 1.0);
            const double sy = std::clamp((y + 0.5) * ky - 0.5, 0.0, m.height - 1.0);
            const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
            const int x1 = std::min(x0 + 1, m.width - 1), y1 = std::min(y0 + 1, m.height - 1);
            const double fx = sx - x0, fy = sy - y0;
            const double v = (1 - fy) * ((1 - fx) * m.At(x0, y0) + fx * m.At(x1, y0)) +
                             fy * ((1 - fx) * m.At(x0, y1) + fx * m.At(x1, y1));
            out.At(x, y) = static_cast<std::uint8_t>(std::lround(v));
        }
    return out;
}

void ReduceMatte(const TMask& alpha, const TRgbRaster& f, TSize size, TMask& reducedAlpha, TRgbRaster& reducedF) {
    // The premultiplied colour and alpha as one picture each, reduced by area.
    TRgbRaster premultiplied = TRgbRaster::MakeUninitialised(f.Width(), f.Height());
    TRgbRaster a = TRgbRaster::MakeUninitialised(f.Width(), f.Height());
    for (int y = 0; y < f.Height(); ++y)
        for (int x = 0; x < f.Width(); ++x) {
            const int v = alpha.At(x, y);
            for (int c = 0; c < 3; ++c)
                premultiplied.Row(y)[3 * x + c] = static_cast<std::uint8_t>((v * f.Row(y)[3 * x + c] + 127) / 255);
            a.SetPixel(x, y, {std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)});
        }
    const TRgbRaster smallA = ResampleByArea(a, size), smallP = ResampleByArea(premultiplied, size);
    const TRgbRaster smallF = ResampleByArea(f, size);
    reducedAlpha = TMask(size.width, size.height);
    reducedF = TRgbRaster::MakeUninitialised(size.width, size.height);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const int v = smallA.Row(y)[3 * x];
            reducedAlpha.At(x, y) = static_cast<std::uint8_t>(v);
            for (int c = 0; c < 3; ++c)
                reducedF.Row(y)[3 * x + c] =
                    v > 0 ? static_cast<std::uint8_t>(std::min(255, (smallP.Row(y)[3 * x + c] * 255 + v / 2) / v))
                          : smallF.Row(y)[3 * x + c];
        }
}

}  // namespace corvantis
