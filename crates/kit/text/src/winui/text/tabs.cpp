/*
 * Draws a tab strip with its page frame and returns the index the user picked, if any. tabs_light
 * paints the page, gets each tab's extents from layout, then passes the tabs one by one to
 * one_tab, which handles input and painting together. A pick is only reported: the caller must
 * pass it back as selected for the strip to change. The selected tab goes last, because it is
 * wider than its slot and must cover its neighbours and the page's top line.
 */
#include "skerrydownloadmanager/winui/tabs.hpp"

#include <algorithm>
#include <cmath>

#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/ids.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/rows.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/window_painter.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::winui {

namespace {

using palette::Role;

constexpr float kTitleMargins = 16;
constexpr float kTabGap = 2;

// Horizontal extents are relative to the strip's origin and not yet mirrored. The selected tab
// uses outer, the others inner. The shown title may be shortened, while translated stays whole for
// accessibility and the hover tip.
struct TabLayout {
  std::pair<float, float> outer;
  std::pair<float, float> inner;
  float title_x = 0;
  std::string translated;
  std::string shown;
};

// Built from the strip's corner and the index, not the title, so one_tab can work out another
// tab's id when it moves the focus there.
tk::Id tab_id(const tk::Ui& ui, tk::Rect rect, std::size_t index) {
  return tk::Id::with(ui.viewport_id(), "tab-light", id_coordinate(rect.min.x),
                      id_coordinate(rect.min.y), static_cast<std::uint64_t>(index));
}

std::vector<TabLayout> layout(tk::Context& ctx, tk::Rect rect, std::span<const TabItem> items) {
  std::vector<TabLayout> out;
  std::vector<std::string> titles;
  bool english = true;
  for (const TabItem& item : items) {
    titles.emplace_back(i18n::t(item.title));
    english = english && titles.back() == item.title;
  }
  // When no title is changed by translation, the extents given in the items are used as they are.
  // An empty list also ends here, which keeps the front() calls below valid.
  if (english) {
    for (std::size_t i = 0; i < items.size(); ++i)
      out.push_back(
          {items[i].outer, items[i].inner, items[i].outer.first + 8, titles[i], titles[i]});
    return out;
  }
  const float start = items.front().inner.first;
  const float limit = rect.width() + items.front().outer.first - 5;
  std::vector<TabPlace> placed = tab_row(ctx, titles, start, limit);
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const TabPlace& t = placed[i];
    const float w = text_width_font(ctx, tahoma(), t.shown).x;
    // A selected tab reaches 2 units beyond its slot on both sides, and the title is centred in
    // the slot.
    out.push_back({{t.left - 2, t.right + 2},
                   {t.left, t.right},
                   t.left + std::floor((t.right - t.left - w) / 2),
                   titles[i],
                   t.shown});
  }
  return out;
}

struct Strip {
  tk::Ui& ui;
  Painter p;
  tk::Pos2 origin;
  tk::Rect rect;
  std::size_t count = 0;
  std::optional<std::size_t> chosen;
};

