/*
 * Paints two pieces of text around the download list, the strip along the bottom edge and the
 * notice for an empty list. Both are redrawn from their arguments and keep no state of their own.
 * Text goes through the window painter, and its rectangle is then given to label_node with a key,
 * so the words shown are also registered as labels. The empty notice picks one row of a constant
 * table, draws an icon and two centred lines from it, and hands the row's command back when its
 * link is clicked. The caller has to carry that command out.
 */
#include "strip.hpp"

#include <algorithm>
#include <array>

#include "marks.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/links.hpp"
#include "skerrydownloadmanager/winui/strokes.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/window_painter.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::mainwindow {
namespace {

using palette::Role;
using K = app::Cmd::Kind;

// The strings are translation keys, not finished text: they go through i18n::t at drawing time, so
// a change of language needs no change here.
struct Notice {
  std::string_view title;
  std::string_view body;
  std::string_view link;
  K command;
};

// Indexed by the numeric value of Empty with no range check, so the rows must stay in the order of
// its enumerators and a new enumerator needs a row here.
constexpr Notice kNotices[] = {
    {"No downloads match the filters", "The column filters hide every download in this view.",
     "Clear all filters", K::ClearFilters},
    {"No downloads yet", "The downloads you add, or drop on this window, show here.",
     "Add new download", K::AddUrl},
    {"No downloads here", "This category or queue holds no downloads yet.", "Show all downloads",
     K::ShowAll},
};

tk::Pos2 at(float x, float y) {
  return {logical_x(x), y};
}

// Rounds the left edge so that the text starts on a whole pixel: with cx 200 and a width of 75,
// 162.5 becomes 163.
void centred(winui::Painter& p, const winui::Font& font, float cx, float y, std::string_view text,
             palette::Colour colour, std::string_view key) {
  const float w = winui::text_width_font(p.ctx(), font, text).x;
  label_node(p.ui, winui::text_font(p, font, std::round(cx - w / 2), y, text, colour), key, text);
}

}  // namespace

// The left text may run to the middle of the strip: for x0 0 and x1 800 it starts at 8 and is
// fitted up to 400.
void status_strip(tk::Ui& ui, float x0, float x1, float y1, const std::string& left,
                  const std::optional<std::string>& right) {
  const auto& pal = theme::colors();
  const float s = y1 - 22;
  winui::Painter p = winui::window_painter(ui);
  const tk::Rect shown_left =
      winui::fit(p, x0 + 8, s + 11, left, pal[Role::text_muted], x0 + (x1 - x0) / 2, "strip-left");
  label_node(ui, shown_left, "strip-left", left);
  if (!right) return;
  const auto [l, r] = winui::window_edges(x0, x1);
  const winui::Font font = winui::tahoma();
  // The right text is cut to the window's width, not to its half of the strip. The label still
  // gets the uncut string.
  const std::string shown = winui::ellipsize(ui.context(), font, *right, r - l);
  const float w = winui::text_width_font(ui.context(), font, shown).x;
  label_node(ui, winui::text_font(p, font, x1 - 10 - w, s + 11, shown, pal[Role::text_muted]),
             "strip-right", *right);
}

std::optional<app::Cmd> empty_state(tk::Ui& ui, tk::Rect area, Empty why) {
  const Notice& notice = kNotices[static_cast<std::size_t>(why)];
  const auto& pal = theme::colors();
  const float cx = (area.min.x + area.max.x) / 2;
  // The block hangs from t, 59 px above the area's middle but at least 16 px below its top. An
  // area from 0 to 400 gives t = 141; one from 0 to 100 gives 16, as -9 would lie outside.
  const float t = std::max((area.min.y + area.max.y) / 2 - 59, area.min.y + 16);
  winui::Painter p = winui::window_painter(ui);
  const palette::Colour muted = pal[Role::text_muted];
  winui::ring(p, at(cx, t + 20), 19, 1.5F, muted);
  const std::array<tk::Pos2, 2> shaft = {at(cx, t + 10), at(cx, t + 29)};
  const std::array<tk::Pos2, 3> head = {at(cx - 7, t + 22), at(cx, t + 29), at(cx + 7, t + 22)};
  winui::polyline(p, shaft, 1.5F, muted);
  winui::polyline(p, head, 1.5F, muted);
  centred(p, winui::tahoma_bold(), cx, t + 66, i18n::t(notice.title), pal[Role::text],
          "empty-title");
  centred(p, winui::tahoma(), cx, t + 87, i18n::t(notice.body), muted, "empty-body");
  // Measured on the translated text, because that sets the width to centre; link() itself is given
  // the key.
  const float link_w =
      winui::text_width_font(ui.context(), winui::tahoma(), i18n::t(notice.link)).x;
  if (winui::link(ui, p, std::round(cx - link_w / 2), t + 114, notice.link, "empty-action"))
    return app::Cmd(notice.command);
  return std::nullopt;
}

}  // namespace skerrydownloadmanager::mainwindow
