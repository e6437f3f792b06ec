/*
 * Draws a clickable text link and a dialog banner made of a picture, a headline and wrapped text.
 * Both use the rectangle returned by the text calls, which is already mirrored on a right-to-left
 * surface, while the banner mirrors its background and picture itself. The banner also takes part
 * in the dialog's growth: it reads the extra height for its key first and reports what its text
 * needs at the end.
 */
#include "skerrydownloadmanager/winui/links.hpp"

#include <algorithm>

#include "skerrydownloadmanager/dialogs/grow.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"
#include "skerrydownloadmanager/themeicons/paint.hpp"
#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/ids.hpp"
#include "skerrydownloadmanager/winui/keys.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::winui {

namespace {

using palette::Role;

// Matches the paragraph's span in banner, x + 80 to x + 502, so headline and text share the same
// right limit.
constexpr float kHeadlineWidth = 422;
constexpr float kLineHeight = 14;

}  // namespace

// Returns true only when a live link is clicked. Giving a reason disables the link: it then senses
// hover alone and shows the reason as its tip.
bool link(tk::Ui& ui, Painter& p, float x, float y, std::string_view s, std::string_view key,
          std::optional<std::string_view> reason) {
  const bool live = !reason;
  const palette::Colour colour = look().palette()[live ? Role::link : Role::text_disabled];
  const std::string_view translated = i18n::t(s);
  const tk::Rect r = text(p, x, y, translated, colour);
  tk::Response resp = ui.interact(r, widget_id(ui, keys::kLink, key),
                                  live ? tk::Sense::clicks() : tk::Sense::hover());
  expose(ui, resp, tk::Role::link, translated, live);
  if (!live) {
    ui.hover_text(resp, *reason);
    return false;
  }
  if (resp.hovered) ui.set_cursor(tk::Cursor::Hand);
  show_focus(ui, resp, {{r.min.x - 2, r.min.y - 2}, {r.max.x + 2, r.max.y + 2}});
  if (resp.hovered) solid(ui, {{r.min.x, r.max.y}, {r.max.x, r.max.y + 1}}, colour);
  return resp.clicked;
}

float banner(tk::Ui& ui, Painter& p, tk::Images& images, float x, float y, std::string_view key,
             std::string_view headline, std::string_view s) {
  const palette::Palette& pal = look().palette();
  const float e = dialogs::grow_extra(ui, key);
  const std::optional<float> mirror = axis();
  // Gives the left edge of a box after mirroring: with the axis at 500, left 18 and width 48
  // become 500 - 66 = 434.
  auto span = [&](float left, float width) { return mirror ? *mirror - (left + width) : left; };
  const float bx = span(x, kBannerWidth);
  solid(ui, {{bx, y}, {bx + kBannerWidth, y + kBannerHeight + e}}, pal[Role::field]);
  fill_l(ui, x, y + kBannerHeight + e, x + kBannerWidth - 1, y + kBannerHeight + e,
         pal[Role::list_frame]);
  const float ix = span(x + 18, 48);
  themeicons::paint_image(ui, images, kAppPicture48, app_picture_48(),
                          {{ix, y + 18}, {ix + 48, y + 66}});

  const Font bold{"tahoma-bold",
                  theme::font_size(theme::current().sizes[palette::Size::font_title])};
  const std::string shown = ellipsize(p.ctx(), bold, headline, kHeadlineWidth);
  const tk::Rect drawn = text_font(p, bold, x + 80, y + 36, shown, pal[Role::text]);
  if (shown != headline) full_on_hover(ui, drawn, headline, key, std::string_view("headline"));
  const int lines = paragraph(p, x + 80, y + 57, s, pal[Role::text_muted], x + 502, kLineHeight);
  // Two lines need no extra height, so one or two lines report 0 and three report 14. The value
  // returned is the extra this call was drawn with, not the one just reported.
  dialogs::grow_px(ui, key, kLineHeight * static_cast<float>(std::max(lines, 2) - 2));
  return e;
}

}  // namespace skerrydownloadmanager::winui
