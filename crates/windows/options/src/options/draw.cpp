/*
 * Draws the parts that the options pages and their small windows share: headers, group frames,
 * labels, read-only fields and buttons. Callers give positions within the content, and
 * `dialogs::body::at` turns them into rectangles on the surface. Captions come in as English text
 * and are translated here, before they are measured, so that sizes and cuts fit the words shown.
 * Apart from the cached page pictures nothing is kept between frames; `ok_cancel` reports a
 * frame's clicks and keys as an outcome.
 */
#include "draw.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "jvr_toolkit/memory.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/structure.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::options::draw {

using palette::Role;

// Two corners become a corner and a size: (21, 54) and (53, 86) give 32 by 32 at (21, 54).
tk::Rect box(tk::Pos2 o, float width, float x0, float y0, float x1, float y1) {
  return dialogs::body::at(o, width, x0, y0, x1 - x0, y1 - y0);
}

palette::Colour colour(Role role) {
  return theme::colors()[role];
}

namespace {

// The page pictures' textures, held by the context for every options window of the run.
tk::Images& page_images(tk::Context& ctx) {
  const tk::Id key = tk::Memory::program_key("options-page-images");
  // Only the first call makes the textures; later ones get the same object. The context's memory
  // shares its ownership, which keeps the returned reference valid after this function ends.
  if (auto* held = ctx.memory().get_mut<std::shared_ptr<tk::Images>>(key)) return **held;
  auto made = std::make_shared<tk::Images>(ctx);
  ctx.memory().set(key, made);
  return *made;
}

}  // namespace

void header_icon(tk::Ui& ui, tk::Pos2 o, float width, icons::Icon icon) {
  icons::paint(ui, page_images(ui.context()), icon, true, box(o, width, 21, 54, 53, 86));
}

void header(tk::Ui& ui, tk::Pos2 o, float width, icons::Icon icon, std::string_view title,
            float title_x, float rule_x0, float rule_x1) {
  header_icon(ui, o, width, icon);
  winui::Painter p = dialogs::body::painter(ui, o, width);
  const winui::Font bold = winui::tahoma_bold();
  const std::string_view shown = i18n::t(title);
  // With a start of 60, an English width of 100 and a translated width of 130, the text moves to
  // 30, and both end at 160.
  float x = title_x;
  // A translation ends where the English title would.
  if (shown != title)
    x -= winui::text_width_font(ui.context(), bold, shown).x -
         winui::text_width_font(ui.context(), bold, title).x;
  winui::text_font(p, bold, o.x + x, o.y + 69, shown, colour(Role::text));
  winui::etched_h(p, o.x + rule_x0, o.y + 78, rule_x1 - rule_x0 + 2);
}

void group(tk::Ui& ui, tk::Pos2 o, float width, float left, float top, float w, float h,
           std::string_view caption) {
  winui::Painter p = dialogs::body::painter(ui, o, width);
  const std::string_view shown = i18n::t(caption);
  // The 18 leaves 9 on either side of the caption.
  const std::string cut = winui::ellipsize(ui.context(), winui::tahoma(), shown, w - 18);
  const float caption_w = winui::text_width_font(ui.context(), winui::tahoma(), cut).x;
  // The pair is the gap in the frame's top line, from 2 before the caption to 2 after it. It is
  // measured from the cut text, so the line meets what is really drawn.
  winui::group_box(p, dialogs::body::at(o, width, left, top, w, h),
                   std::pair{o.x + left + 7, o.x + left + 9 + caption_w + 2});
  const tk::Rect drawn = winui::text(p, o.x + left + 9, o.y + top + 4, cut, colour(Role::text));
  if (cut != shown) winui::full_on_hover(ui, drawn, "group", shown);
}

void readonly(tk::Ui& ui, tk::Rect rect, std::string_view text, bool ltr) {
  const auto whole = [](float v) {
    if (std::isnan(v)) return 0;
    return static_cast<std::int32_t>(
        std::clamp<float>(v, 0, float(std::numeric_limits<std::int32_t>::max())));
  };
  winui::readonly_field(ui, rect, text, ltr, "options", whole(rect.min.x), whole(rect.min.y));
}

void label(tk::Ui& ui, tk::Pos2 o, float width, float x, float y, std::string_view text,
           bool enabled) {
  winui::Painter p = dialogs::body::painter(ui, o, width);
  winui::text(p, o.x + x, o.y + y, i18n::t(text),
              colour(enabled ? Role::text : Role::text_disabled));
}

// Both buttons are drawn before any return, so they show in every outcome. Cancel and Escape win
// over OK in the same frame, and Enter is left untaken while OK is disabled.
dialogs::Code ok_cancel(tk::Ui& ui, tk::Pos2 o, float width, float left, float top,
                        bool ok_enabled) {
  using dialogs::body::kButtonHeight;
  using dialogs::body::kButtonWidth;
  const tk::Response ok = winui::button(
      ui, dialogs::body::at(o, width, left, top, kButtonWidth, kButtonHeight), "OK",
      ok_enabled ? winui::ButtonKind::default_ : winui::ButtonKind::disabled, true, false, 0);
  const tk::Response cancel =
      winui::button(ui, dialogs::body::at(o, width, left + 81, top, kButtonWidth, kButtonHeight),
                    "Cancel", winui::ButtonKind::normal, false, false, 0);
  if (cancel.clicked || dialogs::body::take_key(ui, tk::Key::Escape, false))
    return dialogs::Code::closed;
  if (!ok_enabled) return dialogs::Code::open;
  if (ok.clicked || dialogs::body::take_key(ui, tk::Key::Enter, false)) return dialogs::Code::done;
  return dialogs::Code::open;
}

tk::Response button_right(tk::Ui& ui, tk::Pos2 o, float width, std::string_view label, float right,
                          float y, float most, bool enabled) {
  // The right edge stays put and a longer label grows the button to the left: with `right` at 386,
  // a width of 73 starts at 313 and one of 100 at 286.
  const float w = winui::button_fit_width(ui.context(), label, dialogs::body::kButtonWidth, most);
  return winui::button(
      ui, dialogs::body::at(o, width, right - w, y, w, dialogs::body::kButtonHeight), label,
      enabled ? winui::ButtonKind::normal : winui::ButtonKind::disabled, false, false, 0);
}

}  // namespace skerrydownloadmanager::options::draw
