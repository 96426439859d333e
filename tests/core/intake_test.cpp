/*
 * Opens photos through a photo session with a scripted user interface, and checks the outcome, the
 * messages shown and what the workspace holds afterwards. A test puts a path in the queue of
 * dialog answers, the session reads, decodes and searches the file for a face, and the test then
 * compares the messages and the state with what stood there before. Refusals before the face
 * search must leave the earlier photo in place, while a photo without a face is taken off the
 * screen; the earlier crop survives both. Further tests use the face detector alone and hold its
 * boxes against those of OpenCV called directly. On Linux, others measure or limit the memory of
 * the process, so they depend on the order in which things are loaded and measured.
 */
#include "core/session/intake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <thread>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <tuple>

#include "core/files/file_io.h"
#include "core/picture/jpeg_codec.h"
#include "core/picture/jpeg_header.h"
#include "core/session/photo_session.h"
#include "core/session/words.h"
#include "core/picture/orientation.h"
#include "tests/core/exif_support.h"
#include "tests/support.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace corvantis {
namespace {

namespace fs = std::filesystem;

}  // namespace

// Stands outside the unnamed namespace because gtest finds PrintTo by argument-dependent lookup,
// which searches the namespace of the type but not an unnamed one nested in it. Without it a
// failed comparison of boxes would show raw bytes instead of position and size.
void PrintTo(const TFaceBox& b, std::ostream* os) {
    *os << "(" << b.x << ", " << b.y << ", " << b.width << " x " << b.height << ")";
}

namespace {
using test::TScriptedUi;
using test::TShownMessage;

// ProgramFolder copies the detector module from here as well as the cascade, so the build must put
// both in this folder.
const fs::path kCascadeDirectory = CORVANTIS_CASCADE_DIR;

// The texts are spelled out here instead of being taken from the program's constants, so a change
// of wording, title or message kind fails these tests.
const TShownMessage kUnreadable{"照片不是JPG文件或格式错误，不能进行处理！", "提示",
                                TMessageKind::Information};
const TShownMessage kTooSmall{"原始照片不能小于15K或可能像素太低，请更换照片。", "提示",
                              TMessageKind::Information};
const TShownMessage kNoFace{"请选择标准照照片！", "错误提示", TMessageKind::Error};
// Names the cascade file. A missing detector module gives the same sentence with the module's
// name, which its test puts together itself.
const TShownMessage kNoCascade{
    "找不到人脸检测文件 haarcascade_frontalface_alt.xml，请重新安装本程序。", "错误提示",
    TMessageKind::Error};

// The folder is shared by the tests, so two files that must exist side by side need different
// names. The test of oriented portraits reuses one name on purpose and relies on the file being
// replaced.
fs::path TempFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const fs::path path = test::TempFolder() / name;
    test::WriteFile(path, bytes);
    return path;
}

// A valid JPEG (no face in it) padded after its end marker to exactly `size` bytes.
std::vector<std::uint8_t> PaddedJpeg(std::size_t size) {
    // The picture is plain and tiny so that its encoding stays far below the sizes asked for:
    // resize also shortens, and a smaller size would cut into the JPEG itself.
    std::vector<std::uint8_t> bytes = EncodeJpeg(test::SolidRaster(64, 64, {10, 60, 200}), 90);
    bytes.resize(size, 0);
    return bytes;
}

// Gives each test a fresh session, since gtest builds a new fixture object for every test. The
// detectors therefore start unloaded, which the refusal tests rely on when they check that no
// cascade was loaded.
class IntakeTest : public testing::Test {
  protected:
    // The path goes in as the answer to the file dialog, so the dialog step is part of what is
    // tested. Messages pile up in ui from one call to the next; a test that opens several files
    // clears them in between.
    TIntakeResult Open(const fs::path& path) {
        ui.answers.push_back(path);
        return test::OpenAsTheWindowDoes(ui, session);
    }
    // A previous photo on screen, zoomed and dragged, with a crop made from it.
    static void PreparePreviousPhoto(TPhotoWorkspace& on) {
        // The zoom of 3 differs from the 0 a newly accepted photo starts with, so a test can tell
        // the old state from a reset one. Crop comes last, so that the result is made from the
        // zoomed and dragged view.
        on.PlacePhoto(test::PositionRaster(300, 400));
        on.MoveZoomSlider(3);
        on.BeginDrag(0, 0);
        on.DragTo(-5, -7);
        on.EndDrag();
        on.Crop();
    }
    // For the fixture's own workspace; the static form above serves tests that build a session of
    // their own.
    void PreparePreviousPhoto() { PreparePreviousPhoto(workspace); }

    // The order of these members matters: they are initialised from top to bottom, the session
    // takes the two detectors, and the last two are references into the session.
    TScriptedUi ui;
    TFaceDetector detector{kCascadeDirectory};
    TFaceDetector eyes{kCascadeDirectory, kEyeCascadeFileName};
    TPhotoSession session{detector, eyes};
    TPhotoWorkspace& workspace = session.Workspace();
    const TAcceptedPhoto& accepted = session.Accepted();
};

