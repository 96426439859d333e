#include "core/files/file_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "tests/support.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

test::TTestFolder Folder() {
    return test::TTestFolder("file-io-" + std::string(testing::UnitTest::GetInstance()
                                                          ->current_test_info()
                                                          ->name()));
}

// The identity follows the file, not its name: what a rename keeps, a new file under the old
// name does not have.
TEST(FileIdentity, FollowsTheFileNotItsName) {
    const test::TTestFolder folder = Folder();
    const fs::path me = folder / "me.jpg";
    test::WriteFile(me, {0xFF, 0xD8, 1, 2, 3});
    std::vector<std::uint8_t> bytes;
    TFileIdentity read;
    ASSERT_EQ(ReadRegularFile(me, bytes, 100, {}, &read), TReadResult::Read);
    ASSERT_EQ(IdentifyFile(me), read);

    const fs::path renamed = folder / PathFromUtf8("me-原图.jpg");
    fs::rename(me, renamed);
    EXPECT_EQ(IdentifyFile(renamed), read);
    EXPECT_FALSE(IdentifyFile(me));
    test::WriteFile(me, {0xFF, 0xD8, 1, 2, 3});
    EXPECT_NE(IdentifyFile(me), read);
#ifndef _WIN32
    fs::create_hard_link(renamed, folder / "hard.jpg");
    fs::create_symlink("hard.jpg", folder / "link.jpg");
    EXPECT_EQ(IdentifyFile(folder / "hard.jpg"), read);
    EXPECT_EQ(IdentifyFile(folder / "link.jpg"), read);
#endif
}

// A read that is refused, and a read that follows a bigger one, hold no memory but the file's.
TEST(ReadRegularFile, HoldsNoMemoryItDoesNotNeed) {
    const test::TTestFolder folder = Folder();
    test::WriteFile(folder / "png.jpg", {0x89, 'P', 'N', 'G', 13, 10, 26, 10});
    test::WriteFile(folder / "big.jpg", std::vector<std::uint8_t>(5000, 0xFF));
    test::WriteFile(folder / "small.jpg", {0xFF, 0xD8, 0xFF, 0xD9});
    static constexpr std::uint8_t kStart[] = {0xFF, 0xD8};
    const struct {
        const char* name;
        TReadResult result;
        std::size_t bytes;
    } cases[] = {
        {"png.jpg", TReadResult::WrongStart, 0},
        {"big.jpg", TReadResult::TooLarge, 0},
        {"missing.jpg", TReadResult::Unreadable, 0},
        {"small.jpg", TReadResult::Read, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> buffer(1 << 20, 7);  // what the last photo left
        EXPECT_EQ(ReadRegularFile(folder / c.name, buffer, 4096, kStart), c.result);
        EXPECT_EQ(buffer.size(), c.bytes);
        EXPECT_EQ(buffer.capacity(), c.bytes);
    }
}

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
long StatusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    return -1;
}

// Reading a file takes about its size in memory at the peak, not twice that: measured in a
// child process, whose peak is its own.
TEST(ReadRegularFile, PeakIsAboutTheFilesSize) {
    const test::TTestFolder folder = Folder();
    const fs::path path = folder / "sparse.jpg";
    constexpr std::uint64_t kSize = std::uint64_t{256} << 20;
    {
        std::ofstream file(path, std::ios::binary);
        file.write("\xFF\xD8", 2);
    }
    fs::resize_file(path, kSize);  // a hole: nothing on the disk, zeros when read
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::vector<std::uint8_t> buffer;
        static constexpr std::uint8_t kStart[] = {0xFF, 0xD8};
        const long before = StatusKilobytes("VmRSS:");
        if (ReadRegularFile(path, buffer, kSize, kStart) != TReadResult::Read ||
            buffer.size() != kSize)
            ::_exit(2);
        const long peak = StatusKilobytes("VmHWM:") - before;
        std::printf("peak of a %llu MB read: %ld MB\n",
                    static_cast<unsigned long long>(kSize >> 20), peak / 1024);
        std::fflush(stdout);
        ::_exit(peak * 1024 < static_cast<long>(kSize + kSize / 8) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the peak was more than the file's size and an eighth";
    fs::remove(path);
}
#endif

// The new file beside the target has a short name of its own kind, whatever the target's name.
TEST(FileReplacement, NewFileHasAShortRecognisableName) {
    const test::TTestFolder folder = Folder();
    for (const std::size_t length : {1u, 100u, 251u}) {
        SCOPED_TRACE(length);
        const fs::path target = folder / (std::string(length, 'x') + ".jpg");
        TFileReplacement replacement(target);
        EXPECT_EQ(replacement.Path().parent_path(), *folder);
        EXPECT_TRUE(IsReplacementFileName(replacement.Path().filename()));
        EXPECT_EQ(replacement.Path().filename().string().size(), 24u);
    }
    const struct {
        const char* name;
        bool recognised;
    } names[] = {
        {".corvantis-0123abcd.part", true},  {".corvantis-0123ABCD.part", false},
        {".corvantis-0123abc.part", false},  {".corvantis-0123abcde.part", false},
        {".corvantis-0123abcg.part", false}, {"corvantis-0123abcd.part", false},
        {".corvantis-0123abcd.par", false},  {".face.jpg.12345678.part", false},
    };
    for (const auto& n : names) EXPECT_EQ(IsReplacementFileName(n.name), n.recognised) << n.name;
}

#ifndef _WIN32
std::string Text(const fs::path& path) {
    const auto bytes = test::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

void Replace(const fs::path& target, const std::string& text, TLinkHandling links) {
    TFileReplacement file(target, links);
    file.Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    file.Commit();
}

// A batch writes only inside its output folder: a link there under a result's name is replaced
// by the new file, and nothing is written where it leads; the window's save follows links.
TEST(FileReplacement, ReplaceLinkReplacesTheLinkItselfWhileFollowWritesWhereItLeads) {
    const test::TTestFolder scratch("file-io");
    const fs::path out = *scratch / "out";
    fs::create_directories(out);
    fs::create_directories(*scratch / "elsewhere");
    test::WriteFile(*scratch / "thesis.txt", {'t', 'h', 'e', 's', 'i', 's'});
    fs::create_symlink("../thesis.txt", out / "a.jpg");
    fs::create_symlink(*scratch / "elsewhere" / "new.jpg", out / "b.jpg");  // leads nowhere yet
    fs::create_symlink("c.jpg", out / "c.jpg");                             // a loop

    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        SCOPED_TRACE(name);
        Replace(out / name, "photo", TLinkHandling::ReplaceLink);
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(out / name)));
        EXPECT_EQ(Text(out / name), "photo");
    }
    EXPECT_EQ(Text(*scratch / "thesis.txt"), "thesis");
    EXPECT_FALSE(fs::exists(*scratch / "elsewhere" / "new.jpg"));

    // The window's save, as before: the link stays, the file it leads to is replaced.
    fs::create_symlink("../thesis.txt", out / "d.jpg");
    Replace(out / "d.jpg", "saved", TLinkHandling::Follow);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(out / "d.jpg")));
    EXPECT_EQ(Text(*scratch / "thesis.txt"), "saved");
}

