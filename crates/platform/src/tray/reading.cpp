/*
 * Turns a backend's Reading into the icon's state and a log line, and shortens tooltips. Nothing
 * here keeps state.
 */
#include <cstdlib>

#include "jvr_platform/tray.hpp"

namespace jvr_platform::tray {

std::string_view to_string(Icon icon) {
  switch (icon) {
    case Icon::There:
      return "There";
    case Icon::Unknown:
      return "Unknown";
    case Icon::Gone:
      return "Gone";
  }
  return "Unknown";
}

Icon icon(const std::optional<Reading>& r, Clock::time_point now) {
  // A reading goes stale: at six seconds old or more it no longer says anything about the icon.
  if (!r || now - r->time >= std::chrono::seconds(6)) return Icon::Unknown;
  switch (r->answer) {
    case Reading::Answer::NoArea:
      return Icon::Gone;
    case Reading::Answer::Silent:
      return Icon::Unknown;
    case Reading::Answer::Answered:
      // Either sign is enough: held but not placed is still There.
      return r->place || r->held ? Icon::There : Icon::Gone;
  }
  return Icon::Unknown;
}

std::optional<Icon> test_visible() {
  const char* v = std::getenv("JVR_TEST_TRAY_VISIBLE");
  if (!v) return std::nullopt;
  // Any set value other than 1 forces Gone; only an unset variable leaves the real reading in
  // charge.
  return std::string_view(v) == "1" ? Icon::There : Icon::Gone;
}

std::string reading_line(const Reading& r) {
  switch (r.answer) {
    case Reading::Answer::NoArea:
      return "tray icon: no notification area (no tray and no StatusNotifierWatcher)";
    case Reading::Answer::Silent:
      return "tray icon: the notification area didn't answer";
    case Reading::Answer::Answered:
      break;
  }
  return std::string("tray icon: placed ") + (r.place ? "true" : "false") + ", held by the shell " +
         (r.held ? "true" : "false");
}

std::string cut_tooltip(std::string_view text) {
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    const std::size_t need = len == 4 ? 2 : 1;  // four-byte characters take a pair
    // The limit counts UTF-16 units, not bytes. With 126 used, a four-byte character needs 2,
    // makes 128 and is left out whole.
    if (units + need > 127) break;
    units += need;
    i += len;
  }
  // A sequence cut short at the end can carry i past the text, hence the min.
  return std::string(text.substr(0, std::min(i, text.size())));
}

}  // namespace jvr_platform::tray
