// Which photos a batch takes and where each one's result goes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "batch/batch_photo.h"
#include "batch/batch_words.h"

namespace corvantis {

inline constexpr const char* kResultSuffix = kResultNameEnding;  // see ResultFileName

// 报名照 beside the first input (a file's folder, or the folder that holds a folder given).
std::filesystem::path DefaultOutputFolder(const std::vector<std::filesystem::path>& inputs);

// .jpg or .jpeg, in any case.
bool HasJpegExtension(const std::filesystem::path& path);

// Every file given, and of every folder given its files named .jpg or .jpeg, sorted by name as
// people number them (2 before 10; in its subfolders too with recursive, the output folder's
// among them). Results of an earlier batch (named ..._报名照.jpg) are left out; a file given
// twice, or by two names (a hard link), is taken once. A folder that cannot be read is a job of
// its own with folderProblem saying why. Each photo's result is <name>_报名照.jpg in outFolder,
// <name> shortened (at a character's boundary) where the result's name would be longer than a
// file system takes; where two photos would share a name, or a result would be one of the
// photos, the later one gets <name>(2)_报名照.jpg, (3), ...
std::vector<TPhotoJob> CollectJobs(const std::vector<std::filesystem::path>& inputs,
                                   const std::filesystem::path& outFolder, bool recursive);

// A subfolder of a folder given whose photos a batch without recursion leaves out: its path, its
// name as seen from the folder given (补交, 补交/更早), and its photos (in its own subfolders too).
struct TLeftOutFolder {
    std::filesystem::path folder;
    std::filesystem::path relative;
    std::size_t photos = 0;
    friend bool operator==(const TLeftOutFolder&, const TLeftOutFolder&) = default;
};
// The subfolders (each one directly inside a folder given) that hold photos, sorted as people
// number them; none with recursive. The results of a batch are no photos here either.
std::vector<TLeftOutFolder> LeftOutFolders(const std::vector<std::filesystem::path>& inputs,
                                           bool recursive);

// Marks each photo whose bytes equal an earlier job's (sameAs: that job's photo). Only files of
// the same size are read, one pair at a time.
void MarkRepeats(std::vector<TPhotoJob>& jobs);

}  // namespace corvantis
