// The batch: its command line, the photos it takes, the memory and the codes of its photos in
// parallel, its report, and whole batches of good, refused and hostile files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#ifndef _WIN32
#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include "batch/arguments.h"
#include "batch/batch.h"
#include "batch/batch_runner.h"
#include "batch/console.h"
#include "batch/job_list.h"
#include "batch/progress.h"
#include "batch/report.h"
#include "batch/window_words.h"
#include "core/checks/verdict_marks.h"
#include "core/checks/frame_check.h"
#include "core/files/file_io.h"
#include "core/picture/jpeg_codec.h"
#include "core/picture/jpeg_header.h"
#include "batch/thumbnail.h"
#include "core/session/export.h"
#include "core/session/intake.h"
#include "core/session/photo_session.h"
#include "core/session/words.h"
#include "tests/support.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;
const fs::path kProgramFolder = CORVANTIS_CASCADE_DIR;

fs::path U(const std::string& utf8) { return PathFromUtf8(utf8); }
// p0.jpg, p1.jpg, ...
std::string Numbered(int i) {
    std::string name(1, 'p');
    name += std::to_string(i);
    name += ".jpg";
    return name;
}
std::string Name(const fs::path& path) { return PathToUtf8(path.filename()); }

// A fresh folder for one test.
class BatchFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        own.emplace(std::string("批量-") + info->name());
        folder = own->Path();
    }
    void TearDown() override { own.reset(); }
    // The fixture under this name, its own photo: the name follows the picture's end, so that
    // no two copies are the same file's bytes (a batch reports a repeat as such).
    fs::path Copy(const std::string& fixture, const std::string& name, const fs::path& into = {}) {
        const fs::path target = (into.empty() ? folder : into) / U(name);
        fs::create_directories(target.parent_path());
        std::vector<std::uint8_t> bytes = test::ReadFile(test::FixturePath(fixture));
        bytes.insert(bytes.end(), name.begin(), name.end());
        test::WriteFile(target, bytes);
        return target;
    }
    void Touch(const fs::path& path) { test::WriteFile(path, {'x'}); }
    std::vector<std::string> Listing(const fs::path& where) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(where)) names.push_back(Name(entry.path()));
        std::sort(names.begin(), names.end());
        return names;
    }
    std::optional<test::TTestFolder> own;
    fs::path folder;
};

// ---- the command line

TEST(BatchArguments, OptionsAndInputs) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        int jobs = 0;
        std::string out = {};
        std::size_t inputs = 0;
        bool recursive = false, overwrite = false, quiet = false, help = false;
    };
    const Case cases[] = {
        {{"照片"}, true, 0, "", 1, false, false, false, false},
        {{"--out", "输出", "a.jpg", "b"}, true, 0, "输出", 2, false, false, false, false},
        {{"--out=输出", "--jobs=3", "a.jpg"}, true, 3, "输出", 1, false, false, false, false},
        {{"-j", "2", "-o", "o", "-r", "--overwrite", "-q", "x"},
         true,
         2,
         "o",
         1,
         true,
         true,
         true,
         false},
        {{"--", "--out"}, true, 0, "", 1, false, false, false, false},  // a file named --out
        {{"--help"}, true, 0, "", 0, false, false, false, true},
        {{}, false},
        {{"--out"}, false},
        {{"--jobs", "0", "a"}, false},
        {{"--jobs", "x", "a"}, false},
        {{"--jobs", "257", "a"}, false},
        {{"--jobs=4x", "a"}, false},
        {{"--colour", "a"}, false},
        {{""}, false},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const auto& a : c.args) trace += a + " ";
        SCOPED_TRACE(trace);
        const TParsedArguments parsed = ParseArguments(c.args);
        ASSERT_EQ(parsed.arguments.has_value(), c.ok) << parsed.error;
        if (!c.ok) {
            EXPECT_FALSE(parsed.error.empty());
            continue;
        }
        const TBatchArguments& a = *parsed.arguments;
        EXPECT_EQ(a.jobs, c.jobs);
        EXPECT_EQ(a.out ? PathToUtf8(*a.out) : "", c.out);
        EXPECT_EQ(a.inputs.size(), c.inputs);
        EXPECT_EQ(a.recursive, c.recursive);
        EXPECT_EQ(a.overwrite, c.overwrite);
        EXPECT_EQ(a.quiet, c.quiet);
        EXPECT_EQ(a.help, c.help);
    }
    EXPECT_EQ(ParseArguments({"--jobs", "0", "a"}).error.find("--jobs"), 0u);
}

// --background: the colour in English or Chinese, nothing else.
TEST(BatchArguments, BackgroundColour) {
    struct Case {
        std::vector<std::string> args;
        std::optional<TBackdrop> background;
        bool ok = true;
    };
    const Case cases[] = {
        {{"a.jpg"}, std::nullopt},
        {{"--background", "blue", "a.jpg"}, TBackdrop::Blue},
        {{"--background=红", "a.jpg"}, TBackdrop::Red},
        {{"a.jpg", "--background", "白"}, TBackdrop::White},
        {{"--background=white", "a.jpg"}, TBackdrop::White},
        {{"--background", "BLUE", "a.jpg"}, TBackdrop::Blue},  // colour names in any case
        {{"--background=Red", "a.jpg"}, TBackdrop::Red},
        {{"--background", "wHiTe", "a.jpg"}, TBackdrop::White},
        {{"--background", "bluee", "a.jpg"}, std::nullopt, false},
        {{"--background", "green", "a.jpg"}, std::nullopt, false},
        {{"a.jpg", "--background"}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const auto& a : c.args) trace += a + " ";
        SCOPED_TRACE(trace);
        const TParsedArguments parsed = ParseArguments(c.args);
        ASSERT_EQ(parsed.arguments.has_value(), c.ok) << parsed.error;
        if (c.ok)
            EXPECT_EQ(parsed.arguments->background, c.background);
        else
            EXPECT_EQ(parsed.error.find("--background"), 0u);
    }
}

// ---- which photos, and where their results go

TEST_F(BatchFolder, FoldersGiveTheirJpegFilesSortedAndResultsAreLeftOut) {
    for (const char* name : {"b.JPG", "a.jpeg", "c.png", "d_报名照.jpg", "e.txt", "子/f.jpg"}) {
        fs::create_directories((folder / U(name)).parent_path());
        Touch(folder / U(name));
    }
    fs::create_directory(folder / "folder.jpg");  // a folder is no photo
    const fs::path out = folder / "out";
    auto names = [](const std::vector<TPhotoJob>& jobs) {
        std::vector<std::string> n;
        for (const auto& j : jobs) n.push_back(Name(j.input) + ">" + Name(j.output));
        return n;
    };
    EXPECT_EQ(names(CollectJobs({folder}, out, false)),
              (std::vector<std::string>{"a.jpeg>a_报名照.jpg", "b.JPG>b_报名照.jpg"}));
    EXPECT_EQ(names(CollectJobs({folder}, out, true)),
              (std::vector<std::string>{"a.jpeg>a_报名照.jpg", "b.JPG>b_报名照.jpg",
                                        "f.jpg>f_报名照.jpg"}));
    // A file given is taken whatever it is, and once.
    EXPECT_EQ(names(CollectJobs({folder / "e.txt", folder / "e.txt", folder / "missing.jpg"}, out,
                                false)),
              (std::vector<std::string>{"e.txt>e_报名照.jpg", "missing.jpg>missing_报名照.jpg"}));
    for (const auto& job : CollectJobs({folder}, out, false))
        EXPECT_EQ(job.output.parent_path(), out);
}

TEST_F(BatchFolder, PhotosComeInTheOrderTheyAreNumbered) {
    for (const char* name : {"10.jpg", "2.jpg", "1.jpg", "学生02b.jpg", "学生2a.jpg", "学生011.jpg",
                             "b.jpg", "a10x.jpg", "a9x.jpg"})
        Touch(folder / U(name));
    std::vector<std::string> order;
    for (const auto& job : CollectJobs({folder}, folder / "out", false))
        order.push_back(Name(job.input));
    EXPECT_EQ(order,
              (std::vector<std::string>{"1.jpg", "2.jpg", "10.jpg", "a9x.jpg", "a10x.jpg", "b.jpg",
                                        "学生2a.jpg", "学生02b.jpg", "学生011.jpg"}));
}

TEST_F(BatchFolder, NoTwoResultsShareANameAndNoResultIsAPhoto) {
    for (const char* name : {"a.jpg", "a.jpeg", "A.JPG", "sub/a.jpg"}) {
        fs::create_directories((folder / name).parent_path());
        Touch(folder / name);
    }
    // A photo inside the output folder under a result's name keeps its name to itself.
    const fs::path out = folder / "out";
    fs::create_directories(out);
    Touch(out / U("b_报名照.jpg"));
    Touch(folder / "b.jpg");
    const auto jobs = CollectJobs({folder / "a.jpg", folder / "a.jpeg", folder / "A.JPG",
                                   folder / "sub/a.jpg", out / U("b_报名照.jpg"), folder / "b.jpg"},
                                  out, false);
    std::vector<std::string> outputs;
    for (const auto& j : jobs) outputs.push_back(Name(j.output));
#ifdef _WIN32
    // Windows's names ignore case: A.JPG is a.jpg, and a photo named twice is taken once.
    EXPECT_EQ(outputs, (std::vector<std::string>{"a_报名照.jpg", "a(2)_报名照.jpg",
                                                 "a(3)_报名照.jpg", "b_报名照_报名照.jpg",
                                                 "b(2)_报名照.jpg"}));
#else
    EXPECT_EQ(outputs, (std::vector<std::string>{"a_报名照.jpg", "a(2)_报名照.jpg",
                                                 "A(3)_报名照.jpg", "a(4)_报名照.jpg",
                                                 "b_报名照_报名照.jpg", "b(2)_报名照.jpg"}));
#endif
}

// Inside the output folder only the batch's own results and reports are left out: its other
// photos are photos like any.
TEST_F(BatchFolder, RecursionLeavesOutOnlyResultsAndReports) {
    Touch(folder / "a.jpg");
    fs::create_directories(folder / "out/deeper");
    Touch(folder / "out/deeper/x.jpg");
    Touch(folder / "out" / U("a_报名照.jpg"));
    Touch(folder / "out" / U("报告.html"));
    std::vector<std::string> names;
    for (const auto& job : CollectJobs({folder}, folder / "out", true))
        names.push_back(Name(job.input) + ">" + Name(job.output));
    EXPECT_EQ(names, (std::vector<std::string>{"a.jpg>a_报名照.jpg", "x.jpg>x_报名照.jpg"}));
}

// A photo by two names (a hard link) is one photo.
TEST_F(BatchFolder, APhotoByTwoNamesIsTakenOnce) {
    Touch(folder / "a.jpg");
    fs::create_hard_link(folder / "a.jpg", folder / "b.jpg");
    const auto jobs = CollectJobs({folder}, folder / "out", false);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(Name(jobs[0].input), "a.jpg");
}

// A name that leaves no room for _报名照 is shortened at a character's boundary, and the
// results still differ.
TEST_F(BatchFolder, LongNamesAreShortenedToFit) {
#ifdef _WIN32
    // Windows counts 255 UTF-16 units, which Wine keeps in the 255 bytes of Linux's names.
    GTEST_SKIP() << "names this long are Linux's limit under Wine";
#endif
    std::string stem;
    for (int i = 0; i < 82; ++i) stem += "张";  // 246 bytes: the result would take 256
    Touch(folder / U(stem + "甲.jpg"));
    Touch(folder / U(stem + "乙.jpg"));
    const auto jobs = CollectJobs({folder}, folder / "out", false);
    ASSERT_EQ(jobs.size(), 2u);
    fs::create_directories(folder / "out");
    for (const auto& job : jobs) {
        const std::string name = Name(job.output);
        EXPECT_LE(job.output.filename().native().size(), 255u);
        EXPECT_EQ(VisibleText(name), name);  // whole characters only
        EXPECT_NE(name.find("_报名照.jpg"), std::string::npos);
        test::WriteFile(job.output, {'x'});  // a name the file system takes
    }
    EXPECT_NE(jobs[0].output, jobs[1].output);
}

