/*
 * Checks the text form of shortcuts and the global grab made from them. The parsing tests are
 * plain value checks, while the X11 tests give each case its own session, press keys with xdotool
 * and use a second client to see who holds a grab. A hotkey registers in the background after
 * apply, so a test waits for its state to settle before it presses keys or tries a competing grab.
 */
#include "jvr_platform/hotkey.hpp"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "jvr_test/gui_session.hpp"
#include "support.hpp"

namespace hk = jvr_platform::hotkey;
using desktop_test::until;

namespace {

TEST(Shortcut, ParsesToItsCanonicalTextOrRefuses) {
  struct Case {
    const char* text;
    const char* canonical;  // nullptr: refused
  };
  // Empty parts and repeated modifiers fall away, so "+ctrl++alt+ctrl+d+" reads as Ctrl+Alt+D.
  // Common editing keys such as Ctrl+C are refused, yet pass with one more modifier, as in
  // Ctrl+Shift+C. A function key needs more than Shift.
  const Case cases[] = {
      {"ctrl + alt + d", "Ctrl+Alt+D"},
      {"Ctrl+Alt+D", "Ctrl+Alt+D"},
      {"CONTROL+OPTION+D", "Ctrl+Alt+D"},
      {"Win+Shift+PageDown", "Shift+Cmd+PageDown"},
      {"+ctrl++alt+ctrl+d+", "Ctrl+Alt+D"},
      {"⌘+⇧+⌃+f5", "Ctrl+Shift+Cmd+F5"},
      {"Ctrl+Plus", "Ctrl+="},
      {"alt+backquote", "Alt+`"},
      {"meta+pgdn", "Cmd+PageDown"},
      {"Ctrl+Shift+C", "Ctrl+Shift+C"},
      {"Ctrl+Cmd+C", "Ctrl+Cmd+C"},
      {"Alt+C", "Alt+C"},
      {"Ctrl+F5", "Ctrl+F5"},
      {"Ctrl+C", nullptr},
      {"Cmd+V", nullptr},
      {"Ctrl+Z", nullptr},
      {"Ctrl+a", nullptr},
      {"Shift+F1", nullptr},
      {"F1", nullptr},
      {"Ctrl+A+B", nullptr},
      {"Ctrl+Alt", nullptr},
      {"Ctrl+Hyper+D", nullptr},
      {"   ", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto s = hk::Shortcut::parse(c.text);
    if (!c.canonical) {
      // The message is evaluated only when the check fails, which is when s holds a value.
      EXPECT_FALSE(s.has_value()) << s->canonical();
      continue;
    }
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->canonical(), c.canonical);
    EXPECT_EQ(hk::Shortcut::parse(s->canonical()), s);
  }
}

TEST(Shortcut, EveryKeyNameReadsBackAndPacksIntoItsBits) {
  for (int i = 0; i < hk::kHotKeyCodes; ++i) {
    // Ctrl and Cmd together, because Ctrl alone is refused with letters such as C and the loop
    // would fail on them.
    const hk::Shortcut s{.ctrl = true, .cmd = true, .key = hk::HotKeyCode(i)};
    SCOPED_TRACE(s.canonical());
    EXPECT_EQ(hk::Shortcut::parse(s.canonical()), s);
    EXPECT_NE(hk::keysym(s.key), 0u);
  }
  EXPECT_EQ(hk::name(hk::HotKeyCode::Grave), "`");
  EXPECT_EQ(hk::name(hk::HotKeyCode::PageDown), "PageDown");
  const hk::Shortcut s{.alt = true, .shift = true, .key = hk::HotKeyCode::D9};
  // The two modifiers set bits 8 and 16, and 0x23 stands from bit 32 up.
  EXPECT_EQ(s.packed(), 0x23'0001'0100ull);
}

// Another client's grab of the same keys.
struct OtherClient {
  explicit OtherClient(const std::string& display) : d(XOpenDisplay(display.c_str())) {}
  ~OtherClient() {
    if (d) XCloseDisplay(d);
  }
  // True when the grab of Ctrl+Alt+key succeeded.
  bool grab(KeySym sym) {
    // Static because Xlib takes a plain function pointer, so the handler cannot capture a local.
    // It is cleared for each call.
    static bool refused;
    refused = false;
    auto before = XSetErrorHandler([](Display*, XErrorEvent*) {
      refused = true;
      return 0;
    });
    XGrabKey(d, XKeysymToKeycode(d, sym), ControlMask | Mod1Mask, DefaultRootWindow(d), True,
             GrabModeAsync, GrabModeAsync);
    // XGrabKey has no reply, and a refusal arrives later as an error. The sync brings it in while
    // this handler is still set. A grab that succeeds stays until the connection closes.
    XSync(d, False);
    XSetErrorHandler(before);
    return !refused;
  }
  // The modifier state the server keeps, locks included.
  unsigned modifiers() {
    ::Window root_back, child;
    int rx, ry, x, y;
    unsigned mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root_back, &child, &rx, &ry, &x, &y, &mask);
    return mask;
  }
  Display* d;
};

