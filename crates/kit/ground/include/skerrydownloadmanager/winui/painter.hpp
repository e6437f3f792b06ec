#pragma once
// What the text functions draw on: a pass, its layer's draw list, the clip rectangle and the
// mirror sum of a mirrored surface.

#include <imgui.h>

#include <optional>
#include <string>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/theme/palette.hpp"

namespace skerrydownloadmanager::winui {

struct Painter {
  tk::Ui& ui;
  tk::Layer layer = tk::Layer::Middle;
  tk::Rect clip;                // screen coordinates
  std::optional<float> mirror;  // S = left + right of a mirrored surface

  ImDrawList* list() const { return ui.painter(layer); }
  tk::Context& ctx() const { return ui.context(); }
};

// The interface language as the text functions see it.
struct Interface {
  std::string code;
  bool rtl = false;
};
// The current language from the translations, unless a test program forced one.
Interface interface_language();
void force_interface(std::optional<Interface> forced);

// Premultiplied RGBA to the draw list's straight-alpha colour.
ImU32 draw_colour(palette::Colour c);

}  // namespace skerrydownloadmanager::winui