TEST_F(IntakeTest, PortraitIsAccepted) {
    EXPECT_EQ(Open(test::FixturePath("portrait.jpg")), TIntakeResult::Accepted);
    EXPECT_TRUE(ui.messages.empty());
    // The recorded entry joins the dialog's title and its file filter, and a single entry also
    // shows that the dialog came up just once.
    EXPECT_EQ(ui.dialogs,
              std::vector<std::string>{"打开照片源文件 | JPEG Image File (*.jpg)|*.jpg"});
    EXPECT_EQ(workspace.WorkingPhoto()->Size(), (TSize{512, 512}));
    EXPECT_TRUE(workspace.ZoomEnabled());
    // The bytes are given back once decoded; what the intake learnt is kept.
    EXPECT_EQ(session.HeldFileBytes(), 0u);
    EXPECT_EQ(accepted.path, test::FixturePath("portrait.jpg"));
    EXPECT_EQ(accepted.identity, IdentifyFile(test::FixturePath("portrait.jpg")));
    // Two empty identities would compare equal above, so it is checked separately that there is
    // one.
    EXPECT_TRUE(accepted.identity);
    // Has to stop the test here: for an empty list max_element returns the end, which the next
    // statement would dereference.
    ASSERT_FALSE(accepted.faces.empty());
    const TFaceBox largest = *std::max_element(
        accepted.faces.begin(), accepted.faces.end(),
        [](const TFaceBox& a, const TFaceBox& b) { return a.width < b.width; });
    // The face of the portrait: around (220, 120), about 100 pixels wide.
    EXPECT_NEAR(largest.x + largest.width / 2, 225, 25);
    // With these tolerances the centre may lie from 200 to 250 across and from 95 to 145 down, and
    // the width may be 60 to 140. That leaves room for small differences in the search but not for
    // a box elsewhere in the picture.
    EXPECT_NEAR(largest.y + largest.height / 2, 120, 25);
    EXPECT_NEAR(largest.width, 100, 40);
}

// Unlike a refusal, this outcome clears the screen: the earlier photo is gone too, and just its
// crop remains.
TEST_F(IntakeTest, PhotoWithoutAFaceIsRemovedAgain) {
    PreparePreviousPhoto();
    const TRgbRaster result = *workspace.Result();
    EXPECT_EQ(Open(test::FixturePath("no-face.jpg")), TIntakeResult::NoFace);
    EXPECT_EQ(ui.messages, std::vector<TShownMessage>{kNoFace});
    EXPECT_FALSE(workspace.View());
    EXPECT_FALSE(workspace.ZoomEnabled());
    EXPECT_EQ(*workspace.Result(), result);  // an earlier crop is never touched
    // Nothing to work on: each command says so, for the caller to ask for a photo.
    EXPECT_EQ(workspace.RestoreSize(), TViewStep::NoPhoto);
    EXPECT_EQ(workspace.Crop(), TViewStep::NoPhoto);
    EXPECT_EQ(workspace.Fit(), TViewStep::NoPhoto);
    // Checked a second time because Crop was called in between: without a photo it must leave the
    // old result alone, not replace it with an empty one.
    EXPECT_EQ(*workspace.Result(), result);
}

// An empty answer in the queue stands for a dialog the user dismissed. The outcome has no message,
// unlike the refusals.
TEST_F(IntakeTest, CancelChangesNothing) {
    PreparePreviousPhoto();
    ui.answers.push_back(std::nullopt);
    EXPECT_EQ(test::OpenAsTheWindowDoes(ui, session), TIntakeResult::Cancelled);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(workspace.ZoomPosition(), 3);
}

// The name serves as the file name and as the gtest suffix, so it must be unique and made of
// letters, digits and underscores.
struct TRefusalCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    TIntakeResult result;
    TShownMessage message;
};

// Makes gtest show the case by name; by default it would dump the bytes of the whole struct.
void PrintTo(const TRefusalCase& c, std::ostream* os) { *os << c.name; }

// Called while gtest registers the parameterised tests, before any of them runs, so the portrait
// fixture is read even when these tests are filtered out.
std::vector<TRefusalCase> RefusalCases() {
    const std::vector<std::uint8_t> portrait = test::ReadFile(test::FixturePath("portrait.jpg"));
    // Just the signature is genuine. The padding to 20000 bytes lifts the file over the 15360-byte
    // limit, so that its size cannot be the reason for the refusal.
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    png.resize(20000, 0);
    std::vector<std::uint8_t> text(20000, 'a');
    // Together the cases fix the order of the checks. An empty file is too small, but two bytes of
    // text and the first 100 bytes of a real portrait are unreadable although they are far below
    // the limit: what cannot be read as a JPEG header is refused before the size counts. A
    // complete JPEG of 15 x 1024 = 15360 bytes is still too small, so the limit itself is refused.
    return {
        {"empty_file_is_too_small", {}, TIntakeResult::TooSmall, kTooSmall},
        {"exactly_15360_bytes_is_too_small", PaddedJpeg(15360), TIntakeResult::TooSmall, kTooSmall},
        {"small_non_jpeg_is_unreadable", {'h', 'i'}, TIntakeResult::Unreadable, kUnreadable},
        {"png_named_jpg_is_unreadable", png, TIntakeResult::Unreadable, kUnreadable},
        {"text_named_jpg_is_unreadable", text, TIntakeResult::Unreadable, kUnreadable},
        {"header_cut_off_is_unreadable",
         std::vector<std::uint8_t>(portrait.begin(), portrait.begin() + 100),
         TIntakeResult::Unreadable, kUnreadable},
    };
}

// Joins the fixture with the parameter, so that the cases can use Open and the prepared photo.
class IntakeRefusalTest : public IntakeTest, public testing::WithParamInterface<TRefusalCase> {};

