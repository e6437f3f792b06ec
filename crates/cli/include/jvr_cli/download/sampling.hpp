#pragma once
// What the progress loop reads from each sample of a run.

#include <chrono>
#include <cstdint>

#include "jvr_engine/download/snapshot.hpp"

namespace jvr_cli {

// The speed shown with the progress: the first sample's speed, then each new sample weighed
// 0.3 against the smoothed one. It counts from the first sample of a transferring run, so that
// what a resumed run finds on disk is no speed.
class SpeedMeter {
 public:
  explicit SpeedMeter(std::chrono::steady_clock::time_point start) : then_(start) {}

  // Bytes per second after the run had downloaded `downloaded` bytes at `now`; `transferring`:
  // the run is past its start (its bytes on disk are known).
  double sample(std::chrono::steady_clock::time_point now, std::uint64_t downloaded,
                bool transferring = true);

 private:
  std::chrono::steady_clock::time_point then_;
  std::uint64_t bytes_then_ = 0;
  double smoothed_ = 0.0;
  bool counting_ = false;
};

// Whether the run still transfers (connecting, receiving or finishing): the progress lines go
// on while it does.
bool still_running(jvr_engine::download::RunState state);

}  // namespace jvr_cli
