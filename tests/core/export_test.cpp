#include "core/session/export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <future>
#include <opencv2/imgcodecs.hpp>
#include <system_error>

#ifndef _WIN32
#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "core/checks/checks.h"
#include "core/checks/frame_check.h"
#include "core/session/photo_session.h"
#include "core/session/words.h"
#include "core/files/file_io.h"
#include "core/picture/jpeg_codec.h"
#include "tests/support.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

// The platform's words for a failure: the C library's on POSIX, the system's own on Windows.
#ifdef _WIN32
constexpr int kMissingFolderError = 3;  // ERROR_PATH_NOT_FOUND
constexpr int kFolderError = 5;         // ERROR_ACCESS_DENIED
#else
constexpr int kMissingFolderError = ENOENT;
constexpr int kFolderError = EISDIR;
#endif
std::string PlatformText(int code) { return SystemErrorText(code); }
using test::TScriptedUi;
using test::TShownMessage;

TEST(Export, NormaliseSaveName) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"photo", "photo.jpg"},
        {"photo.jpeg", "photo.jpeg.jpg"},
        {"photo.JpG", "photo.JpG"},
        {"photo.jpg", "photo.jpg"},
        {"photo.", "photo..jpg"},
        {"dir.jpg/photo", "dir.jpg/photo.jpg"},  // a dot before the last separator does not count
        {"dir/.jpg", "dir/.jpg"},
        {"照片", "照片.jpg"},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(PathToUtf8(NormaliseSaveName(PathFromUtf8(name))), expected);
    }
}

TEST(Export, DammCheckDigit) {
    EXPECT_EQ(DammCheckDigit("572"), '4');  // the algorithm's textbook example
    const std::string code = FormatTrailerCode(12345678);
    EXPECT_EQ(DammCheckDigit(code), '0');  // a valid code checks to zero
    // Every single-digit change and every adjacent swap of distinct digits is caught.
    for (std::size_t i = 0; i < 8; ++i) {
        for (char d = '0'; d <= '9'; ++d) {
            std::string changed = code.substr(0, 8);
            if (changed[i] == d) continue;
            changed[i] = d;
            EXPECT_NE(DammCheckDigit(changed), code[8]) << changed;
        }
        if (i + 1 < 8 && code[i] != code[i + 1]) {
            std::string swapped = code.substr(0, 8);
            std::swap(swapped[i], swapped[i + 1]);
            EXPECT_NE(DammCheckDigit(swapped), code[8]) << swapped;
        }
    }
}

TEST(Export, TrailerCodeIsPaddedOnTheRight) {
    EXPECT_EQ(FormatTrailerCode(7).substr(0, 8), "70000000");
    EXPECT_EQ(FormatTrailerCode(99999999).substr(0, 8), "99999999");
    for (int i = 0; i < 20; ++i) {
        const std::string code = MakeTrailerCode();
        ASSERT_EQ(code.size(), 9u);
        EXPECT_NE(code[0], '0');
        EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos);
        EXPECT_EQ(DammCheckDigit(code), '0');
    }
}

TEST(Export, EncodeUnderLimitKeepsQualityHundredWhenItFits) {
    const TRgbRaster plain = test::SolidRaster(200, 280, {30, 60, 200});
    const TEncodedPhoto encoded = EncodeUnderLimit(plain);
    EXPECT_EQ(encoded.quality, 100);
    EXPECT_EQ(encoded.bytes, EncodeJpeg(plain, 100));
}

TEST(Export, EncodeUnderLimitStepsDownByTwo) {
    // Noise in the lower half only: too big at 100, fits somewhere below.
    TRgbRaster photo = test::SolidRaster(200, 280, {30, 60, 200});
    const TRgbRaster noise = test::NoiseRaster(200, 120);
    CopyRegion(photo, {0, 160, 200, 280}, noise, {0, 0, 200, 120});
    const TEncodedPhoto encoded = EncodeUnderLimit(photo);
    ASSERT_LT(encoded.quality, 100);
    EXPECT_EQ(encoded.quality % 2, 0);
    EXPECT_LE(encoded.bytes.size(), kMaxUploadBytes);
    EXPECT_GT(EncodeJpeg(photo, encoded.quality + 2).size(), kMaxUploadBytes);
}

TEST(Export, EncodeUnderLimitEndsAtQualityTwo) {
    const TRgbRaster huge = test::NoiseRaster(2000, 2000);  // too big even at quality 2
    const TEncodedPhoto encoded = EncodeUnderLimit(huge);
    EXPECT_EQ(encoded.quality, 2);
    EXPECT_GT(encoded.bytes.size(), kMaxUploadBytes);
}

// A blue background with a dark "person" in the middle reaching the bottom.
TRgbRaster StandardLookingResult() {
    TRgbRaster result = test::SolidRaster(200, 280, {30, 60, 200});
    const TRgbRaster person = test::NoiseRaster(120, 200);
    CopyRegion(result, {40, 80, 160, 280}, person, {0, 0, 120, 200});
    for (int x = 0; x < 200; ++x) result.SetPixel(x, 277, {40, 40, 40});
    return result;
}