#ifndef _WIN32
// Runs body as the user nobody in a child process and answers its exit code (100 when the child
// could not become nobody).
int AsNobody(const std::function<int()>& body) {
    test::LetOtherUsersThroughTempFolder();  // nobody must reach the test's own folder
    const pid_t child = ::fork();
    if (child == 0) {
        const passwd* entry = ::getpwnam("nobody");
        if (!entry || ::setgroups(0, nullptr) != 0 || ::setgid(entry->pw_gid) != 0 ||
            ::setuid(entry->pw_uid) != 0)
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A subfolder the user may not read gets a line of its own: its photos are not silently lost.
TEST_F(BatchFolder, AFolderThatCannotBeReadGetsItsLine) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to become nobody";
    Touch(folder / "a.jpg");
    fs::create_directories(folder / "locked");
    Touch(folder / "locked" / "b.jpg");
    fs::permissions(folder, fs::perms::all);
    fs::permissions(folder / "locked", fs::perms::none);
    const int status = AsNobody([&] {
        const auto jobs = CollectJobs({folder}, folder / "out", true);
        if (jobs.size() != 2 || Name(jobs[0].input) != "a.jpg") return 1;
        if (jobs[1].input != folder / "locked" || jobs[1].folderProblem.empty()) return 2;
        return jobs[1].folderProblem ==
                       std::string(kUnreadableFolderReason) + "（" + SystemErrorText(EACCES) + "）"
                   ? 0
                   : 3;
    });
    fs::permissions(folder / "locked", fs::perms::all);
    EXPECT_EQ(status, 0);

    // Its line in the report and the progress.
    TPhotoJob job{folder / "locked", {}};
    job.folderProblem = std::string(kUnreadableFolderReason) + "（Permission denied）";
    std::vector<std::string> lines;
    TRunSettings settings;
    settings.programDirectory = kProgramFolder;
    std::atomic<bool> stop{false};
    const TRunResult run =
        RunPhotoJobs({job}, settings, stop, [&](const TBatchProgress& p, const TPhotoOutcome& o) {
            lines.push_back(ProgressPlainLine(p, o));
        });
    ASSERT_EQ(run.outcomes.size(), 1u);
    EXPECT_EQ(run.outcomes[0].status, TPhotoStatus::Skipped);
    EXPECT_EQ(run.outcomes[0].reason, job.folderProblem);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(job.folderProblem), std::string::npos);
    TBatchReport report;
    report.outcomes = run.outcomes;
    EXPECT_NE(ReportCsv(report).find(job.folderProblem), std::string::npos);
}

// What keeps a photo from being read is said in the system's words: a loop of links is no
// missing file, a photo the user may not read says so.
TEST_F(BatchFolder, UnreadablePhotosSayWhy) {
    fs::create_symlink("loop.jpg", folder / "loop.jpg");
    EXPECT_EQ(UnreadableDetail(folder / "loop.jpg"), SystemErrorText(ELOOP));
    EXPECT_EQ(UnreadableDetail(folder / "missing.jpg"), "文件不存在，可能已被删除或移走");
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to become nobody";
    Touch(folder / "secret.jpg");
    fs::permissions(folder, fs::perms::all);
    fs::permissions(folder / "secret.jpg", fs::perms::none);
    EXPECT_EQ(AsNobody([&] {
                  return UnreadableDetail(folder / "secret.jpg") == SystemErrorText(EACCES) ? 0 : 1;
              }),
              0);
}
#endif

TEST(BatchJobList, DefaultOutputFolderIsBesideTheFirstInput) {
    const fs::path here = fs::current_path();
    EXPECT_EQ(DefaultOutputFolder({"photos/"}), here / U("报名照"));
    EXPECT_EQ(DefaultOutputFolder({"photos"}), here / U("报名照"));
    EXPECT_EQ(DefaultOutputFolder({"photos/a.jpg", "b"}), here / "photos" / U("报名照"));
    EXPECT_EQ(DefaultOutputFolder({U("班级/三年二班/")}), here / U("班级") / U("报名照"));
}

// ---- what a file's first bytes say

TEST(JpegHeader, FrameSizeFromTheFirstBytes) {
    const TRgbRaster picture = test::NoiseRaster(321, 123);
    std::vector<std::uint8_t> baseline = EncodeJpeg(picture, 90);
    // An APP segment of 60000 bytes before the frame header.
    const std::size_t appLength = 60000;
    std::vector<std::uint8_t> withApp = {baseline[0], baseline[1], 0xFF, 0xE1,
                                         std::uint8_t(appLength >> 8),
                                         std::uint8_t(appLength & 255)};
    withApp.reserve(baseline.size() + appLength + 2);
    for (std::size_t i = 2; i < appLength; ++i) withApp.push_back(0xAB);
    withApp.insert(withApp.end(), baseline.begin() + 2, baseline.end());
    const auto fixture = test::ReadFile(test::FixturePath("portrait.jpg"));
    const TRgbRaster blank = test::SolidRaster(77, 55, kWhite);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::optional<TSize> expected;
    };
    const Case cases[] = {
        {"baseline", baseline, TSize{321, 123}},
        {"behind an APP segment", withApp, TSize{321, 123}},
        {"a photo", fixture, DecodeJpeg(fixture).Size()},
        {"a CMYK photo", test::EncodeInkJpeg(blank, test::TInkForm::Inverted), TSize{77, 55}},
        {"a YCCK photo", test::EncodeInkJpeg(blank, test::TInkForm::Ycck), TSize{77, 55}},
        {"cut in the APP segment", {withApp.begin(), withApp.begin() + 1000}, std::nullopt},
        {"not a JPEG", {'G', 'I', 'F', '8', '9', 'a'}, std::nullopt},
        {"nothing", {}, std::nullopt},
        {"a start marker only", {0xFF, 0xD8}, std::nullopt},
        {"a segment too short", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto size = JpegFrameSize(c.bytes);
        ASSERT_EQ(size.has_value(), c.expected.has_value());
        if (size) {
            EXPECT_EQ(*size, *c.expected);
        }
    }
    // Never past the bytes given, whatever they hold (AddressSanitizer watches).
    std::vector<std::uint8_t> noise(baseline.begin(), baseline.begin() + 40);
    for (std::size_t cut = 0; cut <= noise.size(); ++cut)
        JpegFrameSize(std::span<const std::uint8_t>(noise.data(), cut));
}

TEST(JpegHeader, ReducedDecodeKeepsWhatIsAskedFor) {
    const auto bytes = test::ReadFile(test::FixturePath("portrait.jpg"));  // 512 x 512
    EXPECT_EQ(DecodeJpegReduced(bytes, {140, 140}).Size(), (TSize{256, 256}));
    EXPECT_EQ(DecodeJpegReduced(bytes, {60, 60}).Size(), (TSize{64, 64}));
    EXPECT_EQ(DecodeJpegReduced(bytes, {600, 600}).Size(), (TSize{512, 512}));
    EXPECT_EQ(DecodeJpegReduced(bytes, {}).Size(), (TSize{512, 512}));
}

TEST(Thumbnail, ShrinksByAveragingAndKeepsProportions) {
    TRgbRaster stripes = TRgbRaster::MakeWhite(400, 200);
    for (std::int32_t y = 0; y < 200; ++y)
        for (std::int32_t x = 0; x < 400; x += 2) stripes.SetPixel(x, y, {0, 0, 0});
    const TRgbRaster small = ShrinkToFit(stripes, {100, 140});
    EXPECT_EQ(small.Size(), (TSize{100, 50}));
    for (std::int32_t x = 0; x < 100; ++x) EXPECT_EQ(PixelAt(small, x, 20), (TRgb{128, 128, 128}));
    EXPECT_EQ(ShrinkToFit(test::SolidRaster(200, 280, {10, 20, 30}), kThumbnailSize).Size(),
              kThumbnailSize);
    EXPECT_EQ(ShrinkToFit(test::SolidRaster(7, 3, {1, 2, 3}), kThumbnailSize).Size(),
              (TSize{7, 3}));
    EXPECT_EQ(ShrinkToFit(test::SolidRaster(5000, 1, {1, 2, 3}), kThumbnailSize).Size(),
              (TSize{200, 1}));
    const auto jpeg = ThumbnailOfJpegFile(test::FixturePath("hopper.jpg"));
    ASSERT_FALSE(jpeg.empty());
    const TSize full = DecodeJpeg(test::ReadFile(test::FixturePath("hopper.jpg"))).Size();
    const TSize thumb = DecodeJpeg(jpeg).Size();
    EXPECT_TRUE(thumb.width == 200 || thumb.height == 280);
    EXPECT_NEAR(double(thumb.width) / thumb.height, double(full.width) / full.height, 0.02);
    EXPECT_TRUE(ThumbnailOfJpegFile(test::FixturePath("heads.txt")).empty());
}

// ---- codes and memory when photos are processed side by side

TEST(TrailerCodes, ARepeatOfTheRandomDigitsIsDrawnAgain) {
    // A generator that repeats itself: every code handed out is new all the same.
    const std::vector<std::uint32_t> draws = {7, 7, 12345678, 7, 70000000, 12345678, 99};
    std::size_t next = 0;
    TTrailerCodes codes([&] { return FormatTrailerCode(draws[next++ % draws.size()]); });
    std::set<std::string> seen;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(seen.insert(codes.Draw()).second);
    // 7 and 70000000 give the same eight digits: the second is drawn again.
    EXPECT_EQ(seen, (std::set<std::string>{FormatTrailerCode(7), FormatTrailerCode(12345678),
                                           FormatTrailerCode(99)}));
    // A generator with nothing new left fails instead of drawing for ever.
    EXPECT_THROW(codes.Draw(), std::runtime_error);
    EXPECT_EQ(codes.Count(), 3u);
}

TEST(TrailerCodes, ThreadsDrawingAtOnceGetDistinctCodes) {
    TTrailerCodes codes;
    std::vector<std::vector<std::string>> drawn(8);
    std::vector<std::thread> threads;
    for (auto& mine : drawn)
        threads.emplace_back([&codes, &mine] {
            for (int i = 0; i < 500; ++i) mine.push_back(codes.Draw());
        });
    for (auto& t : threads) t.join();
    std::set<std::string> digits;
    for (const auto& mine : drawn)
        for (const std::string& code : mine) {
            EXPECT_EQ(DammCheckDigit(code), '0');
            digits.insert(code.substr(0, 8));
        }
    EXPECT_EQ(digits.size(), 4000u);
}

