#include "core/export.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <system_error>

#include "core/file_io.h"
#include "core/jpeg_codec.h"
#include "tests/support.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

// What opening a folder as a file fails with.
#ifdef _WIN32
constexpr int kFolderError = EACCES;
#else
constexpr int kFolderError = EISDIR;
#endif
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
        // ctest runs tests in parallel: each gets its own folder.
        directory =
            fs::path(testing::TempDir()) /
            ("save-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(directory);
        fs::create_directories(directory);
    }
    void MakeResult(const TRgbRaster& photo) {
        workspace.PlacePhoto(photo);  // 200 x 280: centred exactly under the frame
        workspace.Crop();
    }
    TSaveResult Save(const std::optional<fs::path>& answer) {
        ui.answers.push_back(answer);
        return SavePhoto(ui, workspace, [&](const fs::path& p) {
            trailerPaths.push_back(p);
            return AppendTrailerCode(p);
        });
    }

    TScriptedUi ui;
    TPhotoWorkspace workspace{ui};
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
         std::generic_category().message(ENOENT)},
        {"a folder's name", directory / "folder.jpg",
         std::generic_category().message(kFolderError)},
    };
    if (fs::exists("/dev/full")) {
        fs::create_symlink("/dev/full", directory / "full.jpg");
        cases.push_back(
            {"full disk", directory / "full.jpg", std::generic_category().message(ENOSPC)});
    }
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
}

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
         [&] { fs::remove_all(directory / "gone"); }, ENOENT},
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
            SavePhoto(ui, workspace, [](const fs::path& p) { return AppendTrailerCode(p); });
            ADD_FAILURE() << "reported as saved";
        } catch (const EFileError& e) {
            EXPECT_EQ(std::string(e.what()), std::generic_category().message(c.error));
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
    // Root may write a read-only file; the outcome must match what the platform allows.
    const bool writable =
        std::fstream(target, std::ios::in | std::ios::out | std::ios::binary).is_open();
    if (writable) {
        EXPECT_EQ(Save(target), TSaveResult::Saved);
    } else {
        EXPECT_THROW(Save(target), EFileError);
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(test::ReadFile(target), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    }
}

TEST_F(SaveTest, FailedTrailerIsReportedInsteadOfTheSave) {
    MakeResult(StandardLookingResult());
    ui.answers.push_back(directory / "t.jpg");
    const TSaveResult result = SavePhoto(ui, workspace, [](const fs::path&) { return false; });
    EXPECT_EQ(result, TSaveResult::TrailerFailed);
    EXPECT_EQ(ui.messages,
              (std::vector<TShownMessage>{{"照片文件的校验码未能写入，该文件不能上传，请重新保存！",
                                           "错误提示", TMessageKind::Error}}));
    EXPECT_TRUE(workspace.Result());  // the user can save again
    EXPECT_EQ(fs::file_size(directory / "t.jpg"),
              EncodeUnderLimit(*workspace.Result()).bytes.size());
    EXPECT_FALSE(AppendTrailerCode(directory / "does-not-exist.jpg"));
    EXPECT_FALSE(fs::exists(directory / "does-not-exist.jpg"));
}

}  // namespace
}  // namespace corvantis
