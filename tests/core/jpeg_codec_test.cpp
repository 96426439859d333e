/*
 * Checks DecodeJpeg, EncodeJpeg and DecodeJpegReduced against OpenCV as a second codec, against
 * fixed byte layouts and against damaged input. Most tests build a small raster in memory, push it
 * through one or both directions and compare pixels, sizes or raw markers, while the four-ink
 * tests start from a portrait fixture on disk. Bad input has two accepted outcomes: an EJpegError,
 * or a raster of the size the header declares. The tests share no state, so they can run in any
 * order.
 */
#include "core/picture/jpeg_codec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "tests/support.h"

namespace corvantis {
namespace {

// Encodes with OpenCV so that a decoder test does not lean on EncodeJpeg. The params are a flat
// list of alternating option and value, as imencode expects.
std::vector<std::uint8_t> CvEncode(const cv::Mat& image, std::vector<int> params = {}) {
    std::vector<std::uint8_t> bytes;
    cv::imencode(".jpg", image, bytes, params);
    return bytes;
}

// Types other than CV_8UC1 are written as three 8-bit channels, so CV_8UC3 is the one other type
// to pass. OpenCV stores blue first: x runs along blue, y along green, and red stays at 90.
cv::Mat Gradient(int width, int height, int type) {
    cv::Mat image(height, width, type);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (type == CV_8UC1)
                image.at<std::uint8_t>(y, x) = static_cast<std::uint8_t>((x * 3 + y) & 255);
            else
                image.at<cv::Vec3b>(y, x) =
                    cv::Vec3b(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 90);
        }
    return image;
}

TEST(JpegCodec, GreyScaleIsWidenedToThreeEqualChannels) {
    const TRgbRaster raster = DecodeJpeg(CvEncode(Gradient(40, 30, CV_8UC1)));
    ASSERT_EQ(raster.Size(), (TSize{40, 30}));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const TRgb p = PixelAt(raster, x, y);
            ASSERT_TRUE(p.r == p.g && p.g == p.b) << x << "," << y;
        }
}

TEST(JpegCodec, ProgressiveDecodesLikeBaseline) {
    const cv::Mat image = Gradient(64, 48, CV_8UC3);
    const TRgbRaster baseline = DecodeJpeg(CvEncode(image, {cv::IMWRITE_JPEG_QUALITY, 95}));
    const TRgbRaster progressive = DecodeJpeg(
        CvEncode(image, {cv::IMWRITE_JPEG_QUALITY, 95, cv::IMWRITE_JPEG_PROGRESSIVE, 1}));
    // Exact equality is fair here: progressive mode reorders how the same quantised coefficients
    // are stored, and loses nothing more than baseline does.
    EXPECT_EQ(progressive, baseline);
}

TEST(JpegCodec, RoundTripKeepsSizeAndChannelOrder) {
    const TRgbRaster red = test::SolidRaster(32, 24, {220, 20, 30});
    const TRgbRaster decoded = DecodeJpeg(EncodeJpeg(red, 100));
    ASSERT_EQ(decoded.Size(), red.Size());
    const TRgb p = PixelAt(decoded, 16, 12);
    // Red and blue are far apart in the source, so swapped channels would give about 30 here
    // instead of 220. The tolerance of 3 absorbs colour conversion rounding.
    EXPECT_NEAR(p.r, 220, 3);
    EXPECT_NEAR(p.g, 20, 3);
    EXPECT_NEAR(p.b, 30, 3);
}

TEST(JpegCodec, EncodingIsDeterministicAndQualityMatters) {
    const TRgbRaster photo = test::NoiseRaster(200, 280);
    EXPECT_EQ(EncodeJpeg(photo, 90), EncodeJpeg(photo, 90));
    EXPECT_GT(EncodeJpeg(photo, 100).size(), EncodeJpeg(photo, 2).size());
}

TEST(JpegCodec, EncodesBaselineJfifWithoutExtraMarkers) {
    const std::vector<std::uint8_t> bytes = EncodeJpeg(test::NoiseRaster(200, 280), 75);
    ASSERT_GT(bytes.size(), 20u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    EXPECT_EQ(bytes[2], 0xFF);
    EXPECT_EQ(bytes[3], 0xE0);  // JFIF APP0 first
    EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);
    EXPECT_EQ(bytes.back(), 0xD9);
    // Walk the markers up to the scan: baseline SOF0 only, no comments or other APPn.
    std::size_t i = 2;
    bool sawSof0 = false;
    // Starts just past the two-byte FF D8. The bound keeps the marker and both length bytes
    // readable, and FF DA stops the walk because entropy-coded data follows that segment.
    while (i + 4 <= bytes.size() && bytes[i] == 0xFF && bytes[i + 1] != 0xDA) {
        const std::uint8_t marker = bytes[i + 1];
        EXPECT_TRUE(marker == 0xE0 || marker == 0xDB || marker == 0xC0 || marker == 0xC4)
            << std::hex << int{marker};
        sawSof0 = sawSof0 || marker == 0xC0;
        // The big-endian length counts its own two bytes but not the marker, hence the extra 2. A
        // length of 00 10 moves i from 2 to 2 + 2 + 16 = 20, the next marker.
        i += 2 + (std::size_t{bytes[i + 2]} << 8 | bytes[i + 3]);
    }
    EXPECT_TRUE(sawSof0);
    // An independent reader agrees on the size.
    const cv::Mat decoded = cv::imdecode(bytes, cv::IMREAD_COLOR);
    EXPECT_EQ(decoded.cols, 200);
    EXPECT_EQ(decoded.rows, 280);
}

