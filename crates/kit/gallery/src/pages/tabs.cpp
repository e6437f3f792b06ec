#include <string>

#include "../gallery.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/tab_keys.hpp"
#include "skerrydownloadmanager/winui/tabs.hpp"

namespace gallery {
namespace {

namespace winui = skerrydownloadmanager::winui;

// The scheduler's hand-made spans.
constexpr winui::TabItem kTabs[] = {
    {"Schedule", {2, 60}, {4, 58}},
    {"Files in the queue", {57, 156}, {60, 152}},
    {"Log", {153, 190}, {156, 186}},
};

}  // namespace

// A fixed strip with no tab selected and a live one that clicks, arrow keys and the
// window-wide Ctrl+Tab keys switch.
void tabs(Page& page) {
  tk::Ui& ui = page.ui;
  std::string& value = page.state.values["tab"];
  if (value.empty()) value = "0";
  std::size_t selected = std::stoul(value);
  if (const auto next = winui::tab_keys(ui, std::size(kTabs), selected)) selected = *next;
  // The strip's rectangle is on the screen; the tabs' origin is logical.
  auto screen = [](float x, float y, float w, float h) {
    if (const auto s = winui::axis()) x = *s - (x + w);
    return tk::Rect{{x, y}, {x + w, y + h}};
  };
  winui::tabs_light(ui, {10, 0}, screen(10, 10, 300, 70), kTabs, std::size(kTabs));
  if (const auto chosen =
          winui::tabs_light(ui, {10, 0}, screen(10, 100, 300, 120), kTabs, selected))
    selected = *chosen;
  value = std::to_string(selected);
  note(ui, "tab", "tab " + value);
}

}  // namespace gallery
