/*
 * Draws the language dialog one frame at a time and turns the user's input into an outcome: still
 * open, closed, or done with a row. The Picker holds what lasts between frames (search text,
 * selection, scroll), while the rows are worked out afresh from the language table by rows().
 * Within a frame show() first gives key presses to key(), then runs the search box, then reads the
 * rows again, so the list, the selection and the buttons agree with the text just typed. Colours,
 * text and right-to-left mirroring come from the winui helpers.
 */
#include "skerrydownloadmanager/langpick/picker.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "jvr_toolkit/images.hpp"
#include "kiln_i18n/bidi.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/flags/flags.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/i18n/languages.hpp"
#include "skerrydownloadmanager/themeicons/paint.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/scroll_bar.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wheel.hpp"
#include "skerrydownloadmanager/winui/window_painter.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::langpick {
namespace {

using palette::Role;

constexpr float kWidth = 380;
constexpr float kRowHeight = 26;
// The height fits whole rows: 402 - 62 = 340, less a 1 pixel frame at the top and bottom, is 338 =
// 13 * 26, that is kPageRows rows of kRowHeight. Changing one of these means changing the others.
constexpr tk::Rect kList{{12, 62}, {368, 402}};
constexpr float kButtonWidth = 73;
constexpr float kButtonHeight = 21;
constexpr float kButtonsY = 419;

// Folds ASCII letters only, so other letters in a native name match just in the case they are
// typed in.
std::string lower(std::string_view text) {
  return kiln_text::ascii_lower(text);
}

// The code's row of the language table; none for a code it lacks.
std::optional<i18n::Info> table_row(const Row& row) {
  // The system row resolves to the system language's code, so it gets that language's flag.
  return i18n::info(row ? *row : i18n::system_code());
}

// The image store lives in the context's memory and is made on first use, so later frames find the
// flags there. The memory keeps its own shared pointer, which is why the returned reference
// outlives the local one.
tk::Images& flag_images(tk::Context& ctx) {
  const tk::Id key = tk::Memory::program_key("langpick-flags");
  if (auto* held = ctx.memory().get_mut<std::shared_ptr<tk::Images>>(key)) return **held;
  auto made = std::make_shared<tk::Images>(ctx);
  ctx.memory().set(key, made);
  return *made;
}

}  // namespace

// Names from the table are wrapped in bidi isolates, so that a right-to-left name can't reorder
// the text around it: first-strong for the native name, left-to-right for the English one. A code
// the table lacks is shown as it is, with no second name.
std::pair<std::string, std::string> row_names(const Row& row) {
  if (!row) {
    const auto system = i18n::info(i18n::system_code());
    if (!system) return {std::string(i18n::t("System language")), {}};
    return {kiln_i18n::fill(i18n::t("System language ({language})"),
                            {{"language", std::string(system->native)}}),
            {}};
  }
  const auto info = i18n::info(*row);
  if (!info) return {*row, {}};
  std::string secondary;
  if (info->english != info->native) secondary = kiln_i18n::wrap(kiln_i18n::kLri, info->english);
  return {kiln_i18n::wrap(kiln_i18n::kFsi, info->native), std::move(secondary)};
}

// Stores the table's own spelling of the code, because the selection is later compared with the
// codes rows() takes from the table. An unknown code leaves the system row selected.
Picker Picker::chosen(const std::optional<std::string>& language) {
  Picker p;
  if (language)
    if (const auto info = i18n::info(*language)) p.selection = std::string(info->code);
  return p;
}

// The selection must be a real code here, since rows() gives no system row in the first-run form.
Picker Picker::first_start() {
  Picker p;
  p.first_run = true;
  const auto system = i18n::info(i18n::system_code());
  p.selection = system ? std::string(system->code) : std::string("en");
  return p;
}

