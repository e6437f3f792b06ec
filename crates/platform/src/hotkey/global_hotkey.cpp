#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <thread>
#include <vector>

#include "jvr_platform/hotkey.hpp"
#include "kiln_tasks/thread.hpp"
#include "system_look/waker.hpp"
#include "x11/connection.hpp"

namespace jvr_platform::hotkey {

struct GlobalHotkey::Flags {
  std::atomic<bool> pressed{false};
  std::atomic<bool> failed{false};
  std::atomic<State> state{State::Unregistered};
};

namespace {

// The modifier that NumLock sets, Mod2 on most keyboards.
unsigned num_lock_mask(Display* d) {
  const KeyCode num = XKeysymToKeycode(d, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(d);
  unsigned mask = Mod2Mask;
  if (map && num) {
    for (int m = 0; m < 8; ++m)
      for (int k = 0; k < map->max_keypermod; ++k)
        if (map->modifiermap[m * map->max_keypermod + k] == num) mask = 1u << m;
  }
  if (map) XFreeModifiermap(map);
  return mask;
}

}  // namespace

// One grab on its own connection and thread ("global hotkey"). A thread that ends by an
// exception, or none at all, is a failed grab to the owner.
class GlobalHotkey::Grab {
 public:
  Grab(std::string display, Shortcut s, std::shared_ptr<Flags> flags, UiPass pass)
      : flags_(std::move(flags)), pass_(std::move(pass)) {
    flags_->state = State::Registering;
    thread_ = kiln_tasks::start_thread(
        "global hotkey", [this](const kiln_tasks::Fault&) { fail(); },
        [this, display = std::move(display), s] { run(display, s); });
  }
  ~Grab() {
    stop_ = true;
    waker_.raise();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void report() const {
    if (pass_) pass_();
  }

  void fail() {
    flags_->state = State::Failed;
    flags_->failed = true;
    report();
  }

  void run(const std::string& display, Shortcut s) {
    // A connection that another program closed is replaced, and the key grabbed again on it.
    while (grab(display, s) && !stop_)
      waker_.poll_with(-1, POLLIN, std::chrono::seconds(1));
  }

  // Holds the grab until the stop; true when the connection was lost on the way.
  bool grab(const std::string& display, Shortcut s) {
    auto c = x11::Connection::open(display);
    if (!c) {
      fail();
      return false;
    }
    Display* d = c->get();
    const KeyCode code = XKeysymToKeycode(d, keysym(s.key));
    if (!code) {
      fail();
      return false;
    }
    const unsigned mods = (s.ctrl ? ControlMask : 0) | (s.alt ? Mod1Mask : 0) |
                          (s.shift ? ShiftMask : 0) | (s.cmd ? Mod4Mask : 0);
    const unsigned num = num_lock_mask(d);
    // The grab matches the exact modifier state, so NumLock and CapsLock need their own.
    const unsigned variants[] = {0, LockMask, num, num | LockMask};
    if (stop_) return false;
    for (unsigned v : variants)
      XGrabKey(d, code, mods | v, c->root(), True, GrabModeAsync, GrabModeAsync);
    // BadAccess: another client holds one of the combinations.
    if (c->sync_error()) {
      for (unsigned v : variants)
        XUngrabKey(d, code, mods | v, c->root());
      c->sync_error();
      fail();
      return false;
    }
    // Held keys repeat as presses alone, so a repeat is told from a new press.
    XkbSetDetectableAutoRepeat(d, True, nullptr);
    flags_->state = State::Registered;
    bool down = false;
    while (!stop_) {
      if (c->lost()) return true;
      if (XPending(d) == 0) waker_.poll_with(c->fd(), POLLIN, std::chrono::minutes(1));
      while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == KeyPress && e.xkey.keycode == code && !down) {
          down = true;
          flags_->pressed = true;
          report();
        } else if (e.type == KeyRelease && e.xkey.keycode == code) {
          down = false;
        }
      }
    }
    for (unsigned v : variants)
      XUngrabKey(d, code, mods | v, c->root());
    c->sync_error();
    return false;
  }

  std::shared_ptr<Flags> flags_;
  UiPass pass_;
  std::atomic<bool> stop_{false};
  look::Waker waker_;
  std::jthread thread_;
};

GlobalHotkey::GlobalHotkey(std::string display, UiPass pass)
    : display_(std::move(display)), pass_(std::move(pass)), flags_(std::make_shared<Flags>()) {}

GlobalHotkey::~GlobalHotkey() = default;

void GlobalHotkey::apply(std::string_view text) {
  const std::optional<Shortcut> s = Shortcut::parse(text);
  const std::string wanted = s ? s->canonical() : std::string();
  if (wanted == applied_) return;
  applied_ = wanted;
  grab_.reset();
  flags_ = std::make_shared<Flags>();
  if (!s) return;
  try {
    grab_ = std::make_unique<Grab>(display_, *s, flags_, pass_);
  } catch (const std::system_error&) {
    // No thread: nothing is grabbed and nothing is reported.
    grab_.reset();
    flags_->state = State::Unregistered;
  }
}

bool GlobalHotkey::take_pressed() {
  return flags_->pressed.exchange(false);
}

bool GlobalHotkey::failed() const {
  return flags_->failed;
}

GlobalHotkey::State GlobalHotkey::state() const {
  return flags_->state;
}

}  // namespace jvr_platform::hotkey
