// Which file a name leads to, whatever it is called now.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace corvantis {

// The device and the file's number on it (on Windows, the volume's serial number and the file's
// index on the volume).
struct TFileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    friend bool operator==(const TFileIdentity&, const TFileIdentity&) = default;
    friend auto operator<=>(const TFileIdentity&, const TFileIdentity&) = default;
};

// The identity of the existing file at path (through links); none when there is none.
std::optional<TFileIdentity> IdentifyFile(const std::filesystem::path& path);

}  // namespace corvantis
