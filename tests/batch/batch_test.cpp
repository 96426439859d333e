// The batch: its command line, the photos it takes, the memory and the codes of its photos in
// parallel, its report, and whole batches of good, refused and hostile files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <set>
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
        folder = test::TempFolder() / U(std::string("批量-") + info->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(folder, error);
    }
    fs::path Copy(const std::string& fixture, const std::string& name, const fs::path& into = {}) {
        const fs::path target = (into.empty() ? folder : into) / U(name);
        fs::create_directories(target.parent_path());
        fs::copy_file(test::FixturePath(fixture), target, fs::copy_options::overwrite_existing);
        return target;
    }
    void Touch(const fs::path& path) { test::WriteFile(path, {'x'}); }
    std::vector<std::string> Listing(const fs::path& where) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(where)) names.push_back(Name(entry.path()));
        std::sort(names.begin(), names.end());
        return names;
    }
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
    std::vector<std::uint8_t> withApp(baseline.begin(), baseline.begin() + 2);
    const std::size_t appLength = 60000;
    withApp.insert(withApp.end(),
                   {0xFF, 0xE1, std::uint8_t(appLength >> 8), std::uint8_t(appLength & 255)});
    withApp.resize(withApp.size() + appLength - 2, 0xAB);
    withApp.insert(withApp.end(), baseline.begin() + 2, baseline.end());
    const auto fixture = test::ReadFile(test::FixturePath("portrait.jpg"));
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::optional<TSize> expected;
    };
    const Case cases[] = {
        {"baseline", baseline, TSize{321, 123}},
        {"behind an APP segment", withApp, TSize{321, 123}},
        {"a photo", fixture, DecodeJpeg(fixture).Size()},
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
              (TSize{100, 1}));
    const auto jpeg = ThumbnailOfJpegFile(test::FixturePath("hopper.jpg"));
    ASSERT_FALSE(jpeg.empty());
    const TSize full = DecodeJpeg(test::ReadFile(test::FixturePath("hopper.jpg"))).Size();
    const TSize thumb = DecodeJpeg(jpeg).Size();
    EXPECT_TRUE(thumb.width == 100 || thumb.height == 140);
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
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto small = std::async(std::launch::async, [&] { return budget.Acquire(10, go); });
    EXPECT_EQ(small.wait_for(std::chrono::milliseconds(150)), std::future_status::timeout);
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
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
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
                      std::vector<std::string> hints = {}) {
    TPhotoOutcome o;
    o.input = U(name);
    o.output = U("out") / U(PathToUtf8(U(name).stem()) + "_报名照.jpg");
    o.status = status;
    o.reason = std::move(reason);
    o.hints = std::move(hints);
    if (status == TPhotoStatus::Saved) {
        o.quality = 96;
        o.jpegBytes = 28000;
        o.code = "123456785";
    }
    o.thumbnail = ThumbnailJpeg(test::SolidRaster(200, 280, {30, 60, 200}));
    return o;
}

TBatchReport SampleReport() {
    TBatchReport report;
    report.outFolder = U("out");
    report.startedAt = "2024-05-01 08:00:00";
    report.outcomes = {
        Outcome("好.jpg", TPhotoStatus::Saved),
        Outcome("<script>alert(1)</script>.jpg", TPhotoStatus::Refused, kNoFaceMessage),
        Outcome("提示.jpg", TPhotoStatus::Saved, {}, {"照片不够清晰"}),
        Outcome("=cmd|' /C calc'!A0.jpg", TPhotoStatus::Skipped, kOutputExistsReason),
        Outcome("满.jpg", TPhotoStatus::Failed, "保存失败：No space left on device"),
        Outcome("未.jpg", TPhotoStatus::NotProcessed, kNotProcessedReason),
    };
    return report;
}

TEST(BatchReport, NeedsAttentionFirst) {
    const TBatchReport report = SampleReport();
    std::vector<std::string> order;
    for (const TPhotoOutcome* o : AttentionOrder(report.outcomes))
        order.push_back(PathToUtf8(o->input));
    EXPECT_EQ(order, (std::vector<std::string>{"<script>alert(1)</script>.jpg", "满.jpg",
                                               "=cmd|' /C calc'!A0.jpg", "提示.jpg", "好.jpg"}));
    EXPECT_EQ(SummaryText(report),
              "共 6 张照片：已保存 2 张（其中 1 张请看提示），不合格 1 张，保存失败 1 张，跳过 1 "
              "张，已中断，未处理 1 张。");
}

