/*
 * Draws frames and a button at fixed positions, gives each an id, and reports the results as
 * notes. Captions are recorded before the boxes they may name, because value_box exposes its node
 * right after drawing. Values that arrive from assistive technology go into the page's state, and
 * the last note is built from there.
 */
#include <string>

#include "../gallery.hpp"
#include "jvr_toolkit/test_hooks.hpp"
#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/ids.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace gallery {
namespace {

namespace winui = skerrydownloadmanager::winui;
namespace palette = skerrydownloadmanager::palette;

// A value box: its frame drawn, its node named from the caption before it.
tk::Response value_box(tk::Ui& ui, tk::Rect logical, std::string_view name) {
  const tk::Rect r = on_surface(logical);
  tk::Response resp =
      ui.interact(r, winui::widget_id(ui, "gallery-box", name), tk::Sense::clicks());
  winui::solid(ui, r, palette::Colour::rgb(128, 128, 128));
  // The white fill is inset by 1 on each side, so a ring of the grey beneath stays as the frame: a
  // 150 by 21 box has a 148 by 19 interior.
  winui::solid(ui, {{r.min.x + 1, r.min.y + 1}, {r.max.x - 1, r.max.y - 1}}, palette::kWhite);
  winui::expose_value(ui, resp, name, true);
  return resp;
}

}  // namespace

// Ids from positions, captions naming the control after them, clicks and assistive values.
void ids(Page& page) {
  tk::Ui& ui = page.ui;
  // The two ids differ in the fraction of x alone, 10.2 against 10.9, so the notes show whether a
  // fraction changes an id.
  note(ui, "id at 10.2", "id at 10.2: " + tk::hex_id(winui::widget_id(ui, "button", 10.2f, 40)));
  note(ui, "id at 10.9", "id at 10.9: " + tk::hex_id(winui::widget_id(ui, "button", 10.9f, 40)));

  // The text layer records its captions; the page draws none, so it records them itself.
  winui::remember_caption(ui, "&Save to:", on_surface({{10, 10}, {45, 23}}));
  // This box starts at x 50, 5 past its caption's end at 45, while "box after" has no caption of
  // its own. The later boxes start 43 - 23 = 20 and 113 - 83 = 30 below theirs.
  const tk::Response beside = value_box(ui, {{50, 8}, {200, 29}}, "box beside");
  value_box(ui, {{50, 36}, {200, 57}}, "box after");
  winui::remember_caption(ui, "Twenty above:", on_surface({{210, 10}, {300, 23}}));
  value_box(ui, {{220, 43}, {390, 64}}, "box 20 below");
  winui::remember_caption(ui, "Thirty above:", on_surface({{210, 70}, {300, 83}}));
  value_box(ui, {{220, 113}, {390, 134}}, "box 30 below");

  const tk::Rect button = on_surface({{10, 150}, {90, 175}});
  // The id takes the logical corner, not the mirrored one in button, so mirroring does not change
  // its inputs.
  tk::Response click =
      ui.interact(button, winui::widget_id(ui, "button", 10.f, 150.f), tk::Sense::clicks());
  winui::solid(ui, button, palette::Colour::rgb(200, 200, 200));
  winui::expose(ui, click, tk::Role::button, "&Click me", true);

  if (winui::value_set_by_assistive(ui, beside.id)) {
    ++page.state.assistive_sets;
    // When several events target the box in one frame, the last one's value stays.
    for (const tk::Event& e : ui.events())
      if (const auto* a = std::get_if<tk::ev::Accessibility>(&e); a && a->target == beside.id)
        page.state.values["assistive value"] = a->value;
  }
  note(ui, "assistive",
       "value set by assistive: " + std::to_string(page.state.assistive_sets) + " " +
           page.state.values["assistive value"]);
}

}  // namespace gallery
