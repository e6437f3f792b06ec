#pragma once
// The toolbar: eleven large buttons with their enabled states, drawn in the 70-px band under
// the menu bar; a click picks a command or asks for a drop-down menu.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/app/cmd.hpp"
#include "skerrydownloadmanager/icons/icon.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace tk {
class Images;
}
namespace skerrydownloadmanager::app {
class App;
}

namespace skerrydownloadmanager::mainwindow {

struct ToolButton {
  std::string_view label;
  icons::Icon icon{};
  app::Cmd command;
  bool arrow = false;
  bool enabled = true;
};

std::array<ToolButton, 11> tool_buttons(const app::App& app);

struct ToolClick {
  std::size_t button = 0;
  bool arrow = false;
  float x = 0;  // the button's left edge (screen) for a drop-down menu
};

// The height of a label's line, and how far the picture moves up for a second one.
inline constexpr float kLabelLine = 13;

// The width of the label's widest word: no button is narrower.
float widest_word(std::string_view label, const winui::Measure& width);

// The label as a button `room` wide shows it: one line when it fits, else two broken between
// words; `cut` when even so a part ends in an ellipsis (the hover text then has it whole).
struct ToolLabel {
  std::vector<std::string> lines;
  bool cut = false;
};
ToolLabel tool_label(const std::string& label, float label_width, float room,
                     const winui::Measure& width);

// Draws the toolbar whose top line is at `top` across x0..x1.
std::optional<ToolClick> toolbar(tk::Ui& ui, tk::Images& images,
                                 const std::array<ToolButton, 11>& buttons, float x0, float x1,
                                 float top);

}  // namespace skerrydownloadmanager::mainwindow
