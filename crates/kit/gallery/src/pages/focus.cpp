#include <string>

#include "../gallery.hpp"
#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/ids.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace gallery {
namespace {

namespace winui = skerrydownloadmanager::winui;
namespace palette = skerrydownloadmanager::palette;

constexpr const char* kNames[] = {"First", "Second", "Third"};

}  // namespace

// Three focusable areas with the theme's focus mark; `d` disables the focused one, which
// hands the focus on. The marks follow the keyboard rule, so the page has no fixed row.
void focus(Page& page) {
  tk::Ui& ui = page.ui;
  const bool disable = winui::take_key(ui, tk::Key::D);
  const bool marks = winui::keyboard_in_use(ui);
  for (int i = 0; i < 3; ++i) {
    const float x = 10 + float(i) * 100;
    const tk::Rect logical{{x, 60}, {x + 80, 90}};
    const auto s = winui::axis();
    const tk::Rect r = s ? tk::Rect{{*s - logical.max.x, 60}, {*s - logical.min.x, 90}} : logical;
    const tk::Id id = winui::widget_id(ui, "button", x, 60.f);
    const std::string key = std::string("disabled ") + kNames[i];
    bool& disabled = page.state.flags[key];
    if (disable && ui.focused() == id) disabled = true;
    tk::Response resp = ui.interact(r, id, disabled ? tk::Sense::hover() : tk::Sense::clicks());
    winui::pass_focus_on(ui, id, !disabled);
    winui::solid(
        ui, r,
        disabled ? palette::Colour::rgb(220, 220, 220) : palette::Colour::rgb(190, 190, 190));
    winui::show_focus(ui, resp, {{r.min.x + 3, r.min.y + 3}, {r.max.x - 3, r.max.y - 3}});
    winui::expose(ui, resp, tk::Role::button, kNames[i], !disabled);
  }
  note(ui, "marks", marks ? "marks on" : "marks off");
}

}  // namespace gallery
