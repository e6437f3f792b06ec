#include <cmath>
#include <string>
#include <unordered_map>

#include "jvr_toolkit/text/definitions.hpp"
#include "skerrydownloadmanager/win32/menu_text.hpp"
#include "skerrydownloadmanager/winui/text.hpp"

namespace skerrydownloadmanager::win32 {

int menu_text_width(tk::Context& ctx, std::string_view text) {
  thread_local std::unordered_map<std::string, int> cache;
  if (auto it = cache.find(std::string(text)); it != cache.end()) return it->second;
  // The system font measures in pixels whatever the zoom: 12 pixels at one pixel a point.
  const winui::Font font{std::string(tk::text::kProportional), 12};
  const int w = static_cast<int>(std::ceil(winui::text_width_font(ctx, font, text).x));
  cache.emplace(text, w);
  return w;
}

}  // namespace skerrydownloadmanager::win32
