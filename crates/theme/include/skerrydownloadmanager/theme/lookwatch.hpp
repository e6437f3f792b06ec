#pragma once
// The system look as the look watcher reads it, and the theme-files snapshot.

#include <array>
#include <filesystem>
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

// A reloaded theme the theme-files watcher found changed.
struct Reload {
  std::string id;
  std::filesystem::path path;
  std::optional<themefile::Stamp> stamp;     // the file's stamp when it was read again
  std::optional<themefile::Followed> pywal;  // the file the reloaded theme follows
  themefile::LoadResult result;
  std::optional<themefile::Stamp> followed;  // the stamp it was followed with before
  bool operator==(const Reload&) const = default;
};

// The theme-files watcher's snapshot; copies are whole and independent.
struct ThemeFiles {
  std::vector<themefile::Entry> entries;
  std::optional<Reload> reload;
  bool operator==(const ThemeFiles&) const = default;
};

}  // namespace skerrydownloadmanager::lookwatch
