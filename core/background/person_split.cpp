#include "core/background/person_split.h"

#include <cstdlib>
#include <limits>
#include <queue>
#include <stdexcept>
#include <utility>

namespace corvantis {

std::vector<TSeed> SplitAlongPaths(const TMask& region, const TRgbRaster& picture, std::vector<TSeed> seeds) {
    const int w = region.width, h = region.height;
    const std::size_t n = std::size_t(w > 0 ? w : 0) * std::size_t(h > 0 ? h : 0);
    if (picture.Width() != w || picture.Height() != h || seeds.size() != n)
        throw std::invalid_argument("the region, the picture and the seeds differ in size");
    constexpr std::uint32_t kUnreached = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> cost(n, kUnreached);
    // (cost, Other last so that a tie goes to Main, index): the smallest first.
    using TEntry = std::pair<std::uint64_t, int>;
    std::priority_queue<TEntry, std::vector<TEntry>, std::greater<TEntry>> queue;
    auto key = [](std::uint32_t c, TSeed s) { return (std::uint64_t(c) << 1) | (s == TSeed::Other ? 1u : 0u); };
    for (std::size_t i = 0; i < n; ++i) {
        // A seed outside the region is no seed.
        if (region.alpha[i] == 0) seeds[i] = TSeed::None;
        if (seeds[i] == TSeed::None) continue;
        cost[i] = 0;
        queue.push({key(0, seeds[i]), static_cast<int>(i)});
    }
    auto colourStep = [&](int a, int b) {
        const std::uint8_t* p = picture.Row(a / w) + 3 * (a % w);
        const std::uint8_t* q = picture.Row(b / w) + 3 * (b % w);
        return (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2])) / 3;
    };
    while (!queue.empty()) {
        const auto [k, i] = queue.top();
        queue.pop();
        const std::uint32_t c = static_cast<std::uint32_t>(k >> 1);
        if (c != cost[std::size_t(i)]) continue;  // reached more cheaply since
        const int x = i % w, y = i / w;
        const int next[4] = {x > 0 ? i - 1 : -1, x + 1 < w ? i + 1 : -1, y > 0 ? i - w : -1, y + 1 < h ? i + w : -1};
        for (const int j : next) {
            if (j < 0 || region.alpha[std::size_t(j)] == 0) continue;
            const std::uint32_t d = c + std::uint32_t(kStepLength + kColourStepWeight * colourStep(i, j));
            // Cheaper, or as cheap from Main where Other got there first.
            const bool better = d < cost[std::size_t(j)] ||
                                (d == cost[std::size_t(j)] && seeds[std::size_t(i)] == TSeed::Main &&
                                 seeds[std::size_t(j)] == TSeed::Other);
            if (!better) continue;
            cost[std::size_t(j)] = d;
            seeds[std::size_t(j)] = seeds[std::size_t(i)];
            queue.push({key(d, seeds[std::size_t(j)]), j});
        }
    }
    return seeds;
}

}  // namespace corvantis
