/*
 * Keeps a per-thread stack of mirrored and plain surfaces and fills rectangles on whole device
 * pixels. axis() returns the sum of the innermost surface's edges, so a point x reflects to sum -
 * x and a pixel column to sum - 1 - x. px_l and fill_l reflect through block_l and then call
 * solid, which only snaps and draws.
 */
#include "skerrydownloadmanager/winui/surface.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "jvr_toolkit/host.hpp"

namespace skerrydownloadmanager::winui {
namespace {

struct Entry {
  float left;
  float right;
};

// NaN edges mark a plain surface.
std::vector<Entry>& stack() {
  thread_local std::vector<Entry> entries;
  return entries;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace

// A plain surface pushes an entry too, which hides a mirrored one around it. The destructor pops
// the top entry and not its own, so surfaces have to end in reverse order of entry.
Surface Surface::enter_if(bool mirrored, float left, float right) {
  stack().push_back(mirrored ? Entry{left, right} : Entry{kNaN, kNaN});
  return Surface();
}

Surface::~Surface() {
  if (owns_ && !stack().empty()) stack().pop_back();
}

std::optional<float> axis() {
  const auto& s = stack();
  if (s.empty() || std::isnan(s.back().left) || std::isnan(s.back().right)) return std::nullopt;
  return s.back().left + s.back().right;
}

tk::Rect snap(tk::Rect r, float ppp) {
  if (!(ppp > 0)) ppp = 1;
  const float left = std::round(r.min.x * ppp) / ppp;
  const float top = std::round(r.min.y * ppp) / ppp;
  float right = std::round(r.max.x * ppp) / ppp;
  float bottom = std::round(r.max.y * ppp) / ppp;
  // A thin but not empty rectangle keeps at least one device pixel: at scale 1, 10.1 to 10.4
  // rounds to 10 and 10, and right becomes 11.
  if (r.min.x < r.max.x) right = std::max(right, left + 1 / ppp);
  if (r.min.y < r.max.y) bottom = std::max(bottom, top + 1 / ppp);
  return {{left, top}, {right, bottom}};
}

tk::Rect block_l(float x0, float y0, float x1, float y1) {
  // A NaN x1 stands for a single column at x0.
  if (std::isnan(x1)) x1 = x0;
  if (const auto s = axis()) {
    // Both ends are inclusive columns: with an axis of 400, 10 to 12 become 389 and 387, and the
    // block spans 387 to 390.
    x0 = *s - 1 - x0;
    x1 = *s - 1 - x1;
  }
  return {{std::min(x0, x1), y0}, {std::max(x0, x1) + 1, y1 + 1}};
}

std::pair<float, float> window_edges(float left, float right) {
  // With an axis of 400, edges 10 and 100 give 306 and 384, still inset by 6 on each side.
  if (const auto s = axis()) return {*s - right + 6, *s - left - 6};
  return {left + 6, right - 6};
}

std::uint32_t vertex_colour(Colour c) {
  // Keeps the channels of a colour without alpha and avoids dividing by zero below.
  if (c.a == 0) return IM_COL32(c.r, c.g, c.b, 0);
  // Undoes premultiplied alpha with rounding: value 64 at alpha 128 becomes 128.
  auto straight = [a = unsigned(c.a)](std::uint8_t v) {
    return std::min(255u, (unsigned(v) * 255 + a / 2) / a);
  };
  return IM_COL32(straight(c.r), straight(c.g), straight(c.b), c.a);
}

void solid(tk::Ui& ui, tk::Rect r, Colour c) {
  ImDrawList* list = ui.painter(ui.layer());
  if (!list) return;
  const tk::Rect s = snap(r, ui.info().pixels_per_point);
  if (!(s.min.x < s.max.x) || !(s.min.y < s.max.y)) return;
  const bool add = is_additive(c);
  if (add) tk::begin_additive(list);
  const ImVec2 uv = list->_Data->TexUvWhitePixel;
  const ImU32 col = vertex_colour(c);
  list->PrimReserve(6, 4);
  // Read after PrimReserve, which can start a new vertex offset and reset this index.
  const auto base = static_cast<ImDrawIdx>(list->_VtxCurrentIdx);
  list->PrimWriteVtx({s.min.x, s.min.y}, uv, col);
  list->PrimWriteVtx({s.max.x, s.min.y}, uv, col);
  list->PrimWriteVtx({s.min.x, s.max.y}, uv, col);
  list->PrimWriteVtx({s.max.x, s.max.y}, uv, col);
  for (int i : {0, 1, 2, 2, 1, 3})
    list->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
  if (add) tk::end_additive(list);
}

void px_l(tk::Ui& ui, float x, float y, Colour c) {
  fill_l(ui, x, y, x, y, c);
}

void fill_l(tk::Ui& ui, float x0, float y0, float x1, float y1, Colour c) {
  solid(ui, block_l(x0, y0, x1, y1), c);
}

}  // namespace skerrydownloadmanager::winui
