#include "batch/job_list.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "core/session/user_interface.h"

namespace corvantis {
namespace fs = std::filesystem;
namespace {

// Names compared as a file system that ignores the case of ASCII letters would.
std::string NameKey(const fs::path& path) {
    std::string text = PathToUtf8(path);
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The path with its links and dots resolved as far as it exists, for comparing places.
fs::path Place(const fs::path& path) {
    std::error_code error;
    fs::path place = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? path.lexically_normal() : place;
}

bool IsInside(const fs::path& place, const fs::path& folder) {
    const auto [end, _] = std::mismatch(folder.begin(), folder.end(), place.begin(), place.end());
    return end == folder.end();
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

void AddFolder(const fs::path& folder, const fs::path& outPlace, bool recursive,
               std::vector<fs::path>& files) {
    std::vector<fs::path> found;
    std::error_code error;
    auto consider = [&](const fs::directory_entry& entry) {
        std::error_code e;
        if (entry.is_directory(e)) return;
        const fs::path& path = entry.path();
        if (!HasJpegExtension(path) || EndsWith(NameKey(path.filename()), kResultSuffix)) return;
        found.push_back(path);
    };
    if (recursive) {
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                            error);
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            std::error_code e;
            if (it->is_directory(e) && IsInside(Place(it->path()), outPlace)) {
                it.disable_recursion_pending();
                continue;
            }
            consider(*it);
        }
    } else {
        fs::directory_iterator it(folder, error);
        for (; !error && it != fs::directory_iterator(); it.increment(error)) consider(*it);
    }
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return NaturalLess(PathToUtf8(a), PathToUtf8(b));
    });
    files.insert(files.end(), found.begin(), found.end());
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
    const std::string extension = NameKey(path.extension());
    return extension == ".jpg" || extension == ".jpeg";
}

std::vector<TPhotoJob> CollectJobs(const std::vector<fs::path>& inputs, const fs::path& outFolder,
                                   bool recursive) {
    const fs::path outPlace = Place(outFolder);
    std::vector<fs::path> files;
    for (const fs::path& input : inputs) {
        std::error_code error;
        if (fs::is_directory(input, error))
            AddFolder(input, outPlace, recursive, files);
        else
            files.push_back(input);  // whatever it is, it gets its line
    }
    // Each file once; the names a result may not take: the photos' own in the output folder.
    std::vector<fs::path> unique;
    std::set<fs::path> places;
    std::set<std::string> taken;
    for (const fs::path& file : files) {
        const fs::path place = Place(file);
        if (!places.insert(place).second) continue;
        unique.push_back(file);
        if (Place(place.parent_path()) == outPlace) taken.insert(NameKey(place.filename()));
    }
    std::vector<TPhotoJob> jobs;
    for (const fs::path& file : unique) {
        const std::string stem = PathToUtf8(file.stem());
        std::string name = stem + kResultSuffix;
        for (int n = 2; !taken.insert(NameKey(PathFromUtf8(name))).second; ++n)
            name = stem + "(" + std::to_string(n) + ")" + kResultSuffix;
        jobs.push_back({file, outFolder / PathFromUtf8(name)});
    }
    return jobs;
}

}  // namespace corvantis