class SaveTest : public testing::Test {
  protected:
    void SetUp() override {
        own.emplace("save-" +
                    std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        directory = own->Path();
    }
    void MakeResult(const TRgbRaster& photo) {
        workspace.PlacePhoto(photo);  // 200 x 280: centred exactly under the frame
        session.Crop();
    }
    TSaveResult Save(const std::optional<fs::path>& answer) {
        ui.answers.push_back(answer);
        return SaveWithDialogs(ui, session, [&](const fs::path& p) {
            trailerPaths.push_back(p);
            return AppendTrailerCode(p);
        });
    }

    // Names in the folder: a save leaves nothing behind but the file it saved.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory))
            names.push_back(PathToUtf8(entry.path().filename()));
        std::sort(names.begin(), names.end());
        return names;
    }

    TScriptedUi ui;
    TFaceDetector faces{CORVANTIS_CASCADE_DIR};
    TFaceDetector eyes{CORVANTIS_CASCADE_DIR, kEyeCascadeFileName};
    TPhotoSession session{faces, eyes};
    TPhotoWorkspace& workspace = session.Workspace();
    std::optional<test::TTestFolder> own;
    fs::path directory;
    std::vector<fs::path> trailerPaths;
};

TEST_F(SaveTest, SavedFileIsTheJpegAndANineDigitCode) {
    MakeResult(StandardLookingResult());
    ASSERT_EQ(workspace.BoxPosition(), (TPoint{21, 14}));
    ASSERT_EQ(Save(directory / "face"), TSaveResult::Saved);
    const fs::path saved = directory / "face.jpg";
    EXPECT_EQ(ui.dialogs,
              std::vector<std::string>{"保存照片上传文件为... | JPEG Image File (*.jpg)|*.jpg"});
    EXPECT_EQ(ui.messages,
              (std::vector<TShownMessage>{{"请注意：您生成的照片文件为：" + PathToUtf8(saved),
                                           "信息提示", TMessageKind::Information}}));
    const std::vector<std::uint8_t> bytes = test::ReadFile(saved);
    const TEncodedPhoto expected = EncodeUnderLimit(*workspace.Result());
    ASSERT_EQ(bytes.size(), expected.bytes.size() + 9);
    EXPECT_TRUE(std::equal(expected.bytes.begin(), expected.bytes.end(), bytes.begin()));
    const std::string code(bytes.end() - 9, bytes.end());
    EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(DammCheckDigit(code), '0');
    EXPECT_LE(expected.bytes.size(), kMaxUploadBytes);
    const cv::Mat independent = cv::imread(saved.string(), cv::IMREAD_COLOR);
    EXPECT_EQ(independent.cols, 200);
    EXPECT_EQ(independent.rows, 280);
    // The result stays and can be saved again, with a new file and code.
    EXPECT_TRUE(workspace.Result());
    EXPECT_EQ(Save(directory / "again.JPG"), TSaveResult::Saved);
    EXPECT_TRUE(fs::exists(directory / "again.JPG"));
}

// What the save wrote comes back to the window for its status line: the quality the limit
// allowed and the file's size, code included.
TEST_F(SaveTest, SaveReportsWhatItWrote) {
    MakeResult(StandardLookingResult());
    ui.answers.push_back(directory / "face");
    const TSaveReport report = SaveWithDialogs(ui, session, AppendTrailerCode);
    ASSERT_EQ(report.result, TSaveResult::Saved);
    const fs::path saved = directory / "face.jpg";
    EXPECT_EQ(report.path, saved);
    EXPECT_EQ(report.quality, EncodeUnderLimit(*workspace.Result()).quality);
    EXPECT_LT(report.quality, 100);  // the noise does not fit at 100: the search went down
    EXPECT_EQ(report.bytes, fs::file_size(saved));
    EXPECT_EQ(report.bytes, EncodeUnderLimit(*workspace.Result()).bytes.size() + 9);
    ui.answers.push_back(std::nullopt);
    const TSaveReport cancelled = SaveWithDialogs(ui, session, AppendTrailerCode);
    EXPECT_EQ(cancelled.result, TSaveResult::Cancelled);
    EXPECT_EQ(cancelled.bytes, 0u);
}

// The success message shows the path in the platform's own separators.
TEST_F(SaveTest, SavedPathIsShownWithThePlatformsSeparators) {
    MakeResult(StandardLookingResult());
    const fs::path folder = directory / PathFromUtf8("照片");
    fs::create_directories(folder);
    // As a file dialog may give it: forward slashes, also on Windows.
    const std::string chosen = PathToUtf8(folder.generic_u8string()) + "/face";
    ASSERT_EQ(Save(PathFromUtf8(chosen)), TSaveResult::Saved);
    std::string expected = chosen + ".jpg";
#ifdef _WIN32
    std::replace(expected.begin(), expected.end(), '/', '\\');
#endif
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "请注意：您生成的照片文件为：" + expected);
    EXPECT_TRUE(fs::exists(folder / "face.jpg"));
}

