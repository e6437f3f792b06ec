#include <cmath>
#include <string>

#include "../gallery.hpp"
#include "skerrydownloadmanager/winui/scroll_bar.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/wheel.hpp"

namespace gallery {
namespace {

namespace winui = skerrydownloadmanager::winui;
namespace scrollbar = skerrydownloadmanager::scrollbar;

// A scroll offset kept in the page's state between frames.
struct Kept {
  std::string& text;
  float value;
  explicit Kept(std::string& t) : text(t), value(t.empty() ? 0 : std::stof(t)) {}
  ~Kept() { text = std::to_string(value); }
};

}  // namespace

// Fixed bars (content that fits, one at its end, one too short for a thumb) with the corner,
// and two live bars: a vertical one over 1000 lines, 20 shown, that the wheel also scrolls,
// and a horizontal one over 500 points, 100 shown.
void scroll(Page& page) {
  tk::Ui& ui = page.ui;
  float fits = 0, end = 900, small = 0;
  scrollbar::bar(ui, tk::Id::of("fits"), at(10, 10, 17, 120), true, 50, 100, 1, fits);
  scrollbar::bar(ui, tk::Id::of("end"), at(40, 10, 17, 120), true, 1000, 100, 1, end);
  scrollbar::bar(ui, tk::Id::of("small"), at(70, 10, 17, 30), true, 1000, 100, 1, small);
  scrollbar::bar(ui, tk::Id::of("across"), at(100, 130, 120, 17), false, 1000, 100, 1, end);
  scrollbar::corner(ui, 220, 130);
  scrollbar::bar(ui, tk::Id::of("above"), at(220, 10, 17, 120), true, 1000, 100, 1, end);

  Kept lines(page.state.values["lines"]);
  lines.value += winui::wheel_rows(ui, 14, 20);
  scrollbar::bar(ui, tk::Id::of("lines"), at(300, 10, 17, 200), true, 1000, 20, 1, lines.value);
  Kept across(page.state.values["across"]);
  scrollbar::bar(ui, tk::Id::of("wide"), at(10, 200, 250, 17), false, 500, 100, 10, across.value);
  note(ui, "lines", "lines " + std::to_string(std::lround(lines.value)));
  note(ui, "across", "across " + std::to_string(std::lround(across.value)));
}

}  // namespace gallery
