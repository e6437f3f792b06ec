#pragma once

#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>

#include "jvr_engine/failure/error.hpp"
#include "jvr_engine/verify/hash.hpp"
#include "jvr_engine/verify/run_progress.hpp"

namespace jvr_engine::verify {

// The run step between the transfer and finishing: hashes the part file of `dest` on the
// blocking pool, at most two files at once across all runs. ChecksumMismatch when the digest
// differs, Cancelled when the awaiting coroutine's cancellation slot fires first, whose awaits
// must not throw on it. A cancelled hashing stops after its current 1 MiB chunk and keeps its
// turn until then.
asio::awaitable<std::expected<void, failure::Error>> verify_part(std::filesystem::path dest,
                                                                 std::optional<Hash> expected,
                                                                 std::shared_ptr<RunProgress> run);

}  // namespace jvr_engine::verify
