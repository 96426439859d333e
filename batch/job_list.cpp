#include "batch/job_list.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string_view>

#include "core/files/file_io.h"
#include "core/files/file_read.h"
#include "core/session/intake.h"
#include "core/session/user_interface.h"

namespace corvantis {
namespace fs = std::filesystem;
namespace {

using TNative = fs::path::string_type;

// Names compared as a file system that ignores the case of ASCII letters would, in the
// platform's own characters (a name that is no valid text is a name all the same).
TNative NameKey(const fs::path& path) {
    TNative text = path.native();
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<TNative::value_type>(c - 'A' + 'a');
    return text;
}

TNative Native(const char* utf8) { return PathFromUtf8(utf8).native(); }

bool EndsWith(const TNative& text, const TNative& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The longest a file's name may be: 255 bytes (on Windows 255 UTF-16 units).
constexpr std::size_t kMaxNameUnits = 255;

// The stem cut so that `room` units are left for what follows it, at a character's boundary
// (never inside a UTF-8 sequence or a surrogate pair).
TNative FittedStem(TNative stem, std::size_t room) {
    const std::size_t most = room < kMaxNameUnits ? kMaxNameUnits - room : 0;
    if (stem.size() <= most) return stem;
    std::size_t cut = most;
    auto continues = [](auto c) {
        const auto unit = static_cast<std::uint32_t>(c);
        return sizeof(c) == 1 ? (unit & 0xC0) == 0x80 : unit >= 0xDC00 && unit <= 0xDFFF;
    };
    while (cut > 0 && continues(stem[cut])) --cut;
    stem.resize(cut);
    return stem;
}

// The path with its links and dots resolved as far as it exists, for comparing places.
fs::path Place(const fs::path& path) {
    std::error_code error;
    fs::path place = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? path.lexically_normal() : place;
}

// Names in the order people number them: photo2 before photo10; otherwise by their bytes.
bool NaturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            const std::size_t si = i, sj = j;
            while (i < a.size() && digit(a[i])) ++i;
            while (j < b.size() && digit(b[j])) ++j;
            // Compared as numbers: leading zeros aside, the longer run is the larger.
            std::string_view x(a.data() + si, i - si), y(b.data() + sj, j - sj);
            while (x.size() > 1 && x.front() == '0') x.remove_prefix(1);
            while (y.size() > 1 && y.front() == '0') y.remove_prefix(1);
            if (x.size() != y.size()) return x.size() < y.size();
            if (x != y) return x < y;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
    return a < b;
}

// A photo a folder's listing takes: a .jpg or .jpeg that is no result of a batch.
bool IsListedPhoto(const fs::path& path) {
    return HasJpegExtension(path) && !EndsWith(NameKey(path.filename()), Native(kResultSuffix));
}

// The photos inside a folder and its subfolders (not through links), as far as it can be read.
std::size_t PhotosWithin(const fs::path& folder) {
    std::size_t photos = 0;
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                        error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code e;
        if (!it->is_directory(e) && IsListedPhoto(it->path())) ++photos;
    }
    return photos;
}

// A photo found, or a folder that could not be read (with the system's reason).
struct TFound {
    fs::path path;
    std::string problem;
};

std::string FolderProblem(const std::error_code& error) {
    return UnreadableFolderText(SystemErrorText(error.value()));
}

// The folder's photos (in its subfolders too when recursive). Every folder that cannot be read
// gets its own line; the results and reports of a batch are left out wherever they are, in the
// output folder too: its other photos are photos like any.
void AddFolder(const fs::path& folder, bool recursive, std::vector<TFound>& found) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    std::vector<fs::path> subfolders;
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code e;
        const fs::path& path = it->path();
        if (recursive && it->is_directory(e) && !it->is_symlink(e)) {
            subfolders.push_back(path);
            continue;
        }
        if (it->is_directory(e)) continue;
        if (!IsListedPhoto(path)) continue;
        found.push_back({path, {}});
    }
    if (error) found.push_back({folder, FolderProblem(error)});
    for (const fs::path& subfolder : subfolders) AddFolder(subfolder, recursive, found);
}

}  // namespace

fs::path DefaultOutputFolder(const std::vector<fs::path>& inputs) {
    if (inputs.empty()) return PathFromUtf8(kDefaultOutputFolderName);
    // "photos/" and "photos/." name the folder photos: the results go beside it.
    std::error_code error;
    fs::path first = fs::absolute(inputs.front(), error).lexically_normal();
    if (!first.has_filename()) first = first.parent_path();
    return first.parent_path() / PathFromUtf8(kDefaultOutputFolderName);
}

bool HasJpegExtension(const fs::path& path) {
    const TNative extension = NameKey(path.extension());
    return extension == Native(".jpg") || extension == Native(".jpeg");
}

