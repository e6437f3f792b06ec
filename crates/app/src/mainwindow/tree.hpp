#pragma once
// The category pane: its rows (branches, categories and queues with their counts), their
// drawing with lines, expanders and icons, and the tree's own keys.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/settings/view.hpp"

namespace tk {
class Context;
class Images;
}  // namespace tk
namespace skerrydownloadmanager::app {
class App;
}

namespace skerrydownloadmanager::mainwindow {

enum class Expander : std::uint8_t { None, Collapsed, Expanded };

struct TreeRow {
  std::optional<std::uint64_t> count;
  std::string label;  // English, or a category's or queue's own name
  bool translate = true;
  std::string_view key;    // the icon set's key; the built-in image stands in when it lacks it
  std::string_view icon;   // the built-in image
  std::string_view badge;  // a built-in image drawn small over the icon ("tick" themed)
  bool selected = false;
  Expander expander = Expander::None;
  int depth = 0;
  std::optional<app::View> view;
  std::size_t branch = 0;  // 1 All Downloads, 2 Unfinished, 3 Finished, 4 Queues
};

std::vector<TreeRow> tree_rows(const app::App& app);

// The row a key moves the selection to among the rows that have a view: +1 next, -1
// previous, 2 the last, -2 the first; none when there is nowhere to go.
std::optional<std::size_t> step_row(const std::vector<TreeRow>& rows, int step);

// The coverage of the chevron pixel at (column, row); 0 where nothing is drawn.
std::uint8_t chevron_coverage(bool expanded, int column, int row);
// The classic expander box's pixel at (column, row) of its 9 × 9 square, as 0xRRGGBB.
std::uint32_t classic_expander_pixel(bool expanded, int column, int row);

struct TreeAction {
  enum class Kind : std::uint8_t { Select, Toggle, Close, Menu } kind = Kind::Select;
  std::size_t row = 0;
  float x = 0;
  float y = 0;
};

struct TreeInput {
  float x0 = 0;  // the window's left edge
  float top = 0;
  float bottom = 0;
  float width = 0;
  bool focused = false;
  bool keys = false;  // the tree may read its keys this frame
};

// The pane width that shows every row whole, counts included, at the current interface size,
// for a pane from `top` to `bottom`.
float fitting_width(tk::Context& ctx, const std::vector<TreeRow>& rows, float top, float bottom);

// Draws the pane and reads its clicks and keys; at most one action.
std::optional<TreeAction> categories(tk::Ui& ui, tk::Images& images,
                                     const std::vector<TreeRow>& rows, const TreeInput& in);

}  // namespace skerrydownloadmanager::mainwindow
