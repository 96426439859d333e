#include "file_io.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <system_error>

namespace corvantis {
namespace {

// The one place that knows how each platform opens a file by a Unicode path.
std::FILE* OpenFile(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
    wchar_t wideMode[8] = {};
    for (int i = 0; mode[i] && i < 7; ++i) wideMode[i] = static_cast<wchar_t>(mode[i]);
    return _wfopen(path.c_str(), wideMode);
#else
    return std::fopen(path.c_str(), mode);
#endif
}

[[noreturn]] void ThrowLastError(int error) {
    throw EFileError(std::generic_category().message(error != 0 ? error : EIO));
}

}  // namespace

bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& buffer) {
    buffer.clear();
    std::FILE* file = OpenFile(path, "rb");
    if (!file) return false;
    bool ok = true;
    try {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        if (!error) buffer.reserve(static_cast<std::size_t>(size));
        std::uint8_t chunk[1 << 16];
        std::size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            buffer.insert(buffer.end(), chunk, chunk + n);
        ok = !std::ferror(file);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    std::fclose(file);
    return ok;
}

void WriteWholeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    errno = 0;
    std::FILE* file = OpenFile(path, "wb");
    if (!file) ThrowLastError(errno);
    const bool written =
        std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
    const int error = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written) ThrowLastError(error);
    if (!closed) ThrowLastError(errno);
}

bool AppendToExistingFile(const std::filesystem::path& path, std::string_view text) {
    std::FILE* file = OpenFile(path, "r+b");
    if (!file) return false;
    const bool ok = std::fseek(file, 0, SEEK_END) == 0 &&
                    std::fwrite(text.data(), 1, text.size(), file) == text.size() &&
                    std::fflush(file) == 0;
    return std::fclose(file) == 0 && ok;
}

}  // namespace corvantis