class HotkeyX11 : public ::testing::Test {
 protected:
  void SetUp() override { session_ = std::make_unique<jvr_test::GuiSession>(); }
  void key(const std::string& keys) { session_->tool("xdotool", {"key", keys}); }
  bool registered(const hk::GlobalHotkey& h) {
    // Failed ends the wait as well, so a refused grab does not use up the whole timeout.
    return until([&] { return h.state() != hk::GlobalHotkey::State::Registering; }) &&
           h.state() == hk::GlobalHotkey::State::Registered;
  }
  std::unique_ptr<jvr_test::GuiSession> session_;
};

TEST_F(HotkeyX11, APressIsSeenOnceAlsoWithNumLockOn) {
  std::atomic<int> passes{0};
  hk::GlobalHotkey hotkey(session_->display(), [&] { ++passes; });
  hotkey.apply("ctrl+alt+d");
  hotkey.apply("Ctrl+Alt+D");  // the same shortcut: the grab stays
  ASSERT_TRUE(registered(hotkey));
  key("ctrl+alt+d");
  EXPECT_TRUE(until([&] { return hotkey.take_pressed(); }));
  EXPECT_FALSE(hotkey.take_pressed());
  EXPECT_GE(passes, 1);

  // X matches a grab on the exact modifier state, and NumLock adds Mod2 to it. A grab of
  // Ctrl+Alt+D alone would miss this second press.
  key("Num_Lock");
  OtherClient look(session_->display());
  ASSERT_TRUE(until([&] { return (look.modifiers() & Mod2Mask) != 0; })) << "NumLock stayed off";
  key("ctrl+alt+d");
  EXPECT_TRUE(until([&] { return hotkey.take_pressed(); }));
  EXPECT_FALSE(hotkey.failed());
}

TEST_F(HotkeyX11, AGrabHeldElsewhereFailsAndAChangeReleasesTheOldGrab) {
  OtherClient other(session_->display());
  ASSERT_TRUE(other.d);
  ASSERT_TRUE(other.grab(XK_f));
  hk::GlobalHotkey hotkey(session_->display());
  hotkey.apply("Ctrl+Alt+F");
  EXPECT_TRUE(until([&] { return hotkey.failed(); }));
  EXPECT_EQ(hotkey.state(), hk::GlobalHotkey::State::Failed);

  hotkey.apply("Ctrl+Alt+G");
  // Checked without waiting: apply has to clear the earlier failure before it returns.
  EXPECT_FALSE(hotkey.failed());
  ASSERT_TRUE(registered(hotkey));
  EXPECT_FALSE(other.grab(XK_g));
  hotkey.apply("Ctrl+Alt+H");
  ASSERT_TRUE(registered(hotkey));
  EXPECT_TRUE(other.grab(XK_g));  // the old grab went with its thread

  hotkey.apply("");
  // No wait here either: once apply returns, the state is settled and the key is free for the
  // other client.
  EXPECT_EQ(hotkey.state(), hk::GlobalHotkey::State::Unregistered);
  EXPECT_TRUE(other.grab(XK_h));
}

}  // namespace
