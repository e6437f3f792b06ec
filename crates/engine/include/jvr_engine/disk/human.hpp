#pragma once

#include <cstdint>
#include <string>

namespace jvr_engine::disk {

// A byte count for sentences and events: "1023 bytes", "1.50 KB", "15.0 MB", "150 MB"
// (binary units up to PB).
std::string human(std::uint64_t bytes);

}  // namespace jvr_engine::disk
