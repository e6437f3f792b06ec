#pragma once

#include <array>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "held_keys.hpp"
#include "jvr_platform/drops.hpp"
#include "jvr_toolkit/context.hpp"
#include "jvr_toolkit/texture.hpp"
#include "native_window.hpp"
#include "surface.hpp"

namespace tk::shell {

// The native windows of the viewports: made on first show, closed when no longer shown,
// except popup kinds, which are hidden and kept for the next popup (GL windows are slow to
// make under Mesa).
class Shell : public ViewportHost {
 public:
  // Takes the surface's root and context over; `gl` is what a context made again asks for.
  Shell(Context& ctx, Surface surface, GlVersion gl);
  ~Shell() override;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  void open(ViewportState& vp, const ViewportBuilder& b) override;
  void done(ViewportState& vp) override;
  void forget(Id viewport) override;
  // The window that another X client destroyed is left alone from now on.
  void forget_destroyed(std::uintptr_t x11_window);
  ImDrawList* painter(Id viewport, Layer layer) override;

  // Routes one SDL event to its viewport; false when it belongs to no window of ours.
  bool route(const SDL_Event& e);
  // Turns the images handed in since the last frame into textures of the shared context.
  void upload_textures();
  // Draws and swaps every window shown in the frame. With a shot path the root's back buffer
  // is saved there and every other window's beside it as "<stem>-<title>.png".
  void render_shown(const std::optional<std::filesystem::path>& shot = std::nullopt);
  // The monitor's scale: the X resource Xft.dpi over 96, else 1.
  float monitor_scale() const { return monitor_scale_; }
  NativeWindow& root() { return *windows_.at(Context::root_id()); }
  // Ends the window manager's moves whose buttons are up (NativeWindow::settle_move); true
  // while one is still held.
  bool settle_moves();
  std::string take_error() { return std::exchange(error_, {}); }
  // Whether the server closed the window layer's connection (its client killed by another
  // program): every window went with it.
  bool connection_lost() const;
  // The window layer is started again on a new connection, with the root made again hidden in
  // its place and its textures uploaded again; other windows are made again when next shown.
  // The reason when no connection can be had.
  std::expected<void, std::string> reconnect();

 private:
  NativeWindow* window_of(Uint32 sdl_id, Id* viewport);
  // A window made from the builder of one another program destroyed, in its place; the old one
  // when none can be made.
  NativeWindow* remake(Id viewport, NativeWindow& gone);
  void feed_drops(ViewportState& vp);
  // Lives through the loss of the root's connection, which then asks for a frame.
  void watch_connection();
  void upload(Id key, const Image& image);

  Context& ctx_;
  SDL_GLContext gl_;
  GlVersion version_;
  void* display_ = nullptr;  // the root's connection
  std::unordered_map<Id, std::unique_ptr<NativeWindow>> windows_;
  std::vector<std::unique_ptr<NativeWindow>> pool_;
  std::vector<NativeWindow*> current_;  // the windows whose passes are running, innermost last
  std::vector<NativeWindow*> shown_;
  std::string error_;
  std::unordered_map<Id, unsigned> textures_;
  // Every image uploaded, for the textures of a context made again.
  std::unordered_map<Id, Image> images_;
  std::array<SDL_Cursor*, 6> cursors_{};  // the window layer's, gone with its connection
  float monitor_scale_ = 1;
  jvr_platform::drops::Target* drops_ = nullptr;  // the program's, which every window joins
  // The X time of the button event SDL read last; its SDL event comes next.
  std::optional<std::uint32_t> button_ms_;
  HeldKeys held_keys_;
};

// Whether the command asks for the window to be shown: a window another program destroyed is
// then made again; a request for the focus alone makes nothing.
bool asks_to_show(const ViewportCommand& c);
// "<stem>-<title>.png" beside the root's shot, the title cut to file-safe characters.
std::filesystem::path shot_beside(const std::filesystem::path& root, std::string_view title);
// The scale an Xft.dpi line of the X resources gives; 1 when there is none.
float scale_from_resources(std::string_view resources);

}  // namespace tk::shell
