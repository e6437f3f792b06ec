#pragma once
// A watcher: its slot and its named thread, started once. At exit the slot is closed, the
// thread woken and joined, so no round runs past the statics it reads.

#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "jvr_platform/thread_name.hpp"
#include "jvr_toolkit/context.hpp"
#include "skerrydownloadmanager/lookwatch/watched.hpp"

namespace skerrydownloadmanager::lookwatch {

template <typename T>
class Watcher {
 public:
  explicit Watcher(const char* name) : name_(name) {}
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;
  ~Watcher() {
    slot_.close();
    if (wake_) wake_();
  }

  // Runs `body(slot)` on the named thread the first time; `wake` ends the body's waits.
  // A thread that cannot start is logged and leaves the slot empty for good.
  template <typename Body>
  void start_once(const tk::Context& context, Body body, std::function<void()> wake = {}) {
    std::call_once(once_, [&] {
      wake_ = std::move(wake);
      try {
        thread_ = std::jthread([this, body = std::move(body)]() mutable { body(slot_); });
        jvr_platform::set_thread_name(thread_, name_);
      } catch (const std::system_error& e) {
        context.log(tk::LogLevel::Warning,
                    std::string(name_) + ": no thread to read it (" + e.what() + "), not followed");
      }
    });
  }

  Watched<T>& slot() { return slot_; }

 private:
  const char* name_;
  Watched<T> slot_;
  std::function<void()> wake_;
  std::once_flag once_;
  std::jthread thread_;  // last: joined after the slot was closed and the body woken
};

}  // namespace skerrydownloadmanager::lookwatch
