#pragma once
// The snapshot of every torrent's numbers: the "torrent stats" thread replaces it every 200 ms,
// operations put single entries in at once, and readers never wait for the engine.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "jvr_torrent/stats.hpp"

namespace jvr_torrent::watch {

// The engine's handle of a torrent; only the code that sees libtorrent opens it.
struct Handle;

struct Seen {
  Stats stats;
  // None: every file.
  std::optional<std::vector<int>> only_files;
  // Only when it was read for this entry or carried over from the one before.
  std::optional<Swarm> swarm;
  std::shared_ptr<const Handle> handle;
};

using Map = std::map<std::string, std::shared_ptr<const Seen>, std::less<>>;
using Asked = std::set<std::string, std::less<>>;
// Given the ids whose details were asked for, every torrent of the session.
using Read = std::function<Map(const Asked&)>;

// The id as a key of the snapshot: ASCII letters in lower case.
std::string key(std::string_view id);

struct Shared;

class Watch {
 public:
  // Starts the thread with `first` as the snapshot; `clock` ages the asked ids.
  static Watch start(Read read, Map first, Clock clock = std::chrono::steady_clock::now);
  Watch(Watch&&) noexcept = default;
  Watch& operator=(Watch&&) noexcept;
  ~Watch();

  std::shared_ptr<const Seen> get(std::string_view id) const;
  // Asks for the id's details for the next 2 seconds; a new id is read at once.
  void want(std::string_view id);
  // Replaces the entry, or removes it; wins over a pass that began reading before it.
  void put(std::string_view id, std::shared_ptr<const Seen> seen);
  // Ends the thread: at once when it waits, after its read when it reads.
  void close();

 private:
  explicit Watch(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  std::shared_ptr<Shared> shared_;
  std::jthread thread_;
};

}  // namespace jvr_torrent::watch
