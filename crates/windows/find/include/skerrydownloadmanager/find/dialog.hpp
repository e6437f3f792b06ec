#pragma once
// The Find window's body: what to find, where to look and how, and the Find and Cancel
// buttons. The window that holds it keeps the query of a done find for the next one.

#include <optional>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/find/find.hpp"

namespace skerrydownloadmanager::find {

enum class Outcome : std::uint8_t { open, done, closed };

// The window's size without a drawn title bar.
inline constexpr tk::Vec2 kWindowSize{345, 241};
// Shown on the disabled Find button.
inline constexpr std::string_view kCannotRun =
    "Type what to find, and tick at least one place to look";

// Some text besides blanks, and at least one place to look.
bool can_run(const Query& query);
// The Find button's left edge from the body's x and the button's width.
float find_button_left(float x, float width);
// The frame's outcome: Cancel or Escape close; Find or Enter run a query that can run.
Outcome outcome_of(bool cancel, bool escape, bool runnable, bool find, bool enter);

struct Find {
  Query query;
  bool focus_asked = false;  // the query box took the focus on the first frame

  // From the last query, else empty text looked for in file names.
  static Find make(const std::optional<Query>& previous);
  // Draws at (x, y) of the current surface.
  Outcome body(tk::Ui& ui, float x, float y);
  // The window "find" for one frame; on done `query` holds what to find.
  dialogs::Outcome<dialogs::Nothing> show(tk::Ui& main);
};

}  // namespace skerrydownloadmanager::find
