#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <filesystem>
#include <optional>

#include "jvr_engine/disk/volume.hpp"

namespace jvr_engine::disk {

// How long a volume look-up may take once it runs; a dead network drive must not hang a run.
inline constexpr std::chrono::seconds kProbeLimit{5};

// volume_of on the blocking pool, given up after kProbeLimit: none then, as for any failure.
asio::awaitable<std::optional<Volume>> probe(std::filesystem::path path);

}  // namespace jvr_engine::disk
