/*
 * Lays out structural widgets, several of which are placed by what an earlier call measured: the
 * group box's gap, the dot and the words after it, and the text under the banner. Those calls must
 * therefore keep their order. Measured rectangles are turned back into left-to-right coordinates
 * when an axis is set.
 */
#include <string>

#include "../gallery.hpp"
#include "skerrydownloadmanager/winui/links.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/structure.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/window_painter.hpp"

namespace gallery {
namespace {

namespace winui = skerrydownloadmanager::winui;
namespace palette = skerrydownloadmanager::palette;
using palette::Role;

constexpr const char* kBannerText =
    "Downloads in the queue start at the times below.\nThe computer may sleep in between.\n"
    "Downloads still running at the end are paused.";

}  // namespace

// A group box with its caption in the gap and a closed one, an etched line, dots between
// words, closed and open expanders, a live link and the banner, whose three-line text makes
// it 14 points taller from its second frame on.
void groups(Page& page) {
  tk::Ui& ui = page.ui;
  winui::Painter p = winui::window_painter(ui);
  const palette::Palette& pal = winui::look().palette();
  auto screen = [](float x, float y, float w, float h) {
    if (const auto s = winui::axis()) x = *s - (x + w);
    return tk::Rect{{x, y}, {x + w, y + h}};
  };
  const tk::Rect caption = winui::text(p, 18, 16, "Connection", pal[Role::text]);
  float g0 = caption.min.x - 2, g1 = caption.max.x + 1;
  // With an axis of 400 and a caption from 322 to 382, the pair (320, 383) becomes (16, 79), just
  // what a caption from 18 to 78 gives without an axis. Building the pair first keeps g0 from
  // being overwritten before it is read.
  if (const auto s = winui::axis()) std::tie(g0, g1) = std::pair{*s - 1 - g1, *s - 1 - g0};
  winui::group_box(p, screen(10, 10, 200, 60), std::pair{g0, g1});
  winui::group_box(p, screen(220, 10, 100, 60), std::nullopt);
  winui::etched_h(p, 10, 80, 100);
  const tk::Rect first = winui::text(p, 10, 100, "Paused", pal[Role::text]);
  // In a mirrored row the word ends at its left edge: with an axis of 400 and min.x = 350, the dot
  // goes to 54.
  const float dot_x = (winui::axis() ? *winui::axis() - first.min.x : first.max.x) + 4;
  const tk::Rect dot = winui::separator_dot(p, dot_x, 100, pal[Role::text_muted]);
  winui::text(p, (winui::axis() ? *winui::axis() - dot.min.x : dot.max.x) + 4, 100, "3 files",
              pal[Role::text]);
  winui::tree_expander(p, 130, 92, false);
  winui::tree_expander(p, 145, 94, true);
  count(page, "link", winui::link(ui, p, 180, 100, "Visit the home page", "home"));

  const float grown =
      winui::banner(ui, p, page.images, 10, 120, "gallery-banner", "Scheduler", kBannerText);
  std::string& seen = page.state.values["banner"];
  const std::string now = std::to_string(int(grown));
  // Only a changed height is appended, so returns of 0, 14 and 14 read " 0 14". The leading space
  // keeps 4 from matching the end of 14.
  if (seen.empty() || !seen.ends_with(" " + now)) seen += " " + now;
  note(ui, "banner", "banner returned" + seen);
  winui::text(p, 10, 120 + 84 + grown + 16, "Below the banner", pal[Role::text]);
}

}  // namespace gallery