TEST(MemoryBudget, NeverMoreThanTheBudget) {
    TMemoryBudget budget(100);
    const std::atomic<bool> go{false};
    std::atomic<int> held{0}, most{0};
    std::vector<std::thread> threads;
    const int amounts[] = {60, 60, 30, 250, 10, 90, 40, 70, 5};
    for (const int amount : amounts) {
        threads.emplace_back([&, amount] {
            const auto granted = budget.Acquire(amount, go);
            ASSERT_TRUE(granted);
            EXPECT_EQ(*granted, std::uint64_t(std::min(amount, 100)));
            const int now = held += static_cast<int>(*granted);
            int seen = most;
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            held -= static_cast<int>(*granted);
            budget.Release(*granted);
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_LE(most.load(), 100);
    EXPECT_EQ(budget.Peak(), 100u);  // the oversized request took the whole budget
}

// A large photo waiting for room is not overtaken by small ones that would fit meanwhile.
TEST(MemoryBudget, FirstComeFirstServed) {
    TMemoryBudget budget(100);
    const std::atomic<bool> go{false};
    ASSERT_TRUE(budget.Acquire(60, go));
    auto large = std::async(std::launch::async, [&] { return budget.Acquire(60, go); });
    ASSERT_TRUE(budget.AwaitWaiting(1, std::chrono::seconds(10)));
    auto small = std::async(std::launch::async, [&] { return budget.Acquire(10, go); });
    // Both wait: the small request would fit, but the large one came first. Nothing is granted
    // until room is given back, so this holds however the threads were scheduled.
    ASSERT_TRUE(budget.AwaitWaiting(2, std::chrono::seconds(10)));
    EXPECT_EQ(small.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    EXPECT_EQ(budget.Peak(), 60u);
    budget.Release(60);
    ASSERT_EQ(large.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    ASSERT_EQ(small.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(large.get(), std::optional<std::uint64_t>(60));
    EXPECT_EQ(small.get(), std::optional<std::uint64_t>(10));
}

TEST(MemoryBudget, WaitersGiveUpWhenStopped) {
    TMemoryBudget budget(10);
    std::atomic<bool> stop{false};
    ASSERT_TRUE(budget.Acquire(10, stop));
    auto waiting = std::async(std::launch::async, [&] { return budget.Acquire(5, stop); });
    ASSERT_TRUE(budget.AwaitWaiting(1, std::chrono::seconds(10)));
    stop = true;
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(waiting.get());
}

TEST(MemoryBudget, EstimatesFollowThePictureNotTheFile) {
    const std::uint64_t twelve = EstimatePhotoMemory(TSize{4000, 3000}, 3u << 20);
    EXPECT_GT(twelve, 170u << 20);
    EXPECT_LT(twelve, 220u << 20);
    // Unknown: the largest; beyond the limit: refused before any pixel exists.
    EXPECT_GT(EstimatePhotoMemory(std::nullopt, 1000), 900u << 20);
    EXPECT_LT(EstimatePhotoMemory(TSize{60000, 60000}, 1000), 20u << 20);
    // Two of the largest photos fit the budget at once, three do not.
    const std::uint64_t largest = EstimatePhotoMemory(TSize{8192, 8192}, 30u << 20);
    EXPECT_LE(2 * largest, kBatchMemoryBudget);
    EXPECT_GT(3 * largest, kBatchMemoryBudget);
}

// ---- the report

TPhotoOutcome Outcome(const std::string& name, TPhotoStatus status, std::string reason = {},
                      std::vector<std::string> hints = {}, TTier tier = TTier::Ready) {
    TPhotoOutcome o;
    o.input = U(name);
    o.output = U("out") / U(PathToUtf8(U(name).stem()) + "_报名照.jpg");
    o.status = status;
    o.reason = std::move(reason);
    o.hints = std::move(hints);
    o.verdict.tier = tier;
    if (status == TPhotoStatus::Saved) {
        o.quality = 96;
        o.jpegBytes = 28000;
        o.code = "123456785";
    }
    o.thumbnail = ThumbnailJpeg(test::SolidRaster(200, 280, {30, 60, 200}));
    return o;
}

#ifndef _WIN32
// A folder as a file address spells it: every byte but letters, digits, -._~ and / encoded.
std::string PercentEncodedPath(const fs::path& folder) {
    std::string out;
    for (const char c : PathToUtf8(folder)) {
        const auto b = static_cast<unsigned char>(c);
        if (std::isalnum(b) || std::string("-._~/").find(c) != std::string::npos) {
            out += c;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", b);
            out += hex;
        }
    }
    return out;
}
#endif

TPhotoOutcome NeedsNewPhoto(const std::string& name, std::string ask) {
    TPhotoOutcome o = Outcome(name, TPhotoStatus::Saved, {}, {ask}, TTier::NewPhoto);
    o.ask = std::move(ask);
    return o;
}

// A class in every group, in the order the photos came.
TBatchReport SampleReport() {
    TBatchReport report;
    report.outFolder = U("out");
    report.startedAt = "2024-05-01 08:00:00";
    TPhotoOutcome notAPhoto = Outcome("文档.jpg", TPhotoStatus::Refused, kUnreadableMessage);
    notAPhoto.notAPhoto = true;
    notAPhoto.ask = kNotAPhotoAsk;
    TPhotoOutcome noFace = Outcome("<script>alert(1)</script>.jpg", TPhotoStatus::Refused,
                                   kNoFaceMessage);
    noFace.ask = noFace.reason;
    TPhotoOutcome repeat = Outcome("李明.jpg", TPhotoStatus::Skipped, SameAsReason("王芳.jpg"));
    repeat.sameAs = U("王芳.jpg");
    report.outcomes = {
        Outcome("王芳.jpg", TPhotoStatus::Saved),
        noFace,
        Outcome("提示.jpg", TPhotoStatus::Saved, {}, {"照片不够清晰"}, TTier::Look),
        Outcome("=cmd|' /C calc'!A0.jpg", TPhotoStatus::Skipped, kOutputExistsReason),
        NeedsNewPhoto("歪头.jpg", "头部倾斜约12度，请换一张头部端正的照片"),
        Outcome("满.jpg", TPhotoStatus::Failed, "保存失败：No space left on device"),
        notAPhoto,
        repeat,
        Outcome("未.jpg", TPhotoStatus::NotProcessed, kNotProcessedReason),
    };
    return report;
}

// Each photo's group and its result's words; the rows in the groups' order, each group in the
// photos' order.
TEST(BatchReport, RowsAreGroupedByWhatTheyNeed) {
    const TBatchReport report = SampleReport();
    const std::pair<const char*, const char*> words[] = {
        {"王芳.jpg", "可以上传"},   {"<script>alert(1)</script>.jpg", "需要新照片"},
        {"提示.jpg", "请看一眼"},   {"=cmd|' /C calc'!A0.jpg", "已跳过"},
        {"歪头.jpg", "需要新照片"}, {"满.jpg", "保存失败"},
        {"文档.jpg", "不是照片"},   {"李明.jpg", "请看一眼"},
        {"未.jpg", "未处理"},
    };
    ASSERT_EQ(std::size(words), report.outcomes.size());
    for (std::size_t i = 0; i < report.outcomes.size(); ++i)
        EXPECT_EQ(StatusWords(report.outcomes[i]), words[i].second) << words[i].first;
    std::vector<std::string> order;
    for (const TPhotoOutcome* o : AttentionOrder(report.outcomes))
        order.push_back(PathToUtf8(o->input));
    EXPECT_EQ(order, (std::vector<std::string>{"<script>alert(1)</script>.jpg", "歪头.jpg",
                                               "文档.jpg", "满.jpg", "提示.jpg", "李明.jpg",
                                               "王芳.jpg", "=cmd|' /C calc'!A0.jpg"}));
    EXPECT_EQ(SummaryText(report),
              "共 9 张照片：可以上传 1 张，请看一眼 2 张，需要新照片 2 张，不是照片 1 张，保存失败 1 "
              "张，已跳过 1 张，已中断，未处理 1 张。");
    // An earlier report's tier goes with the result it skipped.
    TPhotoOutcome kept = Outcome("旧.jpg", TPhotoStatus::Skipped, kOutputExistsReason);
    kept.earlierTier = TTier::NewPhoto;
    EXPECT_EQ(GroupOf(kept), TRowGroup::NewPhoto);
}

// At the top: the count by group, then who must send a new photo and what photo to ask for,
// before any row; the groups' headings in order below.
TEST(BatchReport, WhoMustSendANewPhotoIsListedAtTheTop) {
    const TBatchReport report = SampleReport();
    EXPECT_EQ(ResendList(report.outcomes),
              (std::vector<TResend>{{PersonName(report.outcomes[1]), kNoFaceMessage},
                                    {"歪头", "头部倾斜约12度，请换一张头部端正的照片"},
                                    {"文档", kNotAPhotoAsk}}));
    const std::string html = ReportHtml(report);
    const std::size_t list = html.find("<h2>需要重新交照片的同学</h2>");
    const std::size_t table = html.find("<table>");
    ASSERT_NE(list, std::string::npos);
    EXPECT_LT(list, table);
    EXPECT_LT(html.find("9 人中 3 人需要重交"), table);
    // Each name leads to its row.
    EXPECT_LT(html.find("<li><span class=\"ask\">头部倾斜约12度，请换一张头部端正的照片</span>（1 "
                        "人）：<span class=\"names\"><a href=\"#r1\">歪头</a></span></li>"),
              table);
    const std::size_t row = html.find("<tr class=\"g-new\" id=\"r1\">");
    ASSERT_NE(row, std::string::npos);
    EXPECT_LT(html.find("<td class=\"name\">歪头</td>", row), html.find("<tr", row + 1));
    EXPECT_LT(html.find("<span class=\"count g-new\">需要新照片 2 张</span>"), list);
    std::size_t at = table;
    for (const char* heading : {"需要新照片 2 张", "不是照片 1 张", "保存失败 1 张", "请看一眼 2 张",
                                "可以上传 1 张", "已跳过 1 张"}) {
        const std::size_t next = html.find(std::string("\">") + heading + "</th></tr>", at);
        ASSERT_NE(next, std::string::npos) << heading;
        at = next;
    }
    // Who is asked for the same photo is named together, in the report's order.
    TBatchReport wall;
    const std::string ask = HintText(THint::WallColour, {}, TAudience::Report);
    wall.outcomes = {NeedsNewPhoto("甲.jpg", ask), NeedsNewPhoto("乙.jpg", "照片不够清晰，最好换一张更清晰的照片"),
                     Outcome("好.jpg", TPhotoStatus::Saved), NeedsNewPhoto("丙.jpg", ask)};
    const std::string grouped = ReportHtml(wall);
    EXPECT_NE(grouped.find(ask + "</span>（2 人）：<span class=\"names\"><a href=\"#r0\">甲</a>、<a "
                           "href=\"#r2\">丙</a></span>"),
              std::string::npos);
    EXPECT_NE(grouped.find("（1 人）：<span class=\"names\"><a href=\"#r1\">乙</a>"), std::string::npos);
    EXPECT_NE(grouped.find("4 人中 3 人需要重交"), std::string::npos);
    TBatchReport none;
    none.outcomes = {Outcome("王芳.jpg", TPhotoStatus::Saved)};
    EXPECT_NE(ReportHtml(none).find("1 人都不需要重交"), std::string::npos);
}

TEST(BatchReport, HtmlIsOneSelfContainedPageWithoutScript) {
    const std::string html = ReportHtml(SampleReport());
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;"), std::string::npos);
    EXPECT_EQ(html.find("http"), std::string::npos);  // nothing fetched from anywhere
    EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
    auto count = [&](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = html.find(text); at != std::string::npos;
             at = html.find(text, at + 1))
            ++n;
        return n;
    };
    // Every finished photo a row with its picture, enlarged by a click; the one never started
    // none. The print view repeats the three results.
    EXPECT_EQ(count("<tr class=\"g-"), 8u);
    EXPECT_EQ(count("\" id=\"r"), 8u);
    EXPECT_EQ(count("<input type=\"checkbox\" class=\"zoom\""), 8u);
    EXPECT_EQ(count("src=\"data:image/jpeg;base64,"), 8u + 3u);
    EXPECT_EQ(html.find("未.jpg"), std::string::npos);
    EXPECT_NE(html.find("<a href=\"%E7%8E%8B%E8%8A%B3_%E6%8A%A5%E5%90%8D%E7%85%A7.jpg\">"),
              std::string::npos);
    // The name column, and the photo itself linked where a row needs a look.
    EXPECT_NE(html.find("<td class=\"name\">王芳</td>"), std::string::npos);
#ifndef _WIN32
    const std::string here = PercentEncodedPath(fs::current_path());
    EXPECT_NE(html.find("<a class=\"original\" href=\"file://" + here +
                        "/%E6%AD%AA%E5%A4%B4.jpg\">歪头.jpg</a>"),
              std::string::npos);
    EXPECT_EQ(html.find("href=\"file://" + here + "/%E7%8E%8B%E8%8A%B3.jpg\""), std::string::npos);
#endif
    EXPECT_EQ(html.find("<a class=\"original\" href=\"file:///", html.find(">王芳</td>")),
              html.npos);
    // Technical columns last.
    EXPECT_LT(html.find("<th>备注</th>"), html.find("<th>JPEG质量</th>"));
    EXPECT_LT(html.find("<th>文件</th>"), html.find("<th>校验码</th>"));
    // Without thumbnails (a full disk) the same rows, no pictures.
    const std::string compact = ReportHtml(SampleReport(), false);
    EXPECT_EQ(compact.find("data:image"), std::string::npos);
    EXPECT_NE(compact.find("满.jpg"), std::string::npos);
}

// The print view: the saved photos with their names, 6 × 5 to an A4 page, in the class's order.
TEST(BatchReport, PrintViewPutsThirtyResultsToAPage) {
    TBatchReport report;
    for (int i = 0; i < 31; ++i)
        report.outcomes.push_back(Outcome(Numbered(i), TPhotoStatus::Saved));
    report.outcomes.push_back(Outcome("拒.jpg", TPhotoStatus::Refused, kNoFaceMessage));
    const std::string html = ReportHtml(report);
    EXPECT_NE(html.find("@media print"), std::string::npos);
    EXPECT_NE(html.find("grid-template-columns: repeat(6, 1fr)"), std::string::npos);
    const std::size_t sheet = html.find("<section class=\"sheet\">");
    ASSERT_NE(sheet, std::string::npos);
    const std::string printed = html.substr(sheet);
    const std::size_t first = printed.find("<div class=\"page\">");
    const std::size_t second = printed.find("<div class=\"page\">", first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(printed.find("<div class=\"page\">", second + 1), std::string::npos);
    std::size_t cells = 0;
    for (std::size_t at = printed.find("<div class=\"cell\">"); at < second;
         at = printed.find("<div class=\"cell\">", at + 1))
        ++cells;
    EXPECT_EQ(cells, 30u);
    EXPECT_NE(printed.find(">p30</span></div>", second), std::string::npos);
    EXPECT_LT(printed.find(">p2</span></div>"), printed.find(">p10</span></div>"));
    EXPECT_EQ(printed.find("拒"), std::string::npos);
}

TEST(BatchReport, CsvForASpreadsheet) {
    const std::string csv = ReportCsv(SampleReport());
    ASSERT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
    std::vector<std::string> lines;
    for (std::size_t from = 3, end; (end = csv.find("\r\n", from)) != std::string::npos;
         from = end + 2)
        lines.push_back(csv.substr(from, end - from));
    ASSERT_EQ(lines.size(), 9u);  // the header and eight photos
    EXPECT_EQ(lines[0],
              "\"姓名\",\"结果\",\"重交要求\",\"原因\",\"提示\",\"备注\",\"照片\",\"报名照文件\","
              "\"JPEG质量\",\"大小（字节）\",\"校验码\"");
    EXPECT_EQ(lines[2],
              "\"歪头\",\"需要新照片\",\"头部倾斜约12度，请换一张头部端正的照片\",\"\","
              "\"头部倾斜约12度，请换一张头部端正的照片\",\"\",\"歪头.jpg\",\"歪头_报名照.jpg\","
              "\"96\",\"28009\",\"123456785\"");
    const std::string slash(1, char(fs::path::preferred_separator));
    EXPECT_EQ(lines[8], "\"C calc'!A0\",\"已跳过\",\"\",\"输出文件已存在，未覆盖\","
                        "\"\",\"\",\"'=cmd|' " + slash + "C calc'!A0.jpg\",\"\",\"\",\"\",\"\"");
    EXPECT_EQ(lines[7],
              "\"王芳\",\"可以上传\",\"\",\"\",\"\",\"\",\"王芳.jpg\",\"王芳_报名照.jpg\",\"96\","
              "\"28009\",\"123456785\"");
}

// A later batch reads the CSV back: what it said of each result, by the result's name, hints
// on their lines, names guarded against formulas as they were.
TEST(BatchReport, AnEarlierReportIsReadBack) {
    TBatchReport report;
    TPhotoOutcome look = Outcome("=看.jpg", TPhotoStatus::Saved, {},
                                 {"看不到眼睛，请换一张露出双眼的照片", "他说\"你好\"，逗号,也在"},
                                 TTier::Look);
    look.notes = {"头像比标准略大（受缩放档位所限）"};
    report.outcomes = {look, NeedsNewPhoto("歪头.jpg", "头部倾斜约12度，请换一张头部端正的照片"),
                       Outcome("拒.jpg", TPhotoStatus::Refused, kNoFaceMessage)};
    const auto earlier = ReadEarlierResults(ReportCsv(report));
    ASSERT_EQ(earlier.size(), 2u);  // a refused photo has no result
    const TEarlierResult& first = earlier.at("=看_报名照.jpg");
    EXPECT_EQ(first.tier, TTier::Look);
    EXPECT_EQ(first.hints, look.hints);
    EXPECT_EQ(first.notes, look.notes);
    EXPECT_EQ(earlier.at("歪头_报名照.jpg").tier, TTier::NewPhoto);
    EXPECT_EQ(earlier.at("歪头_报名照.jpg").ask, "头部倾斜约12度，请换一张头部端正的照片");
    // Skipped now, each result keeps what was said of it; nothing else changes.
    std::vector<TPhotoOutcome> now = {
        Outcome("=看.jpg", TPhotoStatus::Skipped, kOutputExistsReason),
        Outcome("歪头.jpg", TPhotoStatus::Skipped, kOutputIsInputReason),
        Outcome("新.jpg", TPhotoStatus::Saved)};
    KeepEarlierResults(now, earlier);
    EXPECT_EQ(now[0].earlierTier, TTier::Look);
    EXPECT_EQ(now[0].hints, look.hints);
    EXPECT_EQ(StatusWords(now[0]), "请看一眼");
    EXPECT_FALSE(now[1].earlierTier);
    EXPECT_FALSE(now[2].earlierTier);
    // A report of the version before tiers: its saved rows' words and its hints read back.
    const std::string before =
        "\xEF\xBB\xBF\"照片\",\"结果\",\"原因\",\"提示\",\"备注\",\"JPEG质量\",\"大小（字节）\","
        "\"校验码\",\"报名照文件\"\r\n"
        "\"班/a.jpg\",\"已保存（请看提示），已换背景\",\"\",\"照片不够清晰；脸部太暗\",\"\",\"96\","
        "\"28009\",\"123456785\",\"a_报名照.jpg\"\r\n"
        "\"班/b.jpg\",\"已保存\",\"\",\"\",\"\",\"96\",\"28009\",\"123456785\",\"b_报名照.jpg\"\r\n";
    const auto old = ReadEarlierResults(before);
    ASSERT_EQ(old.size(), 2u);
    EXPECT_EQ(old.at("a_报名照.jpg").tier, TTier::Look);
    EXPECT_EQ(old.at("a_报名照.jpg").hints, (std::vector<std::string>{"照片不够清晰", "脸部太暗"}));
    EXPECT_EQ(old.at("b_报名照.jpg").tier, TTier::Ready);
    // Anything else is no report.
    EXPECT_TRUE(ReadEarlierResults("").empty());
    EXPECT_TRUE(ReadEarlierResults("\"a\",\"b\"\r\n\"1\",\"2\"\r\n").empty());
}

TEST(BatchReport, ReserveHoldsTheCompactReports) {
    TBatchReport report = SampleReport();
    std::vector<TPhotoJob> jobs;
    for (TPhotoOutcome& o : report.outcomes) {
        o.hints = {"头像需要放大，生成的照片可能模糊，最好换一张更清晰的照片", "照片不够清晰",
                   "头部倾斜约12度，最好使用端正的照片", "脸部一侧偏暗，光线不均匀"};
        o.notes = {"头像离照片边缘较近，未能完全放在标准位置（不影响保存）",
                   "头像比标准略大（受缩放档位所限）"};
        o.reason = std::string(kBadBackgroundMessage) +
                   "（左上角、上边左侧、上边中间、上边右侧、"
                   "左侧上部和右侧上部不是同一种背景色）";
        o.ask = o.hints.front();
        // Long names in a deep folder, with a character to escape.
        o.input = fs::current_path() / U("三年二班的照片 & 补交的照片") / U("同学" + PathToUtf8(o.input));
        o.output = U("报名照") / U(PathToUtf8(o.input.stem()) + "_报名照.jpg");
        jobs.push_back({o.input, o.output});
    }
    EXPECT_GE(ReportReserveBytes(jobs),
              ReportHtml(report, false).size() + ReportCsv(report).size());
}

// A saved photo with notes only can be handed in: the notes stand apart, quieter.
TEST(BatchReport, NotesNeverAskForAttention) {
    TBatchReport report;
    report.outFolder = U("out");
    report.outcomes = {Outcome("备注.jpg", TPhotoStatus::Saved)};
    const std::string note = "头像离照片边缘较近，未能完全放在标准位置（不影响保存）";
    report.outcomes[0].notes = {note};
    EXPECT_EQ(StatusWords(report.outcomes[0]), "可以上传");
    const std::string html = ReportHtml(report);
    EXPECT_NE(html.find("<td class=\"notes\"><ul><li>" + note + "</li></ul></td>"),
              std::string::npos);
    const std::size_t row = html.find("<td class=\"name\">备注</td>");
    ASSERT_NE(row, std::string::npos);
    EXPECT_EQ(html.rfind("<tr class=\"g-ready\"", row), html.rfind("<tr class=", row));
}

// The report of a batch run from the window never names an option of the console program.
TEST(BatchReport, FromTheWindowNoConsoleOption) {
    TBatchReport report;
    report.leftOut = {{U("班") / U("补交"), U("补交"), 3}};
    report.outcomes = {Outcome("王芳.jpg", TPhotoStatus::Saved)};
    const std::string console = ReportHtml(report);
    EXPECT_NE(console.find("子文件夹 补交 中有 3 张照片没有处理；要处理请加 --recursive"),
              std::string::npos);
    report.audience = TBatchAudience::Window;
    EXPECT_EQ(LeftOutLines(report),
              (std::vector<std::string>{"子文件夹 补交 中有 3 张照片没有处理；要处理请在批量处理中选择包括子文件夹"}));
    EXPECT_EQ(ReportHtml(report).find("--"), std::string::npos);
}

// Names that are no valid text show their bytes, so two of them never look alike.
TEST(BatchReport, UndecodableBytesOfANameAreShown) {
#ifndef _WIN32
    EXPECT_EQ(ShownName("\xD5\xC5\xC8\xFD.jpg"), "\\xD5\\xC5\\xC8\\xFD.jpg");
    EXPECT_NE(ShownName("\xD5\xC5.jpg"), ShownName("\xD5\xC6.jpg"));
    EXPECT_EQ(ShownName("照\xE7\x89.jpg"), "照\\xE7\\x89.jpg");  // a character cut short
    EXPECT_EQ(ShownName("\xED\xA0\x80"), "\\xED\\xA0\\x80");   // a surrogate is no text
#endif
    EXPECT_EQ(ShownName(U("王芳.jpg")), "王芳.jpg");
    EXPECT_EQ(ShownName(U("a\nb.jpg")), "a␊b.jpg");
}

// ---- on the terminal

TEST(BatchProgress, WidthsOfWhatIsShown) {
    const std::pair<const char*, int> widths[] = {
        {"abc", 3}, {"报名照", 6}, {"a报b", 4}, {"", 0}, {"é", 1}, {"e\xCC\x81", 1}, {"（）", 4},
    };
    for (const auto& [text, width] : widths) EXPECT_EQ(DisplayWidth(text), width) << text;
    EXPECT_EQ(FitToWidth("报名照片", 5), "报名…");
    EXPECT_EQ(FitToWidth("abc", 3), "abc");
    EXPECT_EQ(FormatDuration(7.4), "0:07");
    EXPECT_EQ(FormatDuration(754), "12:34");
    EXPECT_EQ(FormatDuration(3723), "1:02:03");
    TBatchProgress p{12, 40, 30.0, 70.0};
    for (int width = 20; width <= 120; width += 7) {
        const std::string line = ProgressBarLine(p, "一个很长很长很长很长的中文文件名.jpg", width);
        EXPECT_LE(DisplayWidth(line), width) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos);
    }
    const std::string line = ProgressBarLine(p, "a.jpg", 100);
    EXPECT_NE(line.find("12/40"), std::string::npos);
    EXPECT_NE(line.find("剩余 1:10"), std::string::npos);
    EXPECT_NE(line.find("a.jpg"), std::string::npos);
}

// ---- whole batches

// A photo the checks pass once framed (the fixture with a blue background).
constexpr const char* kGoodFixture = "astronaut-blue.jpg";

TBatchRequest Request(std::vector<fs::path> inputs, fs::path out, int jobs = 4) {
    TBatchRequest request;
    request.inputs = std::move(inputs);
    request.out = std::move(out);
    request.jobs = jobs;
    request.programFolder = kProgramFolder;
    return request;
}

void ExpectCodedPhoto(const fs::path& path) {
    SCOPED_TRACE(PathToUtf8(path));
    const std::vector<std::uint8_t> bytes = test::ReadFile(path);
    ASSERT_GT(bytes.size(), 9u);
    const std::string code(bytes.end() - 9, bytes.end());
    EXPECT_TRUE(std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }));
    EXPECT_EQ(DammCheckDigit(code), '0');
    EXPECT_LE(bytes.size() - 9, kMaxUploadBytes);
    EXPECT_EQ(DecodeJpeg(bytes).Size(), (TSize{200, 280}));
}

std::map<std::string, const TPhotoOutcome*> ByName(const TBatchSummary& summary) {
    std::map<std::string, const TPhotoOutcome*> found;
    for (const TPhotoOutcome& o : summary.report.outcomes) found[Name(o.input)] = &o;
    return found;
}

bool NoPartFiles(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (Name(entry.path()).find(".part") != std::string::npos) return false;
    return true;
}

TEST_F(BatchFolder, GoodRefusedAndHostileFilesEachGetTheirLine) {
    const fs::path photos = folder / U("照片");
    Copy(kGoodFixture, "好.jpg", photos);
    Copy("hopper-blue.jpg", "也好.jpg", photos);
    Copy("no-face.jpg", "没有人脸.jpg", photos);
    Copy("portrait.jpg", "背景.jpg", photos);
    test::WriteFile(photos / U("不是照片.jpg"), std::vector<std::uint8_t>(20000, 'x'));
    test::WriteFile(photos / U("太小.jpg"), EncodeJpeg(test::SolidRaster(40, 40, {0, 0, 255}), 90));
    // A header beyond 64 megapixels, padded past 15 KB.
    std::vector<std::uint8_t> huge = EncodeJpeg(test::SolidRaster(16, 16, {9, 9, 9}), 90);
    std::vector<std::uint8_t> header = {0xFF, 0xC0};
    auto at = std::search(huge.begin(), huge.end(), header.begin(), header.end());
    ASSERT_NE(at, huge.end());
    at[5] = 0xC0;  // height 49152
    at[6] = 0x00;
    at[7] = 0xC0;  // width 49152
    at[8] = 0x00;
    huge.resize(20000, 0);
    test::WriteFile(photos / U("超大.jpg"), huge);
    Copy(kGoodFixture, "消失.jpg", photos);
#ifndef _WIN32
    ASSERT_EQ(::mkfifo((photos / U("管道.jpg")).c_str(), 0644), 0);
#endif
    const fs::path out = folder / U("输出");
    std::atomic<bool> stop{false};
    TBatchCallbacks callbacks;
    // The file disappears once the photos are listed, before it is read.
    callbacks.started = [&](std::size_t, const fs::path&) { fs::remove(photos / U("消失.jpg")); };
    const TBatchSummary summary = RunBatch(Request({photos}, out), stop, callbacks);
    EXPECT_EQ(summary.exitStatus, kBatchNeedsAttention);
    EXPECT_TRUE(summary.message.empty()) << summary.message;
    const auto found = ByName(summary);
#ifndef _WIN32
    ASSERT_EQ(found.size(), 9u);
#endif
    const std::map<std::string, std::string> reasons = {
        {"没有人脸.jpg", kNoFaceMessage},
        {"背景.jpg", kBadBackgroundMessage},
        {"不是照片.jpg", kUnreadableMessage},
        {"太小.jpg", kTooSmallMessage},
        {"超大.jpg", std::string(kUnreadableMessage) + "（照片超过6400万像素（49152×49152））"},
        {"消失.jpg", std::string(kUnreadableMessage) + "（文件不存在，可能已被删除或移走）"},
        {"管道.jpg", std::string(kUnreadableMessage) + "（不是普通文件，而是文件夹、管道或设备）"},
    };
    for (const auto& [name, reason] : reasons) {
        SCOPED_TRACE(name);
        if (!found.count(name)) continue;
        EXPECT_EQ(found.at(name)->status, TPhotoStatus::Refused);
        EXPECT_EQ(found.at(name)->reason.substr(0, reason.size()), reason);
        EXPECT_FALSE(fs::exists(found.at(name)->output));
    }
    for (const char* name : {"好.jpg", "也好.jpg"}) {
        ASSERT_EQ(found.at(name)->status, TPhotoStatus::Saved) << found.at(name)->reason;
        ExpectCodedPhoto(found.at(name)->output);
        EXPECT_EQ(found.at(name)->code, [&] {
            const auto bytes = test::ReadFile(found.at(name)->output);
            return std::string(bytes.end() - 9, bytes.end());
        }());
    }
    // The thumbnails: of the results, and of the inputs that can be shown.
    EXPECT_EQ(DecodeJpeg(found.at("好.jpg")->thumbnail).Size(), kThumbnailSize);
    EXPECT_FALSE(found.at("没有人脸.jpg")->thumbnail.empty());
    EXPECT_TRUE(found.at("不是照片.jpg")->thumbnail.empty());
    // Only the results and the reports in the output folder, nothing half-written.
    EXPECT_EQ(Listing(out), (std::vector<std::string>{"也好_报名照.jpg", "好_报名照.jpg",
                                                      "报告.csv", "报告.html"}));
    const std::string html = [&] {
        const auto bytes = test::ReadFile(out / U("报告.html"));
        return std::string(bytes.begin(), bytes.end());
    }();
    for (const auto& [name, _] : found) EXPECT_NE(html.find(name), std::string::npos) << name;
    EXPECT_TRUE(summary.reportFiles.thumbnails);
}

// Another person in the photo is named in the report, as the window names it; the photo is saved.
TEST_F(BatchFolder, AnotherPersonIsNamedInTheReport) {
    test::WriteFile(folder / U("两人.jpg"), EncodeJpeg(test::TwoPeoplePhoto(), 92));
    const fs::path out = folder / U("输出");
    std::atomic<bool> stop{false};
    const TBatchSummary summary = RunBatch(Request({folder / U("两人.jpg")}, out), stop, {});
    const TPhotoOutcome& photo = *ByName(summary).at("两人.jpg");
    const std::string several = HintText(THint::SeveralFaces, {}, TAudience::Report);
    EXPECT_NE(std::find(photo.hints.begin(), photo.hints.end(), several), photo.hints.end());
    const std::vector<std::uint8_t> csv = test::ReadFile(out / U("报告.csv"));
    EXPECT_NE(std::string(csv.begin(), csv.end()).find(several), std::string::npos);
}

// The report speaks to its reader, who cannot move or zoom anything: what photo to take instead,
// or another background; the wall advice on every background refusal; what 自动对齐 could not do
// exactly but harms nothing apart as a note.
TEST_F(BatchFolder, ReportWordsSayWhatTheReaderCanDo) {
    TBatchWorker worker(kProgramFolder);
    TTrailerCodes codes;
    const std::string advice = HintText(THint::WallColour, {}, TAudience::Report);
    const std::string nearEdge = FramingWarningText(TFramingWarning::NearEdge, TAudience::Report);
    struct TCase {
        const char* fixture;
        TPhotoStatus status;
        bool wallAdvice;
        bool nearEdgeNote;
    };
    // portrait.jpg: a busy wall, its crown near the top; hopper.jpg: places of the wall differ,
    // its head a little above its place.
    const TCase cases[] = {
        {"portrait.jpg", TPhotoStatus::Refused, true, false},
        {"hopper.jpg", TPhotoStatus::Refused, true, true},
        {kGoodFixture, TPhotoStatus::Saved, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        const TPhotoOutcome o = worker.Process(
            {test::FixturePath(c.fixture), folder / (std::string(c.fixture) + ".out.jpg")}, codes);
        ASSERT_EQ(o.status, c.status) << o.reason;
        std::vector<std::string> words = o.hints;
        words.insert(words.end(), o.notes.begin(), o.notes.end());
        for (const std::string& w : words)
            for (const char* move : {"请把照片", "往下移", "缩小一些", "放大一些"})
                EXPECT_EQ(w.find(move), std::string::npos) << w;
        EXPECT_EQ(!o.hints.empty() && o.hints.front() == advice, c.wallAdvice);
        EXPECT_EQ(std::count(o.notes.begin(), o.notes.end(), nearEdge), c.nearEdgeNote ? 1 : 0);
        EXPECT_EQ(std::find(o.hints.begin(), o.hints.end(), nearEdge), o.hints.end());
    }
}

// A wall the save's checks take for plain blue, with white bars beside the head between the
// points they sample, as lettering on a backdrop: saved, never in the top tier, and the report
// says the wall is not plain, where the wall as it was says nothing.
TEST_F(BatchFolder, LetteringOnAWallTheChecksPassIsNotInTheTopTier) {
    TBatchWorker worker(kProgramFolder);
    TTrailerCodes codes;
    const std::string notPlain = HintText(THint::WallNotPlain, {}, TAudience::Report);
    const fs::path plainPath = test::FixturePath(kGoodFixture);
    const TPhotoOutcome plain = worker.Process({plainPath, folder / "plain.jpg"}, codes);
    ASSERT_EQ(plain.status, TPhotoStatus::Saved) << plain.reason;
    EXPECT_EQ(std::find(plain.hints.begin(), plain.hints.end(), notPlain), plain.hints.end());

    TFaceDetector faces{kProgramFolder};
    TFaceDetector eyes{kProgramFolder, kEyeCascadeFileName};
    TPhotoSession session(faces, eyes);
    ASSERT_TRUE(session.OpenFile(plainPath).Accepted());
    const THead head = session.Accepted().head;
    TRgbRaster photo = *session.Workspace().WorkingPhoto();
    const double w = head.Width(), h = head.bottom - head.top;
    for (const double side : {-1.0, 1.0})
        for (int bar = 0; bar < 3; ++bar) {
            const int x0 = static_cast<int>((side < 0 ? head.left : head.right) + side * (0.23 + 0.035 * bar) * w);
            for (int y = static_cast<int>(head.top + 0.25 * h); y < head.top + 0.45 * h; ++y)
                for (int x = x0; x < x0 + 0.02 * w; ++x) photo.SetPixel(x, y, {250, 250, 250});
        }
    test::WriteFile(folder / "lettering.jpg", EncodeJpeg(photo, 95));
    const TPhotoOutcome lettering = worker.Process({folder / "lettering.jpg", folder / "out.jpg"}, codes);
    ASSERT_EQ(lettering.status, TPhotoStatus::Saved) << lettering.reason;
    EXPECT_NE(lettering.verdict.tier, TTier::Ready);
    ASSERT_FALSE(lettering.hints.empty());
    EXPECT_EQ(lettering.hints.front(), notPlain);
}

// A refused crop is shown as it was judged, at thumbnail size, its sample points marked: red
// where the wall fails, green where it passes, as the window marks them.
TEST_F(BatchFolder, ARefusedCropShowsItsMarkedSamplePoints) {
    TBatchWorker worker(kProgramFolder);
    TTrailerCodes codes;
    TPhotoOptions keep;
    keep.keepResult = true;
    const TPhotoOutcome o =
        worker.Process({test::FixturePath("portrait.jpg"), folder / "out.jpg"}, codes, keep);
    ASSERT_EQ(o.status, TPhotoStatus::Refused);
    ASSERT_TRUE(o.result);
    const TRgbRaster thumbnail = DecodeJpeg(o.thumbnail);
    ASSERT_EQ(thumbnail.Size(), kThumbnailSize);
    const TFrameVerdict verdict = JudgeResult(*o.result);
    int failing = 0, passing = 0;
    for (const TSampleVerdict& p : verdict.points) {
        if (p.point.y < 10) continue;  // the corner squares overlap at thumbnail size
        const TPoint c = MarkCentre(p.point, o.result->Size(), thumbnail.Size());
        const TRgb seen = PixelAt(thumbnail, c.x, c.y);
        SCOPED_TRACE(std::to_string(p.point.x) + "," + std::to_string(p.point.y));
        if (p.fails) {
            ++failing;
            EXPECT_GT(seen.r, seen.g + 60);
            EXPECT_GT(seen.r, seen.b + 60);
        } else {
            ++passing;
            EXPECT_GT(seen.g, seen.r + 30);
            EXPECT_GT(seen.g, seen.b + 30);
        }
    }
    EXPECT_GT(failing, 0);
    EXPECT_GT(passing, 0);
}

// A photo without a face says why in the report.
TEST_F(BatchFolder, APhotoWithoutAFaceSaysWhy) {
    TBatchWorker worker(kProgramFolder);
    TTrailerCodes codes;
    const TPhotoOutcome o =
        worker.Process({test::FixturePath("no-face.jpg"), folder / "out.jpg"}, codes);
    ASSERT_EQ(o.status, TPhotoStatus::Refused);
    EXPECT_TRUE(o.reason.starts_with(kNoFaceMessage)) << o.reason;
    EXPECT_NE(o.reason.find("没有找到人脸"), std::string::npos) << o.reason;
    EXPECT_NE(o.reason.find("双眼"), std::string::npos) << o.reason;
}

// With --background blue the portrait before a grey studio wall, refused as it is, is saved on
// blue; its line says the background was replaced, with the result's thumbnail.
// A print shop's CMYK export of a good photo is saved by the batch like the photo itself, with the
// same words and nearly the same pixels.
TEST_F(BatchFolder, ACmykPhotoIsSavedLikeItsRgbTwin) {
    const TRgbRaster photo = DecodeJpeg(test::ReadFile(test::FixturePath(kGoodFixture)));
    test::WriteFile(folder / "rgb.jpg", EncodeJpeg(photo, 95));
    test::WriteFile(folder / "cmyk.jpg", test::EncodeInkJpeg(photo, test::TInkForm::Inverted, 95));
    std::atomic<bool> stop{false};
    const TBatchSummary summary = RunBatch(Request({folder}, folder / "out", 2), stop, {});
    const TPhotoOutcome& rgb = *ByName(summary).at("rgb.jpg");
    const TPhotoOutcome& cmyk = *ByName(summary).at("cmyk.jpg");
    ASSERT_EQ(rgb.status, TPhotoStatus::Saved) << rgb.reason;
    ASSERT_EQ(cmyk.status, TPhotoStatus::Saved) << cmyk.reason;
    EXPECT_EQ(cmyk.hints, rgb.hints);
    const TRgbRaster a = DecodeJpeg(test::ReadFile(folder / "out" / U("rgb_报名照.jpg")));
    const TRgbRaster b = DecodeJpeg(test::ReadFile(folder / "out" / U("cmyk_报名照.jpg")));
    ASSERT_EQ(a.Size(), b.Size());
    double difference = 0;
    for (std::int32_t y = 0; y < a.Height(); ++y)
        for (std::int32_t x = 0; x < a.Width() * 3; ++x)
            difference += std::abs(int{a.Row(y)[x]} - int{b.Row(y)[x]});
    EXPECT_LT(difference / (3.0 * a.Width() * a.Height()), 4.0);
}

TEST_F(BatchFolder, EveryPhotoOnTheColourAskedFor) {
    Copy("hopper.jpg", "灰墙.jpg");
    const fs::path out = folder / U("输出");
    std::atomic<bool> stop{false};
    const TBatchSummary own = RunBatch(Request({folder / U("灰墙.jpg")}, out, 1), stop, {});
    ASSERT_EQ(ByName(own).at("灰墙.jpg")->status, TPhotoStatus::Refused);  // as it is
    fs::remove_all(out);

    TBatchRequest request = Request({folder / U("灰墙.jpg")}, out, 1);
    request.background = TBackdrop::Blue;
    const TBatchSummary summary = RunBatch(request, stop, {});
    const TPhotoOutcome& photo = *ByName(summary).at("灰墙.jpg");
    ASSERT_EQ(photo.status, TPhotoStatus::Saved) << photo.reason;
    EXPECT_EQ(photo.replacedBackdrop, TBackdrop::Blue);
    // What was done is in the result column; the hints say only what to look at.
    for (const std::string& hint : photo.hints)
        EXPECT_EQ(hint.find("已换成"), std::string::npos) << hint;
    const fs::path saved = out / U("灰墙_报名照.jpg");
    ExpectCodedPhoto(saved);
    const TRgbRaster result = DecodeJpeg(test::ReadFile(saved));
    EXPECT_TRUE(BackgroundIsUniform(result));
    EXPECT_EQ(JudgeResult(result).borderClass, ColourClass::B);
    EXPECT_EQ(DecodeJpeg(photo.thumbnail).Size(), kThumbnailSize);
    const std::vector<std::uint8_t> csv = test::ReadFile(out / U("报告.csv"));
    EXPECT_NE(std::string(csv.begin(), csv.end()).find("\"" + StatusWords(photo) + "，已换背景\""),
              std::string::npos);
    const std::vector<std::uint8_t> html = test::ReadFile(out / U("报告.html"));
    EXPECT_NE(std::string(html.begin(), html.end()).find("已换背景"), std::string::npos);
}

TEST_F(BatchFolder, TwoHundredPhotosTwoHundredCodes) {
    const fs::path photos = folder / "photos";
    fs::create_directories(photos);
    for (int i = 0; i < 200; ++i) Copy(kGoodFixture, Numbered(i), photos);
    std::atomic<bool> stop{false};
    const TBatchSummary summary = RunBatch(Request({photos}, folder / "out", 8), stop);
    ASSERT_EQ(summary.exitStatus, kBatchAllSaved) << summary.message;
    std::set<std::string> digits;
    const auto first = test::ReadFile(summary.report.outcomes.front().output);
    const std::vector<std::uint8_t> jpeg(first.begin(), first.end() - 9);
    for (const TPhotoOutcome& o : summary.report.outcomes) {
        const auto bytes = test::ReadFile(o.output);
        digits.insert(std::string(bytes.end() - 9, bytes.end() - 1));
        // The same photo always gives the same JPEG.
        EXPECT_TRUE(std::equal(jpeg.begin(), jpeg.end(), bytes.begin(), bytes.end() - 9));
    }
    EXPECT_EQ(digits.size(), 200u);  // no two photos share their eight random digits
    EXPECT_EQ(summary.workers, 8);
}

TEST_F(BatchFolder, ExistingResultsAreSkippedUnlessOverwritten) {
    Copy(kGoodFixture, "a.jpg");
    const std::vector<std::uint8_t> photo = test::ReadFile(folder / "a.jpg");
    Copy(kGoodFixture, "b.jpg");
    const fs::path out = folder / "out";
    fs::create_directories(out);
    test::WriteFile(out / U("a_报名照.jpg"), {'o', 'l', 'd'});
    std::atomic<bool> stop{false};
    TBatchSummary summary = RunBatch(Request({folder / "a.jpg", folder / "b.jpg"}, out), stop);
    EXPECT_EQ(summary.exitStatus, kBatchNeedsAttention);
    auto found = ByName(summary);
    EXPECT_EQ(found.at("a.jpg")->status, TPhotoStatus::Skipped);
    EXPECT_EQ(found.at("a.jpg")->reason, kOutputExistsReason);
    EXPECT_EQ(test::ReadFile(out / U("a_报名照.jpg")), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(found.at("b.jpg")->status, TPhotoStatus::Saved);

    TBatchRequest again = Request({folder / "a.jpg", folder / "b.jpg"}, out);
    again.overwrite = true;
    summary = RunBatch(again, stop);
    EXPECT_EQ(summary.exitStatus, kBatchAllSaved);
    ExpectCodedPhoto(out / U("a_报名照.jpg"));
    // The inputs are never touched.
    EXPECT_EQ(test::ReadFile(folder / "a.jpg"), photo);
}

// With --overwrite a link in the output folder under a result's or a report's name is replaced
// by the file, never written through: not another photo, not a file elsewhere, not outside.
TEST_F(BatchFolder, OverwriteReplacesLinksInTheOutputFolderNeverWhatTheyLeadTo) {
    Copy(kGoodFixture, "a.jpg");
    Copy(kGoodFixture, "b.jpg");
    const std::vector<std::uint8_t> photo = test::ReadFile(folder / "b.jpg");
    const fs::path out = folder / "out";
    fs::create_directories(out);
    fs::create_directories(folder / "elsewhere");
    test::WriteFile(folder / "thesis.txt", {'t', 'h', 'e', 's', 'i', 's'});
    std::error_code linkError;
    fs::create_symlink("../thesis.txt", out / U("a_报名照.jpg"), linkError);
    if (linkError) GTEST_SKIP() << "no links here: " << linkError.message();
    fs::create_symlink(folder / "elsewhere" / "new.jpg", out / U("b_报名照.jpg"));
    fs::create_symlink("../b.jpg", out / U("报告.html"));
    fs::create_symlink("../elsewhere/report.csv", out / U("报告.csv"));
    TBatchRequest request = Request({folder / "a.jpg", folder / "b.jpg"}, out);
    request.overwrite = true;
    std::atomic<bool> stop{false};
    const TBatchSummary summary = RunBatch(request, stop);
    EXPECT_EQ(summary.exitStatus, kBatchAllSaved) << summary.message;
    EXPECT_EQ(test::ReadFile(folder / "thesis.txt"),
              (std::vector<std::uint8_t>{'t', 'h', 'e', 's', 'i', 's'}));
    EXPECT_EQ(test::ReadFile(folder / "b.jpg"), photo);
    EXPECT_TRUE(fs::is_empty(folder / "elsewhere"));
    for (const char* name : {"a_报名照.jpg", "b_报名照.jpg", "报告.html", "报告.csv"})
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out / U(name)))) << name;
    ExpectCodedPhoto(out / U("a_报名照.jpg"));
}

// A second run in the same folder lists what the first saved as far as it can be read back,
// and keeps the first run's report beside its own.
TEST_F(BatchFolder, ASecondRunListsTheResultsOfTheFirstAndKeepsItsReport) {
    Copy(kGoodFixture, "a.jpg");
    const fs::path out = folder / "out";
    std::atomic<bool> stop{false};
    const TBatchSummary first = RunBatch(Request({folder / "a.jpg"}, out), stop);
    ASSERT_EQ(first.exitStatus, kBatchAllSaved);
    const auto firstReport = test::ReadFile(out / U("报告.html"));
    const auto saved = test::ReadFile(out / U("a_报名照.jpg"));
    const std::string code(saved.end() - 9, saved.end());

    const TBatchSummary second = RunBatch(Request({folder / "a.jpg"}, out), stop);
    ASSERT_EQ(second.report.outcomes.size(), 1u);
    const TPhotoOutcome& o = second.report.outcomes[0];
    EXPECT_EQ(o.status, TPhotoStatus::Skipped);
    EXPECT_EQ(o.code, code);
    const auto csv = test::ReadFile(out / U("报告.csv"));
    const std::string text(csv.begin(), csv.end());
    EXPECT_NE(text.find("\"" + std::to_string(saved.size()) + "\",\"" + code + "\""),
              std::string::npos)
        << text;
    EXPECT_EQ(test::ReadFile(out / U("报告-1.html")), firstReport);
    EXPECT_TRUE(fs::exists(out / U("报告-1.csv")));
}

// A second run into the same folder (one late photo added): every result it skips keeps the
// tier, the hints and the picture the first run gave it, and so does a third.
TEST_F(BatchFolder, ASecondRunKeepsWhatWasKnownOfEachResult) {
    const fs::path photos = folder / U("三年二班");
    fs::create_directories(photos);
    // Saved, with dark glasses over the eyes: a look.
    {
        TRgbRaster glasses = DecodeJpeg(test::ReadFile(test::FixturePath(kGoodFixture)));
        TFaceDetector faces(CORVANTIS_CASCADE_DIR);
        const TFaceBox face = *LargestFace(*faces.FindFaces(glasses));
        for (int y = face.y + face.height * 32 / 100; y < face.y + face.height * 44 / 100; ++y)
            for (int x = face.x + face.width * 20 / 100; x < face.x + face.width * 80 / 100; ++x) {
                const int percent = (x - face.x) * 100 / face.width;
                if (percent < 46 || percent >= 54) glasses.SetPixel(x, y, {18, 18, 22});
            }
        test::WriteFile(photos / U("看.jpg"), EncodeJpeg(glasses, 95));
    }
    Copy(kGoodFixture, "好.jpg", photos);
    const fs::path out = folder / U("报名照");
    std::atomic<bool> stop{false};
    const TBatchSummary first = RunBatch(Request({photos}, out), stop);
    const TPhotoOutcome was = *ByName(first).at("看.jpg");
    ASSERT_EQ(was.status, TPhotoStatus::Saved) << was.reason;
    ASSERT_EQ(GroupOf(was), TRowGroup::Look);
    ASSERT_FALSE(was.hints.empty());

    Copy("no-face.jpg", "迟交.jpg", photos);
    for (int run = 2; run <= 3; ++run) {
        SCOPED_TRACE(run);
        const TBatchSummary again = RunBatch(Request({photos}, out), stop);
        const auto found = ByName(again);
        const TPhotoOutcome& kept = *found.at("看.jpg");
        EXPECT_EQ(kept.status, TPhotoStatus::Skipped);
        EXPECT_EQ(kept.earlierTier, TTier::Look);
        EXPECT_EQ(GroupOf(kept), TRowGroup::Look);
        EXPECT_EQ(kept.hints, was.hints);
        EXPECT_EQ(kept.notes, was.notes);
        EXPECT_EQ(GroupOf(*found.at("好.jpg")), TRowGroup::Ready);
        EXPECT_EQ(GroupOf(*found.at("迟交.jpg")), TRowGroup::NewPhoto);
        // The picture is the result saved, as the first report showed it.
        EXPECT_EQ(kept.thumbnail, ThumbnailOfJpegFile(was.output));
        EXPECT_EQ(DecodeJpeg(kept.thumbnail).Size(), kThumbnailSize);
        const auto html = test::ReadFile(out / U("报告.html"));
        const std::string page(html.begin(), html.end());
        EXPECT_NE(page.find("<li>" + was.hints.front() + "</li>"), std::string::npos);
    }
    EXPECT_TRUE(fs::exists(out / U("报告-2.csv")));
}

// A photo whose bytes are an earlier one's is said to be that photo and not saved again; a photo
// of the same size with other bytes is a photo of its own.
TEST_F(BatchFolder, TheSamePhotoTwiceIsSavedOnce) {
    const fs::path photos = folder / U("班");
    fs::create_directories(photos);
    std::vector<std::uint8_t> photo = test::ReadFile(test::FixturePath(kGoodFixture));
    photo.push_back('y');  // behind the picture's end
    test::WriteFile(photos / U("王芳.jpg"), photo);
    test::WriteFile(photos / U("王芳2.jpg"), photo);
    photo.back() = 'x';
    test::WriteFile(photos / U("李明.jpg"), photo);
    ASSERT_EQ(fs::file_size(photos / U("李明.jpg")), fs::file_size(photos / U("王芳.jpg")));
    const fs::path out = folder / U("报名照");
    std::atomic<bool> stop{false};
    const TBatchSummary summary = RunBatch(Request({photos}, out), stop);
    const auto found = ByName(summary);
    const TPhotoOutcome& repeat = *found.at("王芳2.jpg");
    EXPECT_EQ(repeat.status, TPhotoStatus::Skipped);
    EXPECT_EQ(repeat.reason, "与 王芳.jpg 是同一张照片");
    EXPECT_EQ(GroupOf(repeat), TRowGroup::Look);
    EXPECT_FALSE(repeat.thumbnail.empty());
    EXPECT_FALSE(fs::exists(out / U("王芳2_报名照.jpg")));
    EXPECT_EQ(found.at("王芳.jpg")->status, TPhotoStatus::Saved);
    EXPECT_TRUE(found.at("李明.jpg")->sameAs.empty());
    const auto csv = test::ReadFile(out / U("报告.csv"));
    EXPECT_NE(std::string(csv.begin(), csv.end()).find("\"王芳2\",\"请看一眼\",\"\",\"与 王芳.jpg 是同一张照片\""),
              std::string::npos);
}

// Three photos of one content among others: each repeat names the first.
TEST_F(BatchFolder, RepeatsNameTheFirstOfTheirContent) {
    const std::pair<const char*, std::vector<std::uint8_t>> files[] = {
        {"a.jpg", {1, 2, 3, 4}}, {"b.jpg", {1, 2, 3, 5}}, {"c.jpg", {1, 2, 3, 4}},
        {"d.jpg", {1, 2, 3}},    {"e.jpg", {1, 2, 3, 4}}, {"f.jpg", {1, 2, 3, 5}},
    };
    std::vector<TPhotoJob> jobs;
    for (const auto& [name, bytes] : files) {
        test::WriteFile(folder / name, bytes);
        jobs.push_back({folder / name, folder / "out" / name});
    }
    jobs.push_back({folder / "gone.jpg", folder / "out" / "gone.jpg"});
    MarkRepeats(jobs);
    std::vector<std::string> sameAs;
    for (const TPhotoJob& job : jobs) sameAs.push_back(job.sameAs.empty() ? "" : Name(job.sameAs));
    EXPECT_EQ(sameAs, (std::vector<std::string>{"", "", "a.jpg", "", "a.jpg", "b.jpg", ""}));
}

#ifndef _WIN32
// A name that is no valid text (GBK from a ZIP made on a Chinese Windows), control characters in
// a name: every text made of them shows them, \xNN for the bytes that cannot be read, pictures
// for the controls; and nothing a progress callback throws ends the program.
TEST_F(BatchFolder, NamesThatAreNoTextAreShownAndNothingEndsTheProgram) {
    const fs::path gbk = folder / "\xD5\xC5\xC8\xFD.jpg";  // 张三
    const fs::path control = folder / "a\nb.jpg";
    test::WriteFile(gbk, std::vector<std::uint8_t>(100, 'x'));
    test::WriteFile(control, std::vector<std::uint8_t>(100, 'y'));
    std::vector<std::string> lines;
    TBatchCallbacks callbacks;
    callbacks.progress = [&](const TBatchProgress& p, const TPhotoOutcome& o) {
        lines.push_back(ProgressPlainLine(p, o));
        throw std::runtime_error("shown nowhere");
    };
    std::atomic<bool> stop{false};
    const TBatchSummary summary = RunBatch(Request({folder}, folder / "out", 1), stop, callbacks);
    ASSERT_EQ(summary.report.outcomes.size(), 2u);
    EXPECT_EQ(CountOutcomes(summary.report.outcomes).refused, 2u);
    const auto csv = test::ReadFile(folder / "out" / U("报告.csv"));
    const auto html = test::ReadFile(folder / "out" / U("报告.html"));
    ASSERT_EQ(lines.size(), 2u);
    // The progress and the reports show its bytes, so that two such names never look alike.
    const std::pair<std::string, const char*> shown[] = {
        {lines[0] + lines[1], "\\xD5\\xC5\\xC8\\xFD.jpg"},
        {std::string(csv.begin(), csv.end()), "\\xD5\\xC5\\xC8\\xFD.jpg"},
        {std::string(html.begin(), html.end()), "\\xD5\\xC5\\xC8\\xFD.jpg"},
    };
    for (const auto& [text, name] : shown) {
        EXPECT_EQ(VisibleText(text).size(), VisibleText(VisibleText(text)).size());
        EXPECT_NE(text.find(name), std::string::npos) << name;
        EXPECT_EQ(text.find("\xD5\xC5"), std::string::npos);
        EXPECT_NE(text.find("a␊b.jpg"), std::string::npos);
        EXPECT_EQ(text.find("a\nb.jpg"), std::string::npos);
    }
    // The results' names keep the bytes: each file is its photo's own.
    std::vector<std::string> starts;
    for (const TPhotoOutcome& o : summary.report.outcomes)
        starts.push_back(o.output.filename().native().substr(0, 4));
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts, (std::vector<std::string>{"a\nb_", "\xD5\xC5\xC8\xFD"}));
}

// Closing the terminal (SIGHUP) or being asked to end (SIGTERM) stops the batch as Ctrl+C does:
// the program goes on to write its report.
class BatchSignals : public ::testing::TestWithParam<int> {};
TEST_P(BatchSignals, StopTheBatchAsCtrlCDoes) {
    const pid_t child = ::fork();
    if (child == 0) {
        static std::atomic<bool> stop{false};
        StopOnInterrupt(stop);
        ::raise(GetParam());
        ::_exit(stop ? 0 : 3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
INSTANTIATE_TEST_SUITE_P(Signals, BatchSignals, ::testing::Values(SIGINT, SIGTERM, SIGHUP));
#endif

TEST_F(BatchFolder, StoppedBatchFinishesWhatIsInProgressAndReportsIt) {
    for (int i = 0; i < 12; ++i) Copy(kGoodFixture, Numbered(i));
    std::atomic<bool> stop{false};
    TBatchCallbacks callbacks;
    callbacks.progress = [&](const TBatchProgress& p, const TPhotoOutcome&) {
        if (p.done == 2) stop = true;  // Ctrl+C
    };
    const TBatchSummary summary = RunBatch(Request({folder}, folder / "out", 2), stop, callbacks);
    EXPECT_EQ(summary.exitStatus, kBatchNeedsAttention);
    const TReportCounts counts = CountOutcomes(summary.report.outcomes);
    EXPECT_GE(counts.saved, 2u);
    EXPECT_LE(counts.saved, 4u);  // at most the photos already in progress besides
    EXPECT_EQ(counts.saved + counts.notProcessed, 12u);
    EXPECT_TRUE(summary.report.stopped);
    std::size_t results = 0;
    for (const auto& name : Listing(folder / "out"))
        results += name.find("_报名照") != std::string::npos;
    EXPECT_EQ(results, counts.saved);
    EXPECT_TRUE(fs::exists(folder / "out" / U("报告.html")));
    EXPECT_TRUE(NoPartFiles(folder / "out"));
}

// The room kept for the report outlasts any pause: saves in the folder take files a minute old
// with a replacement's name for leftovers of killed saves, and the reserve is none of them.
TEST_F(BatchFolder, RoomForTheReportIsKeptAsLongAsTheBatchRuns) {
    for (int i = 0; i < 3; ++i) Copy(kGoodFixture, Numbered(i));
    const fs::path out = folder / "out";
    auto ours = [&] {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(out))
            if (Name(entry.path()).rfind(".corvantis-", 0) == 0) found.push_back(entry.path());
        return found;
    };
    std::vector<std::uintmax_t> reserved;  // bytes held, as each photo's progress is reported
    TBatchCallbacks callbacks;
    callbacks.progress = [&](const TBatchProgress&, const TPhotoOutcome&) {
        std::uintmax_t bytes = 0;
        for (const fs::path& path : ours()) {
            std::error_code error;
            bytes += fs::file_size(path, error);
            // The batch suspended for two minutes (Ctrl+Z, the laptop asleep); on Windows the
            // reserve is held open and its time cannot be set, nor can it be removed.
            fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(2),
                                error);
        }
        reserved.push_back(bytes);
    };
    std::atomic<bool> stop{false};
    const TBatchSummary summary = RunBatch(Request({folder}, out, 1), stop, callbacks);
    EXPECT_EQ(summary.exitStatus, kBatchAllSaved);
    ASSERT_EQ(reserved.size(), 3u);
    for (const std::uintmax_t bytes : reserved)
        EXPECT_GE(bytes, ReportReserveBytes(CollectJobs({folder}, out, false)));
    EXPECT_TRUE(ours().empty());  // and gone when the report was written
    EXPECT_TRUE(summary.reportFiles.html);
}

TEST_F(BatchFolder, NothingToDoLeavesNothingBehind) {
    Copy(kGoodFixture, "a.jpg");
    std::atomic<bool> stop{false};
    struct Case {
        const char* name;
        TBatchRequest request;
        std::string message;
    };
    test::WriteFile(folder / "file", {'x'});
    TBatchRequest noDetector = Request({folder / "a.jpg"}, folder / "out1");
    noDetector.programFolder = folder / "nowhere";
    fs::create_directories(folder / "empty");
    const Case cases[] = {
        {"no inputs", Request({}, folder / "out0"), "请给出要处理的照片或文件夹"},
        {"output is a file", Request({folder / "a.jpg"}, folder / "file"), "输出位置不是文件夹"},
        {"output below a file", Request({folder / "a.jpg"}, folder / "file" / "out"),
         "不能建立输出文件夹"},
        {"no detection files", noDetector, MissingDetectionFileMessage(kCascadeFileName)},
        {"no photos", Request({folder / "empty"}, folder / "out2"), "没有找到要处理的JPG照片"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TBatchSummary summary = RunBatch(c.request, stop);
        EXPECT_EQ(summary.exitStatus, kBatchNothingDone);
        EXPECT_EQ(summary.message.substr(0, c.message.size()), c.message);
        EXPECT_TRUE(summary.report.outcomes.empty());
    }
    EXPECT_EQ(Listing(folder), (std::vector<std::string>{"a.jpg", "empty", "file"}));
}

#ifndef _WIN32
// A tmpfs mounted for the test (as root); false where that is not allowed.
bool MountTiny(const fs::path& where, const char* options) {
    fs::create_directories(where);
    return ::mount("tmpfs", where.c_str(), "tmpfs", 0, options) == 0;
}

TEST_F(BatchFolder, ReadOnlyOutputFolderIsRefusedAtOnce) {
    const fs::path out = folder / "ro";
    if (!MountTiny(out, "size=64k")) GTEST_SKIP() << "cannot mount a file system here";
    ::mount("tmpfs", out.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k");
    Copy(kGoodFixture, "a.jpg");
    std::atomic<bool> stop{false};
    const TBatchSummary summary = RunBatch(Request({folder / "a.jpg"}, out), stop);
    const bool emptyAfter = fs::is_empty(out);
    ::umount(out.c_str());
    EXPECT_EQ(summary.exitStatus, kBatchNothingDone);
    EXPECT_EQ(summary.message.rfind("输出文件夹不能写入", 0), 0u) << summary.message;
    EXPECT_TRUE(emptyAfter);
}

TEST_F(BatchFolder, FullOutputFolderStillGetsEveryLineAndNoHalfFile) {
    const fs::path out = folder / "full";
    if (!MountTiny(out, "size=320k")) GTEST_SKIP() << "cannot mount a file system here";
    for (int i = 0; i < 24; ++i) Copy(kGoodFixture, Numbered(i));
    std::atomic<bool> stop{false};
    const TBatchSummary summary = RunBatch(Request({folder}, out, 3), stop);
    const std::vector<std::string> left = Listing(out);
    std::vector<std::vector<std::uint8_t>> saved;
    for (const TPhotoOutcome& o : summary.report.outcomes)
        if (o.status == TPhotoStatus::Saved) saved.push_back(test::ReadFile(o.output));
    const auto csv = test::ReadFile(out / U("报告.csv"));
    const bool reports = fs::exists(out / U("报告.html"));
    const bool clean = NoPartFiles(out);
    ::umount(out.c_str());

    EXPECT_EQ(summary.exitStatus, kBatchNeedsAttention);
    const TReportCounts counts = CountOutcomes(summary.report.outcomes);
    EXPECT_GT(counts.saved, 0u);
    EXPECT_GT(counts.failed, 0u);
    EXPECT_EQ(counts.saved + counts.failed, 24u);
    for (const TPhotoOutcome& o : summary.report.outcomes)
        if (o.status == TPhotoStatus::Failed) {
            EXPECT_EQ(o.reason, std::string(kSaveFailedReason) + SystemErrorText(ENOSPC));
        }
    for (const auto& bytes : saved)
        EXPECT_EQ(DammCheckDigit(std::string(bytes.end() - 9, bytes.end())), '0');
    EXPECT_TRUE(reports);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 25);  // every photo has its line
    EXPECT_TRUE(clean);
    EXPECT_EQ(left.size(), counts.saved + 2);
}

// The program itself, its output going into a pipe: what it says, and its exit status.
struct TProgramRun {
    int status = -1;
    std::string output;
};

// Runs corvantis-batch with these arguments; onLine sees each line as it comes.
TProgramRun RunProgram(const std::vector<std::string>& arguments,
                       const std::function<void(pid_t, const std::string&)>& onLine = {}) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::dup2(pipeEnds[1], STDERR_FILENO);
        ::close(pipeEnds[0]);
        std::vector<char*> argv = {const_cast<char*>(CORVANTIS_BATCH_PROGRAM)};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    TProgramRun run;
    std::string line;
    char c;
    while (::read(pipeEnds[0], &c, 1) == 1) {
        run.output += c;
        if (c != '\n') {
            line += c;
            continue;
        }
        if (onLine) onLine(child, line);
        line.clear();
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST_F(BatchFolder, ProgramSaysEachPhotoOnALineAndExitsAsTheBatchWent) {
    Copy(kGoodFixture, "好.jpg", folder / "class");
    const std::string out = PathToUtf8(folder / "out");
    TProgramRun run = RunProgram({"--out", out, PathToUtf8(folder / "class")});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("1/1 可以上传 "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("共 1 张照片：可以上传 1 张。"), std::string::npos);
    ExpectCodedPhoto(folder / "out" / U("好_报名照.jpg"));

    Copy("no-face.jpg", "风景.jpg", folder / "class");
    run = RunProgram({"--out", out, "--overwrite", "--jobs", "1", PathToUtf8(folder / "class")});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("需要新照片 " + PathToUtf8(folder / "class" / U("风景.jpg")) + "：" +
                              kNoFaceMessage),
              std::string::npos)
        << run.output;
    run = RunProgram({"--quiet", "--out", out, PathToUtf8(folder / "class")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output.find("1/2"), std::string::npos);  // quiet: no progress

    run = RunProgram({"--jobs", "0", "x"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("用法"), std::string::npos);
    run = RunProgram({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("--overwrite"), std::string::npos);
}

// A folder given without recursion whose subfolders hold photos says so: in the report, on the
// console, and from the window without the console's option.
TEST_F(BatchFolder, SubfoldersLeftOutAreNamed) {
    const fs::path photos = folder / U("三年二班");
    Copy(kGoodFixture, "王芳.jpg", photos);
    Copy(kGoodFixture, "1.jpg", photos / U("补交"));
    Copy(kGoodFixture, "2.jpg", photos / U("补交"));
    Copy(kGoodFixture, "3.jpg", photos / U("补交") / U("更早"));
    Copy(kGoodFixture, "旧_报名照.jpg", photos / U("结果"));  // a result is no photo
    fs::create_directories(photos / U("空"));
    test::WriteFile(photos / U("空") / "notes.txt", {'x'});
    EXPECT_EQ(LeftOutFolders({photos}, false),
              (std::vector<TLeftOutFolder>{{photos / U("补交"), U("补交"), 3}}));
    EXPECT_TRUE(LeftOutFolders({photos}, true).empty());
    EXPECT_TRUE(LeftOutFolders({photos / U("王芳.jpg")}, false).empty());

    const std::string line = "子文件夹 补交 中有 3 张照片没有处理；要处理请加 --recursive";
    TProgramRun run = RunProgram({"--out", PathToUtf8(folder / "out"), PathToUtf8(photos)});
    EXPECT_NE(run.output.find(line + "\n"), std::string::npos) << run.output;
    const auto html = test::ReadFile(folder / "out" / U("报告.html"));
    EXPECT_NE(std::string(html.begin(), html.end()).find(line), std::string::npos);

    // From the window: the same, without the option; no option anywhere in its report.
    Copy("portrait.jpg", "墙.jpg", photos);  // refused for its wall: the advice names no option
    TBatchRequest request = Request({photos}, folder / "window");
    request.audience = TBatchAudience::Window;
    std::atomic<bool> stop{false};
    const TBatchSummary summary = RunBatch(request, stop);
    ASSERT_EQ(summary.report.leftOut.size(), 1u);
    ASSERT_EQ(ByName(summary).at("墙.jpg")->status, TPhotoStatus::Refused);
    const auto page = test::ReadFile(folder / "window" / U("报告.html"));
    const std::string text(page.begin(), page.end());
    EXPECT_NE(text.find("子文件夹 补交 中有 3 张照片没有处理；要处理请在批量处理中选择包括子文件夹"),
              std::string::npos);
    EXPECT_EQ(text.find("--"), std::string::npos);
}

TEST_F(BatchFolder, CtrlCStopsAfterThePhotosInProgressAndWritesTheReport) {
    // Photos without a face: each takes the whole face search.
    const TRgbRaster scene = DecodeJpeg(test::ReadFile(test::FixturePath("no-face.jpg")));
    const std::vector<std::uint8_t> photo = EncodeJpeg(Resample(scene, 2000, 1500), 90);
    fs::create_directories(folder / "class");
    for (int i = 0; i < 30; ++i) {
        std::vector<std::uint8_t> own = photo;
        own.push_back(static_cast<std::uint8_t>(i));  // after the picture: no two the same file
        test::WriteFile(folder / "class" / Numbered(i), own);
    }
    bool interrupted = false;
    const TProgramRun run = RunProgram(
        {"--jobs", "2", "--out", PathToUtf8(folder / "out"), PathToUtf8(folder / "class")},
        [&](pid_t child, const std::string& line) {
            if (!interrupted && line.rfind("1/30 ", 0) == 0) {
                ::kill(child, SIGINT);
                interrupted = true;
            }
        });
    ASSERT_TRUE(interrupted) << run.output;
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("正在停止"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("已中断，未处理"), std::string::npos) << run.output;
    // The photos finished, each a line "n/30 ...": those before the batch said it was stopping,
    // and after it only what the two jobs had begun when Ctrl+C came, whenever that was.
    const std::size_t stopping = run.output.find("正在停止");
    ASSERT_NE(stopping, std::string::npos) << run.output;
    auto finishedLines = [](const std::string& text) {
        std::istringstream lines(text);
        std::size_t count = 0;
        for (std::string line; std::getline(lines, line);) {
            const std::size_t number = line.find_first_not_of("0123456789");
            count += number > 0 && number != std::string::npos &&
                     line.compare(number, 4, "/30 ") == 0;
        }
        return count;
    };
    const std::size_t finished = finishedLines(run.output);
    EXPECT_GE(finished, 1u);
    EXPECT_LE(finishedLines(run.output.substr(stopping)), 2u) << run.output;
    const auto csv = test::ReadFile(folder / "out" / U("报告.csv"));
    const auto lines = std::count(csv.begin(), csv.end(), '\n');
    EXPECT_EQ(static_cast<std::size_t>(lines), 1 + finished) << run.output;  // and the header
    EXPECT_TRUE(NoPartFiles(folder / "out"));
}
#endif

// What the window's status line says once a batch ends: the photos saved, those still to do
// (refused, failed, skipped, or never reached when stopped), and where the report is.
// A folder in the user's home, as each system writes it.
#ifdef _WIN32
const std::string kHome = "C:/Users/user";
#else
const std::string kHome = "/home/user";
#endif
// A path as the window shows it: with the system's separators.
std::string Shown(const std::string& utf8) {
    fs::path path = U(utf8);
    return PathToUtf8(path.make_preferred());
}

TEST(WindowWords, BatchDoneTextCountsWhatWasDoneAndNamesTheReport) {
    const auto summary = [](std::vector<TPhotoStatus> statuses, bool stopped, bool report) {
        TBatchSummary s;
        for (const TPhotoStatus status : statuses) {
            TPhotoOutcome o;
            o.status = status;
            s.report.outcomes.push_back(o);
        }
        s.report.stopped = stopped;
        if (report) s.reportHtml = U(kHome + "/报名照/报告.html");
        return s;
    };
    using S = TPhotoStatus;
    EXPECT_EQ(BatchDoneText(summary({S::Saved, S::Saved}, false, true)),
              "批量处理：已保存 2 张，全部可以上传；报告：" + Shown(kHome + "/报名照/报告.html"));
    EXPECT_EQ(BatchDoneText(summary({S::Saved, S::Refused, S::Failed, S::Skipped}, false, true)),
              "批量处理：已保存 1 张，3 张需要处理；报告：" + Shown(kHome + "/报名照/报告.html"));
    EXPECT_EQ(BatchDoneText(summary({S::Saved, S::NotProcessed, S::NotProcessed}, true, true)),
              "批量处理已停止：已保存 1 张，2 张需要处理；报告：" + Shown(kHome + "/报名照/报告.html"));
    // A report that could not be written is not named; a batch that did nothing says nothing.
    EXPECT_EQ(BatchDoneText(summary({S::Saved}, false, false)),
              "批量处理：已保存 1 张，全部可以上传");
    EXPECT_EQ(BatchDoneText(summary({}, false, false)), "");
}

TEST(WindowWords, ConfirmTextNamesTheWholeFolder) {
    EXPECT_EQ(BatchConfirmText(997, U(kHome + "/三年二班/../报名照")),
              "将把 997 张照片的报名照和报告保存到：" + Shown(kHome + "/报名照"));
#ifndef _WIN32
    EXPECT_EQ(BatchConfirmText(3, "/"), "将把 3 张照片的报名照和报告保存到：/");
#endif
    // A relative folder is shown from the root.
    EXPECT_EQ(BatchConfirmText(1, "out"), "将把 1 张照片的报名照和报告保存到：" +
                                              PathToUtf8(std::filesystem::current_path() / "out"));
}

}  // namespace
}  // namespace corvantis
