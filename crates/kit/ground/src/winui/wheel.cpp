/*
 * Turns a held control into timed repeats and wheel events into rows to scroll. wheel_rows notes
 * the window and pass in which it found movement, so a wheel_taken call later in that pass returns
 * true. The note needs no clearing, as it no longer matches in the next pass.
 */
#include "skerrydownloadmanager/winui/wheel.hpp"

#include <algorithm>
#include <chrono>

#include "jvr_platform/wheel.hpp"
#include "skerrydownloadmanager/winui/keys.hpp"

namespace skerrydownloadmanager::winui {

namespace {

// Pass numbers count per window, so the window is kept beside the pass.
struct WheelUse {
  tk::Id viewport;
  std::uint64_t pass = 0;
};

tk::Id wheel_key() {
  return tk::Memory::program_key(keys::kWheelTaken);
}

}  // namespace

bool auto_repeat(tk::Ui& ui, tk::Id id, const tk::Response& r) {
  const tk::Id key = tk::Memory::control_key(id, keys::kRepeatAt);
  if (!r.pointer_down) {
    // Forgetting the time on release makes the next press act at once.
    ui.memory().remove(key);
    return false;
  }
  if (!r.pointer_pos || !r.rect.contains(*r.pointer_pos)) {
    // The stored time is kept while the pointer is off the control, and the repaint keeps checking
    // for its return.
    ui.request_repaint(std::chrono::duration<double>(kRepeatEvery));
    return false;
  }
  const double now = ui.time();
  const std::optional<double> at = ui.memory().get<double>(key);
  bool act = false;
  double next = now + kRepeatDelay;
  if (!at) {
    act = true;
  } else if (now >= *at) {
    act = true;
    // Counted from now and not from the missed time, so a late frame gives one repeat and no
    // burst.
    next = *at + kRepeatEvery;
  } else {
    next = *at;
  }
  ui.memory().set(key, next);
  ui.request_repaint(std::chrono::duration<double>(std::max(next - now, 0.01)));
  return act;
}

float wheel_rows(tk::Ui& ui, float row_height, float page_rows) {
  const std::uint32_t setting = jvr_platform::wheel_lines();
  const float lines =
      setting == jvr_platform::kWheelPageScroll ? page_rows : static_cast<float>(setting);
  float sum = 0;
  for (const tk::Event& e : ui.events()) {
    const auto* w = std::get_if<tk::ev::Wheel>(&e);
    // Wheel events with these modifiers are not counted as scrolling.
    if (!w || w->modifiers.ctrl || w->modifiers.shift || w->modifiers.command) continue;
    float factor = lines;
    // Points become rows through the row height, which must not be zero.
    if (w->unit == tk::WheelUnit::Points) factor = 1 / row_height;
    if (w->unit == tk::WheelUnit::Pages) factor = page_rows;
    // Positive rows mean a negative delta: with 3 lines set, a line delta of -2 adds 6.
    sum += -w->delta.y * factor;
  }
  if (sum != 0) ui.memory().set(wheel_key(), WheelUse{ui.viewport_id(), ui.pass_number()});
  return sum;
}

bool wheel_taken(tk::Ui& ui) {
  const auto use = ui.memory().get<WheelUse>(wheel_key());
  return use && use->viewport == ui.viewport_id() && use->pass == ui.pass_number();
}

}  // namespace skerrydownloadmanager::winui
