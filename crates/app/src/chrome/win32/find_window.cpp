/*
 * Looks up one of the program's own viewports by its title in os_text form and gives nothing when
 * no viewport has it.
 */
#include "skerrydownloadmanager/win32/find_window.hpp"

#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace skerrydownloadmanager::win32 {

std::optional<OwnWindow> find_own_window(tk::Context& ctx, std::string_view title) {
  const auto id = ctx.viewport_by_title(i18n::os_text(title));
  if (!id) return std::nullopt;
  const tk::ViewportState* vp = ctx.find_viewport(*id);
  if (!vp) return std::nullopt;
  return OwnWindow{*id, vp->info().native_handle};
}

}  // namespace skerrydownloadmanager::win32
