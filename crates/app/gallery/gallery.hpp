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

void surfaces(Page& page);
void ids(Page& page);
void focus(Page& page);
void edit_page(Page& page);
void fields_page(Page& page);
void scrolltext_page(Page& page);

}  // namespace gallery