// A language matches when its native name, English name or code contains the trimmed search text.
// An empty text matches all of them, and only then can the system row appear.
std::vector<Row> Picker::rows() const {
  const std::string key = lower(kiln_text::trim_ascii(search));
  std::vector<Row> out;
  if (!first_run && key.empty()) out.emplace_back(std::nullopt);
  // Every language of the table: one without a catalog of its own shows the English texts.
  std::vector<i18n::Info> found;
  for (const i18n::Info& info : i18n::languages_table())
    if (key.empty() || lower(info.native).find(key) != std::string::npos ||
        lower(info.english).find(key) != std::string::npos ||
        lower(info.code).find(key) != std::string::npos)
      found.push_back(info);
  std::ranges::sort(found, {}, &i18n::Info::english);
  for (const i18n::Info& info : found)
    out.emplace_back(std::string(info.code));
  return out;
}

// `count` must be the size of rows() for the current search, because the target index is bounded
// by it and then used on a fresh rows(). A recognised key returns true even when the selection is
// already at the end and stays put.
bool Picker::key(tk::Key key, tk::Modifiers modifiers, std::size_t count) {
  if (count == 0) return false;
  const auto rows_now = rows();
  const auto at = std::ranges::find(rows_now, selection);
  // A selection that the search has filtered out counts as the first row, so Down then goes to
  // index 1.
  const int i = at == rows_now.end() ? 0 : int(at - rows_now.begin());
  const int last = int(count) - 1;
  int to = i;
  if (key == tk::Key::ArrowUp && modifiers.none())
    to = std::max(i - 1, 0);
  else if (key == tk::Key::ArrowDown && modifiers.none())
    to = std::min(i + 1, last);
  else if (key == tk::Key::PageUp && modifiers.none())
    to = std::max(i - kPageRows, 0);
  else if (key == tk::Key::PageDown && modifiers.none())
    to = std::min(i + kPageRows, last);
  else if (key == tk::Key::Home && modifiers.ctrl)
    to = 0;
  else if (key == tk::Key::End && modifiers.ctrl)
    to = last;
  else
    return false;
  selection = rows_now[std::size_t(to)];
  if (to < scroll) scroll = to;
  // Scrolls just far enough to make the target the last visible row: from scroll 0, index 13 gives
  // 13 - 12 = 1.
  if (to >= scroll + kPageRows) scroll = to - (kPageRows - 1);
  return true;
}