TEST(BatchReport, HtmlIsOneSelfContainedPageWithoutScript) {
    const std::string html = ReportHtml(SampleReport());
    EXPECT_EQ(html.find("<script"), std::string::npos);
    // The name "script>.jpg" in the folder "<script>alert(1)<", both shown as text.
    EXPECT_NE(html.find("script&gt;.jpg<br><span class=\"folder\">&lt;script&gt;alert(1)&lt;<"),
              std::string::npos);
    EXPECT_EQ(html.find("http"), std::string::npos);  // nothing fetched from anywhere
    // Every finished photo a row with its thumbnail inside the page; the one never started none.
    std::size_t rows = 0, images = 0;
    for (std::size_t at = html.find("<tr class="); at != std::string::npos;
         at = html.find("<tr class=", at + 1))
        ++rows;
    for (std::size_t at = html.find("src=\"data:image/jpeg;base64,"); at != std::string::npos;
         at = html.find("src=\"data:image/jpeg;base64,", at + 1))
        ++images;
    EXPECT_EQ(rows, 5u);
    EXPECT_EQ(images, 5u);
    EXPECT_EQ(html.find("未.jpg"), std::string::npos);
    EXPECT_NE(html.find("<a href=\"%E5%A5%BD_%E6%8A%A5%E5%90%8D%E7%85%A7.jpg\">"),
              std::string::npos);
    EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
    // Without thumbnails (a full disk) the same rows, no pictures.
    const std::string compact = ReportHtml(SampleReport(), false);
    EXPECT_EQ(compact.find("data:image"), std::string::npos);
    EXPECT_NE(compact.find("满.jpg"), std::string::npos);
}

TEST(BatchReport, CsvForASpreadsheet) {
    const std::string csv = ReportCsv(SampleReport());
    ASSERT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
    std::vector<std::string> lines;
    for (std::size_t from = 3, end; (end = csv.find("\r\n", from)) != std::string::npos;
         from = end + 2)
        lines.push_back(csv.substr(from, end - from));
    ASSERT_EQ(lines.size(), 6u);  // the header and five photos
    EXPECT_EQ(lines[0],
              "\"照片\",\"结果\",\"原因\",\"提示\",\"备注\",\"JPEG质量\",\"大小（字节）\","
              "\"校验码\",\"报名照文件\"");
    EXPECT_EQ(lines[3],
              "\"'=cmd|' " + std::string(1, char(fs::path::preferred_separator)) +
                  "C calc'!A0.jpg\",\"已跳过\",\"输出文件已存在，未覆盖\",\"\",\"\","
              "\"\",\"\",\"\",\"\"");
    EXPECT_EQ(lines[5],
              "\"好.jpg\",\"已保存\",\"\",\"\",\"\",\"96\",\"28009\",\"123456785\","
              "\"好_报名照.jpg\"");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 6);
}

// The link column wraps as the photo column does: a long name never makes the page scroll
// sideways.
TEST(BatchReport, LinkColumnWraps) {
    const std::string html = ReportHtml(SampleReport());
    EXPECT_NE(html.find("td.file { max-width: 16em; overflow-wrap: anywhere; }"),
              std::string::npos);
    EXPECT_NE(html.find("<td class=\"file\"><a href="), std::string::npos);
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
        jobs.push_back({o.input, o.output});
    }
    EXPECT_GE(ReportReserveBytes(jobs),
              ReportHtml(report, false).size() + ReportCsv(report).size());
}

// A saved photo with notes only reads 已保存: the notes stand apart, quieter, and ask for nothing.
TEST(BatchReport, NotesNeverAskForAttention) {
    TBatchReport report;
    report.outFolder = U("out");
    report.outcomes = {Outcome("备注.jpg", TPhotoStatus::Saved),
                       Outcome("提示.jpg", TPhotoStatus::Saved, {}, {"照片不够清晰"})};
    const std::string note = "头像离照片边缘较近，未能完全放在标准位置（不影响保存）";
    for (TPhotoOutcome& o : report.outcomes) o.notes = {note};
    EXPECT_EQ(StatusWords(report.outcomes[0]), "已保存");
    EXPECT_EQ(StatusWords(report.outcomes[1]), "已保存（请看提示）");
    EXPECT_EQ(CountOutcomes(report.outcomes).withHints, 1u);
    EXPECT_EQ(SummaryText(report), "共 2 张照片：已保存 2 张（其中 1 张请看提示），全部可以上传。");
    const std::string html = ReportHtml(report);
    EXPECT_NE(html.find("<th>备注</th>"), std::string::npos);
    EXPECT_NE(html.find("<td class=\"notes\"><ul><li>" + note + "</li></ul></td>"),
              std::string::npos);
    const std::size_t row = html.find("备注.jpg");
    ASSERT_NE(row, std::string::npos);
    EXPECT_EQ(html.rfind("<tr class=\"ok\">", row), html.rfind("<tr class=", row));
    const std::string csv = ReportCsv(report);
    EXPECT_NE(csv.find("\"备注.jpg\",\"已保存\",\"\",\"\",\"" + note + "\""), std::string::npos);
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
    ASSERT_FALSE(photo.hints.empty());
    EXPECT_EQ(photo.hints.front().rfind("已换成蓝色背景", 0), 0u);
    const fs::path saved = out / U("灰墙_报名照.jpg");
    ExpectCodedPhoto(saved);
    const TRgbRaster result = DecodeJpeg(test::ReadFile(saved));
    EXPECT_TRUE(BackgroundIsUniform(result));
    EXPECT_EQ(JudgeResult(result).borderClass, ColourClass::B);
    EXPECT_EQ(DecodeJpeg(photo.thumbnail).Size(), kThumbnailSize);
    const std::vector<std::uint8_t> csv = test::ReadFile(out / U("报告.csv"));
    EXPECT_NE(std::string(csv.begin(), csv.end()).find("已保存（请看提示），已换背景"),
              std::string::npos);
    const std::vector<std::uint8_t> html = test::ReadFile(out / U("报告.html"));
    EXPECT_NE(std::string(html.begin(), html.end()).find("已换背景"), std::string::npos);
}

