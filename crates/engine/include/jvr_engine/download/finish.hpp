#pragma once
// The end of a part file's life: the finished download under its final name, and the test of
// whether a later answer still describes the file a run started with.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>

#include "jvr_engine/download/error.hpp"
#include "jvr_engine/download/part_file.hpp"
#include "jvr_engine/download/shared.hpp"
#include "jvr_engine/http/head.hpp"

namespace jvr_engine::download {

struct Ctx;

// Sets the length, flushes, stamps the time and renames the part file to `dest`, or to its
// first free numbered variant when something took `dest`; an existing file is never replaced.
// Removes the state file. Blocking; `part` must be the last reference to the file.
std::expected<Outcome, Error> finish(Shared& shared, PartFile part,
                                     const std::filesystem::path& dest, std::uint64_t size,
                                     std::optional<std::chrono::system_clock::time_point> time);

// Whether a later answer still describes the file the run started with.
bool same_file(const Ctx& ctx, const http::Head& head);

}  // namespace jvr_engine::download
