#pragma once
// The following step the main window's frame runs before anything paints: takes in the
// watchers' snapshots, switches DARK and makes a new theme current when the system look or a
// followed colour-scheme file changed.

#include <optional>
#include <vector>

#include "jvr_toolkit/context.hpp"
#include "skerrydownloadmanager/theme/themefile.hpp"

namespace skerrydownloadmanager::theme {

struct Followed {
  // The theme list when it changed since the last step that handed one out.
  std::optional<std::vector<themefile::Entry>> themes;
  bool dark_changed = false;
  bool theme_applied = false;
};

Followed update(tk::Context& context, bool dark_mode_support, bool always_dark);

}  // namespace skerrydownloadmanager::theme
