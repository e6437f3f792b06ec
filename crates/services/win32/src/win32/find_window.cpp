/*
 * Finds the native handle of a window by title, taking the main window from an atomic slot and the
 * others from the toolkit's shown viewports.
 */
#include <atomic>

#include "jvr_toolkit/context.hpp"
#include "skerrydownloadmanager/win32/find_window.hpp"
#include "skerrydownloadmanager/windowed/title.hpp"

namespace skerrydownloadmanager::win32 {
namespace {

std::atomic<std::uintptr_t> main_handle{0};

}  // namespace

void set_main_window(std::uintptr_t handle) {
  std::uintptr_t none = 0;
  // Stores only while the slot is still 0, so the first non-zero handle wins: after 20, a later 99
  // is ignored.
  main_handle.compare_exchange_strong(none, handle);
}

std::optional<std::uintptr_t> main_window() {
  const std::uintptr_t h = main_handle.load();
  if (h == 0) return std::nullopt;
  return h;
}

std::optional<std::uintptr_t> find_own_window(const tk::Context& ctx, std::string_view title) {
  // While the slot is empty, the main title falls through to the search below.
  if (title == windowed::main_title())
    if (const auto main = main_window()) return main;
  for (const tk::ViewportState* vp : ctx.shown_viewports())
    if (vp->info().title == title && vp->info().native_handle != 0) return vp->info().native_handle;
  return std::nullopt;
}

}  // namespace skerrydownloadmanager::win32