TEST(JpegCodec, QualityHundredUsesUnitQuantisation) {
    const std::vector<std::uint8_t> bytes = EncodeJpeg(test::NoiseRaster(16, 16), 100);
    // First DQT table entries follow FF DB, length (2), table id (1).
    for (std::size_t i = 0; i + 5 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDB) {
            // The marker, length and id fill i to i + 4, so the 64 one-byte entries run from i + 5
            // to i + 68. A divisor of 1 means quantisation drops nothing beyond rounding to whole
            // numbers.
            for (std::size_t k = 0; k < 64; ++k) ASSERT_EQ(bytes[i + 5 + k], 1);
            return;
        }
    FAIL() << "no quantisation table";
}

TEST(JpegCodec, FailuresRaiseTheLibraryMessageNumber) {
    const std::vector<std::vector<std::uint8_t>> bad = {
        {},                         // nothing at all
        {'h', 'e', 'l', 'l', 'o'},  // not a JPEG
        {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13},
        {0xFF, 0xD8, 0xFF},  // header cut off
    };
    for (const auto& bytes : bad) {
        // The four inputs have different lengths (0, 5, 12 and 3), so the length alone tells which
        // one failed.
        SCOPED_TRACE(bytes.size());
        try {
            DecodeJpeg(bytes);
            ADD_FAILURE() << "decoded";
        } catch (const EJpegError& e) {
            EXPECT_EQ(std::string(e.what()), "JPEG error #" + std::to_string(e.MessageCode()));
            EXPECT_GT(e.MessageCode(), 0);
        }
    }
}

TEST(JpegCodec, DamageAfterAGoodHeaderStillDecodes) {
    const std::vector<std::uint8_t> whole = EncodeJpeg(test::NoiseRaster(64, 64), 90);
    // Even the shortest cut has to keep the whole header, or decoding would throw. Noise
    // compresses poorly, which makes the scan data large beside the tables.
    for (const double keep : {0.3, 0.6, 0.95}) {
        SCOPED_TRACE(keep);
        std::vector<std::uint8_t> cut(
            whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * keep));
        EXPECT_EQ(DecodeJpeg(cut).Size(), (TSize{64, 64}));
    }
}

TEST(JpegCodec, TruncatedAtEveryPointNeverCrashes) {
    const TRgbRaster noise = test::NoiseRaster(24, 16);
    // RGB, and the two four-ink forms read row by row.
    for (const auto& whole : {EncodeJpeg(noise, 80),
                              test::EncodeInkJpeg(noise, test::TInkForm::Inverted, 80),
                              test::EncodeInkJpeg(noise, test::TInkForm::Ycck, 80)}) {
        // Covers each proper prefix, from the empty input to one byte short of the file. The
        // picture is small because every byte adds another decode.
        for (std::size_t n = 0; n < whole.size(); ++n) {
            std::vector<std::uint8_t> cut(whole.begin(),
                                          whole.begin() + static_cast<std::ptrdiff_t>(n));
            try {
                // A prefix may decode at full size or raise EJpegError. Any other exception type
                // escapes the catch and fails the test.
                EXPECT_EQ(DecodeJpeg(cut).Size(), (TSize{24, 16}));
            } catch (const EJpegError&) {
            }
        }
    }
}

// A header that declares a picture of this size with almost no data behind it.
std::vector<std::uint8_t> HeaderOfSize(int width, int height) {
    std::vector<std::uint8_t> bytes = EncodeJpeg(test::NoiseRaster(8, 8), 50);
    for (std::size_t i = 0; i + 9 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            // After FF C0 come two length bytes and one precision byte, then height before width,
            // both big-endian. A width of 8193 is 0x2001, stored as 20 01. The scan still holds
            // the original 8 x 8 picture.
            bytes[i + 5] = static_cast<std::uint8_t>(height >> 8);
            bytes[i + 6] = static_cast<std::uint8_t>(height);
            bytes[i + 7] = static_cast<std::uint8_t>(width >> 8);
            bytes[i + 8] = static_cast<std::uint8_t>(width);
            break;
        }
    return bytes;
}

