#pragma once
// The hand-over of a look-up's information JSON to the video job started from its menu, and the
// process-wide budget of such JSON kept in memory.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace jvr_tools::video {

inline constexpr std::size_t kMaxInfo = 8'388'608;
inline constexpr std::size_t kKeptLimit = 33'554'432;

struct Info {
  enum class State : std::uint8_t { Pending, Ready, Failed };
  State state = State::Pending;
  std::shared_ptr<const std::string> json;
  bool without_cookies = false;
};

class Kept;

struct SlotInner {
  std::chrono::steady_clock::time_point created;
  std::shared_ptr<Kept> pool;
  std::mutex lock;
  Info info;
  std::condition_variable changed;
};

// A locked `Info`, with the condition its waiters wait on.
class InfoLock {
 public:
  explicit InfoLock(SlotInner& inner) : inner_(&inner), hold_(inner.lock) {}
  Info& operator*() { return inner_->info; }
  Info* operator->() { return &inner_->info; }
  // Waits for a change of state until the deadline; false when it passed.
  bool wait_until(std::chrono::steady_clock::time_point deadline) {
    return inner_->changed.wait_until(hold_, deadline) == std::cv_status::no_timeout;
  }

 private:
  SlotInner* inner_;
  std::unique_lock<std::mutex> hold_;
};

class InfoSlot {
 public:
  explicit InfoSlot(
      std::chrono::steady_clock::time_point created = std::chrono::steady_clock::now());
  // The pool to keep the JSON in; tests give one of their own.
  InfoSlot(std::chrono::steady_clock::time_point created, std::shared_ptr<Kept> pool);

  // Pending only: more than kMaxInfo bytes fail the slot, otherwise it is ready and the pool
  // lists it.
  void fill(std::string json, bool without_cookies) const;
  // Pending only: no JSON will come.
  void fail() const;
  // Ready only: the JSON goes and the slot fails.
  void let_go() const;
  InfoLock info() const { return InfoLock(*inner_); }
  std::chrono::steady_clock::time_point created() const { return inner_->created; }
  std::weak_ptr<SlotInner> weak() const { return inner_; }
  bool operator==(const InfoSlot& other) const { return inner_ == other.inner_; }

 private:
  std::shared_ptr<SlotInner> inner_;
};

class Kept {
 public:
  explicit Kept(std::size_t limit = kKeptLimit) : limit_(limit) {}
  // The process's pool, made on first use.
  static std::shared_ptr<Kept> shared();
  // Lists a delivered JSON and lets the oldest go while the total is over the limit, always
  // keeping the newest.
  void add(std::weak_ptr<SlotInner> slot, std::size_t size);
  std::size_t entries() const;

 private:
  std::size_t limit_;
  mutable std::mutex lock_;
  std::deque<std::pair<std::weak_ptr<SlotInner>, std::size_t>> entries_;
};

}  // namespace jvr_tools::video
