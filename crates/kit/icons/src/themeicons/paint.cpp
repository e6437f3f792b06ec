/*
 * Draws pictures through the toolkit's image loader. The keyed paint looks the icon up in the
 * current theme's set and passes its address, bytes and tint to paint_image, which hands over the
 * bytes, asks for the needed size and paints once the loader reports it ready. A record per thread
 * of the addresses already given ties the calls together.
 */
#include "skerrydownloadmanager/themeicons/paint.hpp"

#include <imgui.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/themeicons/source.hpp"

namespace skerrydownloadmanager::themeicons {

void paint_image(tk::Ui& ui, tk::Images& images, std::string_view uri,
                 std::span<const std::uint8_t> bytes, tk::Rect rect, tk::Colour tint) {
  // The toolkit copies bytes it is given: hand each address over once per loader.
  thread_local std::map<const tk::Images*, std::set<std::string, std::less<>>> given;
  auto& seen = given[&images];
  const auto hand_over = [&] {
    images.include_bytes(std::string(uri), {bytes.begin(), bytes.end()});
    seen.emplace(uri);
  };
  if (!seen.contains(uri)) hand_over();
  const float ppp = ui.info().pixels_per_point;
  // Rounds to whole pixels but never asks for less than one: 16 points at 1.25 give 20, and 0.2
  // points give 1.
  const auto side = [ppp](float points) {
    return static_cast<std::uint32_t>(std::max(1.0f, std::round(points * ppp)));
  };
  const tk::ImageSize size{side(rect.width()), side(rect.height())};
  tk::ImageState state = images.load(uri, size);
  // A new loader at the address of an ended one has never seen the bytes.
  if (const auto* failed = std::get_if<tk::image::Failed>(&state);
      failed && failed->reason.starts_with("no bytes were handed in")) {
    // The bytes must be in the loader before the second load, and the failed answer is dropped so
    // that it is not simply returned again.
    hand_over();
    images.forget(uri);
    state = images.load(uri, size);
  }
  const auto* ready = std::get_if<tk::image::Ready>(&state);
  ImDrawList* list = ready ? ui.painter(ui.layer()) : nullptr;
  // Still loading or failed: this call paints nothing, and a later one asks again.
  if (!list) return;
  list->AddImage(reinterpret_cast<ImTextureID>(ready->texture), ImVec2(rect.min.x, rect.min.y),
                 ImVec2(rect.max.x, rect.max.y), ImVec2(0, 0), ImVec2(1, 1),
                 IM_COL32(tint.r, tint.g, tint.b, tint.a));
}

bool paint(tk::Ui& ui, tk::Images& images, std::string_view key, tk::Rect rect) {
  const auto& current = theme::current();
  const auto& variant = theme::dark() ? current.dark : current.light;
  const auto text = variant[palette::Role::text];
  // The width alone decides which size is picked, so the rectangle is expected to be about square.
  const auto found = source(key, rect.width() * ui.info().pixels_per_point,
                            tk::Colour{text.r, text.g, text.b, text.a}, true);
  if (!found) return false;
  paint_image(ui, images, found->uri, *found->bytes, rect, found->tint);
  return true;
}

}  // namespace skerrydownloadmanager::themeicons
