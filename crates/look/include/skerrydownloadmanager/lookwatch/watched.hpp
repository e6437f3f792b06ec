#pragma once
// One watched kind: the watcher thread's latest reading, raised generation on each different
// one, and the closing flag, behind one lock. Readers wait for the first reading without
// polling.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace skerrydownloadmanager::lookwatch {

enum class Published : std::uint8_t { New, Same, Closed };

template <typename T>
class Watched {
 public:
  // Stores a reading that differs from the last one and raises the generation.
  Published publish(T value) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return Published::Closed;
      if (value_ && *value_ == value) return Published::Same;
      value_ = std::move(value);
      ++generation_;
    }
    changed_.notify_all();
    return Published::New;
  }

  std::optional<T> get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  std::uint64_t generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
  }
  // The value with the generation it was published under, taken together.
  std::pair<std::optional<T>, std::uint64_t> snapshot() const {
    std::lock_guard lock(mutex_);
    return {value_, generation_};
  }

  // The value, waiting up to `limit` for the first one.
  std::optional<T> wait_first(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return value_.has_value() || closed_; });
    return value_;
  }

  // Sleeps up to `limit`; false when the slot was closed.
  bool sleep(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return closed_; });
    return !closed_;
  }

  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    changed_.notify_all();
  }
  bool closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::optional<T> value_;
  std::uint64_t generation_ = 0;
  bool closed_ = false;
};

}  // namespace skerrydownloadmanager::lookwatch
