/*
 * Paints small test shapes straight onto the window and shows one picture from memory. The shapes
 * exercise pixel placement, thin widths and blending, where the order of the fills matters because
 * later ones mix with what lies beneath. The picture's bytes are registered once, then loading is
 * asked for in each frame and its state goes into a note.
 */
#include <imgui.h>

#include <string>
#include <vector>

#include "../gallery.hpp"
#include "jvr_toolkit/images.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace gallery {
namespace {

namespace winui = skerrydownloadmanager::winui;
namespace palette = skerrydownloadmanager::palette;

constexpr winui::Colour kInk = palette::kBlack;

constexpr std::string_view kDotSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
    R"(<circle cx="8" cy="8" r="7" fill="#2060c0"/></svg>)";

}  // namespace

// Row 1: logical pixel blocks (mirrored in a right-to-left window). Row 2: solid at
// fractions of a point. Row 3: blending: a premultiplied half-transparent colour and the
// additive toolkit.faint. Row 4: an SVG through the image loader.
void surfaces(Page& page) {
  tk::Ui& ui = page.ui;
  winui::fill_l(ui, 10, 10, 19, 19, kInk);
  winui::px_l(ui, 30, 10, kInk);
  // These three strips are 0.2, 0 and 1 wide, so they cover a sliver, an empty rectangle and a
  // full unit.
  winui::solid(ui, {{52, 40}, {52.2f, 60}}, kInk);
  winui::solid(ui, {{60, 40}, {60, 60}}, kInk);
  winui::solid(ui, {{70, 40}, {71, 60}}, kInk);

  // The colour channels are already multiplied by alpha: blue 128 at alpha 128 is full blue at
  // half strength.
  winui::solid(ui, {{10, 80}, {60, 110}}, {0, 0, 128, 128});
  const winui::Colour faint = winui::look().palette()[palette::Role::toolkit_faint];
  winui::solid(ui, {{70, 80}, {120, 110}}, palette::Colour{40, 40, 40, 255});
  // Alpha 0 with non-zero channels adds light instead of covering. The stand-by colour over the
  // grey gives 40 + 60 = 100 per channel.
  winui::solid(ui, {{80, 90}, {110, 100}},
               winui::is_additive(faint) ? faint : palette::Colour{60, 60, 60, 0});

  // The flag lives in the page's state, so the bytes are copied and handed over in the first frame
  // only.
  if (!page.state.flags["dot given"]) {
    page.state.flags["dot given"] = true;
    page.images.include_bytes("bytes://jvr/gallery/dot.svg",
                              std::vector<std::uint8_t>(kDotSvg.begin(), kDotSvg.end()));
  }
  // Loading may take several frames, so it is asked again each time; a state that is neither ready
  // nor failed is noted as "pending". The 32 by 32 request matches the size drawn below.
  const tk::ImageState state =
      page.images.load("bytes://jvr/gallery/dot.svg", tk::ImageSize{32, 32});
  std::string shown = "pending";
  if (const auto* ready = std::get_if<tk::image::Ready>(&state)) {
    shown = "ready";
    // The painter can be null, and then the note still says "ready" though nothing is drawn.
    if (ImDrawList* list = ui.painter(ui.layer()))
      list->AddImage(reinterpret_cast<ImTextureID>(ready->texture), ImVec2(10, 130),
                     ImVec2(42, 162));
  } else if (const auto* failed = std::get_if<tk::image::Failed>(&state)) {
    shown = "failed: " + failed->reason;
  }
  note(ui, "image", "image " + shown);
}

}  // namespace gallery