TEST_F(SaveTest, ExistingFileIsReplacedWithoutAsking) {
    MakeResult(StandardLookingResult());
    test::WriteFile(directory / "old.jpg", std::vector<std::uint8_t>(100000, 'x'));
    ASSERT_EQ(Save(directory / "old.jpg"), TSaveResult::Saved);
    EXPECT_LT(fs::file_size(directory / "old.jpg"), 100000u);
}

TEST_F(SaveTest, RefusalsComeInOrderAndDiscardTheResult) {
    struct Case {
        const char* name;
        TRgbRaster photo;
        TSaveResult result;
        const char* message;
    };
    TRgbRaster greyTop = StandardLookingResult();
    for (int x = 0; x < 200; ++x) greyTop.SetPixel(x, 3, {128, 128, 128});
    TRgbRaster both = TRgbRaster::MakeWhite(200, 280);
    both.SetPixel(1, 3, {0, 0, 0});  // background fails, bottom is white too
    const Case cases[] = {
        {"bad background", greyTop, TSaveResult::BadBackground,
         "照片不是标准照或背景颜色不是蓝、红或白色，不能保存！"},
        {"both faults give the background message", both, TSaveResult::BadBackground,
         "照片不是标准照或背景颜色不是蓝、红或白色，不能保存！"},
        {"pure white", TRgbRaster::MakeWhite(200, 280), TSaveResult::WhiteBorder,
         "照片太小或有白色边框，不能保存！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        ui.dialogs.clear();
        MakeResult(c.photo);
        EXPECT_EQ(Save(directory / "x.jpg"), c.result);
        EXPECT_EQ(ui.messages,
                  (std::vector<TShownMessage>{{c.message, "错误提示", TMessageKind::Error}}));
        EXPECT_TRUE(ui.dialogs.empty());
        EXPECT_FALSE(workspace.Result());
        ui.answers.clear();
    }
    EXPECT_FALSE(fs::exists(directory / "x.jpg"));
}

// White taken from around the photo where no sample point looks is a white border too.
TEST_F(SaveTest, CropThatTookWhiteFromAroundThePhotoIsAWhiteBorder) {
    struct Case {
        const char* name;
        TSize photo;
        std::vector<TPoint> drag;  // grab at the first point, then moves
    };
    const Case cases[] = {
        // Centred at x 22, one column short of the frame's left edge.
        {"a photo one pixel narrower than the frame", {199, 300}, {}},
        // 300 high at top 4: min top is -6, and a move from -5 by -3 overshoots it to -8, as the
        // drag allows; the frame's last two rows lie below the photo, under the bottom samples.
        {"a drag that overshot the bottom", {200, 300}, {{0, 0}, {0, -9}, {0, -3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRgbRaster photo = TRgbRaster::MakeUninitialised(c.photo.width, c.photo.height);
        CopyRegion(photo, {0, 0, c.photo.width, c.photo.height},
                   test::SolidRaster(c.photo.width, c.photo.height, {30, 60, 200}),
                   {0, 0, c.photo.width, c.photo.height});
        for (int x = 0; x < c.photo.width; ++x)
            for (int y = 270; y < c.photo.height; ++y) photo.SetPixel(x, y, {40, 40, 40});
        workspace.PlacePhoto(photo);
        if (!c.drag.empty()) {
            workspace.BeginDrag(c.drag[0].x, c.drag[0].y);
            for (std::size_t i = 1; i < c.drag.size(); ++i) workspace.DragTo(c.drag[i].x, c.drag[i].y);
            workspace.EndDrag();
        }
        workspace.Crop();
        ASSERT_TRUE(BackgroundIsUniform(*workspace.Result()));
        ASSERT_FALSE(BottomRowAllWhite(*workspace.Result()));
        ui.messages.clear();
        EXPECT_EQ(Save(directory / "x.jpg"), TSaveResult::WhiteBorder);
        EXPECT_EQ(ui.messages, (std::vector<TShownMessage>{{"照片太小或有白色边框，不能保存！",
                                                            "错误提示", TMessageKind::Error}}));
        EXPECT_FALSE(workspace.Result());
        ui.answers.clear();
    }
    EXPECT_FALSE(fs::exists(directory / "x.jpg"));
}

TEST_F(SaveTest, ZoomedAwayPhotoIsAWhiteBorder) {
    workspace.PlacePhoto(StandardLookingResult());
    workspace.MoveZoomSlider(-20);
    workspace.Crop();
    EXPECT_EQ(Save(directory / "x.jpg"), TSaveResult::WhiteBorder);
}

TEST_F(SaveTest, NoResultAndCancel) {
    EXPECT_EQ(Save(directory / "x.jpg"), TSaveResult::NoResult);
    EXPECT_EQ(
        ui.messages,
        (std::vector<TShownMessage>{{"请先裁剪或压缩照片！", "错误提示", TMessageKind::Error}}));
    ui.answers.clear();
    ui.messages.clear();
    MakeResult(StandardLookingResult());
    EXPECT_EQ(Save(std::nullopt), TSaveResult::Cancelled);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(workspace.Result());
}

TEST_F(SaveTest, UnwritableTargetsRaiseThePlatformMessage) {
    MakeResult(StandardLookingResult());
    fs::create_directories(directory / "folder.jpg");
    struct Case {
        const char* name;
        fs::path path;
        std::string message;
    };
    std::vector<Case> cases = {
        {"missing folder", directory / "missing" / "x.jpg",
         PlatformText(kMissingFolderError)},
        {"a folder's name", directory / "folder.jpg", PlatformText(kFolderError)},
    };
#ifndef _WIN32
    // Not regular files: a pipe would never take the photo, a device would swallow it.
    ASSERT_EQ(::mkfifo((directory / "pipe.jpg").c_str(), 0644), 0);
    fs::create_symlink("/dev/null", directory / "null.jpg");
    fs::create_symlink("/dev/full", directory / "full.jpg");
    for (const char* name : {"pipe.jpg", "null.jpg", "full.jpg"})
        cases.push_back({name, directory / name, std::generic_category().message(EPERM)});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        trailerPaths.clear();
        try {
            Save(c.path);
            ADD_FAILURE() << "saved";
        } catch (const EFileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_TRUE(ui.messages.empty());  // no success message
        EXPECT_TRUE(trailerPaths.empty());
        EXPECT_TRUE(workspace.Result());
    }
#ifndef _WIN32
    EXPECT_EQ(Listing(), (std::vector<std::string>{"folder.jpg", "full.jpg", "null.jpg", "pipe.jpg"}));
    EXPECT_TRUE(fs::is_fifo(directory / "pipe.jpg"));
#endif
}

TEST_F(SaveTest, FileIsReplacedOnlyWhenComplete) {
    MakeResult(StandardLookingResult());
    const fs::path target = directory / "face.jpg";
    ASSERT_EQ(Save(target), TSaveResult::Saved);
    const std::vector<std::uint8_t> first = test::ReadFile(target);
    // The code is appended to the new file before it takes the old one's place.
    ASSERT_EQ(trailerPaths.size(), 1u);
    EXPECT_NE(trailerPaths[0], target);
    EXPECT_EQ(trailerPaths[0].parent_path(), directory);
    EXPECT_EQ(Listing(), std::vector<std::string>{"face.jpg"});

    // A failed code leaves the earlier photo as it was, and nothing beside it.
    ui.answers.push_back(target);
    EXPECT_EQ(SaveWithDialogs(ui, session, [](const fs::path&) { return false; }),
              TSaveResult::TrailerFailed);
    EXPECT_EQ(test::ReadFile(target), first);
    EXPECT_EQ(Listing(), std::vector<std::string>{"face.jpg"});
}

#ifndef _WIN32
TEST_F(SaveTest, LinkedFileIsReplacedThroughTheLink) {
    MakeResult(StandardLookingResult());
    test::WriteFile(directory / "real.jpg", {'o', 'l', 'd'});
    fs::create_symlink("real.jpg", directory / "link.jpg");
    ASSERT_EQ(Save(directory / "link.jpg"), TSaveResult::Saved);
    EXPECT_TRUE(fs::is_symlink(directory / "link.jpg"));
    EXPECT_GT(fs::file_size(directory / "real.jpg"), 1000u);
}
#endif

#ifndef _WIN32
// A save that fails while writing, for each way a disk says no.
TEST_F(SaveTest, FailedWriteLeavesTheOldFileByteForByte) {
    MakeResult(StandardLookingResult());
    const fs::path target = directory / "face.jpg";
    ASSERT_EQ(Save(target), TSaveResult::Saved);
    const std::vector<std::uint8_t> old = test::ReadFile(target);
    trailerPaths.clear();
    struct Case {
        const char* name;
        int error;
        // Makes the next write fail; false when this machine cannot, undoes it when destroyed.
        std::function<bool(std::vector<std::function<void()>>&)> arrange;
    };
    const fs::path tiny = directory / "tiny";
    const Case cases[] = {
        {"a full disk", ENOSPC,
         [&](std::vector<std::function<void()>>& undo) {
             fs::create_directory(tiny);
             if (::mount("tmpfs", tiny.c_str(), "tmpfs", 0, "size=64k") != 0) return false;
             undo.push_back([&] { ::umount(tiny.c_str()); });
             fs::copy_file(target, tiny / "face.jpg");
             // Fill all but a few pages: less than a photo.
             std::ofstream filler(tiny / "filler", std::ios::binary);
             const std::vector<char> block(4096, 'f');
             while (filler.write(block.data(), block.size()) && filler.flush()) {
             }
             filler.close();
             fs::resize_file(tiny / "filler", fs::file_size(tiny / "filler") - 2 * 4096);
             return true;
         }},
        {"a file size limit", EFBIG,
         [&](std::vector<std::function<void()>>& undo) {
             fs::create_directory(tiny);
             fs::copy_file(target, tiny / "face.jpg");
             rlimit before{};
             ::getrlimit(RLIMIT_FSIZE, &before);
             rlimit limit = before;
             limit.rlim_cur = 4096;
             ::signal(SIGXFSZ, SIG_IGN);
             if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
             undo.push_back([before] { ::setrlimit(RLIMIT_FSIZE, &before); });
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::function<void()>> undo;
        if (!c.arrange(undo)) {
            std::printf("skipped: %s cannot be arranged here\n", c.name);
            continue;
        }
        ui.messages.clear();
        try {
            Save(tiny / "face.jpg");
            ADD_FAILURE() << "saved";
        } catch (const EFileError& e) {
            EXPECT_EQ(std::string(e.what()), std::generic_category().message(c.error));
        }
        EXPECT_EQ(test::ReadFile(tiny / "face.jpg"), old);
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_TRUE(trailerPaths.empty());
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(tiny))
            left.push_back(PathToUtf8(entry.path().filename()));
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left.front(), "face.jpg");
        EXPECT_LE(left.size(), 2u);  // and the filler
        for (auto u = undo.rbegin(); u != undo.rend(); ++u) (*u)();
        fs::remove_all(tiny);
    }
}

TEST_F(SaveTest, PipeTargetIsAnsweredAtOnce) {
    MakeResult(StandardLookingResult());
    ASSERT_EQ(::mkfifo((directory / "pipe.jpg").c_str(), 0644), 0);
    auto saving = std::async(std::launch::async, [&] {
        try {
            Save(directory / "pipe.jpg");
        } catch (const EFileError&) {
        }
    });
    ASSERT_EQ(saving.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}
#endif

TEST_F(SaveTest, OpenedPhotoIsReplacedOnlyWhenTheUserSaysSo) {
    const fs::path original = directory / "original.jpg";
    const std::vector<std::uint8_t> photo = test::ReadFile(test::FixturePath("portrait.jpg"));
    test::WriteFile(original, photo);
    ASSERT_TRUE(session.OpenFile(original).Accepted());
    MakeResult(StandardLookingResult());
    fs::create_directory(directory / "sub");
    const std::string question =
        "提示 | 您选择的文件是正在处理的原始照片，保存后原始照片将被裁剪后的照片替换。确定要替换吗？";
    struct Case {
        const char* name;
        fs::path chosen;
        bool yes;
        bool asked;
        TSaveResult result;
        bool replaced;
    };
    const Case cases[] = {
        {"no keeps the original", original, false, true, TSaveResult::Cancelled, false},
        {"another spelling of it", directory / "sub" / ".." / "original.jpg", false, true,
         TSaveResult::Cancelled, false},
        {"without its extension", directory / "original", false, true, TSaveResult::Cancelled,
         false},
        {"another file is not asked about", directory / "other.jpg", false, false,
         TSaveResult::Saved, false},
        {"yes replaces it", original, true, true, TSaveResult::Saved, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.questions.clear();
        ui.answerYes = c.yes;
        ui.answers.push_back(c.chosen);
        const TSaveResult result =
            SaveWithDialogs(ui, session, [](const fs::path& p) { return AppendTrailerCode(p); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(ui.questions, c.asked ? std::vector<std::string>{question}
                                        : std::vector<std::string>{});
        EXPECT_EQ(test::ReadFile(original) == photo, !c.replaced);
    }
}

// A photo the user renamed after opening it is still the original, whatever it is called now;
// so is the photo the result was cut from when another one was opened since.
TEST_F(SaveTest, RenamedOriginalIsAskedAboutByItsNewName) {
    const std::vector<std::uint8_t> photo = test::ReadFile(test::FixturePath("portrait.jpg"));
    const fs::path me = directory / "me.jpg";
    const fs::path other = directory / "other.jpg";
    test::WriteFile(me, photo);
    test::WriteFile(other, photo);
    // The result was cut from me.jpg; other.jpg was opened last.
    ASSERT_TRUE(session.OpenFile(me).Accepted());
    MakeResult(StandardLookingResult());
    ASSERT_TRUE(session.OpenFile(other).Accepted());
    ASSERT_TRUE(workspace.Result());
    const fs::path renamed = directory / PathFromUtf8("me-原图.jpg");
    fs::rename(me, renamed);
    const std::string question =
        "提示 | "
        "您选择的文件是正在处理的原始照片，保存后原始照片将被裁剪后的照片替换。确定要替换吗？";
    const struct {
        const char* name;
        fs::path chosen;
        bool asked;
    } cases[] = {
        {"the renamed original", renamed, true},
        {"the photo opened last", other, true},
        {"the original's old name, free now", me, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.questions.clear();
        ui.answerYes = false;
        ui.answers.push_back(c.chosen);
        const TSaveResult result = SaveWithDialogs(
            ui, session, [](const fs::path& p) { return AppendTrailerCode(p); });
        EXPECT_EQ(ui.questions,
                  c.asked ? std::vector<std::string>{question} : std::vector<std::string>{});
        EXPECT_EQ(result, c.asked ? TSaveResult::Cancelled : TSaveResult::Saved);
    }
    EXPECT_EQ(test::ReadFile(renamed), photo);
    EXPECT_EQ(test::ReadFile(other), photo);
}

TEST(Export, ProposedSaveNameIsBesideTheSource) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/照片/me.jpg", "/照片/me_报名照.jpg"},
        {"/a.b/me.JPG", "/a.b/me_报名照.jpg"},
        {"/photos/me", "/photos/me_报名照.jpg"},
        {"", "报名照.jpg"},
    };
    for (const auto& [source, proposed] : cases) {
        SCOPED_TRACE(source);
        EXPECT_EQ(ProposedSaveName(PathFromUtf8(source)), PathFromUtf8(proposed));
    }
}

// Names up to the system's limit of 255 bytes are saved, the longest the save dialog proposes
// among them (a 240-byte photo name with _报名照.jpg).
TEST_F(SaveTest, LongestNamesAreSaved) {
    MakeResult(StandardLookingResult());
    std::vector<std::string> names;
    for (const std::size_t length : {242u, 250u, 255u})
        names.push_back(std::string(length - 4, 'x') + ".jpg");
    names.push_back(std::string(240, 'y') + "_报名照.jpg");
    ASSERT_EQ(names.back().size(), 254u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        ASSERT_EQ(Save(directory / PathFromUtf8(name)), TSaveResult::Saved);
        EXPECT_GT(fs::file_size(directory / PathFromUtf8(name)), 1000u);
        fs::remove(directory / PathFromUtf8(name));
        EXPECT_TRUE(Listing().empty());
    }
}

// What a save that was killed left behind is removed by the next save into that folder; nothing
// that is not recognisably such a file is, nor one that may belong to a save still running.
TEST_F(SaveTest, LeftoversOfAKilledSaveAreRemovedByTheNextSave) {
    MakeResult(StandardLookingResult());
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::minutes(2);
    // A save killed after writing: its new file stays where it was written.
    fs::path leftover;
    {
        TFileReplacement killed(directory / "face.jpg");
        killed.Write(EncodeUnderLimit(*workspace.Result()).bytes);
        leftover = killed.Path();
        fs::copy_file(leftover, directory / "copy");
    }
    fs::rename(directory / "copy", leftover);
    fs::last_write_time(leftover, longAgo);
    std::vector<std::string> kept = {".corvantis-0000000a.part.jpg", ".corvantis-0000000g.part",
                                     ".corvantis-000000b.part", ".face.jpg.12345678.part",
                                     "other.part"};
    for (const std::string& name : kept) {
        test::WriteFile(directory / name, {'x'});
        fs::last_write_time(directory / name, longAgo);
    }
    fs::create_directory(directory / ".corvantis-000000cc.part");
    kept.push_back(".corvantis-000000cc.part");
    test::WriteFile(directory / ".corvantis-000000dd.part", {'x'});  // a save running now
    kept.push_back(".corvantis-000000dd.part");
#ifndef _WIN32
    fs::create_symlink("other.part", directory / ".corvantis-000000ee.part");
    kept.push_back(".corvantis-000000ee.part");
    if (::geteuid() == 0) {  // another user's, in a shared folder
        const fs::path theirs = directory / ".corvantis-000000ff.part";
        test::WriteFile(theirs, {'x'});
        fs::last_write_time(theirs, longAgo);
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
        kept.push_back(".corvantis-000000ff.part");
    }
#endif
    ASSERT_TRUE(fs::exists(leftover));
    ASSERT_EQ(Save(directory / "face.jpg"), TSaveResult::Saved);
    kept.push_back("face.jpg");
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Listing(), kept);
}

#ifndef _WIN32
// A link that leads to no file yet is written through: the file is made where it leads.
TEST_F(SaveTest, DanglingLinkIsWrittenWhereItLeads) {
    MakeResult(StandardLookingResult());
    fs::create_directory(directory / "sub");
    const struct {
        const char* name;
        fs::path link;
        std::vector<fs::path> steps;  // the link, then the links it leads through
        fs::path made;
    } cases[] = {
        {"beside it", directory / "a.jpg", {"missing-a.jpg"}, directory / "missing-a.jpg"},
        {"into a folder",
         directory / "b.jpg",
         {"sub/missing-b.jpg"},
         directory / "sub" / "missing-b.jpg"},
        {"by a full path",
         directory / "c.jpg",
         {directory / "sub" / "missing-c.jpg"},
         directory / "sub" / "missing-c.jpg"},
        {"through another link",
         directory / "d.jpg",
         {"sub/d2.jpg", "../missing-d.jpg"},
         directory / "missing-d.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_symlink(c.steps[0], c.link);
        if (c.steps.size() > 1) fs::create_symlink(c.steps[1], directory / "sub" / "d2.jpg");
        ASSERT_EQ(Save(c.link), TSaveResult::Saved);
        EXPECT_TRUE(fs::is_symlink(c.link));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.made)));
        EXPECT_GT(fs::file_size(c.made), 1000u);
    }
    // A link into a missing folder, and links in a circle, are refused with the system's words.
    fs::create_symlink("nowhere/x.jpg", directory / "e.jpg");
    fs::create_symlink("f.jpg", directory / "f.jpg");
    const std::pair<const char*, int> refused[] = {{"e.jpg", ENOENT}, {"f.jpg", ELOOP}};
    for (const auto& [name, error] : refused) {
        SCOPED_TRACE(name);
        try {
            Save(directory / name);
            ADD_FAILURE() << "saved";
        } catch (const EFileError& e) {
            EXPECT_EQ(std::string(e.what()), std::generic_category().message(error));
        }
        EXPECT_TRUE(fs::is_symlink(directory / name));
    }
}

struct TUser {
    uid_t uid;
    gid_t gid;
};
TUser Nobody() {
    const passwd* entry = ::getpwnam("nobody");
    return entry ? TUser{entry->pw_uid, entry->pw_gid} : TUser{65534, 65534};
}

// Runs body as the user nobody (with the supplementary groups given) in a child process, and
// answers its exit code; 100 when the child could not become nobody.
int AsNobody(const std::function<int()>& body, const std::vector<gid_t>& groups = {}) {
    test::LetOtherUsersThroughTempFolder();  // the test's folder is inside it
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const TUser nobody = Nobody();
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(nobody.gid) != 0 ||
            ::setuid(nobody.uid) != 0)
            ::_exit(100);
        const int code = body();
        std::fflush(nullptr);
        ::_exit(code);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A replaced file keeps its owner and group where the saver may give them: the superuser keeps
// both; another user keeps the group when they belong to it.
TEST_F(SaveTest, ReplacedFileKeepsItsOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to make files of other users";
    MakeResult(StandardLookingResult());
    const TUser nobody = Nobody();
    constexpr gid_t kShared = 4242;  // a group nobody belongs to in the child
    const fs::path theirs = directory / "theirs.jpg";
    test::WriteFile(theirs, {'o', 'l', 'd'});
    ASSERT_EQ(::chown(theirs.c_str(), nobody.uid, nobody.gid), 0);
    ASSERT_EQ(::chmod(theirs.c_str(), 0664), 0);
    ASSERT_EQ(Save(theirs), TSaveResult::Saved);
    struct stat status {};
    ASSERT_EQ(::stat(theirs.c_str(), &status), 0);
    EXPECT_GT(status.st_size, 1000);
    EXPECT_EQ(status.st_uid, nobody.uid);
    EXPECT_EQ(status.st_gid, nobody.gid);
    EXPECT_EQ(status.st_mode & 07777, 0664u);

    // In a folder the group shares, another user replaces the superuser's group-writable file.
    const fs::path shared = directory / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chown(shared.c_str(), 0, kShared), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0775), 0);
    ASSERT_EQ(::chmod(directory.c_str(), 0755), 0);
    const fs::path group = shared / "group.jpg";
    test::WriteFile(group, {'o', 'l', 'd'});
    ASSERT_EQ(::chown(group.c_str(), 0, kShared), 0);
    ASSERT_EQ(::chmod(group.c_str(), 0664), 0);
    ASSERT_EQ(AsNobody([&] { return Save(group) == TSaveResult::Saved ? 0 : 1; }, {kShared}), 0);
    ASSERT_EQ(::stat(group.c_str(), &status), 0);
    EXPECT_GT(status.st_size, 1000);
    EXPECT_EQ(status.st_gid, kShared);
    EXPECT_EQ(status.st_uid, nobody.uid);  // not the superuser's any more: only they may give it
    EXPECT_EQ(status.st_mode & 07777, 0664u);
}

// A file that may be written in a folder that takes no new file from this user is written in
// place: a folder that is not theirs, and a shared folder with the sticky bit where the file is
// another user's. Nothing is left beside it.
TEST_F(SaveTest, WrittenInPlaceWhereTheFolderTakesNoNewFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to make files of other users";
    MakeResult(StandardLookingResult());
    const TUser nobody = Nobody();
    ASSERT_EQ(::chmod(directory.c_str(), 0755), 0);
    struct Case {
        const char* name;
        mode_t folderMode;
        uid_t fileOwner;
    };
    const Case cases[] = {
        {"a folder not theirs", 0755, nobody.uid},
        {"another user's file in a shared folder", 01777, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = directory / c.name;
        fs::create_directory(folder);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        const fs::path target = folder / "face.jpg";
        test::WriteFile(target, std::vector<std::uint8_t>(100000, 'x'));
        ASSERT_EQ(::chown(target.c_str(), c.fileOwner, 0), 0);
        ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
        struct stat before {};
        ASSERT_EQ(::stat(target.c_str(), &before), 0);
        const int code = AsNobody([&] {
            try {
                return Save(target) == TSaveResult::Saved ? 0 : 1;
            } catch (const EFileError& e) {
                std::printf("as nobody: %s\n", e.what());
                return 2;
            }
        });
        ASSERT_EQ(code, 0) << "2: the save failed";
        const std::vector<std::uint8_t> bytes = test::ReadFile(target);
        const std::vector<std::uint8_t> jpeg = EncodeUnderLimit(*workspace.Result()).bytes;
        ASSERT_EQ(bytes.size(), jpeg.size() + 9);
        EXPECT_TRUE(std::equal(jpeg.begin(), jpeg.end(), bytes.begin()));
        EXPECT_EQ(DammCheckDigit(std::string(bytes.end() - 9, bytes.end())), '0');
        struct stat after {};
        ASSERT_EQ(::stat(target.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, c.fileOwner);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(PathToUtf8(entry.path().filename()));
        EXPECT_EQ(names, std::vector<std::string>{"face.jpg"});
    }
    // Only an existing file is written in place: a new one in a folder not theirs is refused.
    const fs::path closed = directory / "a folder not theirs" / "new.jpg";
    EXPECT_EQ(AsNobody([&] {
                  try {
                      Save(closed);
                      return 1;
                  } catch (const EFileError& e) {
                      return std::string(e.what()) == std::generic_category().message(EACCES) ? 0
                                                                                              : 2;
                  }
              }),
              0);
    EXPECT_FALSE(fs::exists(closed));
}
#endif

TEST_F(SaveTest, TargetThatBecomesUnwritableAfterTheDialogIsNotSaved) {
    MakeResult(StandardLookingResult());
    struct Case {
        const char* name;
        std::function<fs::path()> prepare;
        std::function<void()> change;
        int error;
    };
    const Case cases[] = {
        {"folder removed",
         [&] {
             fs::create_directories(directory / "gone");
             return directory / "gone" / "face.jpg";
         },
         [&] { fs::remove_all(directory / "gone"); }, kMissingFolderError},
        {"existing file replaced by a folder",
         [&] {
             test::WriteFile(directory / "old.jpg", {'o', 'l', 'd'});
             return directory / "old.jpg";
         },
         [&] {
             fs::remove(directory / "old.jpg");
             fs::create_directory(directory / "old.jpg");
         },
         kFolderError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        ui.answers.push_back(c.prepare());
        ui.whileSaveDialogIsOpen = c.change;
        try {
            SaveWithDialogs(ui, session, [](const fs::path& p) { return AppendTrailerCode(p); });
            ADD_FAILURE() << "reported as saved";
        } catch (const EFileError& e) {
            EXPECT_EQ(std::string(e.what()), PlatformText(c.error));
        }
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_TRUE(workspace.Result());
    }
}

TEST_F(SaveTest, ReadOnlyTargetFailsUnlessThePlatformLetsUsWrite) {
    MakeResult(StandardLookingResult());
    const fs::path target = directory / "locked.jpg";
    test::WriteFile(target, {'o', 'l', 'd'});
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Root may write a read-only file; the outcome must match what the platform allows. Windows
    // (Wine as root too) keeps the read-only mark, which no one may write through.
#ifdef _WIN32
    const bool writable = (fs::status(target).permissions() & fs::perms::owner_write) != fs::perms::none;
#else
    const bool writable =
        std::fstream(target, std::ios::in | std::ios::out | std::ios::binary).is_open();
#endif
    if (writable) {
        EXPECT_EQ(Save(target), TSaveResult::Saved);
    } else {
        EXPECT_THROW(Save(target), EFileError);
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(test::ReadFile(target), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    }
    fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(SaveTest, FailedTrailerIsReportedInsteadOfTheSave) {
    MakeResult(StandardLookingResult());
    ui.answers.push_back(directory / "t.jpg");
    const TSaveResult result = SaveWithDialogs(ui, session, [](const fs::path&) { return false; });
    EXPECT_EQ(result, TSaveResult::TrailerFailed);
    EXPECT_EQ(ui.messages,
              (std::vector<TShownMessage>{{"照片文件的校验码未能写入，该文件不能上传，请重新保存！",
                                           "错误提示", TMessageKind::Error}}));
    EXPECT_TRUE(workspace.Result());  // the user can save again
    EXPECT_FALSE(fs::exists(directory / "t.jpg"));  // nothing was written in its place
    EXPECT_TRUE(Listing().empty());
    EXPECT_FALSE(AppendTrailerCode(directory / "does-not-exist.jpg"));
    EXPECT_FALSE(fs::exists(directory / "does-not-exist.jpg"));
}

}  // namespace
}  // namespace corvantis
