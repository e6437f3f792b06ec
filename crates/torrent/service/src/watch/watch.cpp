/*
 * Keeps a map of torrent snapshots fresh from a background thread. Each pass hands the recently
 * wanted ids to the read callback with the mutex released, then publishes the result under it.
 * want keeps an id on that list and wakes the thread for a new one, while put changes an entry at
 * once. Generation stamps stop a pass that began before a put from overwriting it.
 */
#include "jvr_torrent/watch.hpp"

#include <condition_variable>
#include <mutex>

#include "jvr_crash/logs/fault.hpp"
#include "kiln_tasks/thread.hpp"

namespace jvr_torrent::watch {

namespace {

// An id drops off the list unless want is repeated within this time.
constexpr auto kAskedFor = std::chrono::seconds(2);
// The pause comes after each read, so a full cycle takes this plus the reading time.
constexpr auto kPass = std::chrono::milliseconds(200);

}  // namespace

// Guarded by Shared's mutex once the thread runs.
struct State {
  Map map;
  std::map<std::string, std::chrono::steady_clock::time_point, std::less<>> asked;
  // Generation of the latest put for each id, kept until a pass that began after it is published.
  std::map<std::string, std::uint64_t, std::less<>> stamps;
  std::uint64_t generation = 0;
  bool wake = false;
  bool closed = false;
};

struct Shared {
  Read read;
  Clock clock;
  std::mutex mutex;
  std::condition_variable changed;
  State state;
};

namespace {

// Entries put while the pass read are newer than the pass's own; older stamps are done with.
void publish(State& state, Map fresh, std::uint64_t start) {
  for (auto it = state.stamps.begin(); it != state.stamps.end();) {
    // With start at 5, a put during the read gets stamp 6 and wins over the pass, also when it
    // removed the entry. The next pass starts at 6, so the stamp is erased and the pass's own
    // value counts.
    if (it->second <= start) {
      it = state.stamps.erase(it);
      continue;
    }
    if (auto now = state.map.find(it->first); now != state.map.end()) {
      fresh.insert_or_assign(it->first, now->second);
    } else if (auto read = fresh.find(it->first); read != fresh.end()) {
      fresh.erase(read);
    }
    ++it;
  }
  state.map = std::move(fresh);
}

void run(const std::shared_ptr<Shared>& shared) {
  std::unique_lock lock(shared->mutex);
  auto& state = shared->state;
  while (!state.closed) {
    const auto now = shared->clock();
    Asked asked;
    for (auto it = state.asked.begin(); it != state.asked.end();) {
      if (now - it->second >= kAskedFor) {
        it = state.asked.erase(it);
      } else {
        asked.insert(it->first);
        ++it;
      }
    }
    const auto start = state.generation;
    // Reading without the lock lets get, want and put go on meanwhile.
    lock.unlock();
    auto fresh = shared->read(asked);
    lock.lock();
    publish(state, std::move(fresh), start);
    if (state.closed) break;
    // The predicate catches a wake or close that came during the read, when nobody was waiting.
    shared->changed.wait_for(lock, kPass, [&] { return state.closed || state.wake; });
    state.wake = false;
  }
}

}  // namespace

// Lowercases ASCII letters only. Ids are stored in this form, so the maps from the read callback
// must use it too, or get finds nothing.
std::string key(std::string_view id) {
  std::string out(id);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

Watch Watch::start(Read read, Map first, Clock clock) {
  auto shared = std::make_shared<Shared>();
  shared->read = std::move(read);
  shared->clock = std::move(clock);
  shared->state.map = std::move(first);
  Watch watch(shared);
  // Without the thread the torrents' numbers stay as first read; the fault is logged.
  watch.thread_ = kiln_tasks::start_thread("torrent stats", jvr_crash::logs::log_fault,
                                           [shared] { run(shared); });
  return watch;
}

Watch& Watch::operator=(Watch&& other) noexcept {
  if (this != &other) {
    // The old thread must have ended before its handle is overwritten.
    close();
    shared_ = std::move(other.shared_);
    thread_ = std::move(other.thread_);
  }
  return *this;
}

Watch::~Watch() {
  close();
}

void Watch::close() {
  if (!shared_) return;
  {
    std::lock_guard guard(shared_->mutex);
    shared_->state.closed = true;
  }
  shared_->changed.notify_all();
  // Waits for a read in progress to return. A second close finds nothing to join.
  if (thread_.joinable()) thread_.join();
}

std::shared_ptr<const Seen> Watch::get(std::string_view id) const {
  std::lock_guard guard(shared_->mutex);
  const auto it = shared_->state.map.find(key(id));
  if (it == shared_->state.map.end()) return nullptr;
  // The caller shares ownership, so the snapshot outlives its replacement in the map.
  return it->second;
}

void Watch::want(std::string_view id) {
  const auto now = shared_->clock();
  bool fresh = false;
  {
    std::lock_guard guard(shared_->mutex);
    auto [it, inserted] = shared_->state.asked.insert_or_assign(key(id), now);
    if (inserted) shared_->state.wake = true;
    fresh = inserted;
  }
  if (fresh) shared_->changed.notify_all();
}

void Watch::put(std::string_view id, std::shared_ptr<const Seen> seen) {
  std::lock_guard guard(shared_->mutex);
  auto& state = shared_->state;
  auto name = key(id);
  state.stamps.insert_or_assign(name, ++state.generation);
  if (!seen) {
    if (auto it = state.map.find(name); it != state.map.end()) state.map.erase(it);
    return;
  }
  // An update without a swarm keeps the known one. The snapshot is const and may be shared, so a
  // copy is changed instead.
  if (!seen->swarm) {
    if (auto it = state.map.find(name); it != state.map.end() && it->second->swarm) {
      auto kept = std::make_shared<Seen>(*seen);
      kept->swarm = it->second->swarm;
      seen = std::move(kept);
    }
  }
  state.map.insert_or_assign(std::move(name), std::move(seen));
}

}  // namespace jvr_torrent::watch
