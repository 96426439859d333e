/*
 * Checks how an Exif orientation value is read from JPEG bytes and then applied to decoded pixels.
 * One small encoded picture is the base; each case splices a built, sometimes damaged, segment
 * into it and hands the bytes to the reader. The number read then steers the pixel step, which is
 * compared with OpenCV's own load and with turns worked out by hand.
 */
#include "core/picture/orientation.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "core/picture/jpeg_codec.h"
#include "tests/core/exif_support.h"
#include "tests/support.h"

namespace corvantis {
namespace {

using test::ExifSegment;
using test::WithSegment;

const std::vector<std::uint8_t>& SmallJpeg() {
    // Encoded on the first call and shared by reference afterwards, so callers must splice into a
    // copy. Width and height differ so that a turn which forgets to swap them shows up.
    static const std::vector<std::uint8_t> bytes = EncodeJpeg(test::PositionRaster(48, 32), 95);
    return bytes;
}

TEST(Orientation, ReadsTheTagInEitherByteOrder) {
    for (int value = 1; value <= 8; ++value) {
        SCOPED_TRACE(value);
        EXPECT_EQ(ReadExifOrientation(WithSegment(SmallJpeg(), ExifSegment(value, false))), value);
        EXPECT_EQ(ReadExifOrientation(WithSegment(SmallJpeg(), ExifSegment(value, true))), value);
    }
}

TEST(Orientation, MissingUnknownOrDamagedMeansAsStored) {
    // Indexes count from the segment's FF marker byte. Those at 14 and 22 hit the low byte of
    // their field only if the default byte order is little-endian; changing that default means
    // moving them.
    std::vector<std::uint8_t> bigIfdOffset = ExifSegment(6);
    bigIfdOffset[14] = 0xF0;  // IFD0 offset far past the end
    std::vector<std::uint8_t> hugeCount = ExifSegment(6);
    hugeCount[18] = 0xFF;  // entry count 0xFFFF with one entry present, and that one another tag
    hugeCount[19] = 0xFF;
    hugeCount[20] = 0x10;
    std::vector<std::uint8_t> badLength = ExifSegment(6);
    // JPEG lengths are big-endian, so this is the high byte: the segment claims at least 0xFF00 =
    // 65280 bytes.
    badLength[2] = 0xFF;  // segment longer than the file
    std::vector<std::uint8_t> wrongType = ExifSegment(6);
    wrongType[22] = 4;  // LONG instead of SHORT
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
        {"no tag", SmallJpeg()},
        {"value 0", WithSegment(SmallJpeg(), ExifSegment(0))},
        {"value 9", WithSegment(SmallJpeg(), ExifSegment(9))},
        {"IFD offset past the end", WithSegment(SmallJpeg(), bigIfdOffset)},
        {"absurd entry count", WithSegment(SmallJpeg(), hugeCount)},
        {"segment longer than the file", WithSegment(SmallJpeg(), badLength)},
        {"wrong type", WithSegment(SmallJpeg(), wrongType)},
        {"empty", {}},
        {"not a JPEG", {'G', 'I', 'F', '8', '9', 'a', 0, 0}},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // 1 is the value that leaves pixels as stored, so a failed read can go straight to
        // ApplyOrientation.
        EXPECT_EQ(ReadExifOrientation(bytes), 1);
    }
    // The result is ignored because a longer prefix may already hold the whole tag. The file must
    // have at least 59 bytes, or first(n) itself is undefined.
    const std::vector<std::uint8_t> whole = WithSegment(SmallJpeg(), ExifSegment(6));
    for (std::size_t n = 0; n < 60; ++n)
        ReadExifOrientation(std::span(whole).first(n));  // must not read past the end
}

// The decoded, oriented pixels must be exactly those of OpenCV's colour load of the same file.
TEST(Orientation, MatchesOpenCvColourLoadForEveryValue) {
    const std::filesystem::path path = test::TempFolder() / "oriented.jpg";
    for (int value = 1; value <= 8; ++value) {
        SCOPED_TRACE(value);
        const std::vector<std::uint8_t> bytes = WithSegment(SmallJpeg(), ExifSegment(value));
        test::WriteFile(path, bytes);
        // IMREAD_COLOR applies the Exif orientation itself, which makes it a reference for the
        // turned picture.
        const cv::Mat reference = cv::imread(path.string(), cv::IMREAD_COLOR);
        const TRgbRaster ours = ApplyOrientation(DecodeJpeg(bytes), ReadExifOrientation(bytes));
        // ASSERT, not EXPECT: a failed load gives an empty Mat, and differing sizes would send the
        // pixel loop out of range.
        ASSERT_EQ(ours.Width(), reference.cols);
        ASSERT_EQ(ours.Height(), reference.rows);
        for (int y = 0; y < reference.rows; ++y)
            for (int x = 0; x < reference.cols; ++x) {
                const cv::Vec3b bgr = reference.at<cv::Vec3b>(y, x);
                ASSERT_EQ(PixelAt(ours, x, y), (TRgb{bgr[2], bgr[1], bgr[0]})) << x << "," << y;
            }
    }
}

TEST(Orientation, TurnsAsTheNamesSay) {
    const TRgbRaster source = test::PositionRaster(3, 2);
    const TRgbRaster clockwise = ApplyOrientation(source, 6);
    ASSERT_EQ(clockwise.Size(), (TSize{2, 3}));
    // With height 2, target (x, y) comes from source (y, 1 - x): (0, 0) takes (0, 1), and (1, 0)
    // takes (0, 0).
    EXPECT_EQ(PixelAt(clockwise, 0, 0), PixelAt(source, 0, 1));  // bottom-left comes to the top
    EXPECT_EQ(PixelAt(clockwise, 1, 0), PixelAt(source, 0, 0));
    // 8 is the opposite quarter turn, so 6 undoes it; were both the same direction, this would
    // give a half turn.
    EXPECT_EQ(ApplyOrientation(ApplyOrientation(source, 8), 6), source);
    EXPECT_EQ(ApplyOrientation(ApplyOrientation(source, 3), 3), source);
    EXPECT_EQ(ApplyOrientation(source, 1), source);
}

}  // namespace
}  // namespace corvantis
