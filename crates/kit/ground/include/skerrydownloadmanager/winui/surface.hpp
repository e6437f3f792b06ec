#pragma once
// Drawing surfaces: whether the code drawing now is mirrored for a right-to-left language, the
// mirroring helpers built on it, and the crisp pixel-snapped fill all flat faces are made of.

#include <optional>
#include <utility>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/theme/palette.hpp"

namespace skerrydownloadmanager::winui {

using palette::Colour;

// Pops the surface it pushed when dropped; guards nest strictly.
class Surface {
 public:
  // A mirrored surface over the screen span left..right when mirrored is true, else a plain one.
  [[nodiscard]] static Surface enter_if(bool mirrored, float left, float right);
  ~Surface();
  Surface(Surface&& other) noexcept : owns_(std::exchange(other.owns_, false)) {}
  Surface& operator=(Surface&&) = delete;
  Surface(const Surface&) = delete;

 private:
  Surface() = default;
  bool owns_ = true;
};

// The mirror sum (left + right) of the top surface when it is mirrored.
std::optional<float> axis();

// Where solid's rectangle lands: edges on physical pixels, at least one pixel each way when
// the rectangle is not empty that way. `ppp` is physical pixels per point.
tk::Rect snap(tk::Rect r, float ppp);
// The screen rectangle of the pixel block from column x0 to x1 and row y0 to y1 (ends
// included) at logical positions; x1 NaN is the single column x0.
tk::Rect block_l(float x0, float y0, float x1, float y1);
// The logical content edges, 6 points inside the screen edges of a drawing area.
std::pair<float, float> window_edges(float left, float right);

// The vertex colour of a premultiplied colour: straight alpha, as the renderer blends.
std::uint32_t vertex_colour(Colour c);
// Alpha 0 with a channel not 0: adds itself to what lies below.
constexpr bool is_additive(Colour c) {
  return c.a == 0 && (c.r != 0 || c.g != 0 || c.b != 0);
}

// One four-vertex mesh without anti-aliasing over the snapped screen rectangle, on the pass's
// current layer. No mirroring.
void solid(tk::Ui& ui, tk::Rect r, Colour c);
// The one pixel of logical column x, row y.
void px_l(tk::Ui& ui, float x, float y, Colour c);
// The block of block_l.
void fill_l(tk::Ui& ui, float x0, float y0, float x1, float y1, Colour c);

}  // namespace skerrydownloadmanager::winui
