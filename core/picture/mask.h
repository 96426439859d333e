// A one-channel picture: how much of each pixel belongs to the person (0 = background, 255 =
// person), as the separation answers and the compositing reads it.
#pragma once

#include <cstdint>
#include <vector>

namespace corvantis {

struct TMask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> alpha;  // row-major, width × height, no padding

    TMask() = default;
    TMask(int w, int h, std::uint8_t value = 0)
        : width(w), height(h), alpha(std::size_t(w > 0 && h > 0 ? w : 0) * std::size_t(h > 0 ? h : 0), value) {}
    bool Empty() const { return width <= 0 || height <= 0; }
    std::uint8_t At(int x, int y) const { return alpha[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    std::uint8_t& At(int x, int y) { return alpha[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

}  // namespace corvantis
