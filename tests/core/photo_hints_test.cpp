#include "core/checks/photo_hints.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <opencv2/imgproc.hpp>

#include "core/faces/eye_line.h"
#include "core/session/intake.h"
#include "core/picture/jpeg_codec.h"
#include "core/session/words.h"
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

// Turned anticlockwise by `degrees` about its centre, the edges repeated into the corners.
TRgbRaster Rotated(const TRgbRaster& photo, double degrees) {
    TRgbRaster in = photo;
    cv::Mat out;
    const cv::Mat turn = cv::getRotationMatrix2D(
        cv::Point2f(photo.Width() / 2.0f, photo.Height() / 2.0f), degrees, 1.0);
    cv::warpAffine(AsMat(in), out, turn, AsMat(in).size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return Copy(out);
}

TRgbRaster Resaved(const TRgbRaster& photo, int quality) {
    return DecodeJpeg(EncodeJpeg(photo, quality));
}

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
        // Upright heads have eye lines of up to 9 degrees (the labelled portraits): 15 degrees
        // more is a tilted head.
        {"rotated by 15 degrees", [](const TRgbRaster& p, TFaceBox) { return Rotated(p, 15); },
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
    good.tiltDegrees = -8.9;
    EXPECT_TRUE(PhotoHints(good, 0, true).empty());
    good.tiltDegrees = -9.5;
    EXPECT_EQ(PhotoHints(good, 0, true), std::vector<THint>{THint::Tilted});
    EXPECT_EQ(HintText(THint::Tilted, good), "头部倾斜约10度，最好使用端正的照片");
    // Another person comes before everything else.
    good.severalPeople = true;
    EXPECT_EQ(PhotoHints(good, 3, false),
              (std::vector<THint>{THint::SeveralFaces, THint::FrameNotCovered, THint::Enlarged,
                                  THint::Tilted}));
}

// What MeasureFace finds of the fixtures as the intake sees them.
TFaceMeasures Measured(const TRgbRaster& photo) {
    TFaceDetector faces(kCascadeDirectory);
    TFaceDetector eyes(kCascadeDirectory, kEyeCascadeFileName);
    const auto found = faces.FindFaces(photo);
    if (!found || found->empty()) ADD_FAILURE() << "no face";
    if (!found || found->empty()) return {};
    const TFaceBox face = *LargestFace(*found);
    return MeasureFace(photo, face, FindEyes(eyes, photo, face));
}

// The same upright head, re-saved, never gets a tilt hint (hopper.jpg at quality 92 caught a
// glasses frame as one eye: -8.8 degrees); turned by 15 degrees, and re-saved so, it does.
TEST(PhotoHints, TiltOnlyWhenTheEyeLineIsKnown) {
    struct Case {
        const char* file;
        double degrees;
        int quality;  // 0: as decoded
        bool tilted;
    };
    const Case cases[] = {
        {"portrait.jpg", 0, 0, false},        {"portrait.jpg", 0, 92, false},
        {"portrait.jpg", 0, 75, false},       {"hopper.jpg", 0, 0, false},
        {"hopper.jpg", 0, 92, false},         {"hopper.jpg", 0, 85, false},
        {"hopper.jpg", 0, 75, false},         {"hopper-blue.jpg", 0, 92, false},
        {"hopper-blue.jpg", 0, 85, false},    {"astronaut-blue.jpg", 0, 92, false},
        {"portrait.jpg", 15, 0, true},        {"portrait.jpg", 15, 92, true},
        {"astronaut-blue.jpg", 15, 0, true},  {"astronaut-blue.jpg", 15, 92, true},
        {"hopper-blue.jpg", 15, 0, true},     {"hopper-blue.jpg", 15, 92, true},
        {"astronaut-blue.jpg", -15, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " turned " + std::to_string(c.degrees) +
                     " at quality " + std::to_string(c.quality));
        TRgbRaster photo = DecodeJpeg(test::ReadFile(test::FixturePath(c.file)));
        if (c.degrees != 0) photo = Rotated(photo, c.degrees);
        if (c.quality != 0) photo = Resaved(photo, c.quality);
        const TFaceMeasures m = Measured(photo);
        EXPECT_EQ(Has(PhotoHints(m, 0, true), THint::Tilted), c.tilted)
            << "tilt " << m.tiltDegrees.value_or(0.0 / 0.0);
    }
}

// Two dark pupils on a light face: the eye line is known only when the boxes the cascade gave
// are alike and their centres agree with the pupils inside them.
TEST(PhotoHints, EyeLineFromTheBoxesIsCheckedAgainstThePupils) {
    auto face = [](TPointF left, TPointF right) {
        TRgbRaster r = test::SolidRaster(240, 160, {200, 170, 150});
        for (const TPointF& eye : {left, right})
            for (int y = -5; y <= 5; ++y)
                for (int x = -5; x <= 5; ++x)
                    if (x * x + y * y <= 25)
                        r.SetPixel(static_cast<int>(eye.x) + x, static_cast<int>(eye.y) + y,
                                   {30, 20, 20});
        return r;
    };
    struct Case {
        const char* name;
        TPointF leftPupil, rightPupil;
        TEyes boxes;
        std::optional<double> tilt;
    };
    const Case cases[] = {
        {"level, boxes on the pupils", {80, 60}, {160, 60}, {{80, 60}, {160, 60}, 40, 40}, 0.0},
        {"tilted, boxes on the pupils", {80, 50}, {160, 70}, {{80, 50}, {160, 70}, 40, 44},
         14.0},
        // A box that caught the brow above the pupil: the boxes say 6 degrees, the pupils 0.
        {"a box above its pupil", {80, 60}, {160, 60}, {{80, 60}, {160, 52}, 48, 48}, {}},
        {"boxes unlike in size", {80, 60}, {160, 60}, {{80, 60}, {160, 60}, 40, 60}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TRgbRaster photo = face(c.leftPupil, c.rightPupil);
        const TFaceMeasures m = MeasureFace(photo, {40, 20, 160, 160}, c.boxes);
        ASSERT_EQ(m.tiltDegrees.has_value(), c.tilt.has_value());
        if (c.tilt) {
            EXPECT_NEAR(*m.tiltDegrees, *c.tilt, 1.0);
        }
        const TPointF pupil = FindPupil(photo, c.boxes.right, c.boxes.rightWidth);
        EXPECT_NEAR(pupil.x, c.rightPupil.x, 1.5);
        EXPECT_NEAR(pupil.y, c.rightPupil.y, 1.5);
    }
}

// Another person: a face of comparable size beside the largest. The cascade's false faces lie
// on the person's body (the suit in portrait.jpg, a beard below the face), behind the shoulders
// or inside the face, or are small.
TEST(PhotoHints, SeveralPeopleFromTheFaces) {
    struct Case {
        const char* name;
        std::vector<TFaceBox> faces;
        bool several;
    };
    const Case cases[] = {
        {"one face", {{100, 100, 100, 100}}, false},
        {"none", {}, false},
        {"two alike side by side", {{100, 100, 100, 100}, {260, 110, 96, 96}}, true},
        {"a smaller one above, behind", {{100, 200, 100, 100}, {230, 60, 70, 70}}, true},
        {"too small to be comparable", {{100, 100, 100, 100}, {260, 110, 55, 55}}, false},
        {"inside the face", {{100, 100, 100, 100}, {120, 120, 70, 70}}, false},
        // portrait.jpg: 99 pixels, and 74 on the suit below and to the right.
        {"on the body below", {{175, 66, 99, 99}, {264, 322, 74, 74}}, false},
        // A beard below the face, nearly as wide.
        {"right below", {{601, 124, 379, 379}, {648, 605, 318, 318}}, false},
        // Lettering behind the shoulder, 1.4 widths aside and 1.2 below.
        {"behind the shoulder", {{100, 100, 100, 100}, {-25, 225, 75, 75}}, false},
        {"close beside, a little lower", {{100, 100, 100, 100}, {215, 140, 80, 80}}, true},
        {"below, beyond the shoulders", {{100, 100, 100, 100}, {290, 260, 90, 90}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SeveralPeople(c.faces), c.several);
    }
}

// A real group (the fixture's face pasted twice, side by side) shows the hint first; the
// fixture alone, with its false second face, shows none.
TEST(PhotoHints, GroupPhotoShowsTheSeveralFacesHint) {
    TFaceDetector detector(kCascadeDirectory);
    const TRgbRaster portrait = DecodeJpeg(test::ReadFile(test::FixturePath("portrait.jpg")));
    TRgbRaster group = test::SolidRaster(640, 400, {30, 60, 200});
    CopyRegion(group, {40, 60, 260, 310}, portrait, {120, 0, 340, 250});
    CopyRegion(group, {330, 70, 550, 320}, portrait, {120, 0, 340, 250});
    for (const auto& [photo, several] :
         {std::pair{group, true}, std::pair{portrait, false}}) {
        const auto faces = detector.FindFaces(photo);
        ASSERT_TRUE(faces && !faces->empty());
        EXPECT_GE(faces->size(), 2u);  // the fixture's false face is found, and both people
        const TFaceMeasures m = MeasurePhoto(photo, *faces, std::nullopt);
        EXPECT_EQ(m.severalPeople, several);
        EXPECT_EQ(!PhotoHints(m, 0, true).empty() &&
                      PhotoHints(m, 0, true).front() == THint::SeveralFaces,
                  several);
    }
    EXPECT_EQ(HintText(THint::SeveralFaces, {}), "照片中有多个人脸，报名照只能有本人一人");
}

TEST(PhotoHints, HeadInTheResult) {
    // The head 300 pixels wide in a 1000-pixel photo shown at 600 pixels, the box at (-100, -50)
    // under the frame at (21, 14).
    const THead head = HeadInResult({400, 700, 200, 600}, {1000, 1200}, {600, 720}, {-100, -50},
                                    {21, 14});
    EXPECT_DOUBLE_EQ(head.left, 400 * 0.6 - 121);
    EXPECT_DOUBLE_EQ(head.Width(), 180);
    EXPECT_DOUBLE_EQ(head.top, 200 * 0.6 - 64);
    EXPECT_DOUBLE_EQ(head.bottom, 600 * 0.6 - 64);
    struct Case {
        double top, width;
        std::vector<THint> hints;
    };
    const Case cases[] = {
        {40, 120, {}},
        {15, 150, {}},
        {14.9, 120, {THint::CrownNearTop}},
        {-10, 120, {THint::CrownNearTop}},  // cut off at the top
        {40, 150.5, {THint::HeadTooWide}},
        {40, 90, {}},
        {40, 89.5, {THint::HeadTooNarrow}},
        {10, 160, {THint::CrownNearTop, THint::HeadTooWide}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.top) + ", " + std::to_string(c.width));
        EXPECT_EQ(HeadHints({40, 40 + c.width, c.top, c.top + 160}), c.hints);
    }
}

}  // namespace
}  // namespace corvantis
