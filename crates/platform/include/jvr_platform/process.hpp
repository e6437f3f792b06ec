#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace jvr_platform {

// The running program file; none when the system cannot tell.
std::optional<std::filesystem::path> current_exe();

std::uint32_t process_id();

// Whether the process runs with administrator rights (root here); decided once per process.
bool elevated();

}  // namespace jvr_platform
