#pragma once

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <deque>
#include <utility>

namespace tk::shell {

// Events read from SDL and kept for a later frame, in order. SDL lends a window-system
// message only until its next read, so each keeps a copy of its own.
class HeldEvents {
 public:
  bool empty() const { return held_.empty(); }
  const SDL_Event& front() const { return held_.front().event; }
  void pop_front() { held_.pop_front(); }
  void clear() { held_.clear(); }
  void push_back(const SDL_Event& e) {
    // A deque keeps its elements in place as it grows at the back, so the pointer stays good.
    Held& h = held_.emplace_back(e);
    if (e.type == SDL_SYSWMEVENT && e.syswm.msg) {
      h.msg = *e.syswm.msg;
      h.event.syswm.msg = &h.msg;
    }
  }

  // Controls read a key as "pressed in this frame", so a frame takes at most one key press:
  // true for the second one a frame meets, which waits with everything after it.
  static bool holds_back(const SDL_Event& e, bool& key_pressed) {
    return e.type == SDL_KEYDOWN && std::exchange(key_pressed, true);
  }

 private:
  struct Held {
    explicit Held(const SDL_Event& e) : event(e) {}
    SDL_Event event;
    SDL_SysWMmsg msg{};
  };
  std::deque<Held> held_;
};

}  // namespace tk::shell
