#pragma once
// Digest texts: hexadecimal both ways, Base64 (standard alphabet, padded) one way.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jvr_engine::verify {

std::string to_hex(std::span<const std::uint8_t> bytes);
// Either letter case; none for an odd length or another character.
std::optional<std::vector<std::uint8_t>> from_hex(std::string_view text);
// Canonical padded Base64 only: none for a missing or misplaced '=', a foreign character or
// unused bits that are not zero.
std::optional<std::vector<std::uint8_t>> from_base64(std::string_view text);

}  // namespace jvr_engine::verify
