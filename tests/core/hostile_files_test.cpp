// Files made to break the intake: every one must end in one of its outcomes with that outcome's
// message and state, and never crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <opencv2/imgcodecs.hpp>

#include "core/session/intake.h"
#include "core/session/photo_session.h"
#include "core/picture/jpeg_codec.h"
#include "core/session/words.h"
#include "tests/core/exif_support.h"
#include "tests/support.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const Bytes& Portrait() {
    static const Bytes bytes = test::ReadFile(test::FixturePath("portrait.jpg"));
    return bytes;
}

// Offset of the first marker of this kind, or 0.
std::size_t FindMarker(const Bytes& bytes, std::uint8_t marker) {
    for (std::size_t i = 2; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == marker) return i;
    return 0;
}

Bytes WithSofSize(Bytes bytes, int width, int height) {
    const std::size_t sof = FindMarker(bytes, 0xC0);
    bytes[sof + 5] = static_cast<std::uint8_t>(height >> 8);
    bytes[sof + 6] = static_cast<std::uint8_t>(height);
    bytes[sof + 7] = static_cast<std::uint8_t>(width >> 8);
    bytes[sof + 8] = static_cast<std::uint8_t>(width);
    return bytes;
}

Bytes WithSecondSof(const Bytes& bytes) {
    const std::size_t sof = FindMarker(bytes, 0xC0);
    const std::size_t length = std::size_t{bytes[sof + 2]} << 8 | bytes[sof + 3];
    Bytes out(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(sof + 2 + length));
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(sof),
               bytes.begin() + static_cast<std::ptrdiff_t>(sof + 2 + length));
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(sof + 2 + length),
               bytes.end());
    return out;
}

// A progressive file whose last scan is repeated thousands of times.
Bytes WithEndlessScans() {
    const cv::Mat image = cv::imread(test::FixturePath("portrait.jpg").string(), cv::IMREAD_COLOR);
    Bytes bytes;
    cv::imencode(".jpg", image, bytes, {cv::IMWRITE_JPEG_PROGRESSIVE, 1});
    std::size_t lastScan = 0;
    for (std::size_t i = 2; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) lastScan = i;
    const Bytes scan(bytes.begin() + static_cast<std::ptrdiff_t>(lastScan), bytes.end() - 2);
    Bytes out(bytes.begin(), bytes.end() - 2);
    for (int k = 0; k < 3000; ++k) out.insert(out.end(), scan.begin(), scan.end());
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// EXIF blocks whose offsets lead nowhere or around in circles.
Bytes WithExif(std::vector<std::uint8_t> segment) { return test::WithSegment(Portrait(), segment); }

std::vector<std::uint8_t> ExifLoop() {
    std::vector<std::uint8_t> s = test::ExifSegment(1);
    const std::size_t next = s.size() - 4;  // next-IFD offset: back to IFD0 itself
    s[next] = 8;
    return s;
}

std::vector<std::uint8_t> ExifOffsetPastEnd() {
    std::vector<std::uint8_t> s = test::ExifSegment(6);
    s[14] = s[15] = s[16] = 0xFF;  // IFD0 at 0x00FFFFFF
    return s;
}

std::vector<std::uint8_t> ExifAbsurdCount() {
    std::vector<std::uint8_t> s = test::ExifSegment(3);
    s[18] = s[19] = 0xFF;
    s[20] = 0x11;  // the one real entry is not the orientation
    return s;
}

struct THostileCase {
    std::string name;
    Bytes bytes;
};

std::vector<THostileCase> HostileCases() {
    std::vector<THostileCase> cases;
    const Bytes& portrait = Portrait();
    for (std::size_t n :
         {0, 1, 2, 3, 4, 20, 100, 300, 600, 1000, 15360, 15361, 20000, 40000, 60000, 93000})
        cases.push_back(
            {"truncated_at_" + std::to_string(n),
             Bytes(portrait.begin(), portrait.begin() + static_cast<std::ptrdiff_t>(n))});
    for (std::size_t at = 2; at < portrait.size(); at += at < 700 ? 37 : 9001) {
        Bytes corrupt = portrait;
        corrupt[at] ^= 0xA5;
        cases.push_back({"byte_" + std::to_string(at) + "_corrupted", corrupt});
    }
    cases.push_back({"declares_65500_x_65500", WithSofSize(portrait, 65500, 65500)});
    // Refused as not a JPEG when its header is read, before its size is looked at.
    cases.push_back({"declares_65500_x_65500_truncated_at_10000",
                     WithSofSize(Bytes(portrait.begin(), portrait.begin() + 10000), 65500, 65500)});
    cases.push_back({"zero_width", WithSofSize(portrait, 0, 512)});
    cases.push_back({"zero_height", WithSofSize(portrait, 512, 0)});
    cases.push_back({"second_sof", WithSecondSof(portrait)});
    cases.push_back({"endless_progressive_scans", WithEndlessScans()});
    cases.push_back({"exif_loop", WithExif(ExifLoop())});
    cases.push_back({"exif_offset_past_end", WithExif(ExifOffsetPastEnd())});
    cases.push_back({"exif_absurd_entry_count", WithExif(ExifAbsurdCount())});
    Bytes png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    png.resize(30000, 0x42);
    cases.push_back({"png_named_jpg", png});
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0};
    gif.resize(30000, 0);
    cases.push_back({"gif_named_jpg", gif});
    cases.push_back({"text_named_jpg", Bytes(30000, 'x')});
    cases.push_back({"only_start_of_image", Bytes{0xFF, 0xD8}});
    return cases;
}

