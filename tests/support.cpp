#include "support.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/picture/jpeg_codec.h"

namespace corvantis::test {

TRgbRaster PositionRaster(std::int32_t width, std::int32_t height) {
    TRgbRaster raster = TRgbRaster::MakeWhite(width, height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            raster.SetPixel(x, y,
                            {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                             static_cast<std::uint8_t>(x ^ y)});
    return raster;
}

TRgbRaster NoiseRaster(std::int32_t width, std::int32_t height, std::uint32_t state) {
    TRgbRaster raster = TRgbRaster::MakeWhite(width, height);
    std::uint8_t* p = raster.Data();
    for (std::size_t i = 0; i < raster.ByteCount(); ++i) {
        state = state * 1664525u + 1013904223u;
        p[i] = static_cast<std::uint8_t>(state >> 24);
    }
    return raster;
}

TRgbRaster SolidRaster(std::int32_t width, std::int32_t height, TRgb colour) {
    TRgbRaster raster = TRgbRaster::MakeWhite(width, height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) raster.SetPixel(x, y, colour);
    return raster;
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::filesystem::path FixturePath(const std::string& name) {
    return std::filesystem::path(CORVANTIS_FIXTURE_DIR) / name;
}

TRgbRaster TwoPeoplePhoto() {
    const TRgbRaster portrait = DecodeJpeg(ReadFile(FixturePath("portrait.jpg")));
    TRgbRaster group = SolidRaster(640, 400, {30, 60, 200});
    CopyRegion(group, {40, 60, 260, 310}, portrait, {120, 0, 340, 250});
    CopyRegion(group, {330, 70, 550, 320}, portrait, {120, 0, 340, 250});
    return group;
}

}  // namespace corvantis::test
