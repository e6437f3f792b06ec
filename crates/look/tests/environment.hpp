#pragma once
// One data folder, look file and pywal folder for the whole test process, set before any
// watcher or folder look-up reads the environment.

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "jvr_toolkit/context.hpp"

namespace look_test {

struct Paths {
  std::filesystem::path data;    // JVR_DATA_DIR
  std::filesystem::path themes;  // its themes folder
  std::filesystem::path look;    // JVR_PERSONALIZE_KEY
  std::filesystem::path pywal;   // colors.json in PYWAL_CACHE_DIR
};
const Paths& paths();

// A toolkit context whose repaint requests and log lines the test can wait for.
class Window {
 public:
  Window();
  tk::Context& context() { return context_; }
  // Runs `step` after each repaint request (and once at first) until `done` holds; false
  // when a minute passes first.
  bool until(const std::function<void()>& step, const std::function<bool()>& done);
  std::vector<std::string> logged() const;
  // The repaint requests so far.
  std::uint64_t wakes() const;
  std::size_t count_logged(const std::string& line) const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable woken_;
  std::uint64_t wakes_ = 0;
  std::vector<std::string> lines_;
  tk::Context context_;
};

}  // namespace look_test
