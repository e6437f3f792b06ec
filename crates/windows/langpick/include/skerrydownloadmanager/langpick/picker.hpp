#pragma once
// The language picker: an explanation, a search box, the list of languages (flag, native and
// English name) headed by the system language's row, and OK and Cancel. Also shown once at
// the first start, in a form without that row.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/dialogs/outcome.hpp"

namespace skerrydownloadmanager::langpick {

inline constexpr tk::Vec2 kWindowSize{380, 452};
inline constexpr int kPageRows = 13;

// A row of the list: a language code, or none for the system language's row.
using Row = std::optional<std::string>;

// The two names a row shows: the primary (native, or the system row's text) and the secondary
// (English, empty when it equals the native name).
std::pair<std::string, std::string> row_names(const Row& row);

struct Picker {
  std::string search;
  Row selection;   // none: the system language's row
  int scroll = 0;  // the first visible row
  bool first_run = false;
  bool focus_given = false;

  // From View > Language: the settings' language selected (none when they follow the system).
  static Picker chosen(const std::optional<std::string>& language);
  // At the first start: the system language selected, or English when the table lacks it.
  static Picker first_start();

  // The rows that match the search, in display order.
  std::vector<Row> rows() const;
  // One frame of the body at the content's top-left corner.
  dialogs::Outcome<Row> show(tk::Ui& ui, tk::Pos2 corner);
  // Moves the selection by a list key; true when the key is one.
  bool key(tk::Key key, tk::Modifiers modifiers, std::size_t count);
};

}  // namespace skerrydownloadmanager::langpick
