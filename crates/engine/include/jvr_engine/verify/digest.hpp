#pragma once
// Hashing whole files on the calling thread, with a byte counter another thread may read for
// progress.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>

#include "jvr_engine/verify/hash.hpp"
#include "jvr_platform/io_error.hpp"

namespace jvr_engine::verify {

// Reads the file once, front to back, in 1 MiB chunks, adding each chunk's length to `counter`.
// Blocks until the end of the file.
std::expected<Hash, jvr_platform::IoError> digest_counted(const std::filesystem::path& path,
                                                          Algo algo,
                                                          std::atomic<std::uint64_t>& counter);

// Whether the file's digest has the expected bytes.
std::expected<bool, jvr_platform::IoError> matches_counted(const std::filesystem::path& path,
                                                           const Hash& expected,
                                                           std::atomic<std::uint64_t>& counter);

}  // namespace jvr_engine::verify
