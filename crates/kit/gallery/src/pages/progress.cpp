/*
 * Draws progress bars and meters from fixed tables of fractions, then one meter fed by the
 * pointer. Each bar is offered to era_bar first, and plain_bar draws those it declines, with the
 * same range and colours from the current look. The live meter keeps nothing between frames: its
 * fraction is worked out anew from the hover position.
 */
#include <string>

#include "../gallery.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/meter.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/window_painter.hpp"

namespace gallery {
namespace {

namespace winui = skerrydownloadmanager::winui;
namespace palette = skerrydownloadmanager::palette;
using palette::Role;

// Both ends are fractions of the bar's width, measured from the right edge when mirrored.
struct Range {
  float from, to;
  bool mirrored;
};
constexpr Range kBars[] = {
    {0, 0.33f, false}, {0, 1, false}, {0.2f, 0.6f, false}, {0, 0.5f, true}, {0.5f, 0.5f, false}};
constexpr float kMeters[] = {-1, 0, 0.25f, 0.5f, 1, 1.5f};

// The plain bar the "line" and "bar" styles leave to their callers.
void plain_bar(tk::Ui& ui, tk::Rect r, Range range) {
  const winui::Look l = winui::look();
  const palette::Palette& pal = l.palette();
  const bool line = l.theme->controls.progress == palette::ProgressStyle::line;
  const float w = r.width();
  // For a bar 206 wide at x 10, the range 0.2 to 0.6 fills from 51.2 to 133.6. Mirrored, 0 to 0.5
  // fills from 113 to the right edge at 216.
  float x0 = r.min.x + range.from * w, x1 = r.min.x + range.to * w;
  if (range.mirrored)
    std::tie(x0, x1) = std::pair{r.max.x - range.to * w, r.max.x - range.from * w};
  // The line style uses just the bottom 3 units of the rectangle; the bar style fills its whole
  // height.
  const float top = line ? r.max.y - 3 : r.min.y;
  winui::solid(ui, {{r.min.x, top}, r.max}, pal[Role::progress_track]);
  // An empty range such as 0.5 to 0.5 leaves the bare track.
  if (x1 > x0) winui::solid(ui, {{x0, top}, {x1, r.max.y}}, pal[Role::progress_bar]);
}

}  // namespace

// Progress faces over several ranges (one mirrored, one empty), meters from below 0 to past
// 1, and a live meter that follows the pointer across it.
void progress(Page& page) {
  tk::Ui& ui = page.ui;
  winui::Painter p = winui::window_painter(ui);
  const palette::Palette& pal = winui::look().palette();
  for (std::size_t i = 0; i < std::size(kBars); ++i) {
    const tk::Rect r = at(10, 10 + 22 * float(i), 206, 15);
    if (!winui::era_bar(p, r, kBars[i].from, kBars[i].to, pal[Role::progress_bar],
                        kBars[i].mirrored))
      plain_bar(ui, r, kBars[i]);
  }
  for (std::size_t i = 0; i < std::size(kMeters); ++i)
    winui::meter_in(p, at(240, 10 + 18 * float(i), 80, 10), kMeters[i], pal[Role::meter_fill]);

  const tk::Rect live = at(10, 140, 200, 12);
  const tk::Response r =
      ui.interact(live, tk::Id::with(ui.viewport_id(), "live-meter"), tk::Sense::hover());
  float fraction = 0;
  if (r.hovered && r.pointer_pos) {
    // The fraction runs from the left edge even in a mirrored window. With the meter at x 10, a
    // pointer at 60 gives 50 / 200 = 0.25 and the note "meter 25".
    fraction = (r.pointer_pos->x - live.min.x) / live.width();
  }
  winui::meter_in(p, live, fraction, pal[Role::meter_fill]);
  note(ui, "meter", "meter " + std::to_string(int(fraction * 100)));
}

}  // namespace gallery
