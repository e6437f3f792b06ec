// The video window's quality list: eight 17-point rows of icon, label and size, selected by
// click, keys, wheel and typing.
#include <algorithm>
#include <cmath>

#include "kiln_i18n/bidi.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/dialogs/file_info.hpp"
#include "skerrydownloadmanager/fileicons/paint.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/videodlg/choice.hpp"
#include "skerrydownloadmanager/videodlg/dialog.hpp"
#include "skerrydownloadmanager/winui/dropdown.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/ids.hpp"
#include "skerrydownloadmanager/winui/keys.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/scroll_bar.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wheel.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::videodlg {
namespace {

using palette::Role;

constexpr float kRow = 17;
constexpr std::size_t kRows = 8;

// The label without its direction marks, for matching typed letters.
std::string plain(std::string_view shown) {
  std::string out;
  for (std::size_t i = 0; i < shown.size();) {
    // U+2066..U+2069 are three bytes: E2 81 A6..A9.
    if (i + 2 < shown.size() && shown[i] == '\xE2' && shown[i + 1] == '\x81' &&
        static_cast<unsigned char>(shown[i + 2]) >= 0xA6 &&
        static_cast<unsigned char>(shown[i + 2]) <= 0xA9) {
      i += 3;
      continue;
    }
    out.push_back(shown[i++]);
  }
  return out;
}

std::string typed_text(tk::Ui& ui) {
  const tk::Modifiers m = ui.input().modifiers;
  if (m.alt || m.ctrl || m.command) return {};
  std::string out;
  for (const tk::Event& e : ui.events())
    if (const auto* t = std::get_if<tk::ev::Text>(&e))
      for (char c : t->text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out.push_back(c);
  return out;
}

std::string size_text(const jvr_tools::resolve::Choice& c) {
  if (!c.size) return std::string(i18n::t("size unknown"));
  const std::string exact = dialogs::dialog_size(*c.size);
  if (!c.approx) return exact;
  return "~" + kiln_i18n::wrap(kiln_i18n::kLri, exact);
}

std::string spoken_size(const jvr_tools::resolve::Choice& c) {
  if (!c.size) return std::string(i18n::t("size unknown"));
  const std::string exact = dialogs::dialog_size(*c.size);
  if (!c.approx) return exact;
  return kiln_i18n::fill(i18n::t("about {size}"), {{"size", exact}});
}

}  // namespace

void VideoDialog::quality_list(tk::Ui& ui, tk::Rect box) {
  const auto& pal = winui::look().palette();
  winui::solid(ui, box, pal[Role::field]);
  winui::solid(ui, {{box.min.x, box.min.y}, {box.max.x, box.min.y + 1}}, pal[Role::list_frame]);
  winui::solid(ui, {{box.min.x, box.max.y - 1}, {box.max.x, box.max.y}}, pal[Role::list_frame]);
  winui::solid(ui, {{box.min.x, box.min.y}, {box.min.x + 1, box.max.y}}, pal[Role::list_frame]);
  winui::solid(ui, {{box.max.x - 1, box.min.y}, {box.max.x, box.max.y}}, pal[Role::list_frame]);
  const tk::Id id = winui::widget_id(ui, "row-list", "video-choices");
  tk::Response r = ui.interact(box, id, tk::Sense::clicks());
  winui::focus_on_press(ui, r);
  winui::keep_keys(ui, r, false, true, false);
  tk::AccessNode& list_node =
      ui.describe(r, {.role = tk::Role::list_box, .label = std::string(i18n::t("Quality"))});
  if (!video) {
    list_node.set_size = 0;
    return;
  }
  const auto& menu = video->second;
  const std::size_t n = menu.size();
  list_node.set_size = std::uint32_t(n);
  const std::size_t before = chosen;

  std::vector<std::string> labels;
  labels.reserve(n);
  for (const auto& c : menu)
    labels.push_back(choice_label(c.label));

  if (n > 0 && r.has_focus) {
    const std::size_t last = n - 1;
    if (winui::take_key(ui, tk::Key::ArrowDown))
      chosen = std::min(chosen + 1, last);
    else if (winui::take_key(ui, tk::Key::ArrowUp))
      chosen = chosen == 0 ? 0 : std::min(chosen, last + 1) - 1;
    else if (winui::take_key(ui, tk::Key::Home))
      chosen = 0;
    else if (winui::take_key(ui, tk::Key::End))
      chosen = last;
    else if (winui::take_key(ui, tk::Key::PageDown))
      chosen = std::min(chosen + kRows - 1, last);
    else if (winui::take_key(ui, tk::Key::PageUp))
      chosen = chosen >= kRows - 1 ? chosen - (kRows - 1) : 0;
    std::vector<std::string> plain_labels;
    plain_labels.reserve(n);
    for (const auto& l : labels)
      plain_labels.push_back(plain(l));
    const tk::Id typed_key = tk::Memory::control_key(id, "row-list-typed");
    const winui::Typed earlier = ui.memory().get<winui::Typed>(typed_key).value_or(winui::Typed{});
    const winui::TypeAhead typed =
        winui::type_ahead(plain_labels, chosen, typed_text(ui), earlier, ui.time());
    ui.memory().set(typed_key, typed.record);
    if (typed.candidate) chosen = *typed.candidate;
  }

  const bool bar = n > kRows;
  const float inner_top = box.min.y + 1;
  const float left = box.min.x + 1;
  const float right = bar ? box.max.x - 1 - scrollbar::kThickness : box.max.x - 1;
  const std::size_t most = n > kRows ? n - kRows : 0;
  if (r.hovered) {
    const float turned = winui::wheel_rows(ui, kRow, int(kRows));
    if (turned != 0)
      top_row = std::size_t(std::clamp(std::lround(float(top_row) + turned), 0L, long(most)));
  }
  if (r.clicked && r.press_origin && r.press_origin->x < right) {
    const auto at = std::size_t(std::max(0.F, (r.press_origin->y - inner_top) / kRow));
    if (top_row + at < n) chosen = top_row + at;
  }
  if (chosen != before) reveal = true;
  if (reveal) {
    if (chosen < top_row) top_row = chosen;
    if (chosen >= top_row + kRows) top_row = chosen - (kRows - 1);
    reveal = false;
  }
  top_row = std::min(top_row, most);
  if (bar) {
    float offset = float(top_row);
    if (scrollbar::bar(ui, tk::Id::with(id, "bar"),
                       {{right, inner_top}, {right + scrollbar::kThickness, box.max.y - 1}}, true,
                       float(n), float(kRows), 1, offset))
      top_row = std::min(std::size_t(std::max(0L, std::lround(offset))), most);
  }

  if (!images_) images_ = std::make_shared<tk::Images>(ui.context());
  winui::Painter p{ui, tk::Layer::Middle, box, winui::axis()};
  ui.access().push_parent(r.id);
  for (std::size_t k = 0; k < n; ++k) {
    const auto& c = menu[k];
    const bool shown = k >= top_row && k < top_row + kRows;
    const float top = inner_top + float(k) * kRow - float(top_row) * kRow;
    const tk::Rect area{{left, top}, {right, top + kRow}};
    const tk::Response row = ui.interact(area, tk::Id::with(id, "row", k), tk::Sense::hover());
    tk::AccessNode& node = ui.describe(row, {.role = tk::Role::list_box_option,
                                             .label = labels[k] + ", " + spoken_size(c),
                                             .selected = k == chosen});
    node.position_in_set = std::uint32_t(k + 1);
    node.set_size = std::uint32_t(n);
    if (!shown) continue;
    const bool selected = k == chosen;
    if (selected)
      winui::solid(ui, area, pal[r.has_focus ? Role::selection : Role::selection_inactive]);
    const palette::Colour ink = pal[selected && r.has_focus ? Role::selection_text : Role::text];
    fileicons::paint_at(ui, *images_, fileicons::What::file("video." + c.ext), left + 4 - 1,
                        top + 0.5F, 16, p.mirror);
    const std::string size = size_text(c);
    const float size_w = winui::text_width_font(ui.context(), winui::tahoma(), size).x;
    const float size_x = right - 6 - size_w;
    winui::text(p, size_x, top + 13, size, ink);
    const float label_x = box.min.x + 24;
    winui::text(p, label_x, top + 13,
                winui::ellipsize(ui.context(), winui::tahoma(), labels[k],
                                 std::max(0.F, size_x - 8 - label_x)),
                ink);
    if (selected) winui::show_focus(ui, r, area);
  }
  ui.access().pop_parent();
  if (chosen != before) {
    name_from_choice();
    ui.request_repaint();
  }
}

}  // namespace skerrydownloadmanager::videodlg
