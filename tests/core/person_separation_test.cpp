#include "core/faces/person_separation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <opencv2/core/utility.hpp>
#include <string>
#include <vector>

#include "core/faces/face_detector.h"
#include "core/files/file_io.h"
#include "core/picture/jpeg_codec.h"
#include "tests/support.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

const fs::path kProgramDirectory = CORVANTIS_CASCADE_DIR;

TRgbRaster Fixture(const std::string& name) {
    return DecodeJpeg(test::ReadFile(test::FixturePath(name)));
}

// The share of a rectangle's pixels the mask gives to the person (at least half sure).
double PersonShare(const TMask& mask, TRect r) {
    int person = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) person += mask.At(x, y) >= 128;
    return double(person) / (double(r.Width()) * r.Height());
}

// One separator for the whole suite: the model is read once, as the program reads it.
TPersonSeparator& Separator() {
    static TPersonSeparator separator(kProgramDirectory);
    return separator;
}

// portrait.jpg, 512 x 512: the head labelled by hand (tests/fixtures/heads.txt) spans rows 15 to
// 181 and columns 153 to 302, the face well inside it.
TEST(PersonSeparationTest, PortraitMaskIsThePersonWithHairAndNotTheCorners) {
    const TRgbRaster photo = Fixture("portrait.jpg");
    const auto mask = Separator().SeparatePerson(photo);
    ASSERT_TRUE(mask) << Separator().MissingFile();
    ASSERT_EQ(mask->width, photo.Width());
    ASSERT_EQ(mask->height, photo.Height());
    EXPECT_GT(PersonShare(*mask, {185, 70, 270, 170}), 0.97) << "the face";
    EXPECT_GT(PersonShare(*mask, {185, 22, 270, 55}), 0.9) << "the hair above the face";
    EXPECT_GT(PersonShare(*mask, {100, 420, 400, 512}), 0.9) << "the shoulders";
    for (const TRect corner : {TRect{0, 0, 60, 60}, TRect{452, 0, 512, 60}})
        EXPECT_LT(PersonShare(*mask, corner), 0.02) << corner.left << ", " << corner.top;
    // Beside the head, above the shoulders: the wall.
    EXPECT_LT(PersonShare(*mask, {20, 60, 120, 160}), 0.05);
    EXPECT_LT(PersonShare(*mask, {340, 60, 440, 160}), 0.05);
}

// The model alone already finds the person; the refinement keeps to what it found.
TEST(PersonSeparationTest, RawConfidenceAgreesWithTheMask) {
    const TRgbRaster photo = Fixture("portrait.jpg");
    const auto confidence = Separator().PersonConfidence(photo);
    const auto mask = Separator().SeparatePerson(photo);
    ASSERT_TRUE(confidence && mask);
    int differing = 0;
    for (std::size_t i = 0; i < mask->alpha.size(); ++i)
        differing += (confidence->alpha[i] >= 128) != (mask->alpha[i] >= 128);
    EXPECT_LT(double(differing) / double(mask->alpha.size()), 0.05);
    EXPECT_GT(PersonShare(*confidence, {185, 70, 270, 170}), 0.97);
}

TEST(PersonSeparationTest, SameAreaGivesTheSameMaskByteForByte) {
    const TRgbRaster photo = Fixture("portrait.jpg");
    // An area of the photo, not the whole of it, of an odd size.
    TRgbRaster area = TRgbRaster::MakeUninitialised(331, 417);
    for (int y = 0; y < area.Height(); ++y)
        std::copy_n(photo.Row(y + 40) + 3 * 91, area.RowBytes(), area.Row(y));
    const auto first = Separator().SeparatePerson(area);
    const auto second = Separator().SeparatePerson(area);
    TPersonSeparator another(kProgramDirectory);
    const auto third = another.SeparatePerson(area);
    // On one thread, as a batch worker may run it, too.
    const int threads = cv::getNumThreads();
    cv::setNumThreads(1);
    const auto fourth = another.SeparatePerson(area);
    cv::setNumThreads(threads);
    ASSERT_TRUE(first && second && third && fourth);
    EXPECT_EQ(first->alpha, second->alpha);
    EXPECT_EQ(first->alpha, third->alpha);
    EXPECT_EQ(first->alpha, fourth->alpha);
}