void PrintTo(const THostileCase& c, std::ostream* os) { *os << c.name; }

class HostileFileTest : public testing::TestWithParam<THostileCase> {
  protected:
    test::TScriptedUi ui;
    TFaceDetector detector{CORVANTIS_CASCADE_DIR};
    TFaceDetector eyes{CORVANTIS_CASCADE_DIR, kEyeCascadeFileName};
    TPhotoSession session{detector, eyes};
    TPhotoWorkspace& workspace = session.Workspace();
};

TEST_P(HostileFileTest, EndsInOneOutcomeWithItsMessageAndState) {
    const THostileCase& c = GetParam();
    workspace.PlacePhoto(test::PositionRaster(300, 400));
    workspace.MoveZoomSlider(5);
    workspace.Crop();
    const TRgbRaster result = *workspace.Result();

    const fs::path path = test::TempFolder() / ("hostile-" + c.name + ".jpg");
    test::WriteFile(path, c.bytes);
    // Each ends by its nature, not by a clock: endless scans are cut off after a count of them.
    const TIntakeResult outcome = test::OpenAsTheWindowDoes(ui, session, path);

    ASSERT_EQ(ui.messages.size(), outcome == TIntakeResult::Accepted ? 0u : 1u);
    EXPECT_EQ(*workspace.Result(), result);  // opening never touches the result
    switch (outcome) {
        case TIntakeResult::Unreadable:
        case TIntakeResult::TooSmall:
            EXPECT_EQ(ui.messages[0].text,
                      outcome == TIntakeResult::TooSmall ? kTooSmallMessage : kUnreadableMessage);
            EXPECT_EQ(workspace.WorkingPhoto()->Size(), (TSize{300, 400}));
            EXPECT_EQ(workspace.ZoomPosition(), 5);
            break;
        case TIntakeResult::NoFace:
            EXPECT_EQ(ui.messages[0].text, kNoFaceMessage);
            EXPECT_FALSE(workspace.View());
            EXPECT_FALSE(workspace.ZoomEnabled());
            break;
        case TIntakeResult::Accepted:
            EXPECT_TRUE(workspace.ZoomEnabled());
            EXPECT_EQ(workspace.ZoomPosition(), 0);
            break;
        case TIntakeResult::Cancelled:
            ADD_FAILURE() << "no dialog was shown";
    }
}

