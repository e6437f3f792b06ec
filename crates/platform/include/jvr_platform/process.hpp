#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace jvr_platform {

// The running program file; none when the system cannot tell.
std::optional<std::filesystem::path> current_exe();

std::uint32_t process_id();

}  // namespace jvr_platform
