// The drawn title bar: a live bar across the top of the caption-less window, registered with
// the window system, and a row per state in the theme's caption style.
#include <cmath>
#include <memory>
#include <variant>

#include "../gallery.hpp"
#include "skerrydownloadmanager/winui/caption.hpp"
#include "skerrydownloadmanager/winui/caption_hits.hpp"
#include "skerrydownloadmanager/winui/links.hpp"

namespace gallery {

namespace caption = skerrydownloadmanager::winui::caption;
namespace win32 = skerrydownloadmanager::win32;
using caption::ButtonRequest;
using caption::CaptionButton;

namespace {

// Maximize stands at index 1, the number caption_page() registers as hits.maximize; a new order
// here needs that number changed too.
constexpr ButtonRequest kAll[] = {{CaptionButton::close, true},
                                  {CaptionButton::maximize, true},
                                  {CaptionButton::minimize, true},
                                  {CaptionButton::to_tray, true}};
// Keeps the order of kAll, with the flag set for close alone.
constexpr ButtonRequest kCloseOnly[] = {{CaptionButton::close, true},
                                        {CaptionButton::maximize, false},
                                        {CaptionButton::minimize, false},
                                        {CaptionButton::to_tray, false}};

// Turns points into pixels counted from the bar's top-left corner. Edges are rounded, not widths,
// so neighbours that share an edge still share it: at a scale of 1.5 an edge at 31 becomes 47 for
// both.
win32::PixelBox pixels(tk::Rect r, tk::Rect bar, float ppp) {
  const auto px = [ppp](float v) { return static_cast<int>(std::lround(v * ppp)); };
  return {px(r.min.x - bar.min.x), px(r.min.y - bar.min.y), px(r.max.x - bar.min.x),
          px(r.max.y - bar.min.y)};
}

// The application picture is decoded on the loader's threads: pictures wait for it.
bool picture_ready(tk::Ui& ui) {
  auto* images =
      ui.memory().get_mut<std::shared_ptr<tk::Images>>(tk::Memory::program_key("caption-images"));
  // There is nothing to wait for without an image store or when the caption style shows no icon.
  if (!images || !*images || !caption::style().icon) return true;
  // Readiness is asked for one pixel size: 16 points at a scale of 1.5 give 24.
  const auto side = static_cast<std::uint32_t>(std::lround(16 * ui.info().pixels_per_point));
  return std::holds_alternative<tk::image::Ready>(
      (*images)->load(skerrydownloadmanager::winui::kAppPicture32, tk::ImageSize{side, side}));
}

}  // namespace

// The live bar is drawn first because its result supplies the rectangles registered with the
// window system; the sample rows follow below it.
void caption_page(Page& page) {
  tk::Ui& ui = page.ui;
  const tk::Rect live{{0, 0}, {page.width, 32}};
  const caption::BarResult r = caption::title_bar(ui, live, "winui-gallery", kAll);
  const float ppp = ui.info().pixels_per_point;
  win32::CaptionHits hits{.maximize = 1,
                          .icon = pixels(r.icon_area, live, ppp),
                          .height = static_cast<int>(std::lround(32 * ppp))};
  for (const tk::Rect& b : r.buttons)
    hits.buttons.push_back(pixels(b, live, ppp));
  // Registered again in each frame, so the boxes follow a change of width or scale.
  win32::set_caption_hits(ui, hits);
  count(page, "close", r.clicked == CaptionButton::close);
  count(page, "minimize", r.clicked == CaptionButton::minimize);
  if (const auto outer = ui.info().outer_rect)
    note(ui, "at",
         "at " + std::to_string(std::lround(outer->min.x)) + " " +
             std::to_string(std::lround(outer->min.y)));

  struct Row {
    const char* title;
    caption::BarLook look;
    std::span<const ButtonRequest> buttons;
    caption::MaxState max;
  };
  const Row rows[] = {
      {"Active", {.live = false}, kAll, {}},
      {"Inactive", {.active = false, .live = false}, kAll, {}},
      {"Hot", {.live = false, .hot = 0}, kAll, {.hovered = true}},
      {"Pressed", {.live = false, .pressed = 2}, kAll, {.hovered = true, .pressed = true}},
      {"Disabled", {.live = false}, kCloseOnly, {}},
      {"Maximized", {.maximized = true, .live = false}, kAll, {}},
  };
  float y = 40;
  for (const Row& row : rows) {
    // This is shared state and not part of the look, so it is set before each row. The last row
    // leaves the default value behind, not the hovered one of "Hot" and "Pressed".
    caption::FRAME_MAX = row.max;
    caption::title_bar_as(ui, {{0, y}, {page.width, y + 32}}, row.title, row.buttons, row.look);
    // Bars 32 points high leave gaps of 4; the six rows start at 40 and end at 252.
    y += 36;
  }
  if (picture_ready(ui)) {
    note(ui, "pictures", "pictures ready");
  } else {
    // Without this timed repaint an idle window might not draw again, and the ready note would not
    // appear.
    ui.request_repaint(std::chrono::milliseconds(20));
  }
}

}  // namespace gallery
