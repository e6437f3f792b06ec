#include "skerrydownloadmanager/winui/access.hpp"

#include <algorithm>

#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/winui/keys.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace skerrydownloadmanager::winui {
namespace {

std::size_t scalar_count(std::string_view s) {
  return static_cast<std::size_t>(std::ranges::count_if(
      s, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A screen rectangle as laid out for left to right.
tk::Rect logical(tk::Rect r) {
  const auto s = axis();
  if (!s) return r;
  return {{*s - r.max.x, r.min.y}, {*s - r.min.x, r.max.y}};
}

std::string name_of_caption(std::string_view text) {
  std::string_view t = text;
  while (!t.empty() && t.back() == ':')
    t.remove_suffix(1);
  t = kiln_text::trim_ascii(t);
  std::string out;
  for (char c : t)
    if (c != '&') out += c;
  return out;
}

// Fills the node and announces the first of the response's events.
void describe(tk::Ui& ui, const tk::Response& r, const tk::WidgetInfo& info) {
  ui.describe(r, info);
  std::optional<tk::AccessEventKind> kind;
  if (r.clicked)
    kind = tk::AccessEventKind::click;
  else if (r.double_clicked)
    kind = tk::AccessEventKind::double_click;
  else if (r.triple_clicked)
    kind = tk::AccessEventKind::triple_click;
  else if (r.gained_focus)
    kind = tk::AccessEventKind::focus;
  else if (r.changed)
    kind = tk::AccessEventKind::value_changed;
  if (kind) ui.access().announce(*kind, r.id, info);
}

tk::Id caption_key(const tk::Ui& ui) {
  return tk::Memory::window_key(keys::kLastCaption, ui.viewport_id());
}

}  // namespace

void remember_caption(tk::Ui& ui, std::string_view text, tk::Rect rect) {
  const std::string_view t = kiln_text::trim_ascii(text);
  if (t.empty() || scalar_count(t) > kMaxCaptionChars) return;
  ui.memory().set(caption_key(ui), LastCaption{std::string(t), rect, ui.pass_number()});
  // Also the group two same-named controls are told apart by.
  ui.access().add_caption(t, rect);
}

std::string clean_access_marks(std::string_view label) {
  std::string out;
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] != '&') {
      out += label[i];
    } else if (i + 1 < label.size() && label[i + 1] == '&') {
      out += '&';
      ++i;
    }
  }
  return out;
}

void expose(tk::Ui& ui, const tk::Response& r, tk::Role role, std::string_view label, bool enabled,
            std::optional<bool> selected, std::optional<std::string> value) {
  describe(ui, r, {role, enabled, clean_access_marks(label), selected, std::move(value)});
}

void expose_value(tk::Ui& ui, const tk::Response& r, std::string_view value, bool enabled) {
  const std::string label = caption_for(ui, r.rect).value_or("");
  describe(ui, r, {tk::Role::combo_box, enabled, label, std::nullopt, std::string(value)});
}

std::optional<std::string> caption_for(tk::Ui& ui, tk::Rect control) {
  const auto caption = ui.memory().get<LastCaption>(caption_key(ui));
  if (!caption || caption->pass != ui.pass_number()) return std::nullopt;
  const tk::Rect c = logical(caption->rect);
  const tk::Rect b = logical(control);
  const bool beside = c.max.x <= b.min.x + 4 && b.min.y < c.max.y && b.max.y > c.min.y;
  const bool above = c.max.y >= b.min.y - 24 && c.max.y <= b.min.y + 3 && b.max.x > c.min.x;
  if (!beside && !above) return std::nullopt;
  ui.memory().remove(caption_key(ui));
  return name_of_caption(caption->text);
}

bool value_set_by_assistive(tk::Ui& ui, tk::Id node) {
  return std::ranges::any_of(ui.events(), [&](const tk::Event& e) {
    const auto* a = std::get_if<tk::ev::Accessibility>(&e);
    return a && a->target == node && a->action == tk::ev::Action::SetValue;
  });
}

}  // namespace skerrydownloadmanager::winui
