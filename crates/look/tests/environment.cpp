/*
 * Gives the test process one temporary folder and a window whose repaint requests can be waited
 * for. The environment object registers itself during static initialisation, and GoogleTest runs
 * its SetUp before the first test, so the variables are in place before a watcher starts. Tests
 * share these paths, and what one test writes is still there for the next. A Window counts wakes
 * and keeps log lines under one mutex, because its callbacks may come from watcher threads while
 * the test reads them.
 */
#include "environment.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace look_test {
namespace {

namespace fs = std::filesystem;

class LookEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/look-test-XXXXXX";
    // mkdtemp writes the chosen name into the buffer, so the pattern must be a writable array.
    const char* made = ::mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    root_ = made;
    auto& p = mutable_paths();
    p.data = root_ / "data";
    p.themes = p.data / "themes";
    p.look = root_ / "look" / "personalize.json";
    p.pywal = root_ / "wal" / "colors.json";
    fs::create_directories(p.data);
    fs::create_directories(p.look.parent_path());
    fs::create_directories(p.pywal.parent_path());
    ::setenv("JVR_DATA_DIR", p.data.c_str(), 1);
    ::setenv("JVR_PERSONALIZE_KEY", p.look.c_str(), 1);
    ::setenv("PYWAL_CACHE_DIR", p.pywal.parent_path().c_str(), 1);
    ::unsetenv("JVR_NATIVE_ACCENT");
    ::unsetenv("JVR_NATIVE_CONTRAST");
  }
  void TearDown() override {
    // With an error code the removal reports failure instead of throwing out of the teardown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  static Paths& mutable_paths() {
    static Paths p;
    return p;
  }

 private:
  fs::path root_;
};

[[maybe_unused]] auto* const registered = ::testing::AddGlobalTestEnvironment(new LookEnvironment);

}  // namespace

const Paths& paths() {
  return LookEnvironment::mutable_paths();
}

Window::Window()
    : context_([this](tk::LogLevel, std::string_view text) {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(text);
      }) {
  context_.set_waker([this](std::chrono::milliseconds) {
    {
      std::lock_guard lock(mutex_);
      ++wakes_;
    }
    woken_.notify_all();
  });
}

std::uint64_t Window::wakes() const {
  std::lock_guard lock(mutex_);
  return wakes_;
}

bool Window::until(const std::function<void()>& step, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (true) {
    std::uint64_t seen = 0;
    {
      std::lock_guard lock(mutex_);
      // Noted before the step runs: a wake that arrives during the step already differs from this
      // count, so the wait below returns at once instead of missing it.
      seen = wakes_;
    }
    step();
    if (done()) return true;
    std::unique_lock lock(mutex_);
    // The following step also runs every two seconds without a wake; so does this loop.
    woken_.wait_for(lock, std::chrono::milliseconds(500), [&] { return wakes_ != seen; });
    if (std::chrono::steady_clock::now() > end) return false;
  }
}

std::vector<std::string> Window::logged() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::size_t Window::count_logged(const std::string& line) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count(lines_.begin(), lines_.end(), line));
}

}  // namespace look_test
