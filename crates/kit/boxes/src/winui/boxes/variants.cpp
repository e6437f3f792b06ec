/*
 * Offers the editable text boxes: framed one-line boxes, a bare one for callers that draw their
 * own frame, and a multi-line box with its own scrolling. The one-line variants end in
 * edit_text_with and differ in frame and alignment. multiline_light runs the toolkit editor
 * directly and keeps its scroll offset, in pixels, in the UI memory between frames.
 */
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "jvr_toolkit/edit/editor.hpp"
#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/edit_menu.hpp"
#include "skerrydownloadmanager/winui/keys.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/scroll_bar.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wheel.hpp"

namespace skerrydownloadmanager::winui {

namespace {

tk::Response framed(tk::Ui& ui, tk::Rect rect, std::string& text, bool enabled, bool password,
                    bool opposite) {
  Painter p = window_painter(ui);
  field_frame(p, rect, enabled ? kFieldEnabled : kFieldDisabled);
  const Look l = look();
  const palette::Colour c =
      l.palette()[enabled ? palette::Role::text : palette::Role::text_disabled];
  // Text goes to the end side when exactly one of the two holds: a mirrored window or a request
  // for the opposite side. So edit_right changes to the start side when mirrored.
  const bool end = axis().has_value() != opposite;
  tk::Response r = edit_text_with(ui, rect, text, enabled, password, 5, c,
                                  end ? TextAlign::end : TextAlign::start);
  if (r.has_focus) focus_bottom(p, rect);
  return r;
}

}  // namespace

tk::Response edit(tk::Ui& ui, tk::Rect rect, std::string& text, bool enabled, bool password) {
  return framed(ui, rect, text, enabled, password, false);
}

tk::Response edit_light_with(tk::Ui& ui, tk::Rect rect, std::string& text, bool enabled,
                             bool password) {
  return framed(ui, rect, text, enabled, password, false);
}

tk::Response edit_right(tk::Ui& ui, tk::Rect rect, std::string& text, bool enabled) {
  return framed(ui, rect, text, enabled, false, true);
}

// Draws neither frame nor focus line, so number_text can use it inside a spin box, whose frame is
// wider than the text area.
tk::Response field_text(tk::Ui& ui, tk::Rect rect, std::string& text, bool enabled) {
  const Look l = look();
  const palette::Colour c =
      l.palette()[enabled ? palette::Role::text : palette::Role::text_disabled];
  return edit_text_with(ui, rect, text, enabled, false, 5, c,
                        axis() ? TextAlign::end : TextAlign::start);
}

tk::Response multiline_light(tk::Ui& ui, tk::Rect rect, std::string& text, std::string_view key,
                             bool enabled) {
  Painter p = window_painter(ui);
  field_frame(p, rect, enabled ? kFieldEnabled : kFieldDisabled);
  const Look l = look();
  const auto& pal = l.palette();
  const palette::Colour colour = pal[enabled ? palette::Role::text : palette::Role::text_disabled];
  const tk::Rect area{{rect.min.x + 4, rect.min.y + 2}, {rect.max.x - 20, rect.max.y - 3}};
  const float view = rect.height() - 5;
  // Offset and editor ids both come from key and viewport, so two boxes in one viewport need
  // different keys.
  const tk::Id offset_key = tk::Id::of("multiline-scroll", key, ui.viewport_id());
  const tk::Id editor = tk::Id::with(tk::Id::of("multiline", key, ui.viewport_id()), keys::kText);
  float offset = ui.memory().get<float>(offset_key).value_or(0);
  const float stored = offset;
  const float row = 13;

  // Taken before the editor runs, since a right click handled there may change the selection that
  // keep_selection_on_right_click needs.
  const std::optional<CharRange> before = selection_now(ui.context(), editor);
  tk::edit::EditorResponse er;
  if (ImDrawList* list = ui.painter(ui.layer()))
    list->PushClipRect({rect.min.x + 2, rect.min.y + 2}, {rect.max.x - 2, rect.max.y - 2}, true);
  // 4 units are left free on the left and 20 on the right, where the scroll bar goes, whether or
  // not it is shown.
  const tk::Rect editor_rect{area.min, {area.min.x + (rect.width() - 24), area.min.y + view}};
  {
    tk::edit::EditorOptions o{
        .multiline = true,
        .enabled = enabled,
        .family = tahoma().family,
        .size = tahoma().size,
        .text_colour = draw_colour(colour),
        .caret_colour = draw_colour(pal[palette::Role::text]),
        .selection_colour = draw_colour(pal[palette::Role::selection]),
        .row_height = row,
        .baseline = 10,
        .copy = [&ui](std::string s) { copy_text(ui, std::move(s)); },
        .scroll_y = &offset,
        .view_height = view,
        // A long line wraps inside the box, and the box is named by the caption before it.
        .wrap_width = editor_rect.width() - 2,
        .label = caption_for(ui, rect).value_or(""),
    };
    // While its menu is open the box's keys belong to the menu.
    std::vector<tk::Event> held;
    if (ui.focused() == std::optional<tk::Id>(editor) && edit_menu_open(ui, editor)) {
      std::erase_if(ui.events(), [&](const tk::Event& e) {
        const bool keyish = std::holds_alternative<tk::ev::Key>(e) ||
                            std::holds_alternative<tk::ev::Text>(e) ||
                            std::holds_alternative<tk::ev::Paste>(e);
        if (keyish) held.push_back(e);
        return keyish;
      });
    }
    er = tk::edit::text_edit(ui, editor, editor_rect, text, o);
    // The held keys return to the front of the queue once the editor is done, so that edit_menu
    // below can read them.
    ui.events().insert(ui.events().begin(), held.begin(), held.end());
  }
  if (ImDrawList* list = ui.painter(ui.layer())) list->PopClipRect();
  tk::Response r = er.response;
  keep_selection_on_right_click(ui, r, false, before);
  if (enabled) edit_menu(ui, r, text, false, true);

  const float content = er.content_height;
  const float most = std::max(content - view, 0.f);
  // The editor may have moved the offset through scroll_y, and deleted text may have made the
  // content shorter. A content of 130 in a view of 65 allows at most 65.
  offset = std::clamp(offset, 0.f, most);
  const float after_editor = offset;
  // The whole box is tested, so the wheel also works over the scroll bar and in a disabled box.
  if (ui.input().pointer && rect.contains(*ui.input().pointer))
    offset += wheel_rows(ui, row, std::max(std::floor(view / row), 1.f)) * row;
  if (enabled && content > view) {
    const tk::Rect bar{{rect.max.x - 18, rect.min.y + 1}, {rect.max.x - 1, rect.max.y - 1}};
    scrollbar::bar(ui, tk::Id::with(offset_key, keys::kBar), bar, true, content, view, row, offset);
  }
  // Wheel and bar can go past the ends: at offset 60 with a limit of 65, three rows down make 99,
  // which becomes 65.
  offset = std::min(std::max(offset, 0.f), most);
  // The text was drawn before the wheel and the bar acted, so a change needs another frame; the
  // comparison with stored also covers movement by the editor.
  if (offset != after_editor || offset != stored) ui.request_repaint();
  ui.memory().set(offset_key, offset);
  if (r.has_focus) focus_bottom(p, rect);
  return r;
}

}  // namespace skerrydownloadmanager::winui