TEST_F(BatchFolder, TwoHundredPhotosTwoHundredCodes) {
    const fs::path photos = folder / "photos";
    fs::create_directories(photos);
    const fs::path good = test::FixturePath(kGoodFixture);
    for (int i = 0; i < 200; ++i) fs::copy_file(good, photos / Numbered(i));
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
    EXPECT_EQ(test::ReadFile(folder / "a.jpg"), test::ReadFile(test::FixturePath(kGoodFixture)));
}

// With --overwrite a link in the output folder under a result's or a report's name is replaced
// by the file, never written through: not another photo, not a file elsewhere, not outside.
TEST_F(BatchFolder, OverwriteReplacesLinksInTheOutputFolderNeverWhatTheyLeadTo) {
    Copy(kGoodFixture, "a.jpg");
    Copy(kGoodFixture, "b.jpg");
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
    EXPECT_EQ(test::ReadFile(folder / "b.jpg"), test::ReadFile(test::FixturePath(kGoodFixture)));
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

#ifndef _WIN32
// A name that is no valid text (GBK from a ZIP made on a Chinese Windows), control characters in
// a name: every text made of them shows them, U+FFFD for what cannot be read, pictures for the
// controls; and nothing a progress callback throws ends the program.
TEST_F(BatchFolder, NamesThatAreNoTextAreShownAndNothingEndsTheProgram) {
    const fs::path gbk = folder / "\xD5\xC5\xC8\xFD.jpg";  // 张三
    const fs::path control = folder / "a\nb.jpg";
    test::WriteFile(gbk, std::vector<std::uint8_t>(100, 'x'));
    test::WriteFile(control, std::vector<std::uint8_t>(100, 'x'));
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
    for (const std::string& text : {lines[0] + lines[1], std::string(csv.begin(), csv.end()),
                                    std::string(html.begin(), html.end())}) {
        EXPECT_EQ(VisibleText(text).size(), VisibleText(VisibleText(text)).size());
        EXPECT_NE(text.find("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.jpg"),
                  std::string::npos);
        EXPECT_EQ(text.find("\xD5\xC5"), std::string::npos);
        EXPECT_NE(text.find("a␊b.jpg"), std::string::npos);
        EXPECT_EQ(text.find("a\nb.jpg"), std::string::npos);
    }
    // The result's name keeps the bytes: the file is the photo's own.
    EXPECT_EQ(summary.report.outcomes[0].output.filename().native().substr(0, 4) +
                  summary.report.outcomes[1].output.filename().native().substr(0, 4),
              std::string("a\nb_").substr(0, 4) + "\xD5\xC5\xC8\xFD");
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
    EXPECT_NE(run.output.find("1/1 已保存 "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("全部可以上传"), std::string::npos);
    ExpectCodedPhoto(folder / "out" / U("好_报名照.jpg"));

    Copy("no-face.jpg", "风景.jpg", folder / "class");
    run = RunProgram({"--out", out, "--overwrite", "--jobs", "1", PathToUtf8(folder / "class")});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("不合格 " + PathToUtf8(folder / "class" / U("风景.jpg")) + "：" +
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

TEST_F(BatchFolder, CtrlCStopsAfterThePhotosInProgressAndWritesTheReport) {
    // Photos without a face: each takes the whole face search.
    const TRgbRaster scene = DecodeJpeg(test::ReadFile(test::FixturePath("no-face.jpg")));
    const std::vector<std::uint8_t> photo = EncodeJpeg(Resample(scene, 2000, 1500), 90);
    fs::create_directories(folder / "class");
    for (int i = 0; i < 30; ++i) test::WriteFile(folder / "class" / Numbered(i), photo);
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
    const auto csv = test::ReadFile(folder / "out" / U("报告.csv"));
    const auto lines = std::count(csv.begin(), csv.end(), '\n');
    EXPECT_GE(lines, 2);  // the header and the photo finished first
    EXPECT_LE(lines, 5);  // and the few in progress when Ctrl+C came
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
