#pragma once
// The end of a part file's life: the finished download under its final name.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>

#include "download/transfer/part_file.hpp"
#include "jvr_engine/download/error.hpp"
#include "jvr_engine/download/shared.hpp"

namespace jvr_engine::download {

// Sets the length, flushes, stamps the time and renames the part file to `dest`, or to its
// first free numbered variant when something took `dest`; an existing file is never replaced.
// Removes the state file unless `keep_state`. `flushed`: the last state save flushed every
// byte already, so the file needs no flush of its own. Blocking; `part` must be the last
// reference to the file.
std::expected<Outcome, Error> finish(Shared& shared, PartFile part,
                                     const std::filesystem::path& dest, std::uint64_t size,
                                     std::optional<std::chrono::system_clock::time_point> time,
                                     bool keep_state, bool flushed = false);

}  // namespace jvr_engine::download