TEST(PersonSeparationTest, PictureWithoutAPersonGivesAMostlyEmptyMask) {
    const TRgbRaster sky = Fixture("no-face.jpg");
    const auto mask = Separator().SeparatePerson(sky);
    ASSERT_TRUE(mask);
    EXPECT_LT(PersonShare(*mask, {0, 0, sky.Width(), sky.Height()}), 0.1);
}

// A folder holding the detector module and, as `model` says, the model.
struct TModelCase {
    const char* name;
    void (*prepare)(const fs::path& model);
};

class PersonModelFileTest : public testing::TestWithParam<TModelCase> {};

TEST_P(PersonModelFileTest, ProblemIsReportedByNameAndTriedAgain) {
    const test::TTestFolder directory(std::string("person-model-") + GetParam().name);
    fs::copy_file(kProgramDirectory / kVisionModuleFileName, directory / kVisionModuleFileName);
    const fs::path model = directory / kPersonModelFileName;
    fs::copy_file(kProgramDirectory / kPersonModelFileName, model);
    GetParam().prepare(model);
    {
        TPersonSeparator separator(*directory);
        EXPECT_FALSE(separator.SeparatePerson(test::SolidRaster(40, 40, {0, 0, 255})));
        EXPECT_FALSE(separator.IsLoaded());
        EXPECT_EQ(separator.MissingFile(), kPersonModelFileName);
        // The file restored: the next call loads it.
        fs::remove(model);
        fs::copy_file(kProgramDirectory / kPersonModelFileName, model);
        EXPECT_TRUE(separator.SeparatePerson(test::SolidRaster(40, 40, {0, 0, 255})));
        EXPECT_EQ(separator.MissingFile(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PersonModelFileTest,
    testing::Values(
        TModelCase{"Missing", [](const fs::path& model) { fs::remove(model); }},
        TModelCase{"OneByteChanged",
                   [](const fs::path& model) {
                       std::vector<std::uint8_t> bytes = test::ReadFile(model);
                       bytes[bytes.size() / 2] ^= 0x01;
                       test::WriteFile(model, bytes);
                   }},
        TModelCase{"Truncated",
                   [](const fs::path& model) { fs::resize_file(model, fs::file_size(model) / 3); }},
        TModelCase{"Empty", [](const fs::path& model) { fs::resize_file(model, 0); }}),
    [](const testing::TestParamInfo<TModelCase>& info) { return std::string(info.param.name); });

// A file under another name is not checked against the build's digest: OpenCV's reader itself
// must refuse what is not a network, and the name is reported all the same.
TEST(PersonSeparationTest, UnreadableModelUnderAnotherNameIsReportedByName) {
    const test::TTestFolder directory("person-model-other-name");
    fs::copy_file(kProgramDirectory / kVisionModuleFileName, directory / kVisionModuleFileName);
    test::WriteFile(directory / "other.onnx", std::vector<std::uint8_t>(5000, 0x5A));
    {
        TPersonSeparator separator(*directory, "other.onnx");
        EXPECT_FALSE(separator.EnsureLoaded());
        EXPECT_EQ(separator.MissingFile(), "other.onnx");
    }
}

TEST(PersonSeparationTest, MissingModuleIsReportedByName) {
    const test::TTestFolder directory("person-model-no-module");
    fs::copy_file(kProgramDirectory / kPersonModelFileName, directory / kPersonModelFileName);
    {
        TPersonSeparator separator(*directory);
        EXPECT_FALSE(separator.EnsureLoaded());
        EXPECT_EQ(separator.MissingFile(), kVisionModuleFileName);
    }
}

}  // namespace
}  // namespace corvantis
