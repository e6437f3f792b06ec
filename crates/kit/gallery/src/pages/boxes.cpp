// The "edit", "fields" and "scrolltext" pages: every text box kind with its value and
// selection in the dump, read-only fields, a combo box with a history, number fields and
// spin boxes, and a scrolling text of 100 lines.
#include <algorithm>
#include <array>
#include <string>

#include "../gallery.hpp"
#include "jvr_toolkit/edit/state.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"
#include "skerrydownloadmanager/theme/palette.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/dropdown.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/keys.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/number.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace gallery {
namespace {

namespace sdm = skerrydownloadmanager;
namespace winui = sdm::winui;
namespace palette = sdm::palette;

// The dialog fonts, once per run.
void fonts(tk::Ui& ui, bool rtl) {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  sdm::theme::add_script_fallback(ui.context());
  sdm::theme::load_fonts_for(ui.context(), "en", false);
  sdm::theme::classic_text_for(ui.context(), "en", false, rtl);
}

// A logical rectangle as the screen rectangle the boxes take.
tk::Rect screen(float x, float y, float w, float h) {
  const auto s = winui::axis();
  if (!s) return tk::Rect::from_size({x, y}, {w, h});
  return {{*s - x - w, y}, {*s - x, y + h}};
}

std::string& value(Page& page, const std::string& key, std::string_view initial) {
  auto it = page.state.values.find(key);
  if (it == page.state.values.end()) it = page.state.values.emplace(key, initial).first;
  return it->second;
}

// "name: value [lo-hi] focused" for the test's reading of the dump.
void note_editor(tk::Ui& ui, std::string_view name, const tk::Response& r, std::string_view text) {
  std::string s = std::string(name) + ": " + std::string(text);
  if (const auto range = winui::selection_now(ui.context(), r.id))
    s += " [" + std::to_string(range->anchor) + "-" + std::to_string(range->caret) + "]";
  if (r.has_focus) s += " focused";
  note(ui, name, s);
}

}  // namespace

void edit_page(Page& page) {
  tk::Ui& ui = page.ui;
  fonts(ui, page.options.rtl);
  // The boxes of this frame carry this count in their ids: the note shows it, so a dump that
  // says "opening 1" proves the boxes a click now reaches are the reopened ones.
  const std::uint64_t opened = winui::reopening_count(ui);
  struct Box {
    const char* name;
    float x, y, w;
    bool enabled, password, right;
    const char* initial;
  };
  constexpr Box kBoxes[] = {
      {"single", 10, 20, 200, true, false, false, "hello world"},
      {"disabled", 220, 20, 150, false, false, false, "disabled"},
      {"password", 10, 50, 200, true, true, false, "secret42"},
      {"right", 220, 50, 150, true, false, true, "12"},
  };
  for (const Box& b : kBoxes) {
    std::string& text = value(page, b.name, b.initial);
    const tk::Rect r = screen(b.x, b.y, b.w, 21);
    const tk::Response resp = b.right ? winui::edit_right(ui, r, text, b.enabled)
                                      : winui::edit(ui, r, text, b.enabled, b.password);
    note_editor(ui, b.name, resp, b.password ? std::string(text.size(), '*') : text);
  }
  std::string& multi = value(page, "multi", "first line\nsecond line");
  const tk::Response m = winui::multiline_light(ui, screen(10, 80, 300, 80), multi, "multi", true);
  std::string shown = multi;
  std::replace(shown.begin(), shown.end(), '\n', '|');
  std::replace(shown.begin(), shown.end(), '\t', '~');
  note_editor(ui, "multi", m, shown);

  const auto presses =
      winui::buttons_light_right(ui, 0, 0, 170, 175,
                                 std::array{winui::RowButton{"OK", winui::ButtonKind::default_},
                                            winui::RowButton{"reopen", winui::ButtonKind::normal}});
  std::uint64_t& defaults = page.state.counts["default"];
  if (presses[0].clicked) ++defaults;
  if (winui::enter_pressed(ui)) {
    winui::take_key(ui, tk::Key::Enter);
    ++defaults;
  }
  if (presses[1].clicked) {
    const tk::Id key = tk::Memory::window_key(winui::keys::kDialogOpening, ui.viewport_id());
    ui.memory().set(key, ui.memory().get<std::uint64_t>(key).value_or(0) + 1);
    // The boxes were drawn under their old ids: draw them again at once under the new ones.
    ui.request_repaint();
  }
  note(ui, "default", "default " + std::to_string(defaults));
  note(ui, "opening", "opening " + std::to_string(opened));
}

