// SHA-256 of a byte string, as lowercase hexadecimal (FIPS 180-4).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace corvantis {

std::string Sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace corvantis
