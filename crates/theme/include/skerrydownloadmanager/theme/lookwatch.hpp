#pragma once
// The system look as the look watcher reads it, and the theme-files snapshot.

#include <array>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "skerrydownloadmanager/theme/palette.hpp"
#include "skerrydownloadmanager/theme/themefile.hpp"

namespace skerrydownloadmanager::lookwatch {

using palette::Colour;

// The system colours of high-contrast mode.
struct HighContrast {
  Colour window;
  Colour window_text;
  Colour highlight;
  Colour highlight_text;
  Colour hot_light;
  Colour grey_text;
  bool operator==(const HighContrast&) const = default;
};

struct SystemLook {
  std::optional<Colour> accent;
  // light 1, light 2, light 3, dark 1, dark 2, dark 3
  std::array<Colour, 6> shades{};
  std::optional<HighContrast> high_contrast;
  bool contrast = false;
  bool dark = false;
  bool operator==(const SystemLook&) const = default;
};

// The watcher's latest reading under a lock; the first reader waits a while for the first one.
class Reading {
 public:
  void publish(const SystemLook& look);
  // The latest reading; the first call waits up to `first_wait` for one, later calls not at
  // all. The empty look when there is none.
  SystemLook get(std::chrono::milliseconds first_wait);

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::optional<SystemLook> latest_;
  bool waited_ = false;
};

inline constexpr std::chrono::milliseconds kFirstWait{500};

// The process-wide reading the look watcher publishes to.
Reading& reading();
// The system look: the process-wide reading, the first call waiting up to 0.5 s.
SystemLook system();

// A reloaded theme the theme-files watcher found changed.
struct Reload {
  std::string id;
  std::filesystem::path path;
  std::optional<themefile::Stamp> stamp;
  std::optional<themefile::Followed> pywal;
  themefile::LoadResult result;
};

// The theme-files watcher's snapshot; copies are whole and independent.
struct ThemeFiles {
  std::vector<themefile::Entry> entries;
  std::optional<Reload> reload;
};

}  // namespace skerrydownloadmanager::lookwatch
