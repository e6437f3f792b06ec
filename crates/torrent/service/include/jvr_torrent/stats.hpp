#pragma once
// The numbers of one torrent as the windows show them, made from what the engine reports.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace jvr_torrent {

// Callers keep the highest phase reached, so the numbers are part of the meaning.
enum class Phase : std::uint8_t {
  Checking = 0,
  Downloading = 1,
  Finished = 2,
  Paused = 3,
  Error = 4
};

struct Stats {
  Phase phase = Phase::Checking;
  std::uint64_t progress = 0;
  std::uint64_t total = 0;
  // Only while checking: equal to `progress`.
  std::optional<std::uint64_t> checking;
  std::uint64_t uploaded = 0;
  // The live numbers: 0 unless the torrent is live.
  std::uint64_t fetched = 0;
  double down_speed = 0;  // bytes per second
  double up_speed = 0;
  std::uint32_t peers = 0;
  std::uint32_t peers_seen = 0;
  std::vector<std::uint64_t> file_progress;
  std::optional<std::string> error;
  bool operator==(const Stats&) const = default;
};

struct Peer {
  std::string address;
  std::optional<std::string> client;
  // "tcp", "utp" or "socks".
  std::optional<std::string> kind;
  std::uint64_t received = 0;
  std::uint64_t sent = 0;
  bool operator==(const Peer&) const = default;
};

// The details that cost one engine request each per torrent.
struct Swarm {
  std::vector<Peer> peers;
  std::vector<std::string> trackers;
  std::vector<bool> pieces;
  bool operator==(const Swarm&) const = default;
};

// What the engine says of a torrent, before the program's rules turn it into Stats.
struct EngineStatus {
  enum class State : std::uint8_t { Initializing, Live, Paused, Error };
  State state = State::Initializing;
  // Set while the first check of a starting torrent is held paused.
  bool check_held = false;
  bool finished = false;
  std::uint64_t progress = 0;
  std::uint64_t total = 0;
  std::uint64_t uploaded = 0;
  std::vector<std::uint64_t> file_progress;
  std::optional<std::string> error;
  std::uint64_t fetched = 0;
  double down_speed = 0;  // bytes per second, as the engine gives them
  double up_speed = 0;
  std::uint32_t peers = 0;
  std::uint32_t peers_seen = 0;
};

using Clock = std::function<std::chrono::steady_clock::time_point()>;

// The last progress of each starting torrent and when it last moved: it tells a torrent stuck
// in a held check from one still checking.
class Samples {
 public:
  explicit Samples(Clock clock = std::chrono::steady_clock::now) : clock_(std::move(clock)) {}
  // Whether `value` has stood still for 5 whole seconds.
  bool halted(std::string_view id, std::uint64_t value);
  void forget(std::string_view id);
  bool holds(std::string_view id) const;

 private:
  mutable std::mutex lock_;
  std::map<std::string, std::pair<std::uint64_t, std::chrono::steady_clock::time_point>,
           std::less<>>
      map_;
  Clock clock_;
};

inline bool check_halted(Samples& samples, std::string_view id, std::uint64_t value) {
  return samples.halted(id, value);
}

Stats stats_from(const EngineStatus& status, std::string_view id, Samples& samples);

// Most bytes received first; equal counts by address.
void sort_peers(std::vector<Peer>& peers);

}  // namespace jvr_torrent
