/*
 * Answers which interface language is in force, preferring a value set by force_interface over the
 * i18n state, and converts palette colours for ImGui.
 */
#include <mutex>

#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/winui/painter.hpp"

namespace skerrydownloadmanager::winui {
namespace {

struct Forced {
  std::mutex lock;
  std::optional<Interface> value;
};
Forced& forced() {
  static Forced f;
  return f;
}

}  // namespace

Interface interface_language() {
  {
    std::lock_guard g(forced().lock);
    if (forced().value) return *forced().value;
  }
  return {i18n::code(), i18n::rtl()};
}

void force_interface(std::optional<Interface> value) {
  std::lock_guard g(forced().lock);
  forced().value = std::move(value);
}

ImU32 draw_colour(palette::Colour c) {
  if (c.a == 0) return 0;
  auto straight = [&](std::uint8_t v) {
    // Undoes premultiplied alpha with rounding: v 64 at alpha 128 gives (16320 + 64) / 128 = 128.
    // The cap keeps a v above its alpha at 255.
    return c.a == 255 ? v : static_cast<std::uint8_t>(std::min(255, (v * 255 + c.a / 2) / c.a));
  };
  return IM_COL32(straight(c.r), straight(c.g), straight(c.b), c.a);
}

}  // namespace skerrydownloadmanager::winui