void fields_page(Page& page) {
  tk::Ui& ui = page.ui;
  fonts(ui, page.options.rtl);
  winui::readonly_field(ui, screen(10, 20, 250, 21), "/home/user/Downloads/archive.iso", "path");
  winui::readonly_with_icon(ui, screen(270, 20, 250, 21), "archive.zip", "icon", 0,
                            winui::FieldIcon{page.images, sdm::fileicons::What::file("a.zip")});
  winui::readonly_field(ui, screen(10, 50, 250, 21), "a plain value", false, "plain", 0, 0);
  winui::readonly_field(ui, screen(270, 50, 120, 21),
                        "a value far too long for its field to show whole", "long");

  static constexpr std::array<std::string_view, 3> kHistory = {
      "https://a.example/1", "https://b.example/2", "https://c.example/3"};
  std::string& combo = value(page, "combo", "");
  const tk::Rect cr = screen(10, 80, 250, 21);
  const tk::Response c = winui::combo_edit(ui, cr, combo);
  bool& open = page.state.flags["combo-open"];
  // The open list runs first, so that a press on the arrow closes it before the arrow sees it.
  if (open) {
    static const std::array<std::string, 3> kItems = {
        std::string(kHistory[0]), std::string(kHistory[1]), std::string(kHistory[2])};
    if (auto pick = winui::drop_list(ui, "history", cr, kItems, "", open)) {
      combo = kItems[*pick];
      ui.request_repaint();
    }
    if (!open) ui.request_repaint();
  }
  if (winui::combo_arrow(ui, cr, "history", open).clicked) {
    open = !open;
    ui.request_repaint();
  }
  if (!open) {
    std::optional<std::size_t> current;
    for (std::size_t i = 0; i < kHistory.size(); ++i)
      if (kHistory[i] == combo) current = current.value_or(i);
    if (auto pick = winui::history_keys(ui, c, kHistory.size(), current)) {
      combo = kHistory[*pick];
      ui.request_repaint();  // the box shows its caret at the new text's end next frame
    }
  }
  note_editor(ui, "combo", c, combo);
  note(ui, "combo-open", open ? "list open" : "list shut");

  struct Number {
    const char* name;
    float x, y, w;
    std::uint64_t min, max;
    bool spin, enabled;
    const char* initial;
  };
  constexpr Number kNumbers[] = {
      {"num100", 10, 110, 100, 0, 100, false, true, "42"},
      {"num64", 120, 110, 200, 0, UINT64_MAX, false, true, "9223372036854775808"},
      {"spin", 10, 140, 80, 0, 1000, true, true, "5"},
      {"spinmax", 100, 140, 80, 0, 1000, true, true, "1000"},
      {"numoff", 190, 140, 80, 0, 10, false, false, "7"},
  };
  for (const Number& n : kNumbers) {
    std::string& text = value(page, n.name, n.initial);
    const tk::Rect r = screen(n.x, n.y, n.w, 21);
    const tk::Response resp = n.spin ? winui::spin_box(ui, r, text, n.min, n.max, n.enabled, n.name)
                                     : winui::number_field(ui, r, text, n.min, n.max, n.enabled);
    note_editor(ui, n.name, resp, text);
  }
}

void scrolltext_page(Page& page) {
  tk::Ui& ui = page.ui;
  fonts(ui, page.options.rtl);
  std::string text;
  for (int i = 1; i <= 100; ++i)
    text += "Line " + std::to_string(i) + (i < 100 ? "\n" : "");
  const tk::Id id = tk::Id::with(ui.viewport_id(), "scrolltext");
  const tk::Rect r = screen(10, 10, 300, 20 * 13 + 6);
  winui::Painter p = winui::window_painter(ui);
  winui::field_frame(p, r, winui::kFieldReadOnly);
  winui::scroll_text(ui, id, r, text, winui::look().palette()[palette::Role::text], 13);
  note(ui, "offset", "offset " + std::to_string(int(winui::scroll_text_offset(ui, id))));
}

}  // namespace gallery
