// The filter box under the header: check boxes for a value column, a "contains" field for a
// text column.
#include <algorithm>

#include "frame.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/chrome/place.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"

namespace skerrydownloadmanager::list {
namespace {

using palette::Role;

// No filter accepts every word, so all boxes start ticked; a Contains filter accepts none.
bool accepted(const std::optional<Filter>& filter, std::string_view word) {
  if (!filter) return true;
  const auto* values = std::get_if<Filter::Values>(&filter->value);
  return values && std::ranges::find(values->words, word) != values->words.end();
}

void value_box(Frame& f, tk::Rect box, std::size_t column) {
  auto p = f.painter(box);
  winui::text_font(p, list_font(), box.min.x + 10, box.min.y + 20, i18n::t("Show"),
                   f.colours[Role::text]);
  const auto words = filter_values(column);
  std::optional<Filter>& filter = f.state.filters[column];
  for (std::size_t i = 0; i < words.size(); ++i) {
    bool ticked = accepted(filter, words[i]);
    const float y = box.min.y + 28 + 18 * static_cast<float>(i);
    const tk::Response r =
        winui::checkbox_light_until(f.ui, box.min.x + 12, y, ticked, words[i], true, box.max.x);
    if (!r.clicked) continue;
    // The new list is built in the order of `words`. The clicked word takes its state from
    // `ticked`, the others from the filter as it stood before the click: with no filter on Source,
    // unticking "Torrent" keeps just "Web".
    std::vector<std::string> kept;
    for (std::string_view w : words) {
      const bool on = w == words[i] ? ticked : accepted(filter, w);
      if (on) kept.emplace_back(w);
    }
    // All words ticked is stored as no filter at all. Unticking the last one leaves an empty list,
    // which lets no row pass.
    if (kept.size() == words.size()) {
      filter.reset();
    } else {
      filter = Filter{Filter::Values{std::move(kept)}};
    }
  }
  const std::string_view label = i18n::t("Show all");
  // At least 90 wide, more for a long translation: a text of 60 still gives 90, one of 100 gives
  // 120. The button grows leftwards from the box's right edge.
  const float width =
      std::max(90.0f, std::ceil(winui::text_width_font(f.ui.context(), list_font(), label).x + 20));
  const tk::Rect button{{box.max.x - 10 - width, box.max.y - 30}, {box.max.x - 10, box.max.y - 9}};
  if (winui::button(f.ui, f.screen(button), "Show all", winui::ButtonKind::normal, false, false, 0)
          .clicked) {
    filter.reset();
  }
}

// True when Enter closed the box; `field` receives the text field's id.
bool text_box(Frame& f, tk::Rect box, std::size_t column, tk::Id& field_id) {
  auto p = f.painter(box);
  const std::string label =
      kiln_i18n::fill(i18n::t("{column} contains"), {{"column", caption(column)}});
  winui::text_font(p, list_font(), box.min.x + 10, box.min.y + 20, label, f.colours[Role::text]);
  std::optional<Filter>& filter = f.state.filters[column];
  // The filter is the only store of the typed text; the field is filled from it again in each
  // frame.
  std::string text;
  if (filter) {
    if (const auto* c = std::get_if<Filter::Contains>(&filter->value)) text = c->text;
  }
  const bool enter = winui::enter_pressed(f.ui);
  const tk::Rect field{{box.min.x + 10, box.min.y + 28}, {box.min.x + 220, box.min.y + 49}};
  const tk::Response r = winui::edit(f.ui, f.screen(field), text, true, false);
  field_id = r.id;
  // Typing can start at once, but a widget that already holds the focus keeps it.
  if (!f.ui.focused()) f.ui.request_focus(r.id);
  if (r.changed) {
    // An emptied field drops the filter, which keeps the rule that a Contains text is never empty.
    if (text.empty()) {
      filter.reset();
    } else {
      filter = Filter{Filter::Contains{text}};
    }
  }
  const tk::Rect clear{{box.min.x + 10, box.max.y - 30}, {box.min.x + 100, box.max.y - 9}};
  if (winui::button(f.ui, f.screen(clear), "Clear", winui::ButtonKind::normal, false, false, 0)
          .clicked) {
    filter.reset();
  }
  // Enter has nothing left to store, since each change went into the filter above; the caller only
  // closes the box.
  return enter;
}

// A press outside the box, but not on the strip above it nor on the funnel that opened it:
// the funnel's own click toggles the box.
bool pressed_outside(const Frame& f, tk::Rect box, std::size_t column) {
  // 48 points wide, centred on the box's left edge: for a box at 100, 50 and an f.H of 20 it
  // covers x 76 to 124 and y 30 to 50.
  const tk::Rect strip{{box.min.x - 24, box.min.y - f.H}, {box.min.x + 24, box.min.y}};
  std::optional<tk::Rect> own;
  for (const Span& s : f.spans) {
    if (s.column == column) own = funnel_rect(f, s);
  }
  for (const tk::Event& e : f.ui.events()) {
    const auto* b = std::get_if<tk::ev::PointerButton>(&e);
    if (!b || !b->pressed) continue;
    // Brought into the logical coordinates that the box, the strip and the funnel are given in.
    const tk::Pos2 p = f.logical(b->pos);
    const bool on_funnel =
        own && p.x >= own->min.x && p.x <= own->max.x && p.y >= own->min.y && p.y <= own->max.y;
    if (!box.contains(p) && !strip.contains(p) && !on_funnel) return true;
  }
  return false;
}

}  // namespace

std::optional<tk::Rect> filter_box_rect(const Frame& f) {
  if (!f.state.filter_popup) return std::nullopt;
  const auto [column, x, y] = *f.state.filter_popup;
  const auto words = filter_values(column);
  // The check boxes start 28 below the top, 18 apart, and the button row takes the last 30, hence
  // 58 plus 18 a word: five words give 148, two give 94.
  const float height = words.empty() ? 92.0f : 58.0f + 18.0f * static_cast<float>(words.size());
  return tk::Rect{{x, y}, {x + 230, y + height}};
}

void filter_box(Frame& f) {
  const auto rect = filter_box_rect(f);
  if (!rect) return;
  // The box stays at the position stored in filter_popup, so a sideways scroll would part it from
  // its column; a scroll_x that differs from popup_scroll_x therefore closes it.
  const std::size_t column = f.state.filter_popup->column;
  // The click that opened the box never closes it.
  bool close = !f.box_opened && (winui::escape_pressed(f.ui) || pressed_outside(f, *rect, column) ||
                                 f.state.scroll_x != f.state.popup_scroll_x);
  std::optional<tk::Id> field;

  // The box is drawn and hit-tested in the foreground layer; the earlier layer must be put back
  // afterwards for whatever the frame draws next.
  const tk::Layer before = f.ui.layer();
  f.ui.set_layer(tk::Layer::Foreground);
  const tk::Id id =
      tk::Id::with(f.ui.viewport_id(), "list-filter", static_cast<std::uint64_t>(column));
  // The box takes the pointer from the rows below it.
  const tk::Response area = f.ui.interact(f.screen(*rect), id, tk::Sense::hover());
  f.ui.describe(area, {.role = tk::Role::menu, .label = std::string(caption(column))});
  auto p = f.painter(*rect);
  chrome::popup_surface(p, f.screen(*rect));
  if (filter_values(column).empty()) {
    tk::Id id_of_field;
    // text_box stands first because `||` stops at a true left side: the other way round, a closing
    // frame would skip the field and leave its id unset for the focus check below.
    close = text_box(f, *rect, column, id_of_field) || close;
    field = id_of_field;
  } else {
    value_box(f, *rect, column);
  }
  f.ui.set_layer(before);
  // Closing waits until the box has been drawn, so a tick or a typed change from the same frame is
  // still stored.
  if (close) {
    f.state.filter_popup.reset();
    // This frame drew the box already: the next one shows the list without it.
    f.ui.request_repaint();
    // The list takes its keys back from the field.
    if (field && f.ui.focused() == *field) f.ui.surrender_focus(*field);
  }
}

}  // namespace skerrydownloadmanager::list
