#pragma once
// What the desktop services' tests share: waiting for a condition, the log lines a service
// wrote, and a private bus with a stand-in service on it.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "jvr_platform/desktop_log.hpp"
#include "jvr_test/child.hpp"

namespace desktop_test {

// Polls a cheap condition until it holds or the generous limit passes.
inline bool until(const std::function<bool()>& done,
                  std::chrono::seconds limit = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The lines a service logged, from any thread.
struct Lines {
  std::mutex mutex;
  std::vector<std::string> lines;
  jvr_platform::Log log() {
    return [this](jvr_platform::LogLevel, std::string_view l) {
      std::lock_guard lock(mutex);
      lines.emplace_back(l);
    };
  }
  bool has(const std::string& line) {
    std::lock_guard lock(mutex);
    return std::ranges::find(lines, line) != lines.end();
  }
  std::vector<std::string> copy() {
    std::lock_guard lock(mutex);
    return lines;
  }
};

// A private dbus-daemon with one stand-in service (a python3-dbus script given the bus's
// address) that prints "ready" once it owns its name.
class PrivateBus : public ::testing::Test {
 protected:
  void start(const char* stand_in) {
    using namespace std::chrono_literals;
    bus_.emplace("/usr/bin/dbus-daemon",
                 std::vector<std::string>{"--session", "--nofork", "--print-address"});
    const auto address = bus_->read_line(30s);
    ASSERT_TRUE(address) << "dbus-daemon gave no address";
    address_ = *address;
    service_.emplace(stand_in, std::vector<std::string>{address_});
    ASSERT_EQ(service_->read_line(30s), "ready");
  }
  // The stand-in's next line.
  std::string said() { return service_->read_line(std::chrono::seconds(30)).value_or("(nothing)"); }

  std::optional<jvr_test::Child> bus_;
  std::optional<jvr_test::Child> service_;
  std::string address_;
};

}  // namespace desktop_test
