#pragma once

#include <asio/awaitable.hpp>
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "jvr_engine/failure/error.hpp"
#include "jvr_engine/verify/hash.hpp"

namespace jvr_engine::verify {

// What the checksum step of a run touches of the run's shared state. The hashing thread keeps
// its reference until it ends, which may be after the run stopped waiting for it.
class RunProgress {
 public:
  virtual ~RunProgress() = default;
  // Every connection row is done: all bytes are in.
  virtual void every_byte_in() = 0;
  // The run state becomes Verifying.
  virtual void verifying() = 0;
  virtual void event(std::string text) = 0;
  // Bytes checksummed so far; snapshots turn it into the fraction done.
  virtual std::atomic<std::uint64_t>& hashed() = 0;
};

// The run step between the transfer and finishing: hashes the part file of `dest` on the
// blocking pool, at most two files at once across all runs. ChecksumMismatch when the digest
// differs, Cancelled when `cancel` is requested first. A cancelled hashing stops after its
// current 1 MiB chunk and keeps its turn until then.
asio::awaitable<std::expected<void, failure::Error>> verify_part(std::filesystem::path dest,
                                                                 std::optional<Hash> expected,
                                                                 std::shared_ptr<RunProgress> run,
                                                                 std::stop_token cancel);

}  // namespace jvr_engine::verify
