/*
 * Draws one country's flag by mapping its cell of a shared sheet image onto a screen rectangle.
 * The sheet's bytes go to the image loader first, then the loader is asked for the texture on each
 * call. Until that texture is ready nothing is drawn and the result is false, so a caller that
 * paints every frame gets the flag once loading ends.
 */
#include "whereis/flag.hpp"

#include <imgui.h>

#include <map>
#include <set>

#include "jvr_geo/flags.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/painter.hpp"

namespace skerrydownloadmanager::whereis {
namespace {

constexpr std::string_view kSheet = "bytes://jvr/country-flags.png";

}  // namespace

bool paint_flag(tk::Ui& ui, tk::Images& images, std::string_view code, tk::Rect rect) {
  const auto cell = jvr_geo::flag_cell(code);
  const auto bytes = jvr_geo::flag_sheet();
  if (!cell || bytes.empty()) return false;
  // The toolkit copies the bytes it is given: once per loader.
  thread_local std::set<const tk::Images*> given;
  if (!given.contains(&images)) {
    images.include_bytes(std::string(kSheet), {bytes.begin(), bytes.end()});
    given.insert(&images);
  }
  // The load is asked for again on each call, since the state may have become ready since the last
  // one.
  const tk::ImageState state = images.load(kSheet);
  const auto* ready = std::get_if<tk::image::Ready>(&state);
  ImDrawList* list = ready ? ui.painter(ui.layer()) : nullptr;
  if (!list) return false;
  const float w = float(ready->size.width), h = float(ready->size.height);
  // Texture coordinates are fractions of the whole sheet, so the cell's pixel corners are divided
  // by its size: x 64 in a sheet 256 wide gives 0.25.
  const ImVec2 uv0(float(cell->x) / w, float(cell->y) / h);
  const ImVec2 uv1(float(cell->x + jvr_geo::kFlagWidth) / w,
                   float(cell->y + jvr_geo::kFlagHeight) / h);
  list->AddImage(reinterpret_cast<ImTextureID>(ready->texture), {rect.min.x, rect.min.y},
                 {rect.max.x, rect.max.y}, uv0, uv1);
  list->AddRect({rect.min.x - 0.5f, rect.min.y - 0.5f}, {rect.max.x + 0.5f, rect.max.y + 0.5f},
                winui::draw_colour(theme::colors()[palette::Role::flag_edge]), 0, 0, 1);
  return true;
}

}  // namespace skerrydownloadmanager::whereis
