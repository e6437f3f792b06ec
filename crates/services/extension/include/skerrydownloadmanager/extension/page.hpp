#pragma once
// The browser-integration page "Add Skerry Download Manager to your browser": the installed
// browsers with a button each to add the extension, the ones whose extension has connected,
// and whether the integration is set up, with a button to set it up.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "jvr_toolkit/images.hpp"
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"

namespace skerrydownloadmanager::extension {

struct Row {
  std::string name;  // empty: the placeholder "Your browser"
  std::optional<std::filesystem::path> program;
};

// The rows in the shared order of known browsers, unknown ones after them as found; one
// placeholder row when there is no browser.
std::vector<Row> ordered_rows(std::vector<Row> found);
// The name the extension reports from the browser of this row.
std::string reported_name(std::string_view row_name);

class Extension {
 public:
  Extension();
  Extension(Extension&&) noexcept;
  Extension& operator=(Extension&&) noexcept;
  ~Extension();

  // Open while the page stays; Done for "Don't ask again"; Closed when it was closed.
  dialogs::Outcome<dialogs::Nothing> show(tk::Ui& main);

  const std::vector<Row>& rows() const { return browsers_; }

 private:
  void refresh(tk::Ui& main);
  dialogs::Outcome<dialogs::Nothing> body(tk::Ui& ui, float width, tk::Pos2 corner);

  std::vector<Row> browsers_;
  std::vector<std::string> names_seen_;
  std::chrono::steady_clock::time_point refreshed_at_;
  std::uint64_t set_ups_seen_ = 0;
  bool seen_ = false;
  bool registered_ = false;
  std::unique_ptr<tk::Images> images_;
};

}  // namespace skerrydownloadmanager::extension
