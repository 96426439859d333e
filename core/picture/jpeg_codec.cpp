// The IJG library reports errors by longjmp. Every setjmp here sits in a function whose locals
// are trivially destructible, and only the library's own C frames lie between a setjmp and its
// longjmp, so no C++ destructor is ever skipped.
#include "core/picture/jpeg_codec.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace corvantis {

EJpegError::EJpegError(int messageCode)
    : std::runtime_error("JPEG error #" + std::to_string(messageCode)), messageCode_(messageCode) {}

namespace {

struct TErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void ExitOnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<TErrorManager*>(info->err)->jump, 1);
}

// Warnings (corrupt data after a good header, premature end) are not failures.
void IgnoreMessage(j_common_ptr, int) {}

void InstallErrorManager(TErrorManager& errors) {
    jpeg_std_error(&errors.pub);
    errors.pub.error_exit = ExitOnError;
    errors.pub.emit_message = IgnoreMessage;
}

// A progressive file may repeat scans without end, each one a pass over every coefficient: past
// this many the file is refused instead of decoded for minutes. Encoders write about ten scans;
// even one scan per coefficient band and component with refinements stays below this. The
// costliest 64-megapixel files within this and the 1 GiB file limit took about 25 seconds (300
// small scans) and 45 seconds (152 large refinement scans) on a loaded machine (README, Limits).
constexpr int kMaxScans = 300;

void LimitScans(j_common_ptr info) {
    const auto* decoder = reinterpret_cast<j_decompress_ptr>(info);
    if (info->is_decompressor && decoder->input_scan_number > kMaxScans)
        ERREXIT(info, JERR_BAD_PROGRESSION);
}

// What the decoder writes into; owned by the caller so that nothing with a destructor lives in
// the frame that calls setjmp.
struct TDecodeTarget {
    TRgbRaster raster;
    std::vector<JSAMPROW> rows;
    std::vector<JSAMPLE> inks;  // one row of C, M, Y, K samples, for a four-ink photo
};

bool PrepareTarget(TDecodeTarget& target, JDIMENSION width, JDIMENSION height,
                   bool fourInks) noexcept {
    try {
        target.raster = TRgbRaster::MakeUninitialised(static_cast<std::int32_t>(width),
                                                      static_cast<std::int32_t>(height));
        target.rows.resize(height);
        for (JDIMENSION y = 0; y < height; ++y)
            target.rows[y] = target.raster.Row(static_cast<std::int32_t>(y));
        if (fourInks) target.inks.resize(std::size_t{width} * 4);
        return true;
    } catch (...) {
        return false;
    }
}

// a * b / 255, rounded.
std::uint8_t Product(unsigned a, unsigned b) {
    return static_cast<std::uint8_t>((a * b + 127) / 255);
}

// One row of C, M, Y, K samples as RGB: each colour is what its ink and the black leave of the
// paper's white (R = (255 - C)(255 - K) / 255). Inverted samples, as Adobe's programs write
// them, hold 255 for no ink (R = C K / 255).
void InksToRgb(const JSAMPLE* inks, JSAMPLE* rgb, JDIMENSION width, bool inverted) {
    const unsigned flip = inverted ? 0 : 255;
    for (JDIMENSION x = 0; x < width; ++x, inks += 4, rgb += 3) {
        const unsigned paper = inks[3] ^ flip;
        rgb[0] = Product(inks[0] ^ flip, paper);
        rgb[1] = Product(inks[1] ^ flip, paper);
        rgb[2] = Product(inks[2] ^ flip, paper);
    }
}

}  // namespace

bool PhotoSizeAllowed(std::int64_t width, std::int64_t height) {
    return RasterSizeAllowed(width, height) && (width == 0 || height <= kMaxPhotoPixels / width);
}

