/*
 * Holds the process-wide state behind the renderer's live queries. The try number, the running way
 * and the flags are atomics, while the clock sits behind a mutex because its fields change
 * together. The own-work brackets do nothing until start_clock has run, and once drawn is true
 * they return without taking the lock.
 */
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "skerrydownloadmanager/renderer/first_frame.hpp"
#include "skerrydownloadmanager/renderer/live.hpp"
#include "skerrydownloadmanager/renderer/start.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"

namespace skerrydownloadmanager::renderer {
namespace {

using Steady = std::chrono::steady_clock;

std::atomic<std::uint64_t> tries{0};
std::atomic<bool> software{false};
// 0: nothing runs yet; else the Api plus one.
std::atomic<int> running_api{0};

std::mutex clock_mutex;
std::optional<FirstFrameClock> first_frame_clock;

}  // namespace

namespace detail {
// Outside the unnamed namespace, so that other sources can link to it.
std::atomic<bool> drawn{false};
}

// fetch_add returns the old value, so the first try is 1 and current_try answers 0 before it.
std::uint64_t next_try() {
  return tries.fetch_add(1) + 1;
}
std::uint64_t current_try() {
  return tries.load();
}

void start_clock() {
  std::lock_guard lock(clock_mutex);
  // A second start replaces the clock and drops what it had counted.
  first_frame_clock.emplace(Steady::now());
}
void stop_clock() {
  std::lock_guard lock(clock_mutex);
  first_frame_clock.reset();
}

void own_work_begin() {
  if (detail::drawn.load()) return;
  std::lock_guard lock(clock_mutex);
  // The time is read under the lock, so it is never earlier than an instant another thread has
  // already stored and no span turns negative.
  if (first_frame_clock) first_frame_clock->own_work_begin(Steady::now());
}
void own_work_end() {
  if (detail::drawn.load()) return;
  std::lock_guard lock(clock_mutex);
  if (first_frame_clock) first_frame_clock->own_work_end(Steady::now());
}
std::optional<Steady::duration> clock_counted() {
  std::lock_guard lock(clock_mutex);
  if (!first_frame_clock) return std::nullopt;
  return first_frame_clock->counted(Steady::now());
}

bool first_frame_drawn() {
  return detail::drawn.load();
}

void set_running(Api api) {
  int none = 0;
  running_api.compare_exchange_strong(none, static_cast<int>(api) + 1);
}
std::optional<Api> running() {
  const int v = running_api.load();
  if (v == 0) return std::nullopt;
  return static_cast<Api>(v - 1);
}
// Unlike in set_running, the last value wins.
void set_software_adapter(bool on) {
  software.store(on);
}
bool software_adapter() {
  return software.load();
}

std::int64_t since_start() {
  const auto at = started_at();
  if (!at) return 0;
  return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - *at).count();
}

bool testing(const char* variable) {
  if (!offscreen()) return false;
  const char* value = std::getenv(variable);
  return value && std::string_view(value) == "1";
}

}  // namespace skerrydownloadmanager::renderer
