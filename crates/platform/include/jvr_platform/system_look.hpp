#pragma once
// Where the system's light or dark mode, accent colour and high-contrast colours come from,
// and the wait for their next change: the desktop portal's appearance settings, or a JSON
// file that stands in for the personalisation values (JVR_PERSONALIZE_KEY).

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace jvr_platform {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

// The values the look is made from, each absent when it could not be read.
struct LookValues {
  std::optional<std::uint32_t> apps_use_light_theme;
  // Up to 32 bytes: eight entries of red, green, blue and one unused byte.
  std::vector<std::uint8_t> accent_palette;
  // An accent colour alone, where the source gives no palette of shades.
  std::optional<Rgb> accent;
  bool high_contrast = false;
  // Window, window text, highlight, highlight text, hot light, grey text; none when the
  // source gives no colours with its high-contrast switch.
  std::optional<std::array<Rgb, 6>> contrast_colours;
  bool operator==(const LookValues&) const = default;
};

// JVR_PERSONALIZE_KEY when it is set and not blank.
std::optional<std::string> personalize_key();

// One source of the look, used from one thread; only `interrupt` may be called from others.
class SystemLook {
 public:
  virtual ~SystemLook() = default;
  virtual LookValues read() = 0;
  // Returns when a value may have changed, when `interrupt` was called or after `ceiling`.
  virtual void wait(std::chrono::milliseconds ceiling) = 0;
  // Ends the current and every later wait at once.
  virtual void interrupt() = 0;

  // The look file when JVR_PERSONALIZE_KEY names one, else the desktop portal on the
  // session bus, else a source that reads nothing.
  static std::unique_ptr<SystemLook> open();
  // A JSON file: "AppsUseLightTheme" (a number), "AccentPalette" (hex digits, two a byte),
  // "HighContrast" ({"On": true, "Window": "r g b", "WindowText", "Hilight", "HilightText",
  // "HotTrackingColor", "GrayText"}). Rewriting, replacing or removing it wakes the wait.
  static std::unique_ptr<SystemLook> file(std::filesystem::path path);
  // org.freedesktop.portal.Settings on the session bus; none without a session bus.
  static std::unique_ptr<SystemLook> portal();
  static std::unique_ptr<SystemLook> nothing();
};

// The look file's values from its text; unreadable values are left absent.
LookValues look_values_from_json(std::string_view text);

}  // namespace jvr_platform
