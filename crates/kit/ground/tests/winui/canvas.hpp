/*
 * Window runs a toolkit pass against Host, which hands out an ImGui draw list in place of a real
 * window, and picture turns that list into pixels on the CPU. Each pass clears the list first, so
 * a picture shows the latest pass only and has to be taken before the next one.
 */
#pragma once
// A window without a native window whose draw list is rasterised in the test: one pixel per
// point, triangles filled at pixel centres with their vertex colours blended over the ground.
// Enough to read where fills, edges and meshes land.

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/theme/palette.hpp"

namespace canvas {

using Rgb = std::array<int, 3>;

struct Host : tk::ViewportHost {
  // Declared before list, which keeps a pointer to it and so needs it constructed first and alive
  // for as long.
  ImDrawListSharedData shared;
  ImDrawList list{&shared};

  Host() {
    // Set before clear, because the reset copies these flags into the list.
    shared.InitialFlags = ImDrawListFlags_AntiAliasedFill | ImDrawListFlags_AntiAliasedLines;
    shared.SetCircleTessellationMaxError(0.3f);
    clear();
  }
  void clear() {
    list._ResetForNewFrame();
    // The reset empties the clip stack, so a rectangle far larger than any test picture is pushed
    // again.
    list.PushClipRect({-10000, -10000}, {10000, 10000});
  }
  void open(tk::ViewportState&, const tk::ViewportBuilder&) override {}
  void done(tk::ViewportState&) override {}
  void forget(tk::Id) override {}
  // One list serves all windows and layers, so shapes stack in the order in which they were
  // painted.
  ImDrawList* painter(tk::Id, tk::Layer) override { return &list; }

  // The list drawn over `ground` in a w × h picture.
  std::vector<Rgb> raster(int w, int h, Rgb ground) const {
    std::vector<std::array<float, 3>> px(static_cast<std::size_t>(w * h),
                                         {float(ground[0]), float(ground[1]), float(ground[2])});
    const ImDrawVert* v = list.VtxBuffer.Data;
    // Walks the index buffer three at a time, in drawing order, so later triangles blend over
    // earlier ones. Clip rectangles and textures play no part.
    for (int i = 0; i + 2 < list.IdxBuffer.Size; i += 3) {
      const ImDrawVert& a = v[list.IdxBuffer[i]];
      const ImDrawVert& b = v[list.IdxBuffer[i + 1]];
      const ImDrawVert& c = v[list.IdxBuffer[i + 2]];
      const float area =
          (b.pos.x - a.pos.x) * (c.pos.y - a.pos.y) - (c.pos.x - a.pos.x) * (b.pos.y - a.pos.y);
      // A flat triangle covers no pixel, and its area would be a zero divisor below.
      if (area == 0) continue;
      // The bounding box is cut to the picture, so shapes reaching outside it never write past the
      // pixels.
      const int x0 = std::max(0, int(std::floor(std::min({a.pos.x, b.pos.x, c.pos.x}))));
      const int x1 = std::min(w - 1, int(std::ceil(std::max({a.pos.x, b.pos.x, c.pos.x}))));
      const int y0 = std::max(0, int(std::floor(std::min({a.pos.y, b.pos.y, c.pos.y}))));
      const int y1 = std::min(h - 1, int(std::ceil(std::max({a.pos.y, b.pos.y, c.pos.y}))));
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
          const float px_ = x + 0.5f, py = y + 0.5f;
          // Dividing by the signed area makes the weights positive inside the triangle for either
          // winding.
          auto edge = [&](const ImDrawVert& p, const ImDrawVert& q) {
            return ((q.pos.x - p.pos.x) * (py - p.pos.y) - (px_ - p.pos.x) * (q.pos.y - p.pos.y)) /
                   area;
          };
          // The weights add up to 1. For corners (0, 0), (4, 0) and (0, 4), the pixel centre (0.5,
          // 0.5) gets 0.75, 0.125 and 0.125.
          const float wa = edge(b, c), wb = edge(c, a), wc = edge(a, b);
          // A centre exactly on an edge has a weight of 0 and counts as inside.
          if (wa < 0 || wb < 0 || wc < 0) continue;
          auto ch = [&](int shift) {
            auto get = [shift](ImU32 col) { return float((col >> shift) & 0xFF); };
            return wa * get(a.col) + wb * get(b.col) + wc * get(c.col);
          };
          // Interpolated like the colours, then used as straight alpha: black at 128 over a ground
          // of 255 leaves 127.
          const float alpha = ch(IM_COL32_A_SHIFT) / 255;
          auto& out = px[static_cast<std::size_t>(y * w + x)];
          const int shifts[3] = {IM_COL32_R_SHIFT, IM_COL32_G_SHIFT, IM_COL32_B_SHIFT};
          for (int k = 0; k < 3; ++k)
            out[k] = out[k] * (1 - alpha) + ch(shifts[k]) * alpha;
        }
    }
    // Rounded only here, so that blending several layers does not add up rounding errors.
    std::vector<Rgb> rgb;
    rgb.reserve(px.size());
    for (const auto& p : px)
      rgb.push_back({int(std::lround(p[0])), int(std::lround(p[1])), int(std::lround(p[2]))});
    return rgb;
  }
};

struct Picture {
  int w = 0, h = 0;
  std::vector<Rgb> px;
  // Pixels are stored row by row; x must stay below w and y below h, as nothing checks them.
  Rgb at(int x, int y) const { return px[static_cast<std::size_t>(y * w + x)]; }
};

inline Rgb rgb(skerrydownloadmanager::palette::Colour c) {
  // Drops the alpha, so it suits comparing opaque colours with a picture.
  return {c.r, c.g, c.b};
}

// One pass of a window on the host; the body paints, the picture is what it painted.
struct Window {
  tk::Context ctx{[](tk::LogLevel, std::string_view) {}};
  tk::ViewportState vp{tk::Id::of("window")};
  Host host;
  // A pass does not advance this; a test that needs time to go by changes it between passes.
  double now = 0;

  template <typename F>
  void pass(std::vector<tk::Event> events, F&& body) {
    host.clear();
    // The events are moved in before the body runs, so it sees them in the same pass.
    vp.begin_pass(std::move(events), now);
    tk::Ui ui{ctx, vp, &host};
    body(ui);
    vp.end_pass();
  }
  Picture picture(int w, int h, Rgb ground = {255, 255, 255}) const {
    return {w, h, host.raster(w, h, ground)};
  }
};

}  // namespace canvas
