/*
 * Supplies the tests with synthetic pictures, whole-file reading and writing, temporary folders,
 * process measurements and photo opening without a real window. One static object owns the
 * program's temporary folder: a namespace-scope reference builds it during start-up, its path goes
 * into the environment for later code and child programs, and its destructor removes the tree.
 * TTestFolder carves numbered folders out of it. The two opening functions drive a session and
 * pass the outcome through Tell, so a TScriptedUi records the message a user would see.
 */
#include "support.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/picture/jpeg_codec.h"
#include "core/session/photo_session.h"
#include "core/session/words.h"

namespace corvantis::test {

// The casts keep the low eight bits, so positions are unique only within 256 x 256. Pixel (300, 5)
// becomes R = 44, G = 5, B = 41, the same as pixel (44, 5).
TRgbRaster PositionRaster(std::int32_t width, std::int32_t height) {
    TRgbRaster raster = TRgbRaster::MakeWhite(width, height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            raster.SetPixel(x, y,
                            {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                             static_cast<std::uint8_t>(x ^ y)});
    return raster;
}

TRgbRaster NoiseRaster(std::int32_t width, std::int32_t height, std::uint32_t state) {
    TRgbRaster raster = TRgbRaster::MakeWhite(width, height);
    std::uint8_t* p = raster.Data();
    for (std::size_t i = 0; i < raster.ByteCount(); ++i) {
        // Unsigned arithmetic wraps modulo 2^32, so a given state yields the same bytes on every
        // platform. The top byte is used because the low bits of such a generator repeat after
        // short periods. Starting from state 1, the first step gives 1015568748 and the byte 60.
        state = state * 1664525u + 1013904223u;
        p[i] = static_cast<std::uint8_t>(state >> 24);
    }
    return raster;
}

TRgbRaster SolidRaster(std::int32_t width, std::int32_t height, TRgb colour) {
    TRgbRaster raster = TRgbRaster::MakeWhite(width, height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) raster.SetPixel(x, y, colour);
    return raster;
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    // Stream-buffer iterators take every byte as it is, whitespace included; an empty file gives
    // an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open also ends here: it sets the stream's fail state, and the write above then does
    // nothing.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::filesystem::path FixturePath(const std::string& name) {
    return std::filesystem::path(CORVANTIS_FIXTURE_DIR) / name;
}

TRgbRaster TwoPeoplePhoto() {
    const TRgbRaster portrait = DecodeJpeg(ReadFile(FixturePath("portrait.jpg")));
    TRgbRaster group = SolidRaster(640, 400, {30, 60, 200});
    // Rectangles are left, top, right, bottom. Both targets are 220 x 250, the size of the source
    // area, and leave 70 blue columns between them (260 to 330).
    CopyRegion(group, {40, 60, 260, 310}, portrait, {120, 0, 340, 250});
    CopyRegion(group, {330, 70, 550, 320}, portrait, {120, 0, 340, 250});
    return group;
}

namespace {

namespace fs = std::filesystem;

// The one spot of platform calls in the test support: the process id, a new folder only this
// user may open, the temporary folder handed on to what the tests start.
int ProcessId() {
#ifdef _WIN32
    return ::_getpid();
#else
    return static_cast<int>(::getpid());
#endif
}

fs::path MakeOwnFolder(const fs::path& under) {
#ifdef _WIN32
    std::random_device random;
    std::mt19937_64 numbers(random() ^ static_cast<std::uint64_t>(ProcessId()) ^
                            static_cast<std::uint64_t>(
                                std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path folder = under / ("corvantis-tests-" + std::to_string(numbers()));
        std::error_code error;
        // create_directory returns false for a name that already exists, so a folder is accepted
        // only if this call made it; otherwise another number is tried.
        if (fs::create_directory(folder, error)) return folder;
    }
    throw std::runtime_error("cannot make a temporary folder in " + under.string());
#else
    std::string name = (under / "corvantis-tests-XXXXXX").string();
    // mkdtemp replaces the six X's in place, which is why name is a modifiable string, and creates
    // the folder with access for its owner only.
    if (::mkdtemp(name.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(),
                                "cannot make a temporary folder in " + under.string());
    return name;
#endif
}

void HandOnTempFolder(const fs::path& folder) {
#ifdef _WIN32
    ::_wputenv_s(L"TMP", folder.c_str());
    ::_wputenv_s(L"TEMP", folder.c_str());
#else
    ::setenv("TMPDIR", folder.c_str(), 1);
#endif
}

// A test may leave a folder it may not open or a read-only file (which stops a removal on
// Windows): they are given back to the owner before everything is removed. Links are not
// followed.
void MakeRemovable(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || fs::is_symlink(status)) return;
    const bool folder = fs::is_directory(status);
    // The rights must be added before the listing below, since a folder its owner cannot read or
    // enter cannot be walked. A folder needs all the owner's rights for its entries to be deleted;
    // a file needs only write.
    fs::permissions(path, folder ? fs::perms::owner_all : fs::perms::owner_write,
                    fs::perm_options::add, error);
    if (!folder) return;
    for (fs::directory_iterator entry(path, error), end; !error && entry != end;
         entry.increment(error))
        MakeRemovable(entry->path());
}

class TTempFolder {
  public:
    // The system's temporary folder is looked up before the constructor body redirects it. A child
    // program that uses this support therefore makes its own folder inside this one.
    TTempFolder() : path_(MakeOwnFolder(fs::temp_directory_path())), owner_(ProcessId()) {
        // What the code under test, Qt and the programs the tests start put in the temporary
        // folder goes in here too.
        HandOnTempFolder(path_);
    }
    ~TTempFolder() {
        // A child forked by a test that ends with exit() must not take the folder from its parent.
        if (ProcessId() != owner_) return;
        MakeRemovable(path_);
        std::error_code error;
        // The error_code form keeps a failed removal from throwing out of a destructor; it is
        // reported on stderr instead.
        fs::remove_all(path_, error);
        if (error)
            std::fprintf(stderr, "cannot remove the test folder %s: %s\n", path_.string().c_str(),
                         error.message().c_str());
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const fs::path& Path() const { return path_; }

  private:
    fs::path path_;
    // The process that made the folder. A forked child inherits this value but has another id,
    // which is how the destructor tells them apart.
    int owner_;
};

TTempFolder& TheTempFolder() {
    // Built on first use, so a static initialiser in another source file may call TempFolder()
    // before madeAtStart is reached.
    static TTempFolder folder;
    return folder;
}

// Made when the program starts, before any test and before anything reads the temporary folder.
[[maybe_unused]] const TTempFolder& madeAtStart = TheTempFolder();

}  // namespace

const std::filesystem::path& TempFolder() { return TheTempFolder().Path(); }

TTestFolder::TTestFolder(const std::string& label) {
    static std::atomic<int> made{0};
    // The counter is shared by all labels and starts at 1: "form" then "test" give form-1 and
    // test-2. Being atomic, it gives threads different numbers.
    path_ = TempFolder() / PathFromUtf8(label + "-" + std::to_string(++made));
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TTestFolder::~TTestFolder() {
    // An empty path marks a folder that was moved from; the new owner removes it.
    if (path_.empty()) return;
    MakeRemovable(path_);
    std::error_code error;
    fs::remove_all(path_, error);
}

std::string WhyNoLabelledPortraits(const fs::path& folder) {
    return "no labelled portraits at " + folder.string() +
           ": they are press and stock photos kept beside the project in "
           "../shared/fixtures/portraits, never part of it, and this clone has none there";
}

bool LimitAddressSpace([[maybe_unused]] std::uint64_t more) {
#ifdef __linux__
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    // The first field of statm is the whole mapped size in pages, the quantity RLIMIT_AS limits.
    if (!(statm >> pages)) return false;
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0) return false;
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    // Only the soft limit changes; the hard one goes back as it was read. With 50000 pages of 4096
    // bytes and more = 1048576, the limit is 205848576 bytes. A sum above the hard limit makes
    // setrlimit fail, and the function returns false.
    limit.rlim_cur = static_cast<rlim_t>(pages * page + more);
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
#else
    return false;
#endif
}

std::optional<std::uint64_t> BytesReadSoFar() {
#ifdef __linux__
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    // Each line is a name with its colon and a number, so the key compared includes the colon. If
    // the file cannot be opened or lacks the key, the loop ends and nullopt is returned.
    while (io >> key >> value)
        if (key == "rchar:") return value;
#endif
    return std::nullopt;
}

void LetOtherUsersThroughTempFolder() {
    // Without a perm_options argument the permissions are replaced, not added to: the folder ends
    // up as 0711, whatever it had before.
    fs::permissions(TempFolder(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
}

namespace {
// Shows a message only where IntakeMessage has one for the outcome; the result is returned either
// way.
TIntakeResult Tell(TScriptedUi& ui, const TIntakeOutcome& outcome) {
    if (const auto message = IntakeMessage(outcome))
        ui.ShowMessageBox(message->text, message->caption, message->kind);
    return outcome.result;
}
}  // namespace

TIntakeResult OpenAsTheWindowDoes(TScriptedUi& ui, TPhotoSession& session,
                                  const std::optional<std::filesystem::path>& path) {
    // A given path skips the dialog, so ui.dialogs stays unchanged. With no path and no scripted
    // answer, the result is Cancelled, the session is not touched and no message appears.
    const auto chosen = path ? path : ui.AskOpenPath(kOpenTitle, kJpegFilter);
    if (!chosen) return TIntakeResult::Cancelled;
    return Tell(ui, session.OpenFile(*chosen));
}

TIntakeResult OpenBytesAsTheWindowDoes(TScriptedUi& ui, TPhotoSession& session,
                                       std::vector<std::uint8_t> bytes) {
    return Tell(ui, session.OpenBytes(std::move(bytes)));
}

}  // namespace corvantis::test
