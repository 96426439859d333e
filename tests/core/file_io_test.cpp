#include "core/files/file_io.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "tests/support.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

fs::path Folder() {
    const fs::path folder =
        test::TempFolder() /
        ("file-io-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The identity follows the file, not its name: what a rename keeps, a new file under the old
// name does not have.
TEST(FileIdentity, FollowsTheFileNotItsName) {
    const fs::path folder = Folder();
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
    const fs::path folder = Folder();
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
    const fs::path path = Folder() / "sparse.jpg";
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
    const fs::path folder = Folder();
    for (const std::size_t length : {1u, 100u, 251u}) {
        SCOPED_TRACE(length);
        const fs::path target = folder / (std::string(length, 'x') + ".jpg");
        TFileReplacement replacement(target);
        EXPECT_EQ(replacement.Path().parent_path(), folder);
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

}  // namespace
}  // namespace corvantis
