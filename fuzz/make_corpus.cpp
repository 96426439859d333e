// Writes the fuzzers' starting corpus: small JPEGs of every kind the decoder may meet.
//   make_corpus FOLDER
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// jpeglib.h needs <cstdio> before it.
#include <jpeglib.h>

#include "core/picture/jpeg_codec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The defaults give a plain baseline colour file. components and space must agree, such as 1 with
// JCS_GRAYSCALE or 4 with JCS_CMYK, because Encode hands both to the library as they are.
struct TOptions {
    int components = 3;
    J_COLOR_SPACE space = JCS_RGB;
    bool progressive = false;
    bool arithmetic = false;
    unsigned restartInterval = 0;
};

// A 40 x 24 gradient in the given form, written with the library directly.
Bytes Encode(const TOptions& options) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer the library allocates the output itself, and buffer and size hold the
    // result only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = 40;
    info.image_height = 24;
    info.input_components = options.components;
    info.in_color_space = options.space;
    // Needs in_color_space set before it, and resets the scan script, arithmetic coding and
    // restart interval, so the options are applied after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 80, TRUE);
    if (options.progressive) jpeg_simple_progression(&info);
    info.arith_code = options.arithmetic ? TRUE : FALSE;
    info.restart_interval = options.restartInterval;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(40 * options.components));
    while (info.next_scanline < info.image_height) {
        // Samples wrap at 256: in row 0, sample 51 is 255 and sample 52 is 260 & 255 = 4.
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<JSAMPLE>((i * 5 + info.next_scanline * 9) & 255);
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Destroying the compressor leaves the output buffer to the caller, so it is copied here and
    // then freed with free.
    Bytes bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

Bytes WithExifOrientation(const Bytes& jpeg, std::uint8_t orientation) {
    // An APP1 segment whose length 0x22 (34) counts itself but not the two marker bytes, 36 bytes
    // in all. It holds a little-endian TIFF directory with one entry, tag 0x0112, a single short.
    // Adding or removing bytes means changing the length too.
    const Bytes segment = {0xFF, 0xE1, 0x00, 0x22, 'E',         'x', 'i', 'f', 0,    0,    'I', 'I',
                           42,   0,    8,    0,    0,           0,   1,   0,   0x12, 0x01, 3,   0,
                           1,    0,    0,    0,    orientation, 0,   0,   0,   0,    0,    0,   0};
    // The segment goes right behind the two-byte start marker, ahead of the other segments, so
    // jpeg must hold at least two bytes.
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// The baseline file claiming 12-bit samples, which this build of the library does not read.
Bytes TwelveBit(Bytes jpeg) {
    // Starts behind the start marker. The sample precision follows the marker and the two length
    // bytes, hence i + 4. Only the first match is changed, and without one the copy comes back as
    // it was.
    for (std::size_t i = 2; i + 4 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 1] = 0xC1;  // extended sequential
            jpeg[i + 4] = 12;
            break;
        }
    return jpeg;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const Bytes baseline = Encode({});
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"baseline.jpg", baseline},
        {"progressive.jpg", Encode({.progressive = true})},
        {"grey.jpg", Encode({.components = 1, .space = JCS_GRAYSCALE})},
        {"restart-markers.jpg", Encode({.restartInterval = 1})},
        {"arithmetic.jpg", Encode({.arithmetic = true})},
        {"cmyk.jpg", Encode({.components = 4, .space = JCS_CMYK})},
        {"twelve-bit.jpg", TwelveBit(baseline)},
        {"exif-orientation-6.jpg", WithExifOrientation(baseline, 6)},
        {"exif-orientation-3-progressive.jpg",
         WithExifOrientation(Encode({.progressive = true}), 3)},
        {"program-encoder.jpg",
         corvantis::EncodeJpeg(corvantis::TRgbRaster::MakeWhite(16, 16), 90)},
    };
    for (const auto& [name, bytes] : files) {
        // The temporary stream closes at the end of this statement, before the line is printed; an
        // existing file of that name is replaced.
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        std::printf("%s %zu bytes\n", name.c_str(), bytes.size());
    }
    return 0;
}
