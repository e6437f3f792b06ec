#pragma once

#include <atomic>
#include <cstdint>
#include <string>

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

}  // namespace jvr_engine::verify