// The room kept for a report is no leftover, however long its holder was paused; once its
// holder is gone (killed), the next reservation removes it.
TEST(ReservedRoom, SurvivesAnyPauseAndGoesWithItsHolder) {
    const test::TTestFolder scratch("file-io");
    const auto aMinuteAgo = fs::file_time_type::clock::now() - std::chrono::minutes(3);
    std::optional<TReservedRoom> room;
    room.emplace(*scratch, 100000);
    const fs::path path = room->Path();
    EXPECT_TRUE(IsReserveFileName(path.filename()));
    EXPECT_FALSE(IsReplacementFileName(path.filename()));
    EXPECT_EQ(fs::file_size(path), 100000u);
    fs::last_write_time(path, aMinuteAgo);                            // suspended for three minutes
    Replace(*scratch / "photo.jpg", "photo", TLinkHandling::Follow);  // its cleanup runs
    { const TReservedRoom other(*scratch, 10); }                      // and the reserves' too
    EXPECT_TRUE(fs::exists(path));
    room.reset();
    EXPECT_FALSE(fs::exists(path));

    // One a killed batch left: no one holds it.
    const fs::path left = *scratch / ".corvantis-reserve-0123abcd";
    test::WriteFile(left, std::vector<std::uint8_t>(100, 0));
    fs::last_write_time(left, aMinuteAgo);
    const TReservedRoom next(*scratch, 10);
    EXPECT_FALSE(fs::exists(left));
}
#endif

TEST(ShownPath, NamesAreShownAsTextWhateverTheyHold) {
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {
        {"三年二班/01 张三.jpg",
         "三年二班"
         "\x2F"
         "01 张三.jpg"},
        {"a\nb\rc\td.jpg", "a␊b␍c␉d.jpg"},
        {"del\x7F.jpg", "del␡.jpg"},
        {"next\u0085line.jpg", "next<U+0085>line.jpg"},   // a C1 control
        {"photo\u202Egpj.exe", "photo<RLO>gpj.exe"},       // would read photoexe.jpg
        {"\u202A\u202B\u202C\u202D", "<LRE><RLE><PDF><LRO>"},
        {"\u200E\u200F\u061C.jpg", "<LRM><RLM><ALM>.jpg"},
        {"\u2066\u2067\u2068\u2069.jpg", "<LRI><RLI><FSI><PDI>.jpg"},
        {"a\u2028b\u2029c.jpg", "a<LSEP>b<PSEP>c.jpg"},
        {"\u200D\u05D0.jpg", "\u200D\u05D0.jpg"},  // a joiner and a Hebrew letter are text
#ifndef _WIN32
        {"\xD5\xC5\xC8\xFD.jpg", "\\xD5\\xC5\\xC8\\xFD.jpg"},  // GBK 张三
        {"\xC0\xEE\xCB\xC4.jpg", "\\xC0\\xEE\\xCB\\xC4.jpg"},  // GBK 李四
        {"\xE5\xBC.jpg", "\\xE5\\xBC.jpg"},                  // a character cut short
        {"\xC0\xAF.jpg", "\\xC0\\xAF.jpg"},                  // an overlong '/'
        {"\xED\xA0\x80.jpg", "\\xED\\xA0\\x80.jpg"},         // a surrogate in UTF-8
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
#ifdef _WIN32
        std::string shown = c.shown;
        std::replace(shown.begin(), shown.end(), '/', '\\');
        EXPECT_EQ(ShownPath(PathFromUtf8(c.name)), shown);
#else
        EXPECT_EQ(ShownPath(fs::path(c.name)), c.shown);
#endif
    }
#ifdef _WIN32
    // The platform's separators throughout, as the window's messages show paths.
    EXPECT_EQ(ShownPath(fs::path("C:/users/me") / PathFromUtf8("三年二班 照片")),
              "C:\\users\\me\\三年二班 照片");
    EXPECT_EQ(ShownPath(fs::path(std::wstring(L"a\xD800.jpg"))), "a\\uD800.jpg");
    EXPECT_EQ(ShownPath(fs::path(std::wstring(L"a\xDC01.jpg"))), "a\\uDC01.jpg");
#endif
}

}  // namespace
}  // namespace corvantis
