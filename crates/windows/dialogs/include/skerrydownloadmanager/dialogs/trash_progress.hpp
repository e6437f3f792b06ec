#pragma once
// How far the files of deleted downloads are on their way to a trash, while many of them go.

#include <cstddef>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"

namespace skerrydownloadmanager::dialogs {

struct TrashProgress {
  std::size_t done = 0;
  std::size_t total = 0;

  // "3 of 5000", digits grouped as the region writes them.
  std::string count() const;
  // Open while the files go; closed: the user put the window away.
  Outcome<Nothing> show(tk::Ui& main) const;
};

}  // namespace skerrydownloadmanager::dialogs
