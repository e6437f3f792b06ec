#pragma once
// Digest texts: hexadecimal one way (kiln_text reads it), Base64 (standard alphabet, padded) one
// way.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jvr_engine::verify {

std::string to_hex(std::span<const std::uint8_t> bytes);
// Canonical padded Base64 only: none for a missing or misplaced '=', a foreign character or
// unused bits that are not zero.
std::optional<std::vector<std::uint8_t>> from_base64(std::string_view text);

}  // namespace jvr_engine::verify
