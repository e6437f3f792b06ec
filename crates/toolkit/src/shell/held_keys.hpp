#pragma once

#include <bitset>
#include <optional>

// Xlib's event, without its macros in every file that holds a shell.
union _XEvent;

namespace tk::shell {

// The keys already down when one of the program's windows took the keyboard. A press of one
// of them from then on is the server's repeat of a press made elsewhere, in another program or
// in a window that has just closed: a window acts only on keys it saw go down.
class HeldKeys {
 public:
  // Follows one window-system event; SDL sends the key and text events of a key press right
  // after it.
  void see(const _XEvent& x);
  // Whether the key and text events SDL sends now come from the press of a held key.
  bool from_held() const { return from_held_; }

 private:
  struct Release {
    unsigned code;
    unsigned long time;
  };
  void let_go(const std::optional<Release>& r);

  std::bitset<256> down_;
  // A release whose press of the same time, the server's repeat without detectable repeats,
  // may still come.
  std::optional<Release> released_;
  bool from_held_ = false;
};

}  // namespace tk::shell