std::vector<TPhotoJob> CollectJobs(const std::vector<fs::path>& inputs, const fs::path& outFolder,
                                   bool recursive) {
    const fs::path outPlace = Place(outFolder);
    std::vector<TFound> files;
    for (const fs::path& input : inputs) {
        std::error_code error;
        if (fs::is_directory(input, error)) {
            std::vector<TFound> found;
            AddFolder(input, recursive, found);
            std::sort(found.begin(), found.end(), [](const TFound& a, const TFound& b) {
                return NaturalLess(ShownPath(a.path), ShownPath(b.path));
            });
            files.insert(files.end(), found.begin(), found.end());
        } else {
            files.push_back({input, {}});  // whatever it is, it gets its line
        }
    }
    // Each file once, by name and by identity (a hard link is the same photo); the names a
    // result may not take: the photos' own in the output folder.
    std::vector<TFound> unique;
    std::set<fs::path> places;
    std::set<TFileIdentity> identities;
    std::set<TNative> taken;
    for (const TFound& file : files) {
        const fs::path place = Place(file.path);
        if (!places.insert(place).second) continue;
        if (file.problem.empty())
            if (const auto identity = IdentifyFile(file.path))
                if (!identities.insert(*identity).second) continue;
        unique.push_back(file);
        if (file.problem.empty() && Place(place.parent_path()) == outPlace)
            taken.insert(NameKey(place.filename()));
    }
    const TNative suffix = Native(kResultSuffix);
    std::vector<TPhotoJob> jobs;
    for (const TFound& file : unique) {
        if (!file.problem.empty()) {
            TPhotoJob job{file.path, {}};
            job.folderProblem = file.problem;
            jobs.push_back(job);
            continue;
        }
        // A long name is shortened so that the result's name fits the file system.
        const TNative stem = file.path.stem().native();
        TNative name = FittedStem(stem, suffix.size()) + suffix;
        for (int n = 2; !taken.insert(NameKey(name)).second; ++n) {
            std::string tag(1, '(');
            tag += std::to_string(n);
            tag += ')';
            const TNative number = Native(tag.c_str());
            name = FittedStem(stem, number.size() + suffix.size()) + number + suffix;
        }
        jobs.push_back({file.path, outFolder / name});
    }
    return jobs;
}

std::vector<TLeftOutFolder> LeftOutFolders(const std::vector<fs::path>& inputs, bool recursive) {
    std::vector<TLeftOutFolder> left;
    if (recursive) return left;
    for (const fs::path& input : inputs) {
        std::error_code error;
        if (!fs::is_directory(input, error)) continue;
        std::vector<TLeftOutFolder> found;
        fs::directory_iterator it(input, error);
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            std::error_code e;
            // As the listing with recursion: a link to a folder is not followed.
            if (!it->is_directory(e) || it->is_symlink(e)) continue;
            if (const std::size_t photos = PhotosWithin(it->path()))
                found.push_back({it->path(), it->path().filename(), photos});
        }
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            return NaturalLess(ShownPath(a.relative), ShownPath(b.relative));
        });
        left.insert(left.end(), found.begin(), found.end());
    }
    return left;
}

void MarkRepeats(std::vector<TPhotoJob>& jobs) {
    // Files of one size are the only ones that can be equal: most batches read nothing here.
    std::map<std::uintmax_t, std::vector<std::size_t>> bySize;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        std::error_code error;
        if (!jobs[i].folderProblem.empty() || !fs::is_regular_file(jobs[i].input, error)) continue;
        const std::uintmax_t size = fs::file_size(jobs[i].input, error);
        if (!error && size > 0) bySize[size].push_back(i);
    }
    auto read = [](const fs::path& path) {
        std::vector<std::uint8_t> bytes;
        if (ReadRegularFile(path, bytes, kMaxPhotoFileBytes) != TReadResult::Read) bytes.clear();
        return bytes;
    };
    for (const auto& [size, indices] : bySize) {
        if (indices.size() < 2) continue;
        // The first photo of each content, by a hash of its bytes, the bytes compared on a match.
        std::multimap<std::size_t, std::size_t> firsts;
        for (const std::size_t i : indices) {
            const std::vector<std::uint8_t> bytes = read(jobs[i].input);
            if (bytes.empty()) continue;
            const std::size_t hash = std::hash<std::string_view>()(
                {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
            bool repeat = false;
            const auto [from, to] = firsts.equal_range(hash);
            for (auto at = from; at != to && !repeat; ++at)
                if (read(jobs[at->second].input) == bytes) {
                    jobs[i].sameAs = jobs[at->second].input;
                    repeat = true;
                }
            if (!repeat) firsts.emplace(hash, i);
        }
    }
}

}  // namespace corvantis
