#pragma once
// Links, magnet links and file paths dropped onto the program's windows: our own XDND
// target. Each window gets XdndAware and an XdndProxy to a hidden window of ours, whose
// thread (on its own X connection) reads the dragged data at the first XdndPosition and
// answers the drag with a copy when there is something to take.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_platform/desktop_log.hpp"

namespace jvr_platform::drops {

// The types read, in this order.
inline constexpr std::string_view kTypes[] = {
    "text/x-moz-url", "text/uri-list", "text/plain;charset=utf-8", "UTF8_STRING", "text/plain"};
// Dragged data is read with this cap and limit, so a silent or huge source never stalls.
inline constexpr std::size_t kDataCap = 1 << 20;
inline constexpr auto kReadLimit = std::chrono::seconds(2);

// The texts a drag holds: the words of the first type that holds an address (http://,
// https://, ftp://, ftps://, magnet:, in any case); else the paths of its file:// URIs.
// `fetch` gives a type's bytes, none when the source does not give them.
std::vector<std::string> read(
    const std::vector<std::string>& offered,
    const std::function<std::optional<std::string>(std::string_view)>& fetch);

// The decoded text of one type's bytes (text/x-moz-url comes as UTF-16).
std::string decode(std::string_view type, std::string_view bytes);

// The drop target of the program's windows; all calls are thread-safe.
class Target {
 public:
  // An empty display name means $DISPLAY; `pass` asks the window for a UI pass.
  Target(std::string display, UiPass pass);
  ~Target();
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  // False when the hidden window could not be made (no X server).
  bool ready() const;
  // Makes the X window a drop target of ours; again for the same window does nothing.
  void add(std::uintptr_t window);
  void remove(std::uintptr_t window);
  // The texts dropped on the window since the last call, oldest first.
  std::vector<std::string> take(std::uintptr_t window);
  // Acceptable data hovers over the window.
  bool hovering(std::uintptr_t window) const;
  void set_ui_pass(UiPass pass);
  // The off-screen self-test: the text goes through the reading and the drop as if dragged
  // onto the window as plain text. The effect (1 copy, 0 none); none when the window is not
  // a target of ours.
  std::optional<int> test_drop(std::uintptr_t window, std::string_view text);

  struct Thread;

 private:
  std::shared_ptr<Thread> thread_;
};

// The program's one drop target on $DISPLAY, made on first use.
Target& program_target();

}  // namespace jvr_platform::drops
