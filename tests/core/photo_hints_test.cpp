#include "core/photo_hints.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <opencv2/imgproc.hpp>

#include "core/intake.h"
#include "core/jpeg_codec.h"
#include "tests/support.h"

namespace corvantis {
namespace {

const std::filesystem::path kCascadeDirectory = CORVANTIS_CASCADE_DIR;

cv::Mat AsMat(TRgbRaster& raster) {
    return cv::Mat(raster.Height(), raster.Width(), CV_8UC3, raster.Data(), raster.RowBytes());
}

TRgbRaster Copy(const cv::Mat& mat) {
    TRgbRaster out = TRgbRaster::MakeUninitialised(mat.cols, mat.rows);
    for (int y = 0; y < mat.rows; ++y) std::memcpy(out.Row(y), mat.ptr(y), out.RowBytes());
    return out;
}

// The variants the thresholds were calibrated on: each shows one fault of a good portrait.
struct TVariant {
    const char* name;
    std::function<TRgbRaster(const TRgbRaster&, TFaceBox)> make;
    std::vector<THint> expected;  // beyond what the portrait itself has
};

TRgbRaster Scaled(const TRgbRaster& photo, double factor) {
    TRgbRaster out = photo;
    AsMat(out).convertTo(AsMat(out), -1, factor, 0);
    return out;
}

std::vector<TVariant> Variants() {
    return {
        {"as it is", [](const TRgbRaster& p, TFaceBox) { return p; }, {}},
        {"left of the face darkened",
         [](const TRgbRaster& p, TFaceBox face) {
             TRgbRaster out = p;
             cv::Mat m = AsMat(out);
             cv::Mat left = m(cv::Rect(0, 0, face.x + face.width / 2, m.rows));
             left.convertTo(left, -1, 0.5, 0);
             return out;
         },
         {THint::UnevenLight}},
        {"rotated by 10 degrees",
         [](const TRgbRaster& p, TFaceBox) {
             TRgbRaster in = p;
             cv::Mat out;
             const cv::Mat turn = cv::getRotationMatrix2D(
                 cv::Point2f(p.Width() / 2.0f, p.Height() / 2.0f), 10, 1.0);
             cv::warpAffine(AsMat(in), out, turn, AsMat(in).size(), cv::INTER_LINEAR,
                            cv::BORDER_REPLICATE);
             return Copy(out);
         },
         {THint::Tilted}},
        {"blurred",
         [](const TRgbRaster& p, TFaceBox) {
             TRgbRaster in = p;
             cv::Mat out;
             const double sigma = std::max(p.Width(), p.Height()) / 150.0;
             cv::GaussianBlur(AsMat(in), out, cv::Size(0, 0), sigma);
             return Copy(out);
         },
         {THint::Blurred}},
        {"under-exposed", [](const TRgbRaster& p, TFaceBox) { return Scaled(p, 0.35); },
         {THint::TooDark}},
        {"over-exposed", [](const TRgbRaster& p, TFaceBox) { return Scaled(p, 1.6); },
         {THint::TooBright}},
    };
}

bool Has(const std::vector<THint>& hints, THint h) {
    return std::find(hints.begin(), hints.end(), h) != hints.end();
}

// Each variant shows its hint and no other; the portraits as they are show none. The measures
// are printed: they are the calibration table.
TEST(PhotoHints, EachFaultShowsItsHint) {
    TFaceDetector faces(kCascadeDirectory);
    TFaceDetector eyes(kCascadeDirectory, kEyeCascadeFileName);
    std::printf("%-20s %-30s %6s %6s %6s %8s\n", "photo", "variant", "tilt", "light", "balance",
                "sharp");
    for (const char* file : {"astronaut-blue.jpg", "hopper-blue.jpg", "portrait.jpg"}) {
        const TRgbRaster portrait = DecodeJpeg(test::ReadFile(test::FixturePath(file)));
        const TFaceBox original = *LargestFace(*faces.FindFaces(portrait));
        for (const TVariant& v : Variants()) {
            SCOPED_TRACE(std::string(file) + ", " + v.name);
            const TRgbRaster photo = v.make(portrait, original);
            const auto found = faces.FindFaces(photo);
            ASSERT_TRUE(found && !found->empty());
            const TFaceBox face = *LargestFace(*found);
            const TFaceMeasures m = MeasureFace(photo, face, FindEyes(eyes, photo, face));
            std::printf("%-20s %-30s %6.1f %6.0f %6.2f %8.1f\n", file, v.name,
                        m.tiltDegrees.value_or(0.0 / 0.0), m.brightness, m.sideBalance,
                        m.sharpness);
            const std::vector<THint> hints = PhotoHints(m, 0, true);
            for (const THint h : {THint::Tilted, THint::UnevenLight, THint::TooDark,
                                  THint::TooBright, THint::Blurred})
                EXPECT_EQ(Has(hints, h), Has(v.expected, h)) << HintText(h, m);
        }
    }
}

TEST(PhotoHints, FramingHintsComeFirst) {
    TFaceMeasures blurred;
    blurred.sharpness = 1;
    blurred.brightness = 120;
    EXPECT_EQ(PhotoHints(blurred, 3, false, false),
              (std::vector<THint>{THint::FrameNotCovered, THint::NearEdge, THint::Enlarged,
                                  THint::Blurred}));
    TFaceMeasures good;
    good.sharpness = 500;
    good.brightness = 120;
    good.tiltDegrees = -4.9;
    EXPECT_TRUE(PhotoHints(good, 0, true).empty());
    good.tiltDegrees = -5.5;
    EXPECT_EQ(PhotoHints(good, 0, true), std::vector<THint>{THint::Tilted});
    EXPECT_EQ(HintText(THint::Tilted, good), "头部倾斜约6度，最好使用端正的照片");
}

}  // namespace
}  // namespace corvantis
