// JPEG variants the program's own encoder never writes, made with the library directly.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

// jpeglib.h needs <cstdio> before it.
#include <jpeglib.h>

#include "tests/support.h"

namespace corvantis::test {

std::vector<std::uint8_t> EncodeInkJpeg(const TRgbRaster& picture, TInkForm form, int quality) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(picture.Width());
    info.image_height = static_cast<JDIMENSION>(picture.Height());
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);  // CMYK with an Adobe marker
    jpeg_set_quality(&info, quality, TRUE);
    if (form == TInkForm::Ycck) jpeg_set_colorspace(&info, JCS_YCCK);
    if (form == TInkForm::Plain) info.write_Adobe_marker = FALSE;
    jpeg_start_compress(&info, TRUE);
    const auto width = static_cast<std::size_t>(picture.Width());
    std::vector<JSAMPLE> row(width * 4);
    while (info.next_scanline < info.image_height) {
        const std::uint8_t* rgb = picture.Row(static_cast<std::int32_t>(info.next_scanline));
        for (std::size_t x = 0; x < width; ++x) {
            // Inverted inks: the paper K' = max(R, G, B), and each colour C' with R = C' K' / 255.
            const unsigned paper = std::max({rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2]});
            for (std::size_t i = 0; i < 4; ++i) {
                const unsigned ink =
                    i == 3 ? paper : paper == 0 ? 255 : (rgb[3 * x + i] * 255 + paper / 2) / paper;
                row[4 * x + i] = static_cast<JSAMPLE>(form == TInkForm::Plain ? 255 - ink : ink);
            }
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

}  // namespace corvantis::test
