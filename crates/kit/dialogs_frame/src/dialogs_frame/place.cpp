/*
 * Works out where a dialog opens and how large it may be, in points. set_main_rect records the
 * main window's outline together with the zoom it was measured at, and place and shown_size read
 * it through main_rect, which converts it to the current zoom. place keeps the position it found,
 * so an open dialog is not centred again in each frame; a new zoom or forget_place makes it
 * compute afresh.
 */
#include "skerrydownloadmanager/dialogs/place.hpp"

#include <algorithm>
#include <cmath>

#include "skerrydownloadmanager/dialogs/grow.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/scale/scale.hpp"

namespace skerrydownloadmanager::dialogs {
namespace {

// Estimates of the system frame around the client area, for centring.
constexpr float kFrameWidth = 6;
constexpr float kFrameHeight = 29;
// The two margins are divided by the zoom in centred, while the frame estimates are not: at zoom 2
// this one is 8 points.
constexpr float kRightMargin = 16;
constexpr float kBottomMargin = 40;
constexpr float kSmallestRoom = 120;
constexpr float kGrowthPerLine = 13;

using Position = std::array<float, 3>;  // x, y, zoom

}  // namespace

void set_main_rect(tk::Context& ctx, tk::Rect outer, float zoom) {
  ctx.memory().set(tk::Memory::program_key(kMainRect),
                   MainRect{outer.min.x, outer.min.y, outer.max.x, outer.max.y, zoom});
}

tk::Id dialog_key(std::string_view name) {
  return tk::Id::of("dialog-pos", name);
}

tk::Id record_key(tk::Id dialog, std::string_view suffix) {
  return tk::Id::with(dialog, suffix);
}

tk::Id viewport_of(std::string_view name) {
  return tk::Id::of(name);
}

// A main window from 0, 0 to 800, 600 and a size of 400 by 96 give x = 400 - 203 = 197 and y = 300
// - 62.5, rounded to 238.
tk::Pos2 centred(tk::Rect main, std::optional<tk::Rect> work, tk::Vec2 size, float zoom) {
  const tk::Pos2 c = main.center();
  float x = std::round(c.x - (kFrameWidth + size.x) / 2);
  float y = std::round(c.y - (kFrameHeight + size.y) / 2);
  if (work) {
    // The upper bound first: a window larger than the area sticks to its left and top.
    x = std::round(
        std::max(std::min(x, work->max.x - (kRightMargin / zoom + size.x)), work->min.x));
    y = std::round(
        std::max(std::min(y, work->max.y - (kBottomMargin / zoom + size.y)), work->min.y));
  }
  return {x, y};
}

tk::Vec2 fit_to_room(std::optional<tk::Vec2> room, tk::Vec2 size) {
  if (!room) return size;
  const float rw = std::max(room->x, kSmallestRoom);
  const float rh = std::max(room->y, kSmallestRoom);
  // Content too tall needs a vertical bar, which costs width, and the reverse: 430 by 506 in a
  // room 440 high becomes 447 by 440.
  const float w = size.y > rh ? size.x + kScrollBar : size.x;
  const float h = size.x > rw ? size.y + kScrollBar : size.y;
  return {std::min(w, rw), std::min(h, rh)};
}

float growth_for(int lines, int held) {
  return kGrowthPerLine * static_cast<float>(std::max(lines - held, 0));
}

std::optional<tk::Rect> main_rect(tk::Context& ctx) {
  const auto r = ctx.memory().get<MainRect>(tk::Memory::program_key(kMainRect));
  if (!r) return std::nullopt;
  const float now = ctx.zoom();
  // Points grow with the zoom, so a rectangle stored at zoom 1 is halved at zoom 2. A zoom of 0
  // must not be divided by.
  const float k = now > 0 ? (*r)[4] / now : 1;
  return tk::Rect{{(*r)[0] * k, (*r)[1] * k}, {(*r)[2] * k, (*r)[3] * k}};
}

std::optional<tk::Pos2> place(tk::Ui& ui, tk::Id key, tk::Vec2 size) {
  const float zoom = ui.context().zoom();
  if (const auto kept = ui.memory().get<Position>(key); kept && (*kept)[2] == zoom)
    return tk::Pos2{(*kept)[0], (*kept)[1]};
  const auto main = main_rect(ui.context());
  // Nothing is stored here, so a later call can still centre the dialog.
  if (!main) return std::nullopt;
  const tk::Pos2 c = main->center();
  const tk::Pos2 at = centred(*main, scale::work_area(ui, c.x, c.y), size, zoom);
  ui.memory().set(key, Position{at.x, at.y, zoom});
  return at;
}

void forget_place(tk::Context& ctx, tk::Id key) {
  ctx.memory().remove(key);
}

tk::Vec2 shown_size(tk::Ui& ui, tk::Vec2 size) {
  const auto main = main_rect(ui.context());
  const tk::Pos2 c = main ? main->center() : tk::Pos2{0, 0};
  return fit_to_room(scale::room(ui, c.x, c.y), size);
}

float grow_extra(tk::Context& ctx, std::string_view name) {
  return grow_extra_in(ctx.memory(), viewport_of(name), name);
}

void grow_to(tk::Ui& ui, std::string_view name, int lines, int held) {
  grow_px(ui, name, growth_for(lines, held));
}

// Reports a change once, as the new value is recorded at the same time. The first call for a key
// returns false.
bool follow_scale(tk::Ui& window, tk::Id key) {
  const float p = window.info().pixels_per_point;
  const tk::Id k = record_key(key, "scale-seen");
  const auto seen = window.memory().get<float>(k);
  window.memory().set(k, p);
  return seen && *seen != p;
}

}  // namespace skerrydownloadmanager::dialogs
