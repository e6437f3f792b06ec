#pragma once
// The add-trackers window: tracker addresses typed one a line for a torrent download in the
// list; OK answers with those that pass the tracker rules.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/dialogs/outcome.hpp"

namespace skerrydownloadmanager::torrentdlg {

// The trackers of the typed lines in their order, repeats dropped; or the sentence of the
// first line refused, or of none given.
std::expected<std::vector<std::string>, std::string> tracker_lines(std::string_view text);

struct AddTrackers {
  std::string name;
  std::string text;
  std::optional<std::string> error;
  std::uint64_t id = 0;
  bool focused = false;

  static AddTrackers make(std::uint64_t id, std::string name) {
    return AddTrackers{.name = std::move(name), .id = id};
  }
  dialogs::Outcome<std::vector<std::string>> show(tk::Ui& main);
};

}  // namespace skerrydownloadmanager::torrentdlg
