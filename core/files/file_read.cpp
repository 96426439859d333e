/*
 * Reads regular files into byte vectors, whole or only their start, and appends text to existing
 * ones. Both readers get an open file and its measured size from
 * platform_files::OpenRegularForReading, size the buffer by it, and leave the closing to a
 * TClosing. The size is only a first measure, since the file may change during the read, so the
 * count that fread returns decides what the buffer holds.
 */
#include "core/files/file_read.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "core/files/file_error.h"
#include "core/files/platform_files.h"

namespace corvantis {
namespace fs = std::filesystem;
namespace {

class TClosing {
  public:
    explicit TClosing(std::FILE* file) : file_(file) {}
    ~TClosing() {
        if (file_) std::fclose(file_);
    }
    // A copy would close the same FILE a second time.
    TClosing(const TClosing&) = delete;
    TClosing& operator=(const TClosing&) = delete;

  private:
    std::FILE* file_;
};

}  // namespace

TReadResult ReadRegularFile(const fs::path& path, std::vector<std::uint8_t>& buffer,
                            std::uint64_t maxBytes, std::span<const std::uint8_t> start,
                            TFileIdentity* identity) {
    ReleaseBuffer(buffer);
    std::uint64_t size = 0;
    std::FILE* file = platform_files::OpenRegularForReading(path, size, identity);
    if (!file) return TReadResult::Unreadable;
    const TClosing closing(file);
    if (size > maxBytes) return TReadResult::TooLarge;
    try {
        std::vector<std::uint8_t> first(start.size());
        std::size_t have = 0;
        if (!start.empty()) {
            have = std::fread(first.data(), 1, first.size(), file);
            if (std::ferror(file)) return TReadResult::Unreadable;
            if (have == 0) return TReadResult::Read;  // an empty file
            // A file shorter than start cannot match; the length test also comes first so that
            // only bytes really read are compared.
            if (have < start.size() || !std::equal(start.begin(), start.end(), first.begin()))
                return TReadResult::WrongStart;
        }
        // One buffer of the size measured: the bytes are never copied from a smaller one. It is
        // filled a chunk at a time, each read while the chunk is fresh in the cache.
        const std::size_t measured = std::max<std::size_t>(static_cast<std::size_t>(size), have);
        constexpr std::size_t kChunk = std::size_t{1} << 20;
        buffer.reserve(measured);
        buffer.assign(first.begin(), first.end());
        bool shrank = false;
        // With 2.5 MiB measured and a 4-byte start, the reads take 1 MiB, 1 MiB and 524284 bytes.
        while (buffer.size() < measured && !shrank) {
            const std::size_t before = buffer.size();
            const std::size_t part = std::min(kChunk, measured - before);
            buffer.resize(before + part);
            const std::size_t n = std::fread(buffer.data() + before, 1, part, file);
            buffer.resize(before + n);
            shrank = n < part;  // it shrank while being read
        }
        // One byte is probed on its own so that an unchanged file never makes the buffer outgrow
        // its reservation.
        if (std::uint8_t more = 0; !shrank && std::fread(&more, 1, 1, file) == 1) {
            // It grew since it was measured: what was added is read too, within maxBytes (only
            // then does the buffer grow, and may be copied).
            buffer.push_back(more);
            for (std::size_t n = kChunk; n == kChunk && buffer.size() <= maxBytes;) {
                const std::size_t before = buffer.size();
                buffer.resize(before + kChunk);
                n = std::fread(buffer.data() + before, 1, kChunk, file);
                buffer.resize(before + n);
            }
            // With maxBytes 10 and a file grown from 10 to 11 bytes, the probed byte alone makes
            // the size 11: the loop is skipped and the answer is TooLarge.
            if (buffer.size() > maxBytes) {
                ReleaseBuffer(buffer);
                return TReadResult::TooLarge;
            }
        }
        // A short fread means either the end of the file or an error; only ferror tells them
        // apart, here for both loops.
        if (std::ferror(file)) {
            ReleaseBuffer(buffer);
            return TReadResult::Unreadable;
        }
    } catch (const std::bad_alloc&) {
        ReleaseBuffer(buffer);
        return TReadResult::Unreadable;
    } catch (const std::length_error&) {
        ReleaseBuffer(buffer);
        return TReadResult::Unreadable;
    }
    return TReadResult::Read;
}

TReadResult ReadFileStart(const fs::path& path, std::vector<std::uint8_t>& buffer,
                          std::size_t count, std::uint64_t* fileSize) {
    // Unlike ReleaseBuffer, this keeps the capacity, so a buffer used for many files need not be
    // allocated anew.
    buffer.clear();
    std::uint64_t size = 0;
    std::FILE* file = platform_files::OpenRegularForReading(path, size, nullptr);
    if (!file) return TReadResult::Unreadable;
    const TClosing closing(file);
    if (fileSize) *fileSize = size;
    try {
        buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, count)));
    } catch (const std::bad_alloc&) {
        ReleaseBuffer(buffer);
        return TReadResult::Unreadable;
    }
    // Cuts the buffer to what arrived, which is less than asked for if the file shrank.
    buffer.resize(std::fread(buffer.data(), 1, buffer.size(), file));
    if (std::ferror(file)) {
        buffer.clear();
        return TReadResult::Unreadable;
    }
    return TReadResult::Read;
}

bool ReadWholeFile(const fs::path& path, std::vector<std::uint8_t>& buffer,
                   std::uint64_t maxBytes) {
    return ReadRegularFile(path, buffer, maxBytes) == TReadResult::Read;
}

std::string ReadRefusal(const fs::path& path) {
    const int code = platform_files::OpenForReadingError(path);
    return code == 0 ? std::string() : SystemErrorText(code);
}

void ReleaseBuffer(std::vector<std::uint8_t>& buffer) { std::vector<std::uint8_t>().swap(buffer); }

// Mode "r+b" fails on a missing file instead of creating it.
bool AppendToExistingFile(const fs::path& path, std::string_view text) {
    std::FILE* file = platform_files::OpenFile(path, "r+b");
    if (!file) return false;
    const bool ok = std::fseek(file, 0, SEEK_END) == 0 &&
                    std::fwrite(text.data(), 1, text.size(), file) == text.size() &&
                    std::fflush(file) == 0;
    // fclose stands first so that it runs even when ok is false; its own result counts too, hence
    // no TClosing here.
    return std::fclose(file) == 0 && ok;
}

}  // namespace corvantis
