#pragma once

#include <functional>
#include <variant>
#include <vector>

#include "jvr_toolkit/ui.hpp"

namespace tktest {

// Control as a shortcut takes it: with the command flag that stands for it on every desktop.
inline constexpr tk::Modifiers kCtrl{.ctrl = true, .command = true};

inline tk::ev::Key press(tk::Key k, tk::Modifiers m = {}) {
  return {k, k, true, false, m};
}
inline tk::ev::PointerMoved move(float x, float y) {
  return {{x, y}};
}
inline tk::ev::PointerButton down(float x, float y,
                                  tk::PointerButton b = tk::PointerButton::Primary) {
  return {{x, y}, b, true};
}
inline tk::ev::PointerButton up(float x, float y,
                                tk::PointerButton b = tk::PointerButton::Primary) {
  return {{x, y}, b, false};
}
inline tk::Rect box(float x, float y, float w = 10, float h = 10) {
  return tk::Rect::from_size({x, y}, {w, h});
}

// How many of the commands are of kind C.
template <typename C>
int count_of(const std::vector<tk::ViewportCommand>& cs) {
  int n = 0;
  for (const auto& c : cs)
    n += std::holds_alternative<C>(c);
  return n;
}

// A context on a clock the test sets, run one root frame at a time without windows.
struct Harness {
  tk::Context ctx;
  double now = 0;

  Harness() : ctx([](tk::LogLevel, std::string_view) {}) {
    ctx.set_clock([this] { return now; });
  }
  void frame(std::vector<tk::Event> events, const std::function<void(tk::Ui&)>& body) {
    for (tk::Event& e : events)
      ctx.queue_event(tk::Context::root_id(), std::move(e));
    ctx.run_frame(nullptr, {}, body);
  }
  tk::ViewportState& root() { return ctx.viewport(tk::Context::root_id()); }
};

}  // namespace tktest
