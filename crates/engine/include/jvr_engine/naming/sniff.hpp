#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace jvr_engine::naming {

// The extension of a common audio or video format recognised from a body's first bytes.
std::optional<std::string> sniff(std::span<const std::uint8_t> first_bytes);
std::optional<std::string> sniff(std::string_view first_bytes);

}  // namespace jvr_engine::naming
