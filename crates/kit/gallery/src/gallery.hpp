#pragma once
// The widget gallery: one page per widget family, each showing the family in every style
// (fixed rows that call the painters in each state) and a live row of the real controls.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "jvr_toolkit/images.hpp"
#include "jvr_toolkit/ui.hpp"

namespace gallery {

struct Options {
  std::string page = "surfaces";
  std::string theme = "classic";
  bool dark = false;
  bool rtl = false;
  std::optional<std::uint16_t> zoom;  // the saved percent handed to the scale at start
  tk::Vec2 size{400, 300};
  std::optional<std::uint64_t> frames;  // close after this many frames
  bool fit = false;                     // fit the window to its monitor once (600 × 300)
  std::optional<tk::Pos2> menu_at;      // where the menus page asks its menus, on the screen
};

// What a page keeps between frames.
struct State {
  std::map<std::string, std::string, std::less<>> values;
  std::map<std::string, bool, std::less<>> flags;
  std::map<std::string, std::uint64_t, std::less<>> counts;
  std::uint64_t assistive_sets = 0;
};

// Where a page draws: the window's logical content span and the page's state.
struct Page {
  tk::Ui& ui;
  State& state;
  const Options& options;
  tk::Images& images;
  float width = 0;
  float height = 0;
};

// A text node of the page's accessibility tree: what the test reads of the page.
void note(tk::Ui& ui, std::string_view key, std::string_view text);
// A logical rectangle as drawn on the current surface.
tk::Rect on_surface(tk::Rect logical);
// The logical rectangle at (x, y) of that size, as drawn on the current surface.
tk::Rect at(float x, float y, float w, float h);
// "pointer X Y" in whole points, or "pointer none": what a screenshot's hover states show.
void note_pointer(tk::Ui& ui);

void surfaces(Page& page);
void ids(Page& page);
void focus(Page& page);
// The basic controls; their pages draw text.
void buttons(Page& page);
void checks(Page& page);
void progress(Page& page);
void tabs(Page& page);
void groups(Page& page);
void scroll(Page& page);

// A count kept by the page under `key`, raised when `hit`; its note says "<key> <count>".
void count(Page& page, std::string_view key, bool hit);
// Menus and drop-down lists.
void menus(Page& page);
void dropdowns(Page& page);
// Text boxes and fields.
void edit_page(Page& page);
void fields_page(Page& page);
void scrolltext_page(Page& page);
// The drawn title bar.
void caption_page(Page& page);
// System file pickers started from a second window.
void pick_page(Page& page);
// Icon sets, the program's own pictures, file-type icons and the built-in row images.
void icons_page(Page& page);
void files_page(Page& page);

}  // namespace gallery
