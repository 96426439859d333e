/*
 * Divides a region between two kinds of seeds, giving each pixel to the kind with the cheaper path
 * to it inside the region. PathCosts runs Dijkstra's search once per kind, and a step costs more
 * the more the colour changes, so the border tends to settle on colour edges. SplitAlongPaths
 * compares sizes before the searches, which index the arrays unchecked, then weighs the two cost
 * maps pixel by pixel.
 */
#include "core/background/person_split.h"

#include <cstdlib>
#include <limits>
#include <queue>
#include <stdexcept>
#include <utility>

namespace corvantis {

namespace {

// The largest value, so the first path to a pixel beats it and a pixel reached by one kind alone
// goes to that kind.
constexpr std::uint32_t kUnreached = std::numeric_limits<std::uint32_t>::max();

// The cost of the cheapest path to each region pixel from the seeds of one kind; a step into a
// pixel marked in `dear` costs kDearStep more.
std::vector<std::uint32_t> PathCosts(const TMask& region, const TRgbRaster& picture, const std::vector<TSeed>& seeds,
                                     TSeed kind, const std::vector<std::uint8_t>* dear) {
    const int w = region.width, h = region.height;
    const std::size_t n = seeds.size();
    std::vector<std::uint32_t> cost(n, kUnreached);
    using TEntry = std::pair<std::uint32_t, int>;
    std::priority_queue<TEntry, std::vector<TEntry>, std::greater<TEntry>> queue;
    // All seeds start together at cost 0, so one search gives the cost from the nearest.
    for (std::size_t i = 0; i < n; ++i)
        if (seeds[i] == kind && region.alpha[i] > 0) {
            cost[i] = 0;
            queue.push({0, static_cast<int>(i)});
        }
    auto colourStep = [&](int a, int b) {
        const std::uint8_t* p = picture.Row(a / w) + 3 * (a % w);
        const std::uint8_t* q = picture.Row(b / w) + 3 * (b % w);
        // Whole-number mean over the channels: differences 3, 0 and 5 give 8 / 3 = 2.
        return (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2])) / 3;
    };
    while (!queue.empty()) {
        const auto [c, i] = queue.top();
        queue.pop();
        if (c != cost[std::size_t(i)]) continue;  // reached more cheaply since
        const int x = i % w, y = i / w;
        // -1 marks a missing neighbour; without the x tests a row's end would join the next row's
        // start.
        const int next[4] = {x > 0 ? i - 1 : -1, x + 1 < w ? i + 1 : -1, y > 0 ? i - w : -1, y + 1 < h ? i + w : -1};
        for (const int j : next) {
            if (j < 0 || region.alpha[std::size_t(j)] == 0) continue;
            std::uint32_t d = c + std::uint32_t(kStepLength + kColourStepWeight * colourStep(i, j));
            // Charged on entry only: a seed lying on a dear pixel still starts at 0.
            if (dear && (*dear)[std::size_t(j)]) d += kDearStep;
            if (d >= cost[std::size_t(j)]) continue;
            cost[std::size_t(j)] = d;
            queue.push({d, j});
        }
    }
    return cost;
}

}  // namespace

std::vector<TSeed> SplitAlongPaths(const TMask& region, const TRgbRaster& picture, std::vector<TSeed> seeds,
                                   const std::vector<std::uint8_t>& dearForMain) {
    const int w = region.width, h = region.height;
    const std::size_t n = std::size_t(w > 0 ? w : 0) * std::size_t(h > 0 ? h : 0);
    if (picture.Width() != w || picture.Height() != h || seeds.size() != n ||
        (!dearForMain.empty() && dearForMain.size() != n))
        throw std::invalid_argument("the region, the picture and the seeds differ in size");
    // Only Main pays for dear pixels, which therefore lean towards Other.
    const std::vector<std::uint32_t> main =
        PathCosts(region, picture, seeds, TSeed::Main, dearForMain.empty() ? nullptr : &dearForMain);
    const std::vector<std::uint32_t> other = PathCosts(region, picture, seeds, TSeed::Other, nullptr);
    for (std::size_t i = 0; i < n; ++i) {
        // A seed outside the region is no seed; ties go to Main.
        if (region.alpha[i] == 0) seeds[i] = TSeed::None;
        else if (main[i] == kUnreached && other[i] == kUnreached) seeds[i] = TSeed::None;
        else seeds[i] = main[i] <= other[i] ? TSeed::Main : TSeed::Other;
    }
    return seeds;
}

}  // namespace corvantis
