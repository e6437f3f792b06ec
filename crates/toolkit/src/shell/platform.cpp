/*
 * Supplies additive blending for draw lists and answers which monitor area belongs to a point. The
 * blend functions queue callbacks that run when the list is rendered, and both monitor queries
 * rest on one distance measure.
 */
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>
#include <imgui.h>

#include <climits>

#include "jvr_platform/x11_window.hpp"
#include "jvr_toolkit/host.hpp"

namespace tk {
namespace {

void additive(const ImDrawList*, const ImDrawCmd*) {
  glBlendEquation(GL_FUNC_ADD);
  glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
}

// Zero inside the rectangle, whose right and bottom edges are exclusive: with x 0 and width 1920,
// a point at 1920 is 1 away.
long long distance_squared(const SDL_Rect& r, int x, int y) {
  const long long dx = x < r.x ? r.x - x : x >= r.x + r.w ? x - (r.x + r.w - 1) : 0;
  const long long dy = y < r.y ? r.y - y : y >= r.y + r.h ? y - (r.y + r.h - 1) : 0;
  return dx * dx + dy * dy;
}

}  // namespace

void begin_additive(ImDrawList* list) {
  if (list) list->AddCallback(additive, nullptr);
}

void end_additive(ImDrawList* list) {
  if (list) list->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

std::optional<PixelRect> work_area(int x, int y) {
  const int n = SDL_GetNumVideoDisplays();
  int best = -1;
  long long best_distance = LLONG_MAX;
  for (int i = 0; i < n; ++i) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
    const long long d = distance_squared(bounds, x, y);
    // The strict comparison keeps the lower display index on a tie.
    if (d < best_distance) best = i, best_distance = d;
  }
  SDL_Rect usable;
  if (best < 0 || SDL_GetDisplayUsableBounds(best, &usable) != 0) return std::nullopt;
  return PixelRect{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
}

bool on_monitor(int x, int y) {
  const bool was_up = SDL_WasInit(SDL_INIT_VIDEO) != 0;
  if (!was_up) jvr_platform::x11::route_errors();
  if (!was_up && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  bool on = false;
  const int n = SDL_GetNumVideoDisplays();
  for (int i = 0; i < n && !on; ++i) {
    SDL_Rect bounds;
    // The && keeps bounds from being read when SDL could not fill it.
    on = SDL_GetDisplayBounds(i, &bounds) == 0 && distance_squared(bounds, x, y) == 0;
  }
  // Video is shut down again only if this call started it.
  if (!was_up) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return on;
}

}  // namespace tk
