#pragma once
// The notification-area icon: a StatusNotifierItem when a StatusNotifierWatcher is on the
// session bus, else an XEmbed icon in the X tray. One thread ("tray icon") keeps it and reads,
// every 2 s, whether the desktop holds and shows it.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "jvr_platform/desktop_log.hpp"

namespace jvr_platform::tray {

using Clock = std::chrono::steady_clock;

// What the desktop said at one look.
struct Reading {
  enum class Answer : std::uint8_t {
    Answered,  // a tray or a watcher is there; `place` and `held` tell the rest
    NoArea,    // neither a tray nor a watcher
    Silent,    // no answer within 1.5 s
  };
  Clock::time_point time;
  std::optional<Clock::time_point> missing_since;
  Answer answer = Answer::NoArea;
  bool place = false;  // a host shows items, or our icon window is mapped
  bool held = false;   // our item is registered, or our window embedded
  bool operator==(const Reading&) const = default;
};

enum class Icon : std::uint8_t { There, Unknown, Gone };
std::string_view to_string(Icon icon);

// The icon's visibility from the last reading: Unknown without one, or when it is 6 s old.
Icon icon(const std::optional<Reading>& reading, Clock::time_point now);
// JVR_TEST_TRAY_VISIBLE: none when unset, There when exactly "1", else Gone.
std::optional<Icon> test_visible();
// The log line of a changed reading.
std::string reading_line(const Reading& r);

// A left click or the item's Activate: the window is shown or hidden.
struct Toggle {
  bool operator==(const Toggle&) const = default;
};
// A right click or the item's ContextMenu: the menu opens there (screen pixels).
struct MenuAt {
  int x = 0;
  int y = 0;
  bool operator==(const MenuAt&) const = default;
};
using IconEvent = std::variant<Toggle, MenuAt>;

// The pointer on the X tray's icon, where it came on (screen pixels): the program shows the
// tooltip there in a popup of its own. A StatusNotifierItem's host shows the tooltip itself.
struct Hover {
  int x = 0;
  int y = 0;
  bool operator==(const Hover&) const = default;
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // straight alpha, rows top to bottom
};

struct Options {
  std::string display;                     // empty: $DISPLAY
  std::optional<std::string> session_bus;  // none: the user's session bus
  Image image;
  std::string tooltip;                     // the first tooltip
  std::chrono::milliseconds period{2000};  // between looks
  UiPass pass;                             // after an event and a changed reading
  Log log;
};

class TrayIcon {
 public:
  enum class Way : std::uint8_t { StatusNotifier, XEmbed };

  explicit TrayIcon(Options options);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // The clicks and menu requests since the last call, oldest first.
  std::vector<IconEvent> take_events();
  // Hands over a tooltip; false when the thread holds the state just now (try again later).
  bool set_tooltip(std::string_view text);
  // While the pointer is on the X tray's icon: where it came on. Never waits for the thread:
  // a busy lock gives the answer of the last call.
  std::optional<Hover> hover();
  // A copy of the last reading; never waits for the thread.
  std::optional<Reading> seen();
  // test_visible's override, else the visibility from `seen`.
  Icon visibility(Clock::time_point now = Clock::now());
  // The way chosen at the start.
  Way way() const { return way_; }
  // The X window of the XEmbed icon; 0 for a StatusNotifierItem.
  std::uintptr_t window() const;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  Way way_ = Way::XEmbed;
  std::optional<Reading> copy_;
  std::optional<Hover> hover_;
};

// A tooltip cut to 127 UTF-16 units, never inside a pair.
std::string cut_tooltip(std::string_view text);

}  // namespace jvr_platform::tray
