// Choosing the source of the look, the source of nothing, and the look file's values.

#include "jvr_platform/system_look.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "kiln_text/hex.hpp"
#include "waker.hpp"

namespace jvr_platform {
namespace {

class NoLook final : public SystemLook {
 public:
  LookValues read() override { return {}; }
  void wait(std::chrono::milliseconds ceiling) override {
    if (!waker_.raised()) waker_.poll_with(-1, 0, ceiling);
  }
  void interrupt() override { waker_.raise(); }

 private:
  look::Waker waker_;
};

bool blank(std::string_view s) {
  return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Two hex digits a byte, at most 32 bytes kept; anything else is unreadable.
std::vector<std::uint8_t> palette_bytes(std::string_view text) {
  auto bytes = kiln_text::bytes_from_hex(text);
  if (!bytes) return {};
  if (bytes->size() > 32) bytes->resize(32);
  return std::move(*bytes);
}

// "r g b" with decimal channels, as the system keeps its colours; black when unreadable.
Rgb colour_text(const nlohmann::json& v) {
  if (!v.is_string()) return {};
  const std::string& s = v.get_ref<const std::string&>();
  unsigned r = 0, g = 0, b = 0;
  char extra = 0;
  if (std::sscanf(s.c_str(), "%u %u %u %c", &r, &g, &b, &extra) != 3 || r > 255 || g > 255 ||
      b > 255)
    return {};
  return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
}

}  // namespace

std::optional<std::string> personalize_key() {
  const char* v = std::getenv("JVR_PERSONALIZE_KEY");
  if (v == nullptr || blank(v)) return std::nullopt;
  return std::string(v);
}

LookValues look_values_from_json(std::string_view text) {
  LookValues out;
  const auto doc = nlohmann::json::parse(text, nullptr, false);
  if (!doc.is_object()) return out;
  if (const auto it = doc.find("AppsUseLightTheme");
      it != doc.end() && it->is_number_unsigned() && it->get<std::uint64_t>() <= UINT32_MAX)
    out.apps_use_light_theme = it->get<std::uint32_t>();
  if (const auto it = doc.find("AccentPalette"); it != doc.end() && it->is_string())
    out.accent_palette = palette_bytes(it->get_ref<const std::string&>());
  if (const auto it = doc.find("HighContrast"); it != doc.end() && it->is_object()) {
    const auto on = it->find("On");
    if (on != it->end() && on->is_boolean() && on->get<bool>()) {
      out.high_contrast = true;
      std::array<Rgb, 6> colours;
      const char* keys[6] = {"Window",      "WindowText",       "Hilight",
                             "HilightText", "HotTrackingColor", "GrayText"};
      for (std::size_t i = 0; i < 6; ++i) {
        const auto c = it->find(keys[i]);
        colours[i] = c == it->end() ? Rgb{} : colour_text(*c);
      }
      out.contrast_colours = colours;
    }
  }
  return out;
}

std::unique_ptr<SystemLook> SystemLook::nothing() {
  return std::make_unique<NoLook>();
}

std::unique_ptr<SystemLook> SystemLook::open() {
  if (auto key = personalize_key()) return file(*key);
  if (auto p = portal()) return p;
  return nothing();
}

}  // namespace jvr_platform
