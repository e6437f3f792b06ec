#pragma once
// A watcher: its slot and its named thread, started once. At exit the slot is closed, the
// thread woken and joined, so no round runs past the statics it reads.

#include <functional>
#include <mutex>
#include <thread>

#include "jvr_toolkit/context.hpp"
#include "kiln_tasks/thread.hpp"
#include "skerrydownloadmanager/lookwatch/watched.hpp"

namespace skerrydownloadmanager::lookwatch {

template <typename T>
class Watcher {
 public:
  explicit Watcher(kiln_tasks::Place name) : name_(name) {}
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;
  ~Watcher() {
    slot_.close();
    if (wake_) wake_();
  }

  // Runs `body(slot)` on the named thread the first time; `wake` ends the body's waits.
  // A thread that cannot start, or whose body throws, is told to the context's log and leaves
  // the slot as it is for good.
  template <typename Body>
  void start_once(const tk::Context& context, Body body, std::function<void()> wake = {}) {
    std::call_once(once_, [&] {
      wake_ = std::move(wake);
      thread_ = kiln_tasks::start_thread(name_, context.fault_log(),
                                         [this, body = std::move(body)]() mutable { body(slot_); });
    });
  }

  Watched<T>& slot() { return slot_; }

 private:
  kiln_tasks::Place name_;
  Watched<T> slot_;
  std::function<void()> wake_;
  std::once_flag once_;
  std::jthread thread_;  // last: joined after the slot was closed and the body woken
};

}  // namespace skerrydownloadmanager::lookwatch