namespace {

// Returns 0 on success, else the library's message number.
// atLeast: the smallest picture wanted; a zero size decodes at full size.
int DecodeInto(const std::uint8_t* data, std::size_t size, TSize atLeast, TDecodeTarget* target) {
    jpeg_decompress_struct info;
    std::memset(&info, 0, sizeof info);
    TErrorManager errors;
    InstallErrorManager(errors);
    info.err = &errors.pub;
    if (setjmp(errors.jump)) {
        const int code = errors.pub.msg_code;
        jpeg_destroy_decompress(&info);
        return code;
    }
    jpeg_create_decompress(&info);
    jpeg_progress_mgr progress;
    std::memset(&progress, 0, sizeof progress);
    progress.progress_monitor = LimitScans;
    info.progress = &progress;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // A four-ink photo (CMYK, or YCCK, which the library turns into CMYK) is read as its inks and
    // made RGB here: the library converts them to nothing else. An Adobe marker means inverted
    // inks (Photoshop writes them so, and other readers take them so).
    const bool fourInks = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    const bool inverted = fourInks && info.saw_Adobe_marker;
    info.out_color_space = fourInks ? JCS_CMYK : JCS_RGB;
    // The library reduces by 1/2, 1/4 or 1/8 while decoding, at a fraction of the cost.
    info.scale_num = 1;
    info.scale_denom = 1;
    if (atLeast.width > 0 && atLeast.height > 0)
        while (info.scale_denom < 8 &&
               info.image_width / (info.scale_denom * 2) >= JDIMENSION(atLeast.width) &&
               info.image_height / (info.scale_denom * 2) >= JDIMENSION(atLeast.height))
            info.scale_denom *= 2;
    jpeg_calc_output_dimensions(&info);
    int failure = 0;
    if (!PhotoSizeAllowed(info.image_width, info.image_height) ||
        !PhotoSizeAllowed(info.output_width, info.output_height))
        failure = JERR_IMAGE_TOO_BIG;
    else if (!PrepareTarget(*target, info.output_width, info.output_height, fourInks))
        failure = JERR_OUT_OF_MEMORY;
    if (failure == 0 && fourInks) {
        jpeg_start_decompress(&info);
        JSAMPROW inks = target->inks.data();
        while (info.output_scanline < info.output_height) {
            const JDIMENSION y = info.output_scanline;
            if (jpeg_read_scanlines(&info, &inks, 1) == 1)
                InksToRgb(inks, target->rows[y], info.output_width, inverted);
        }
    } else if (failure == 0) {
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height)
            jpeg_read_scanlines(&info, target->rows.data() + info.output_scanline,
                                info.output_height - info.output_scanline);
    }
    jpeg_destroy_decompress(&info);
    return failure;
}

struct TVectorDestination {
    jpeg_destination_mgr pub;
    std::vector<std::uint8_t>* bytes;
};

constexpr std::size_t kFirstEncodeBuffer = 64 * 1024;

bool GrowBuffer(std::vector<std::uint8_t>& bytes, std::size_t size) noexcept {
    try {
        bytes.resize(size);
        return true;
    } catch (...) {
        return false;
    }
}

void StartDestination(j_compress_ptr info) {
    auto* dest = reinterpret_cast<TVectorDestination*>(info->dest);
    if (!GrowBuffer(*dest->bytes, kFirstEncodeBuffer)) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    dest->pub.next_output_byte = dest->bytes->data();
    dest->pub.free_in_buffer = dest->bytes->size();
}

boolean GrowDestination(j_compress_ptr info) {
    auto* dest = reinterpret_cast<TVectorDestination*>(info->dest);
    const std::size_t used = dest->bytes->size();
    if (!GrowBuffer(*dest->bytes, used * 2)) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    dest->pub.next_output_byte = dest->bytes->data() + used;
    dest->pub.free_in_buffer = dest->bytes->size() - used;
    return TRUE;
}

void FinishDestination(j_compress_ptr info) {
    auto* dest = reinterpret_cast<TVectorDestination*>(info->dest);
    dest->bytes->resize(dest->bytes->size() - dest->pub.free_in_buffer);
}

int EncodeInto(const TRgbRaster* raster, int quality, std::vector<std::uint8_t>* bytes) {
    jpeg_compress_struct info;
    std::memset(&info, 0, sizeof info);
    TErrorManager errors;
    InstallErrorManager(errors);
    info.err = &errors.pub;
    TVectorDestination destination;
    destination.pub.init_destination = StartDestination;
    destination.pub.empty_output_buffer = GrowDestination;
    destination.pub.term_destination = FinishDestination;
    destination.bytes = bytes;
    if (setjmp(errors.jump)) {
        const int code = errors.pub.msg_code;
        jpeg_destroy_compress(&info);
        return code;
    }
    jpeg_create_compress(&info);
    info.dest = &destination.pub;
    info.image_width = static_cast<JDIMENSION>(raster->Width());
    info.image_height = static_cast<JDIMENSION>(raster->Height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(raster->Row(static_cast<std::int32_t>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return 0;
}

}  // namespace

TRgbRaster DecodeJpeg(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) throw EJpegError(JERR_INPUT_EMPTY);
    TDecodeTarget target;
    if (const int code = DecodeInto(bytes.data(), bytes.size(), {}, &target))
        throw EJpegError(code);
    return std::move(target.raster);
}

TRgbRaster DecodeJpegReduced(std::span<const std::uint8_t> bytes, TSize atLeast) {
    if (bytes.empty()) throw EJpegError(JERR_INPUT_EMPTY);
    TDecodeTarget target;
    if (const int code = DecodeInto(bytes.data(), bytes.size(), atLeast, &target))
        throw EJpegError(code);
    return std::move(target.raster);
}

std::vector<std::uint8_t> EncodeJpeg(const TRgbRaster& raster, int quality) {
    std::vector<std::uint8_t> bytes;
    // The library cannot write a picture without pixels; report it as its own error would.
    if (raster.IsEmpty()) throw EJpegError(JERR_EMPTY_IMAGE);
    if (const int code = EncodeInto(&raster, quality, &bytes)) throw EJpegError(code);
    return bytes;
}

}  // namespace corvantis