TEST(JpegCodec, OversizedHeadersFailBeforeAllocating) {
    // 16384 x 16384 decodes to 768 MB and costs the face search minutes.
    for (const auto& [width, height] : {std::pair{65500, 65500}, {16384, 16384}, {8193, 8192}}) {
        // 65500 x 65500 is 4,290,250,000, too large for a signed 32-bit product, so the size check
        // must multiply in a wider type. 8193 x 8192 is a single column over the largest allowed
        // square.
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        EXPECT_THROW(DecodeJpeg(HeaderOfSize(width, height)), EJpegError);
    }
}

// The limit is on area, not on either side: 65535 x 1024 is 67,107,840 pixels, just under the
// 67,108,864 of 8192 x 8192, while one more row gives 67,173,375.
TEST(JpegCodec, PhotoSizeLimit) {
    EXPECT_TRUE(PhotoSizeAllowed(8192, 8192));    // 64 megapixels
    EXPECT_TRUE(PhotoSizeAllowed(9248, 6936));    // a 64-megapixel phone photo
    EXPECT_TRUE(PhotoSizeAllowed(65535, 1024));   // a long panorama of the same size
    EXPECT_FALSE(PhotoSizeAllowed(8193, 8192));
    EXPECT_FALSE(PhotoSizeAllowed(65535, 1025));
    // An empty size passes, since this check is an upper bound; EncodeJpeg rejects an empty raster
    // itself.
    EXPECT_TRUE(PhotoSizeAllowed(0, 0));
}

// The mean difference of two pictures of one size, over every channel of every pixel.
double MeanDifference(const TRgbRaster& a, const TRgbRaster& b) {
    // Both rasters must share one size, because the loops follow a alone; callers assert that
    // first. An empty pair would yield 0 / 0, a NaN that fails any EXPECT_LT.
    double sum = 0;
    for (std::int32_t y = 0; y < a.Height(); ++y)
        for (std::int32_t x = 0; x < a.Width() * 3; ++x)
            sum += std::abs(int{a.Row(y)[x]} - int{b.Row(y)[x]});
    return sum / (3.0 * a.Width() * a.Height());
}

class FourInkTest : public testing::TestWithParam<test::TInkForm> {};

// A print shop's or an editor's four-ink export of a photo reads as the photo, about as close to
// it as the photo's own RGB JPEG (read with the inks the wrong way round, it is a negative).
TEST_P(FourInkTest, DecodesCloseToTheRgbTwin) {
    const TRgbRaster photo = DecodeJpeg(test::ReadFile(test::FixturePath("portrait.jpg")));
    const std::vector<std::uint8_t> inks = test::EncodeInkJpeg(photo, GetParam(), 95);
    const TRgbRaster decoded = DecodeJpeg(inks);
    ASSERT_EQ(decoded.Size(), photo.Size());
    // Measures what plain RGB JPEG loses at the same quality, so the bound follows the photo: if
    // the twin differs by 1.4, the four-ink decode must stay below 2.4.
    const double twin = MeanDifference(DecodeJpeg(EncodeJpeg(photo, 95)), photo);
    EXPECT_LT(MeanDifference(decoded, photo), twin + 1.0) << "the RGB twin: " << twin;
    // A flat colour pins down each channel, which an average over a photo could blur. Inverted
    // inks would turn 220 into about 35.
    const TRgb red = PixelAt(
        DecodeJpeg(test::EncodeInkJpeg(test::SolidRaster(32, 24, {220, 20, 30}), GetParam(), 100)),
        16, 12);
    EXPECT_NEAR(red.r, 220, 3);
    EXPECT_NEAR(red.g, 20, 3);
    EXPECT_NEAR(red.b, 30, 3);
    // The preview's reduced decode takes them too.
    const TRgbRaster reduced = DecodeJpegReduced(inks, {128, 128});
    ASSERT_EQ(reduced.Size(), (TSize{128, 128}));
    // The reference goes through the same reduced decode, so the loss from scaling does not count
    // as a difference.
    EXPECT_LT(MeanDifference(reduced, DecodeJpegReduced(EncodeJpeg(photo, 95), {128, 128})), 3.0);
}

// Supplies the last part of each test name, as in Forms/FourInkTest.DecodesCloseToTheRgbTwin/ycck.
// GoogleTest needs these names to be unique and free of spaces and dashes.
std::string FormName(const testing::TestParamInfo<test::TInkForm>& info) {
    switch (info.param) {
        case test::TInkForm::Inverted: return "inverted_cmyk";
        case test::TInkForm::Plain: return "plain_cmyk";
        case test::TInkForm::Ycck: return "ycck";
    }
    return "unknown";
}

// A new ink form must be listed here to be tested, and given its own case in FormName.
INSTANTIATE_TEST_SUITE_P(Forms, FourInkTest,
                         testing::Values(test::TInkForm::Inverted, test::TInkForm::Plain,
                                         test::TInkForm::Ycck),
                         FormName);

TEST(JpegCodec, EncodingAnEmptyRasterFails) {
    // One zero side is enough to make the raster empty, even with a height of 5.
    EXPECT_THROW(EncodeJpeg(TRgbRaster::MakeWhite(0, 5), 90), EJpegError);
}

}  // namespace
}  // namespace corvantis
