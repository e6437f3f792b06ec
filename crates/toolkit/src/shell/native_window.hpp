#pragma once

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "canvas.hpp"
#include "damage.hpp"
#include "jvr_toolkit/viewport.hpp"
#include "jvr_toolkit/viewport_state.hpp"
#include "jvr_toolkit/visuals.hpp"
#include "part_lists.hpp"
#include "present.hpp"

struct ImGuiContext;
struct ImDrawList;

namespace tk::shell {

// One SDL window with its own ImGui context, used only for draw lists and rendering on the
// shared OpenGL context.
class NativeWindow {
 public:
  // Positions and sizes of the builder are points; `scale` is the pixels per point.
  static std::unique_ptr<NativeWindow> create(const ViewportBuilder& b, SDL_GLContext gl,
                                              std::string* error, float scale = 1);
  // Adopts a window made before the context (the root).
  NativeWindow(SDL_Window* window, ViewportKind kind, SDL_GLContext gl);
  ~NativeWindow();
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  // The root is made before the context exists; it joins it here.
  void attach_gl(SDL_GLContext gl) {
    gl_ = gl;
    init_imgui();
  }
  SDL_Window* sdl() const { return window_; }
  Uint32 sdl_id() const { return SDL_GetWindowID(window_); }
  ViewportKind kind() const { return kind_; }
  std::uintptr_t x11_window() const;
  void* x11_display() const;

  // Brings the window in line with the builder: title, position and size when they changed,
  // visibility only when the window is fresh (new or taken from the pool).
  void follow(const ViewportBuilder& b, bool fresh);
  // Also notes where the window last showed, for a window made again in its place.
  void fill_info(ViewportInfo& info);
  // The builder the window follows now, with the place it last showed at, hidden: what a
  // window made in place of this one starts from.
  ViewportBuilder successor() const;
  // The builder the program gave, which later passes are compared with.
  const ViewportBuilder& builder() const { return last_; }
  void keep_builder(const ViewportBuilder& b) { last_ = b; }
  // Makes this window's GL drawable and ImGui context current and starts its layers.
  void begin_frame();
  // Ends the ImGui frame after drawing the host's own parts; the layers stay until `render`.
  void end_frame(const ViewportState& vp, const Look& look);
  Rect tip_bounds(Vec2 display) const;
  // Draws the layers over the fill and swaps; with a shot path, the back buffer is saved as PNG
  // first. Layers that draw exactly what the window shows already are not drawn again.
  void render(Colour fill, const std::optional<std::filesystem::path>& shot = std::nullopt);
  // What the window shows may be gone or out of date (exposed, resized, a texture replaced):
  // the next render draws whatever its layers hold.
  void invalidate_shown() { damage_.forget(); }
  // Pixels per point: the monitor's scale times the interface zoom.
  float scale() const { return scale_; }
  void set_scale(float s) { scale_ = s > 0 ? s : 1; }
  // A new scale; with `resize` the builder's position and size are applied again at it.
  void rescale(float s, bool resize);
  ImDrawList* layer(Layer l) const { return layers_[static_cast<std::size_t>(l)]; }
  // False when the window's GL drawable could not be made current.
  bool make_current() const;
  void apply(const ViewportCommand& c);
  bool shown_this_frame = false;
  bool close_requested = false;
  bool ending = false;
  // Another X client destroyed the window: nothing is asked of it any more, and it reads as
  // closed by its user.
  void mark_gone() {
    gone_ = true;
    close_requested = true;
  }
  bool gone() const { return gone_; }
  // The window's connection was lost with it: nothing is asked of it any more, and no close
  // is read into it.
  void mark_lost() { gone_ = true; }
  // Whether a primary press at `at` (pixels) fell on a move or resize area after its button was
  // already up: it is then the program's, as a frame press, and the window stays put.
  bool take_late_frame_press(SDL_Point at);
  // A move or resize handed to the window manager whose button is up again is ended: a manager
  // that took the request only after the release would wait for the next one and eat that
  // click. True while one is still held down.
  bool settle_move();

 private:
  void init_imgui();
  static SDL_HitTestResult hit_test(SDL_Window* window, const SDL_Point* p, void* data);

  SDL_Window* window_;
  ViewportKind kind_;
  SDL_GLContext gl_;
  ImGuiContext* imgui_ = nullptr;
  std::array<ImDrawList*, 4> layers_{};
  ViewportBuilder last_;
  // Where the window last showed, in pixels: position and size.
  std::optional<SDL_Rect> placed_;
  // What the hit test callback reads and leaves, kept at one address for SDL.
  struct HitTarget {
    HitRegions regions;
    NativeWindow* window = nullptr;
    std::deque<SDL_Point> late_presses;
    bool move_handed = false;
  };
  HitTarget hits_;
  float scale_ = 1;
  bool gone_ = false;
  Damage damage_;
  PartLists part_lists_;
  Canvas canvas_;
  PartPresenter presenter_;
  // The last screenshot written, so that an unchanged picture is not encoded again.
  std::filesystem::path shot_at_;
  std::pair<int, int> shot_size_{0, 0};
};

}  // namespace tk::shell