TEST_P(IntakeRefusalTest, KeepsThePreviousPhotoUntouched) {
    const TRefusalCase& c = GetParam();
    PreparePreviousPhoto();
    // Taken after the drag, so that a refusal that reset the position would show up as a
    // difference.
    const TPoint box = workspace.BoxPosition();
    const TRgbRaster result = *workspace.Result();
    EXPECT_EQ(Open(TempFile(std::string(c.name) + ".jpg", c.bytes)), c.result);
    EXPECT_EQ(ui.messages, std::vector<TShownMessage>{c.message});
    EXPECT_EQ(workspace.WorkingPhoto()->Size(), (TSize{300, 400}));
    EXPECT_EQ(workspace.ZoomPosition(), 3);
    EXPECT_EQ(workspace.BoxPosition(), box);
    EXPECT_EQ(*workspace.Result(), result);
    // The checks above see the size and position but not the pixels. Back at its own size the view
    // must equal the original raster exactly, which shows that the stored photo was not replaced
    // or resampled.
    workspace.MoveZoomSlider(0);  // zooming later shows the earlier photo
    EXPECT_EQ(workspace.View()->Materialise(), test::PositionRaster(300, 400));
    EXPECT_FALSE(detector.IsLoaded());  // refused before the face test
}

INSTANTIATE_TEST_SUITE_P(Files, IntakeRefusalTest, testing::ValuesIn(RefusalCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the 15360-byte case: one more padding byte gets the same plain picture past
// the size check. It has no face, so the face search ends it, and that message proves how far it
// got.
TEST_F(IntakeTest, OneByteOverTheLimitGoesOnToTheFaceTest) {
    EXPECT_EQ(Open(TempFile("15361.jpg", PaddedJpeg(15361))), TIntakeResult::NoFace);
    EXPECT_EQ(ui.messages, std::vector<TShownMessage>{kNoFace});
}

#ifndef _WIN32
// Names that lead to something other than a file are answered at once, never read or waited on.
TEST_F(IntakeTest, OnlyRegularFilesAreRead) {
    const test::TTestFolder directory("intake-special");
    fs::create_directories(directory / "folder.jpg");
    // Opening a pipe for reading normally blocks until someone writes to it, and nobody does here.
    // The link to /dev/zero is the opposite case, a source that never ends, and it is reached
    // through a name that looks like a photo.
    ASSERT_EQ(::mkfifo((directory / "pipe.jpg").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", directory / "zero.jpg");
    for (const char* name : {"pipe.jpg", "zero.jpg", "folder.jpg"}) {
        SCOPED_TRACE(name);
        ui.messages.clear();
        // Runs on a thread of its own so that the time it takes can be bounded; the messages are
        // looked at once it is done.
        auto opening = std::async(std::launch::async, [&] { return Open(directory / name); });
        ASSERT_EQ(opening.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(opening.get(), TIntakeResult::Unreadable);
        EXPECT_EQ(ui.messages, std::vector<TShownMessage>{kUnreadable});
        EXPECT_EQ(session.HeldFileBytes(), 0u);
    }
}
#endif

// Files far larger than any photo the decoder takes are refused unread, JPEG start or not.
TEST_F(IntakeTest, HugeFilesAreRefusedUnread) {
    const test::TTestFolder directory("intake-huge");
    struct Case {
        const char* name;
        std::vector<std::uint8_t> start;
    };
    // The first file passes a look at its opening bytes and has to be refused for its size; the
    // second fails at those bytes already. Both must give the same answer without the rest being
    // read.
    const Case cases[] = {{"jpeg-start.jpg", {0xFF, 0xD8, 0xFF, 0xE0}}, {"zeros.jpg", {0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = directory / c.name;
        test::WriteFile(path, c.start);
        fs::resize_file(path, std::uintmax_t{2} << 30);  // sparse: no disk, nothing to read
        ui.messages.clear();
        // The counter may be unavailable, in which case the check below is skipped and the outcome
        // and message are still tested. It is taken after the file is written and just before
        // opening, to leave out the preparation.
        const auto before = test::BytesReadSoFar();
        EXPECT_EQ(Open(path), TIntakeResult::Unreadable);
        // At most the header's first bytes are read, never the gigabytes.
        if (const auto after = test::BytesReadSoFar(); before && after) {
            EXPECT_LE(*after - *before, kJpegHeaderBytes);
        }
        EXPECT_EQ(ui.messages, std::vector<TShownMessage>{kUnreadable});
        EXPECT_EQ(session.HeldFileBytes(), 0u);
        fs::remove(path);
    }
}

TEST_F(IntakeTest, MissingFileIsUnreadable) {
    EXPECT_EQ(Open(test::TempFolder() / "does-not-exist.jpg"), TIntakeResult::Unreadable);
    EXPECT_EQ(ui.messages, std::vector<TShownMessage>{kUnreadable});
}

// Either outcome is right, since it depends on whether the part that was decoded is enough for the
// search. What the test rules out is a refusal as unreadable or too small: the header is whole and
// 60000 bytes are well over the limit.
TEST_F(IntakeTest, TruncatedPhotoDecodesAsFarAsItGoes) {
    const std::vector<std::uint8_t> portrait = test::ReadFile(test::FixturePath("portrait.jpg"));
    const std::vector<std::uint8_t> half(portrait.begin(), portrait.begin() + 60000);
    const TIntakeResult result = Open(TempFile("half.jpg", half));
    EXPECT_TRUE(result == TIntakeResult::Accepted || result == TIntakeResult::NoFace);
}

// A sideways-stored portrait with an orientation tag is shown upright, and the face is found in
// exactly the pixels shown.
TEST_F(IntakeTest, OrientedPortraitIsShownUpright) {
    const std::vector<std::uint8_t> portrait = test::ReadFile(test::FixturePath("portrait.jpg"));
    const TRgbRaster upright = DecodeJpeg(portrait);
    // Each pair undoes itself. Orientation 8 turns the picture by 270 degrees clockwise and 6 by
    // 90, so a portrait stored through 8 and tagged 6 has turned by 360 degrees once the tag is
    // applied, and the same holds the other way round.
    for (const auto& [tag, storedAs] : std::vector<std::pair<int, int>>{{6, 8}, {8, 6}}) {
        SCOPED_TRACE(tag);
        const std::vector<std::uint8_t> sideways =
            EncodeJpeg(ApplyOrientation(upright, storedAs), 95);
        const fs::path path =
            TempFile("intake-oriented.jpg", test::WithSegment(sideways, test::ExifSegment(tag)));
        ui.messages.clear();
        ASSERT_EQ(Open(path), TIntakeResult::Accepted);
        // OpenCV's colour load applies the orientation tag itself, so this reference is upright
        // and comes from the same compressed data. The pixels can therefore be compared exactly,
        // which would not work against the raster before encoding.
        const cv::Mat reference = cv::imread(path.string(), cv::IMREAD_COLOR);
        const TRgbRaster& shown = *workspace.WorkingPhoto();
        ASSERT_EQ(shown.Width(), reference.cols);
        // Steps of 7 and 5 take a sample of the pixels; a wrong turn or mirroring would move the
        // whole picture and show in it.
        for (int y = 0; y < reference.rows; y += 7)
            for (int x = 0; x < reference.cols; x += 5) {
                const cv::Vec3b bgr = reference.at<cv::Vec3b>(y, x);
                // OpenCV keeps the channels as blue, green, red, hence the reversed indices.
                ASSERT_EQ(PixelAt(shown, x, y), (TRgb{bgr[2], bgr[1], bgr[0]}));
            }
    }
}

// A sideways YCCK export with an orientation tag (ahead of its Adobe marker) is shown upright,
// like the RGB photo it was made from.
TEST_F(IntakeTest, OrientedYcckPortraitIsShownUpright) {
    const TRgbRaster upright = DecodeJpeg(test::ReadFile(test::FixturePath("portrait.jpg")));
    // Stored through 8 and tagged 6, the same pair as in the test above.
    const std::vector<std::uint8_t> sideways =
        test::EncodeInkJpeg(ApplyOrientation(upright, 8), test::TInkForm::Ycck, 95);
    ASSERT_EQ(Open(TempFile("intake-oriented-ycck.jpg",
                            test::WithSegment(sideways, test::ExifSegment(6)))),
              TIntakeResult::Accepted);
    EXPECT_TRUE(ui.messages.empty());
    const TRgbRaster& shown = *workspace.WorkingPhoto();
    // Must hold before the loops below, which read both rasters with the bounds of the first.
    ASSERT_EQ(shown.Size(), upright.Size());
    double difference = 0;
    // Runs over single channel values, three to a pixel, not over pixels.
    for (std::int32_t y = 0; y < shown.Height(); ++y)
        for (std::int32_t x = 0; x < shown.Width() * 3; ++x)
            difference += std::abs(int{shown.Row(y)[x]} - int{upright.Row(y)[x]});
    // The detour through lossy ink colours rules out an exact comparison, so the mean difference
    // per channel value is bounded. For 512 x 512 pixels there are 786432 values, and the sum has
    // to stay below 3145728. Inverted inks or a wrong turn would go far beyond that.
    EXPECT_LT(difference / (3.0 * shown.Width() * shown.Height()), 4.0);
}

// A fresh program folder holding copies of the given files from the build's.
test::TTestFolder ProgramFolder(const std::string& name, const std::vector<const char*>& files) {
    // Leaving a file out of the list is how the tests make it missing, while the rest of the
    // folder stays complete.
    test::TTestFolder directory(name);
    for (const char* file : files) fs::copy_file(kCascadeDirectory / file, directory / file);
    return directory;
}

TEST_F(IntakeTest, MissingCascadeRemovesThePhotoAndIsTriedAgainLater) {
    const test::TTestFolder directory = ProgramFolder("no-cascade-yet", {kVisionModuleFileName});
    TFaceDetector lonely(*directory);
    // The eye detector still comes from the complete folder, so the face cascade is the one thing
    // lacking.
    TPhotoSession withoutCascade(lonely, eyes);
    const TPhotoWorkspace& shown = withoutCascade.Workspace();
    PreparePreviousPhoto(withoutCascade.Workspace());
    const TRgbRaster result = *shown.Result();
    const fs::path portrait = test::FixturePath("portrait.jpg");
    EXPECT_EQ(test::OpenAsTheWindowDoes(ui, withoutCascade, portrait), TIntakeResult::NoFace);
    EXPECT_EQ(ui.messages, std::vector<TShownMessage>{kNoCascade});
    EXPECT_FALSE(shown.View());
    EXPECT_EQ(*shown.Result(), result);
    // Restored: the next photo loads it; removed again: nothing changes, it stays loaded.
    fs::copy_file(kCascadeDirectory / kCascadeFileName, directory / kCascadeFileName);
    // The same detector object is used again, so this shows that a failed load is not remembered
    // as final.
    EXPECT_EQ(test::OpenAsTheWindowDoes(ui, withoutCascade, portrait), TIntakeResult::Accepted);
    fs::remove(directory / kCascadeFileName);
    EXPECT_EQ(test::OpenAsTheWindowDoes(ui, withoutCascade, portrait), TIntakeResult::Accepted);
    // One message in three openings: the first failure's. The later two were accepted silently.
    EXPECT_EQ(ui.messages.size(), 1u);
}

// The program and its photos may live in folders with Chinese names, on every platform.
TEST_F(IntakeTest, ChineseFolderNamesWork) {
    const test::TTestFolder program =
        ProgramFolder("程序 文件夹", {kCascadeFileName, kVisionModuleFileName});
    // Goes through PathFromUtf8 because on Windows a path made from a plain narrow string is read
    // in the system's code page, not as UTF-8.
    const fs::path photos = program / PathFromUtf8("我的照片");
    fs::create_directories(photos);
    fs::copy_file(test::FixturePath("portrait.jpg"), photos / PathFromUtf8("证件照.jpg"));
    TFaceDetector there(*program);
    TPhotoSession fromThere(there, eyes);
    EXPECT_EQ(test::OpenAsTheWindowDoes(ui, fromThere, photos / PathFromUtf8("证件照.jpg")),
              TIntakeResult::Accepted);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(fromThere.Accepted().path, photos / PathFromUtf8("证件照.jpg"));
}

TEST_F(IntakeTest, MissingOrDamagedDetectorModuleIsNamed) {
    // The message must name the module, although the cascade is present: the user has to learn
    // which file is lacking.
    const TShownMessage noModule{std::string("找不到人脸检测文件 ") + kVisionModuleFileName +
                                     "，请重新安装本程序。",
                                 "错误提示", TMessageKind::Error};
    const test::TTestFolder missing = ProgramFolder("no-module", {kCascadeFileName});
    const test::TTestFolder damaged = ProgramFolder("damaged-module", {kCascadeFileName});
    // The file exists but is no loadable library, which must be reported just like a missing one.
    test::WriteFile(damaged / kVisionModuleFileName, std::vector<std::uint8_t>(4096, 0x7F));
    for (const fs::path& directory : {*missing, *damaged}) {
        SCOPED_TRACE(PathToUtf8(directory));
        ui.messages.clear();
        TFaceDetector withoutModule(directory);
        TPhotoSession without(withoutModule, eyes);
        EXPECT_EQ(test::OpenAsTheWindowDoes(ui, without, test::FixturePath("portrait.jpg")),
                  TIntakeResult::NoFace);
        EXPECT_EQ(ui.messages, std::vector<TShownMessage>{noModule});
    }
}

std::string CascadeText() {
    const std::vector<std::uint8_t> bytes = test::ReadFile(kCascadeDirectory / kCascadeFileName);
    return {bytes.begin(), bytes.end()};
}

// The cascade with its first `from` replaced by `to`.
std::string Edited(const std::string& from, const std::string& to) {
    // Replaces the first occurrence and nothing else. If the text is not there the expectation
    // fails and the cascade comes back unchanged; ASSERT cannot be used because it returns without
    // a value.
    std::string text = CascadeText();
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The text is a function so that the cascade is read and edited inside the running test, where a
// failed expectation in Edited is reported against the right case.
struct TDamageCase {
    const char* name;
    std::function<std::string()> text;
};

void PrintTo(const TDamageCase& c, std::ostream* os) { *os << c.name; }

std::vector<TDamageCase> DamageCases() {
    // In a tree node the first two numbers are the children, the third is the feature and the last
    // the threshold. A child of zero or less is a leaf with its sign dropped, so -1 is leaf 1 and
    // -9 asks for leaf 9 in a tree that has two. A rectangle is x, y, width, height and weight: 3
    // + 14 = 17 fits the window of 20, while 3 + 140 = 143 does not.
    return {
        {"not_xml", [] { return std::string("<xml"); }},
        {"cut_in_half", [] { return CascadeText().substr(0, CascadeText().size() / 2); }},
        {"feature_index_past_the_features",
         [] { return Edited("0 -1 0 4.0141958743333817e-03", "0 -1 99999 4.0141958743333817e-03"); }},
        {"negative_feature_index",
         [] { return Edited("0 -1 0 4.0141958743333817e-03", "0 -1 -7 4.0141958743333817e-03"); }},
        {"leaf_past_the_leaves",
         [] { return Edited("0 -1 0 4.0141958743333817e-03", "0 -9 0 4.0141958743333817e-03"); }},
        {"one_leaf_for_two",
         [] { return Edited("3.3794190734624863e-02 8.3781069517135620e-01", "3.3794190734624863e-02"); }},
        {"rectangle_outside_the_window", [] { return Edited("3 7 14 4 -1.", "3 7 140 4 -1."); }},
        {"negative_rectangle", [] { return Edited("3 7 14 4 -1.", "-30 7 14 4 -1."); }},
        {"four_rectangles_in_a_feature",
         [] {
             // Puts three rectangles where there was one. OpenCV's Haar features have room for
             // three in all, so the fourth would land outside.
             return Edited("3 9 14 2 2.</_></rects>",
                           "3 9 14 2 2.</_><_>3 9 14 2 2.</_><_>3 9 14 2 2.</_></rects>");
         }},
        {"window_of_zero", [] { return Edited("<width>20</width>", "<width>0</width>"); }},
        // OpenCV would take this one, but it is not the file the program was built with.
        {"one_letter_of_a_comment",
         [] { return Edited("Stump-based 20x20 gentle", "Stump-based 20x20 gentlE"); }},
    };
}

class DamagedCascadeTest : public IntakeTest, public testing::WithParamInterface<TDamageCase> {};

// OpenCV trusts what it loads: a damaged cascade must never reach it, and counts as missing.
TEST_P(DamagedCascadeTest, CountsAsMissing) {
    // The module is present and intact, so the damaged cascade is the sole reason for the failure.
    // The case name keeps the folders apart.
    const test::TTestFolder directory =
        ProgramFolder(std::string("damaged-") + GetParam().name, {kVisionModuleFileName});
    const std::string text = GetParam().text();
    test::WriteFile(directory / kCascadeFileName, std::vector<std::uint8_t>(text.begin(), text.end()));
    TFaceDetector damaged(*directory);
    TPhotoSession withDamaged(damaged, eyes);
    EXPECT_EQ(test::OpenAsTheWindowDoes(ui, withDamaged, test::FixturePath("portrait.jpg")),
              TIntakeResult::NoFace);
    EXPECT_EQ(ui.messages, std::vector<TShownMessage>{kNoCascade});
    EXPECT_FALSE(damaged.IsLoaded());
}

INSTANTIATE_TEST_SUITE_P(Cascades, DamagedCascadeTest, testing::ValuesIn(DamageCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IntakeTest, ImplausiblyLargeCascadeIsNotRead) {
    const test::TTestFolder directory = ProgramFolder("huge-cascade", {kVisionModuleFileName});
    test::WriteFile(directory / kCascadeFileName, {'<'});
    // Growing the file leaves a hole after the first byte, so it has the size of 1 GiB without
    // taking up the disk space.
    fs::resize_file(directory / kCascadeFileName, std::uintmax_t{1} << 30);
    TFaceDetector huge(*directory);
    const auto before = test::BytesReadSoFar();
    // Repeated because a failed load is tried again on each request; a check that read the file
    // first would cost a gigabyte every time.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(huge.EnsureLoaded());
    // Nothing of the gigabyte is read, however often it is asked for.
    if (const auto after = test::BytesReadSoFar(); before && after) {
        // The bound of 1 MiB holds for the three tries together and leaves room for unrelated
        // reads by the process.
        EXPECT_LT(*after - *before, std::uint64_t{1} << 20);
    }
    EXPECT_EQ(huge.MissingFile(), kCascadeFileName);
}

std::vector<TFaceBox> Sorted(std::vector<TFaceBox> boxes) {
    // Compares by all four fields, so that boxes sharing a corner also get a fixed order. The
    // parallel search returns them in varying order, and unsorted lists could differ with the same
    // content.
    auto key = [](const TFaceBox& b) { return std::tuple(b.x, b.y, b.width, b.height); };
    std::sort(boxes.begin(), boxes.end(), [&](auto& a, auto& b) { return key(a) < key(b); });
    return boxes;
}

// Declared ahead because the next test needs it and its definition comes further down.
TRgbRaster GroupPhoto();

// The search in bands of scales finds what OpenCV's single call finds, on pictures whose scale
// pyramids take one band and several.
TEST(FaceDetector, BandsFindWhatOneSearchFinds) {
    TFaceDetector detector(kCascadeDirectory);
    cv::CascadeClassifier cascade((kCascadeDirectory / kCascadeFileName).string());
    const TRgbRaster portrait = DecodeJpeg(test::ReadFile(test::FixturePath("portrait.jpg")));
    const std::vector<std::pair<const char*, TRgbRaster>> cases = {
        {"portrait", portrait},
        {"portrait enlarged", Resample(portrait, 1800, 1800)},
        {"group", GroupPhoto()},
        {"portrait small in a wide picture",
         [&] {
             TRgbRaster wide = test::SolidRaster(3000, 1200, {30, 60, 200});
             // The portrait keeps its own size: 2000 + 512 = 2512 and 300 + 512 = 812 are the
             // right and bottom edges.
             CopyRegion(wide, {2000, 300, 2512, 812}, portrait, {0, 0, 512, 512});
             return wide;
         }()},
    };
    for (const auto& [name, picture] : cases) {
        SCOPED_TRACE(name);
        // Wraps the raster's pixels without copying them, so the picture must outlive it. The
        // constructor wants a non-const pointer although the pixels are just read here, and the
        // row length is passed because rows may be padded.
        const cv::Mat rgb(picture.Height(), picture.Width(), CV_8UC3,
                          const_cast<std::uint8_t*>(picture.Data()), picture.RowBytes());
        cv::Mat grey;
        cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
        std::vector<cv::Rect> theirs;
        // Scale step, neighbour count and smallest size have to match those the detector uses; a
        // change on one side alone makes the lists differ.
        cascade.detectMultiScale(grey, theirs, 1.1, 2, cv::CASCADE_DO_CANNY_PRUNING,
                                 cv::Size(20, 20));
        std::vector<TFaceBox> expected;
        for (const cv::Rect& r : theirs) expected.push_back({r.x, r.y, r.width, r.height});
        const auto ours = detector.DetectFaces(picture);
        ASSERT_TRUE(ours);
        EXPECT_EQ(Sorted(*ours), Sorted(expected));
        // Without this, two searches that both found nothing would count as agreement.
        EXPECT_FALSE(expected.empty());
    }
}

// The face search of a large photo runs on every core: the OpenCV built for the program has a
// parallel framework (the Windows build once had none and took a minute where Linux took seconds).
TEST(FaceDetector, OpenCvSearchesOnEveryCore) {
    const std::string info = cv::getBuildInformation();
    const std::size_t at = info.find("Parallel framework:");
    ASSERT_NE(at, std::string::npos);
    const std::string line = info.substr(at, info.find('\n', at) - at);
    EXPECT_EQ(line.find("none"), std::string::npos) << line;
    // A single core, or the 0 returned when the number is unknown, says nothing about threads, so
    // the check is left out then.
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(cv::getNumThreads(), 1) << line;
    }
}

// Detection on the decoded pixels finds exactly what OpenCV finds loading the file itself.
TEST(FaceDetector, SeesWhatOpenCvSeesInTheFile) {
    TFaceDetector detector(kCascadeDirectory);
    const fs::path path = test::FixturePath("portrait.jpg");
    const auto ours = detector.DetectFaces(DecodeJpeg(test::ReadFile(path)));
    ASSERT_TRUE(ours);

    cv::CascadeClassifier cascade((kCascadeDirectory / kCascadeFileName).string());
    std::vector<cv::Rect> theirs;
    // Here OpenCV gets the colour picture and turns it grey itself, so decoding and grey
    // conversion are compared along with the search. The test of the bands above starts from
    // pixels already decoded.
    cascade.detectMultiScale(cv::imread(path.string(), cv::IMREAD_COLOR), theirs, 1.1, 2,
                             cv::CASCADE_DO_CANNY_PRUNING, cv::Size(20, 20));
    // Detection runs in parallel, so the order of the boxes is not fixed.
    auto key = [](const TFaceBox& b) { return std::tuple(b.x, b.y, b.width, b.height); };
    std::vector<TFaceBox> expected;
    for (const cv::Rect& r : theirs) expected.push_back({r.x, r.y, r.width, r.height});
    std::vector<TFaceBox> found = *ours;
    for (auto* boxes : {&expected, &found})
        std::sort(boxes->begin(), boxes->end(), [&](auto& a, auto& b) { return key(a) < key(b); });
    EXPECT_GE(found.size(), 1u);
    EXPECT_EQ(found, expected);
}

// Three copies of the portrait side by side, as a group photo.
TRgbRaster GroupPhoto() {
    const TRgbRaster portrait = DecodeJpeg(test::ReadFile(test::FixturePath("portrait.jpg")));
    // Three squares of 512 give a width of 1536, with copies at 0, 512 and 1024. The numbers rely
    // on the portrait fixture being 512 x 512.
    TRgbRaster group = TRgbRaster::MakeWhite(3 * 512, 512);
    for (int i = 0; i < 3; ++i)
        CopyRegion(group, {512 * i, 0, 512 * (i + 1), 512}, portrait, {0, 0, 512, 512});
    return group;
}

// The quick answer is the full search's answer, whatever the size of the faces.
TEST(FaceDetector, FindsAFaceAgreesWithTheFullCount) {
    TFaceDetector detector(kCascadeDirectory);
    const TRgbRaster portrait = DecodeJpeg(test::ReadFile(test::FixturePath("portrait.jpg")));
    const std::vector<std::pair<const char*, TRgbRaster>> cases = {
        {"portrait", portrait},
        {"portrait enlarged", Resample(portrait, 1800, 1800)},
        {"portrait reduced", Resample(portrait, 256, 256)},
        {"portrait on its side", ApplyOrientation(portrait, 6)},
        {"group", GroupPhoto()},
        {"no face", DecodeJpeg(test::ReadFile(test::FixturePath("no-face.jpg")))},
        {"plain", test::SolidRaster(800, 600, {30, 60, 200})},
    };
    for (const auto& [name, picture] : cases) {
        SCOPED_TRACE(name);
        // What is asked is that the two answers agree, not what they are. The portrait on its side
        // may count as a face or not, as long as both searches say the same.
        EXPECT_EQ(*detector.FindsAFace(picture), *detector.CountFaces(picture) > 0);
    }
    // At least three, because the search may also report a box that is no face; fewer would mean
    // that one of the copies was missed.
    EXPECT_GE(*detector.CountFaces(GroupPhoto()), 3);
}

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
// The first two fields of statm are the total and the resident size in pages. With pages of 4096
// bytes, 25600 resident pages give 100. If the file cannot be read the result is 0.
long ResidentMegabytes() {
    long pages = 0, resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * ::sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

// Takes the first field, the whole address space, because that is what RLIMIT_AS limits; resident
// memory would be far too low a starting point.
long VirtualBytes() {
    long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    return pages * ::sysconf(_SC_PAGESIZE);
}

// A large file that starts like a JPEG but does not decode keeps no memory once refused.
TEST(Intake, RefusedLargeFileKeepsNoMemory) {
    const fs::path path = test::TempFolder() / "refused-large.jpg";
    {
        std::ofstream file(path, std::ios::binary);
        file.write("\xFF\xD8\xFF\xE0", 4);
    }
    fs::resize_file(path, std::uint64_t{256} << 20);  // a hole: zeros when read
    TScriptedUi ui;
    TFaceDetector detector{kCascadeDirectory};
    TFaceDetector eyes{kCascadeDirectory, kEyeCascadeFileName};
    TPhotoSession session(detector, eyes);
    // Measured once the session stands, so that building it is not counted. A buffer of 256 MiB
    // kept after the refusal would go far beyond the 40 allowed below.
    const long before = ResidentMegabytes();
    EXPECT_EQ(test::OpenAsTheWindowDoes(ui, session, path), TIntakeResult::Unreadable);
    EXPECT_EQ(ui.messages, std::vector<TShownMessage>{kUnreadable});
    EXPECT_EQ(session.HeldFileBytes(), 0u);
    EXPECT_LT(ResidentMegabytes() - before, 40);
    fs::remove(path);
}

// A picture without a face, so that every scale is searched; detail like a photo's.
TRgbRaster Texture(int width, int height) {
    // Noise is made at an eighth of the size and enlarged, 500 x 375 for 4000 x 3000, which gives
    // soft patches instead of single-pixel noise.
    const TRgbRaster noise = test::NoiseRaster(width / 8, height / 8);
    return Resample(noise, width, height);
}

// A 12-megapixel search works in a few hundred megabytes; they are given back afterwards.
TEST(FaceDetector, ReleaseGivesTheSearchMemoryBack) {
    TFaceDetector detector(kCascadeDirectory);
    const TRgbRaster picture = Texture(4000, 3000);
    // A small search first, so that the cascade and the module are loaded before the first
    // measurement and do not count as memory kept. The assertion asks whether the search ran, not
    // whether it found a face.
    ASSERT_TRUE(detector.CountFaces(test::SolidRaster(64, 64, kWhite)));
    const long before = ResidentMegabytes();
    ASSERT_TRUE(detector.DetectFaces(picture));
    detector.Release();
    // Freed memory may stay with the allocator and still count as resident, so it is handed back
    // to the system before measuring.
    TrimHeap();
    EXPECT_LT(ResidentMegabytes() - before, 40);
}

// OpenCV asks again for what it once failed to get, photo after photo, unless the detector
// starts afresh; a failed search must leave it able to search the next photo.
TEST(FaceDetector, WorksAgainAfterMemoryRanOut) {
    // The search leaves threads behind, and forking a process that has them is unreliable. This
    // style starts the test program afresh for the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Runs in a child process because the memory limit would otherwise stay in force for the tests
    // that follow. The exit code tells the step that failed: 2 no face found before the limit, 3
    // the limit could not be set, 4 the huge search did not fail, 5 the portrait was no longer
    // found afterwards.
    EXPECT_EXIT(
        {
            TFaceDetector detector(kCascadeDirectory);
            const TRgbRaster portrait =
                DecodeJpeg(test::ReadFile(test::FixturePath("portrait.jpg")));
            const TRgbRaster huge = Texture(8192, 8192);
            if (detector.CountFaces(portrait).value_or(0) == 0) std::exit(2);  // threads started
            rlimit limit{};
            ::getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = static_cast<rlim_t>(VirtualBytes()) + (256u << 20);
            if (::setrlimit(RLIMIT_AS, &limit) != 0) std::exit(3);
            bool failed = false;
            try {
                // The picture itself, 8192 x 8192 x 3 bytes or 192 MiB, was made before the limit
                // was set, so it is the search that has to run out of the 256 MiB left.
                detector.DetectFaces(huge);
            } catch (const std::exception&) {
                // Failed allocations in the standard library and OpenCV's own errors both derive
                // from std::exception, so either counts.
                failed = true;
            }
            if (!failed) std::exit(4);
            for (int i = 0; i < 3; ++i)
                if (detector.CountFaces(portrait).value_or(0) == 0) std::exit(5);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}
#endif

// More than one face is no reason for refusal.
TEST_F(IntakeTest, GroupPhotoIsAccepted) {
    EXPECT_EQ(Open(TempFile("group.jpg", EncodeJpeg(GroupPhoto(), 90))), TIntakeResult::Accepted);
}

// Pixel for pixel the same as OpenCV's colour load, for each kind of JPEG a phone or editor writes.
TEST(FaceDetector, DecodedPixelsEqualOpenCvColourLoad) {
    const cv::Mat portrait =
        cv::imread(test::FixturePath("portrait.jpg").string(), cv::IMREAD_COLOR);
    cv::Mat grey;
    // A single-channel image is written as a JPEG with one component, so this case tests that grey
    // files come out as RGB with three equal channels.
    cv::cvtColor(portrait, grey, cv::COLOR_BGR2GRAY);
    struct Case {
        const char* name;
        cv::Mat image;
        std::vector<int> params;
    };
    const Case cases[] = {
        {"baseline", portrait, {cv::IMWRITE_JPEG_QUALITY, 90}},
        {"progressive", portrait, {cv::IMWRITE_JPEG_QUALITY, 90, cv::IMWRITE_JPEG_PROGRESSIVE, 1}},
        {"grey-scale", grey, {cv::IMWRITE_JPEG_QUALITY, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path =
            test::TempFolder() / ("decoded-" + std::string(c.name) + ".jpg");
        cv::imwrite(path.string(), c.image, c.params);
        // Loaded from the file just written, not taken from the image in memory: the compression
        // loses detail, and both decoders must start from the same data.
        const cv::Mat reference = cv::imread(path.string(), cv::IMREAD_COLOR);
        const TRgbRaster ours = DecodeJpeg(test::ReadFile(path));
        // Stops the test on a wrong size, because the loops use the reference's bounds to read our
        // raster.
        ASSERT_EQ(ours.Size(), (TSize{reference.cols, reference.rows}));
        for (int y = 0; y < reference.rows; ++y)
            for (int x = 0; x < reference.cols; ++x) {
                const cv::Vec3b bgr = reference.at<cv::Vec3b>(y, x);
                ASSERT_EQ(PixelAt(ours, x, y), (TRgb{bgr[2], bgr[1], bgr[0]})) << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace corvantis
