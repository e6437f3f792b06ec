#pragma once
// Two small questions of the new-download road: which queue downloads put off go to, and
// whether the downloads waiting behind a cancelled one go too.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"

namespace skerrydownloadmanager::dialogs {

struct QueuePick {
  std::vector<std::string> names;  // every queue, in queue order
  std::size_t chosen = 0;
  bool start_now = false;

  // Done with the queue's index and whether to start it now.
  Outcome<std::pair<std::size_t, bool>> show(tk::Ui& main);
};

// Done with true: cancel the `n` waiting downloads too. Escape answers no; only the window's
// close button gives closed.
Outcome<bool> cancel_waiting(std::size_t n, tk::Ui& main);

}  // namespace skerrydownloadmanager::dialogs