INSTANTIATE_TEST_SUITE_P(Intake, HostileFileTest, testing::ValuesIn(HostileCases()),
                         [](const auto& info) { return info.param.name; });

// The cases whose outcome is certain, checked by name.
TEST(HostileFiles, KnownOutcomes) {
    test::TScriptedUi ui;
    TFaceDetector detector{CORVANTIS_CASCADE_DIR};
    TFaceDetector eyes{CORVANTIS_CASCADE_DIR, kEyeCascadeFileName};
    TPhotoSession session{detector, eyes};
    const std::vector<std::pair<std::string, TIntakeResult>> expected = {
        {"truncated_at_0", TIntakeResult::TooSmall},
        {"truncated_at_15360", TIntakeResult::TooSmall},
        {"declares_65500_x_65500", TIntakeResult::Unreadable},
        {"declares_65500_x_65500_truncated_at_10000", TIntakeResult::Unreadable},
        {"zero_width", TIntakeResult::Unreadable},
        {"second_sof", TIntakeResult::Unreadable},
        {"endless_progressive_scans", TIntakeResult::Unreadable},
        {"exif_loop", TIntakeResult::Accepted},
        {"exif_offset_past_end", TIntakeResult::Accepted},
        {"exif_absurd_entry_count", TIntakeResult::Accepted},
        {"png_named_jpg", TIntakeResult::Unreadable},
        {"gif_named_jpg", TIntakeResult::Unreadable},
        {"text_named_jpg", TIntakeResult::Unreadable},
        {"only_start_of_image", TIntakeResult::Unreadable},
    };
    const std::vector<THostileCase> cases = HostileCases();
    for (const auto& [name, outcome] : expected) {
        SCOPED_TRACE(name);
        const auto c = std::find_if(cases.begin(), cases.end(),
                                    [&wanted = name](auto& h) { return h.name == wanted; });
        ASSERT_NE(c, cases.end());
        EXPECT_EQ(test::OpenBytesAsTheWindowDoes(ui, session, c->bytes), outcome);
    }
}

// Found by fuzzing: OpenCV's classifier sized its buffer for the widest picture seen times the
// tallest one, so a wide strip followed by a tall one asked for tens of gigabytes.
// Where the system allows it, the photos are opened in a child process that may map at most 2 GiB
// more than it holds: a buffer of that size fails there at once, however fast the machine.
int OpenWideThenTallPictures() {
    test::TScriptedUi ui;
    TFaceDetector detector{CORVANTIS_CASCADE_DIR};
    TFaceDetector eyes{CORVANTIS_CASCADE_DIR, kEyeCascadeFileName};
    TPhotoSession session{detector, eyes};
    const std::vector<TSize> sizes = {{54824, 24}, {40, 65304}, {54824, 24}, {40, 16408}};
    std::vector<std::vector<std::uint8_t>> photos;
    for (const TSize size : sizes)
        photos.push_back(EncodeJpeg(test::NoiseRaster(size.width, size.height), 90));
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
    if (!test::LimitAddressSpace(std::uint64_t{2} << 30)) return 10;
#endif
    for (std::size_t i = 0; i < photos.size(); ++i) {
        if (test::OpenBytesAsTheWindowDoes(ui, session, std::move(photos[i])) !=
            TIntakeResult::NoFace)
            return 1 + static_cast<int>(i);
        if (ui.messages.back().text != kNoFaceMessage) return 5 + static_cast<int>(i);
    }
    return 0;
}

TEST(HostileFiles, WideThenTallPicturesNeedNoHugeBuffers) {
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code names the photo that failed: 1-4 its outcome, 5-8 its message.
    EXPECT_EXIT(std::exit(OpenWideThenTallPictures()), testing::ExitedWithCode(0), "");
#else
    EXPECT_EQ(OpenWideThenTallPictures(), 0);
#endif
}

}  // namespace
}  // namespace corvantis