void one_tab(Strip& s, const TabLayout& tab, std::size_t index, bool selected) {
  tk::Ui& ui = s.ui;
  const palette::Palette& pal = look().palette();
  auto [a, b] = selected ? tab.outer : tab.inner;
  a += s.origin.x;
  b += s.origin.x;
  const std::optional<float> mirror = axis();
  if (mirror) {
    // The extents name pixel columns, with r the last one, hence the extra 1: with the axis at
    // 300, columns 10 and 60 become 289 and 239. Mirroring swaps the ends, so min and max sort
    // them again.
    a = *mirror - 1 - a;
    b = *mirror - 1 - b;
  }
  const float l = std::min(a, b), r = std::max(a, b);
  const float t = selected ? s.rect.min.y : s.rect.min.y + 2;
  const float bottom = s.rect.min.y + kTabRow;

  const tk::Id id = tab_id(ui, s.rect, index);
  tk::Response resp = ui.interact({{l, t}, {r + 1, bottom}}, id,
                                  selected ? tk::Sense::clicks() : tk::Sense::clicks_only());
  focus_on_press(ui, resp);
  expose(ui, resp, tk::Role::tab, tab.translated, true, selected);
  // Replaces the response before clicked is read, so the test below sees the adjusted one.
  resp = enter_is_not_a_click(ui, resp);
  if (!selected && resp.clicked) s.chosen = index;
  if (selected) {
    keep_keys(ui, resp, true, false, false);
    if (resp.has_focus) {
      // On a mirrored strip the next tab lies to the left, so the arrow keys swap their meaning.
      const long d = mirror ? -1 : 1;
      const auto at = static_cast<long>(index);
      std::optional<long> target;
      if (take_key(ui, tk::Key::ArrowRight))
        target = at + d;
      else if (take_key(ui, tk::Key::ArrowLeft))
        target = at - d;
      else if (take_key(ui, tk::Key::Home))
        target = 0;
      else if (take_key(ui, tk::Key::End))
        target = static_cast<long>(s.count) - 1;
      if (target) {
        // Movement stops at the ends instead of wrapping: with three tabs, Right on index 2 gives
        // 3, clamped to 2, and nothing happens.
        const auto to =
            static_cast<std::size_t>(std::clamp(*target, 0L, static_cast<long>(s.count) - 1));
        if (to != index) {
          s.chosen = to;
          // The focus follows the choice, since only a selected tab with focus reads these keys;
          // without this the next arrow press would be lost.
          ui.request_focus(tab_id(ui, s.rect, to));
        }
      }
    }
  }

  const palette::Colour face = selected       ? pal[Role::tab_page]
                               : resp.hovered ? pal[Role::tab_hot]
                                              : pal[Role::tab];
  solid(ui, {{l, t}, {r + 1, bottom + 1}}, face);
  const palette::Colour line = pal[Role::header_line];
  // The top line starts one pixel in and the side lines one pixel down, which leaves the top
  // corners in the face colour.
  solid(ui, {{l + 1, t}, {r, t + 1}}, line);
  solid(ui, {{l, t + 1}, {l + 1, bottom + 1}}, line);
  solid(ui, {{r, t + 1}, {r + 1, bottom + 1}}, line);
  // The selected tab paints over the page's top line so that tab and page join; the others draw
  // that line again over their own face.
  if (selected)
    solid(ui, {{l + 1, bottom}, {r, bottom + 1}}, pal[Role::tab_page]);
  else
    solid(ui, {{l, bottom}, {r + 1, bottom + 1}}, line);

  const tk::Rect drawn = text(s.p, s.origin.x + tab.title_x, s.rect.min.y + (selected ? 13 : 15),
                              tab.shown, pal[Role::text]);
  show_focus(ui, resp, {{l + 2, t + 2}, {r - 1, bottom - 2}});
  if (tab.shown != tab.translated)
    full_on_hover(ui, drawn, tab.translated, "tab-light-label", static_cast<std::uint64_t>(index));
}

}  // namespace

std::vector<TabPlace> tab_row(tk::Context& ctx, std::span<const std::string> titles, float start,
                              float limit) {
  std::vector<float> widths;
  widths.reserve(titles.size());
  for (const std::string& title : titles)
    widths.push_back(std::ceil(text_width_font(ctx, tahoma(), title).x) + kTitleMargins);
  // The empty case is tested first because size() - 1 would wrap around to a huge number.
  const float gaps = kTabGap * static_cast<float>(titles.empty() ? 0 : titles.size() - 1);
  const float cap = width_cap(widths, limit - start - gaps);
  std::vector<TabPlace> out;
  float x = start;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    // A NaN cap means the titles keep their measured widths. Titles measuring 30.2 and 50 take 47
    // and 66 with margins; from start 2 they stand at 2..49 and 51..117.
    const float w = std::isnan(cap) ? widths[i] : std::min(widths[i], cap);
    out.push_back({x, x + w, ellipsize(ctx, tahoma(), titles[i], w - kTitleMargins)});
    x += w + kTabGap;
  }
  return out;
}

std::optional<std::size_t> tabs_light(tk::Ui& ui, tk::Pos2 origin, tk::Rect rect,
                                      std::span<const TabItem> items, std::size_t selected) {
  const palette::Palette& pal = look().palette();
  const float top = rect.min.y + kTabRow, l = rect.min.x, r = rect.max.x, b = rect.max.y;
  solid(ui, {{l, top}, {r - 2, b - 1}}, pal[Role::tab_page]);
  const palette::Colour line = pal[Role::header_line];
  solid(ui, {{l, top}, {r - 2, top + 1}}, line);
  solid(ui, {{l, b - 2}, {r - 2, b - 1}}, line);
  solid(ui, {{l, top}, {l + 1, b - 1}}, line);
  solid(ui, {{r - 3, top}, {r - 2, b - 1}}, line);
  solid(ui, {{r - 2, top}, {r, b}}, pal[Role::tab]);
  solid(ui, {{l, b - 1}, {r, b}}, pal[Role::tab]);
  // An empty strip still gets its page and frame.
  if (items.empty()) return std::nullopt;

  Strip s{ui, window_painter(ui), origin, rect, items.size(), std::nullopt};
  const std::vector<TabLayout> tabs = layout(ui.context(), rect, items);
  for (std::size_t i = 0; i < tabs.size(); ++i)
    if (i != selected) one_tab(s, tabs[i], i, false);
  // An index past the end leaves every tab unselected, and then no tab reads the arrow keys. A key
  // choice made here replaces a click noted in the loop above.
  if (selected < tabs.size()) one_tab(s, tabs[selected], selected, true);
  return s.chosen;
}

}  // namespace skerrydownloadmanager::winui