dialogs::Outcome<Row> Picker::show(tk::Ui& ui, tk::Pos2 corner) {
  const float x0 = corner.x, y0 = corner.y;
  // Must live to the end of the function, as the drawing below depends on the mirrored surface it
  // enters.
  auto mirrored = winui::Surface::enter_if(i18n::rtl(), x0, x0 + kWidth);
  // A logical rectangle of the body as the screen rectangle of the current surface.
  const auto screen = [&](float x, float y, float w, float h) {
    // Mirroring swaps the edges, so the width is subtracted too: with the axis at 380 and x0 at 0,
    // a box at 214 that is 73 wide spans 93 to 166.
    const auto s = winui::axis();
    if (!s) return tk::Rect::from_size({x0 + x, y0 + y}, {w, h});
    return tk::Rect{{*s - (x0 + x) - w, y0 + y}, {*s - (x0 + x), y0 + y + h}};
  };
  winui::Painter p = winui::window_painter(ui);
  const auto& pal = winui::look().palette();
  tk::Context& ctx = ui.context();

  winui::paragraph(p, x0 + 12, y0 + 20,
                   i18n::t("Choose the language Skerry Download Manager shows its windows in:"),
                   pal[Role::text], x0 + 368, 13);
  const std::string_view label = i18n::t("Search:");
  winui::text(p, x0 + 12, y0 + 46, label, pal[Role::text]);
  const float search_left = 12 + winui::text_width_font(ctx, winui::tahoma(), label).x + 8;

  // The list keys act whatever has the focus; the search box keeps Home and End alone.
  std::vector<Row> rows_now = rows();
  bool moved = false;
  // Runs before the search box and removes the keys it used, so the box doesn't act on them as
  // well. The row count is still right here because the search text hasn't changed yet.
  std::erase_if(ui.events(), [&](const tk::Event& e) {
    const auto* k = std::get_if<tk::ev::Key>(&e);
    if (!k || !k->pressed) return false;
    if (key(k->key, k->modifiers, rows_now.size())) {
      moved = true;
      return true;
    }
    return false;
  });

  const tk::Response box =
      winui::edit(ui, screen(search_left, 34, 368 - search_left, 21), search, true, false);
  // Asked for once only; doing it each frame would pull the focus back from the buttons.
  if (!focus_given) {
    focus_given = true;
    ui.request_focus(box.id);
  }
  // The box may have changed the search, so the rows are read again. If the selection is no longer
  // among them the first row takes over; with no rows at all it is left alone.
  rows_now = rows();
  const int n = int(rows_now.size());
  if (n > 0 && std::ranges::find(rows_now, selection) == rows_now.end())
    selection = rows_now.front();

  // The list box.
  const tk::Rect list = screen(kList.min.x, kList.min.y, kList.width(), kList.height());
  winui::solid(ui, list, pal[Role::field]);
  winui::solid(ui, screen(kList.min.x, kList.min.y, kList.width(), 1), pal[Role::list_frame]);
  winui::solid(ui, screen(kList.min.x, kList.max.y - 1, kList.width(), 1), pal[Role::list_frame]);
  winui::solid(ui, screen(kList.min.x, kList.min.y, 1, kList.height()), pal[Role::list_frame]);
  winui::solid(ui, screen(kList.max.x - 1, kList.min.y, 1, kList.height()), pal[Role::list_frame]);
  const float inner_top = kList.min.y + 1, inner_bottom = kList.max.y - 1;
  const bool bar = n > kPageRows;
  const float rows_left = kList.min.x + 1;
  const float rows_right = bar ? kList.max.x - 1 - scrollbar::kThickness : kList.max.x - 1;
  const int most = std::max(n - kPageRows, 0);
  // A narrower search can leave the old offset past the end: with 20 rows the largest is 20 - 13 =
  // 7.
  scroll = std::clamp(scroll, 0, most);

  const tk::Response whole =
      ui.interact(list, tk::Id::with(ui.viewport_id(), "language-list"), tk::Sense::hover());
  if (whole.hovered) {
    const float turned = winui::wheel_rows(ui, kRowHeight, kPageRows);
    if (turned != 0) scroll = std::clamp(scroll + int(std::lround(turned)), 0, most);
  }
  if (bar) {
    float offset = float(scroll);
    if (scrollbar::bar(
            ui, tk::Id::with(ui.viewport_id(), "language-bar"),
            screen(rows_right, inner_top, scrollbar::kThickness, inner_bottom - inner_top), true,
            float(n), float(kPageRows), 1, offset))
      scroll = std::clamp(int(std::lround(offset)), 0, most);
  }
  tk::AccessNode& list_node =
      ui.describe(whole, {.role = tk::Role::list_box, .label = std::string(i18n::t("Language"))});
  list_node.set_size = std::uint32_t(n);

  bool accepted = false;
  ui.access().push_parent(whole.id);
  // Rows out of view are also registered and described, so that assistive tools see the whole
  // list; they sense hovering only and are not painted.
  for (int k = 0; k < n; ++k) {
    const Row& row = rows_now[std::size_t(k)];
    const float top = inner_top + float(k - scroll) * kRowHeight;
    const bool visible = k >= scroll && k < scroll + kPageRows;
    const tk::Rect area = screen(rows_left, top, rows_right - rows_left, kRowHeight);
    const tk::Response r = ui.interact(area, tk::Id::with(ui.viewport_id(), "language-row", k),
                                       visible ? tk::Sense::clicks_only() : tk::Sense::hover());
    const bool selected = row == selection;
    const auto [primary, secondary] = row_names(row);
    tk::AccessNode& node =
        ui.describe(r, {.role = tk::Role::list_box_option,
                        .label = secondary.empty() ? primary : primary + ", " + secondary,
                        .selected = selected});
    node.position_in_set = std::uint32_t(k + 1);
    node.set_size = std::uint32_t(n);
    if (!visible) {
      // Reached only by assistive tools: choosing it brings it into view.
      if (r.clicked) {
        selection = row;
        // A row above the view becomes the first visible one, a row below it the last: index 20
        // gives scroll 8.
        scroll = k < scroll ? k : k - (kPageRows - 1);
        ui.request_repaint();
      }
      continue;
    }
    if (r.clicked || r.double_clicked) selection = row;
    if (r.double_clicked) accepted = true;
    // Compared again because the click just handled may have made this row the selection.
    const bool chosen = row == selection;
    if (chosen)
      winui::solid(ui, area, pal[Role::selection]);
    else if (r.pointer_down)
      winui::solid(ui, area, pal[Role::subtle_pressed]);
    else if (r.hovered)
      winui::solid(ui, area, pal[Role::subtle_hot]);
    const auto table = table_row(row);
    // The 20 by 15 flag is centred in the row's height: (26 - 15) / 2 = 5.5.
    if (table && top + 5.5F + 15 <= inner_bottom) {
      const auto bytes = flags::svg(table->flag);
      const std::string uri = "bytes://flag-" + std::string(table->code) + ".svg";
      if (!bytes.empty())
        themeicons::paint_image(ui, flag_images(ctx), uri, bytes,
                                screen(rows_left + 8, top + 5.5F, 20, 15));
    }
    const palette::Colour main = pal[chosen ? Role::selection_text : Role::text];
    const palette::Colour muted = pal[chosen ? Role::selection_muted : Role::text_muted];
    // Width left for the primary name. Without a scroll bar it is (367 - 8) - (13 + 36) = 310; a
    // 60 wide English name and its gap of 12 leave 238.
    float room = (rows_right - 8) - (rows_left + 36);
    if (!secondary.empty()) {
      const float w2 = winui::text_width_font(ctx, winui::tahoma(), secondary).x;
      winui::text(p, x0 + rows_right - 8 - w2, y0 + top + 17, secondary, muted);
      room -= w2 + 12;
    }
    // A long English name could make the room negative, hence the floor at 0; the primary name is
    // the one that gets shortened.
    winui::text(p, x0 + rows_left + 36, y0 + top + 17,
                winui::ellipsize(ctx, winui::tahoma(), primary, std::max(room, 0.F)), main);
  }
  ui.access().pop_parent();
  if (n == 0) {
    const std::string_view none = i18n::t("No language matches.");
    const tk::Rect drawn =
        winui::text(p, x0 + kList.min.x + 10, y0 + kList.min.y + 20, none, pal[Role::text_muted]);
    const tk::Response said =
        ui.interact(drawn, tk::Id::with(ui.viewport_id(), "language-none"), tk::Sense::hover());
    ui.describe(said, {.role = tk::Role::label, .label = std::string(none)});
  }
  if (moved) ui.request_repaint();

  tk::Response ok = winui::button(ui, screen(214, kButtonsY, kButtonWidth, kButtonHeight), "OK",
                                  n > 0 ? winui::ButtonKind::default_ : winui::ButtonKind::disabled,
                                  false, false, 0);
  ok = winui::why_disabled(ui, ok, n == 0, i18n::t("No language matches the search"));
  const tk::Response cancel = winui::button(ui, screen(295, kButtonsY, kButtonWidth, kButtonHeight),
                                            "Cancel", winui::ButtonKind::normal, false, false, 0);
  // With no rows the selection may be one the user can't see, so neither Enter nor OK returns it.
  // Accepting is tested before cancelling and wins if both come in one frame.
  if (n > 0 && (ok.clicked || accepted || winui::enter_pressed(ui)))
    return dialogs::Done<Row>{selection};
  if (cancel.clicked || winui::escape_pressed(ui)) return dialogs::Closed{};
  return dialogs::Open{};
}

}  // namespace skerrydownloadmanager::langpick
