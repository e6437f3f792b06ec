/*
 * Takes wheel events, paces held presses and draws a scroll bar, painting through ImGui. The bar
 * gets its geometry from the thumb calculation, turns presses on the arrows and the track into
 * steps through the repeat timer, adds the thumb's drag, clamps the sum once and then paints. The
 * repeat timer keeps the time of its next step in the Ui's memory under the response's id, so it
 * has to be called in the frame of the release too.
 */
#include "parts.hpp"

#include <imgui.h>

#include <algorithm>
#include <chrono>

#include "skerrydownloadmanager/theme/palette.hpp"
#include "skerrydownloadmanager/winui/keys.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/scroll_geometry.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace skerrydownloadmanager::winui::boxes {

namespace {
constexpr double kFirstRepeat = 0.4;
constexpr double kRepeat = 0.05;
constexpr float kLinesPerNotch = 3;
}  // namespace

float wheel_rows(tk::Ui& ui, float row_height, float page_rows) {
  float rows = 0;
  // Events are erased while they are summed, so a second call in the same frame finds no wheel
  // movement left.
  std::erase_if(ui.events(), [&](const tk::Event& e) {
    const auto* w = std::get_if<tk::ev::Wheel>(&e);
    if (!w) return false;
    switch (w->unit) {
      case tk::WheelUnit::Lines:
        rows -= w->delta.y * kLinesPerNotch;
        break;
      case tk::WheelUnit::Pages:
        rows -= w->delta.y * page_rows;
        break;
      case tk::WheelUnit::Points:
        // With rows 20 points high, a delta of -50 gives 2.5 rows down; a height of zero gives
        // none instead of dividing by it.
        rows -= row_height > 0 ? w->delta.y / row_height : 0;
        break;
    }
    return true;
  });
  return rows;
}

bool auto_repeat(tk::Ui& ui, const tk::Response& r) {
  const tk::Id key = tk::Memory::control_key(r.id, keys::kRepeatAt);
  const bool held = r.pointer_down && r.hovered;
  // A stored time means this press has acted, so the click reported at its release isn't counted
  // again. Sliding off the control clears it too, and coming back while still held acts at once.
  if (!held) {
    // A press and release within one frame still acts once.
    const bool acted = ui.memory().contains(key);
    ui.memory().remove(key);
    return r.clicked && !acted;
  }
  const double now = ui.time();
  const auto next = ui.memory().get<double>(key);
  if (!next) {
    ui.memory().set(key, now + kFirstRepeat);
    ui.request_repaint(std::chrono::duration<double>(kFirstRepeat));
    return true;
  }
  // The small slack keeps rounding from putting a due step off to another frame.
  if (now + 1e-9 < *next) {
    ui.request_repaint(std::chrono::duration<double>(*next - now));
    return false;
  }
  // One step a frame; a late frame's missed steps follow in the next frames.
  const double at = *next + kRepeat;
  // The next step counts from the time this one was due: due at 0.40 s but reached at 0.52 s, it
  // stores 0.45 s and asks for a repaint without delay.
  ui.memory().set(key, at);
  ui.request_repaint(std::chrono::duration<double>(std::max(at - now, 0.0)));
  return true;
}

bool vertical_bar(tk::Ui& ui, tk::Id id, tk::Rect rect, float total, float view, float step,
                  float& offset) {
  const float before = offset;
  const float len = rect.height();
  const scrollbar::Thumb t = scrollbar::thumb(len, total, view, offset);
  const float x0 = rect.min.x, x1 = rect.max.x, top = rect.min.y, bottom = rect.max.y;
  const tk::Rect up{{x0, top}, {x1, top + scrollbar::kArrow}};
  const tk::Rect down{{x0, bottom - scrollbar::kArrow}, {x1, bottom}};
  const tk::Rect track{{x0, up.max.y}, {x1, down.min.y}};
  const float thumb_top = top + t.start;
  const tk::Rect thumb{{x0, thumb_top}, {x1, thumb_top + t.length}};

  const tk::Response ru = ui.interact(up, tk::Id::with(id, "up"), tk::Sense::clicks_only());
  const tk::Response rd = ui.interact(down, tk::Id::with(id, "down"), tk::Sense::clicks_only());
  const tk::Response rt = ui.interact(track, tk::Id::with(id, "track"), tk::Sense::clicks_only());
  const tk::Response rh =
      ui.interact(thumb, tk::Id::with(id, "thumb"), {.click = true, .drag = true});
  if (auto_repeat(ui, ru)) offset -= step;
  if (auto_repeat(ui, rd)) offset += step;
  // Pages towards the pointer and keeps one step in sight: a view of 10 with a step of 1 moves by
  // 9.
  if (auto_repeat(ui, rt) && rt.pointer_pos)
    offset += (rt.pointer_pos->y < thumb_top ? -1.f : 1.f) * std::max(view - step, step);
  // The thumb's free travel stands for the whole range of offsets. With a track of 100, a thumb of
  // 20 and a largest offset of 400, a drag of 8 moves 40. A thumb that fills the track has no
  // travel to divide by.
  if (rh.dragged && t.track > t.length)
    offset += rh.drag_delta.y * t.max_offset / (t.track - t.length);
  // Content shorter than the view has 0 as its upper bound too, which brings the offset back to
  // the top.
  offset = std::clamp(offset, 0.f, std::max(total - view, 0.f));

  const Look l = look();
  const auto& pal = l.palette();
  solid(ui, rect, pal[palette::Role::scroll_track]);
  const palette::Role thumb_role = rh.pointer_down ? palette::Role::scroll_thumb_pressed
                                   : rh.hovered    ? palette::Role::scroll_thumb_hot
                                                   : palette::Role::scroll_thumb;
  // The thumb stands where the offset was before this frame's input; a move shows at the next
  // frame.
  solid(ui, thumb, pal[thumb_role]);
  if (ImDrawList* list = ui.painter(ui.layer())) {
    const ImU32 ink = vertex_colour(pal[palette::Role::chevron]);
    const float cx = (x0 + x1) / 2;
    list->AddTriangleFilled({cx - 3.5f, up.max.y - 6}, {cx + 3.5f, up.max.y - 6},
                            {cx, up.max.y - 10}, ink);
    list->AddTriangleFilled({cx - 3.5f, down.min.y + 6}, {cx + 3.5f, down.min.y + 6},
                            {cx, down.min.y + 10}, ink);
  }
  // Clamping alone can make this true, as when the content shrank since the last frame.
  return offset != before;
}

}  // namespace skerrydownloadmanager::winui::boxes
