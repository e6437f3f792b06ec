#pragma once

#include <chrono>
#include <functional>
#include <thread>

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

}  // namespace desktop_test
