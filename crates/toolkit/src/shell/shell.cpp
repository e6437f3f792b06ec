/*
 * Keeps one native window per viewport, all drawing with a single OpenGL context, and links them
 * to SDL, the X server and the toolkit's context. A frame runs as open and done around each
 * viewport's pass, nested when one pass opens another window, and render_shown then draws what
 * those passes put into shown_. Input goes the other way: route finds the window by its SDL id,
 * turns pixels into points and queues the event on the viewport. Uploaded images are kept, so that
 * reconnect can build context, root and textures again once the X connection is lost.
 */
#include "shell.hpp"

#include <SDL2/SDL_opengl.h>
#include <SDL2/SDL_syswm.h>
#include <imgui.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <charconv>
#include <utility>

#include "jvr_platform/x11_window.hpp"
#include "keymap.hpp"

namespace tk::shell {

Shell::Shell(Context& ctx, Surface surface, GlVersion gl)
    : ctx_(ctx), gl_(surface.gl), version_(gl) {
  // With no display or no resource string, monitor_scale_ stays 1.
  if (auto* display = static_cast<Display*>(surface.root->x11_display()))
    if (const char* resources = XResourceManagerString(display))
      monitor_scale_ = scale_from_resources(resources);
  // From here root() works, which watch_connection needs: it reads the display from the window in
  // the map.
  windows_.emplace(Context::root_id(), std::move(surface.root));
  watch_connection();
  // SDL's own drop handling is off: it loses the links of URI lists.
  drops_ = &jvr_platform::drops::program_target();
  drops_->set_ui_pass([h = ctx_.repaint_handle()] { h.request(); });
}

// The first Xft.dpi line with a positive number wins: "Xft.dpi:\t144" gives 144 / 96 = 1.5. A line
// that does not parse, or gives zero or less, is passed over and the search goes on.
float scale_from_resources(std::string_view resources) {
  while (!resources.empty()) {
    // On a last line without a newline find gives npos; both min calls keep the cuts within the
    // text, so the loop ends with an empty view.
    const std::size_t end = std::min(resources.find('\n'), resources.size());
    std::string_view line = resources.substr(0, end);
    resources.remove_prefix(std::min(end + 1, resources.size()));
    if (!line.starts_with("Xft.dpi:")) continue;
    line.remove_prefix(8);
    // from_chars does not skip leading blanks itself and would fail on them.
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
      line.remove_prefix(1);
    double dpi = 0;
    const auto [p, ec] = std::from_chars(line.data(), line.data() + line.size(), dpi);
    if (ec == std::errc() && dpi > 0) return static_cast<float>(dpi / 96);
  }
  return 1;
}

// A root shot "out/main.png" and the title "Save as" give "out/main-Save_as.png". The test is per
// byte, so a character of several UTF-8 bytes becomes as many underscores.
std::filesystem::path shot_beside(const std::filesystem::path& root, std::string_view title) {
  std::string safe;
  for (char c : title) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.';
    safe += keep ? c : '_';
  }
  std::filesystem::path out = root;
  out.replace_filename(root.stem().string() + "-" + safe + ".png");
  return out;
}

Shell::~Shell() {
  // A connection lost with none to be had again left no window and no context.
  if (!windows_.contains(Context::root_id())) return;
  // Deleting textures needs the context current on a window that still exists.
  root().make_current();
  for (auto& [id, name] : textures_)
    glDeleteTextures(1, &name);
  // The root goes last: the others' ImGui back ends free their GL objects on its context.
  std::unique_ptr<NativeWindow> root = std::move(windows_.at(Context::root_id()));
  // The root's entry is null by now, so this destroys the other windows only; the context itself
  // goes after the last window.
  windows_.clear();
  pool_.clear();
  root.reset();
  SDL_GL_DeleteContext(gl_);
  jvr_platform::x11::forget_connection(display_);
}

void Shell::watch_connection() {
  display_ = root().x11_display();
  jvr_platform::x11::survive_loss(display_, [h = ctx_.repaint_handle()] { h.request(); });
}

bool Shell::connection_lost() const {
  return jvr_platform::x11::connection_lost(display_);
}

std::expected<void, std::string> Shell::reconnect() {
  NativeWindow& old_root = root();
  // Builders and scale are copied out, since old_root is destroyed further down.
  const ViewportBuilder successor = old_root.successor();
  const ViewportBuilder given = old_root.builder();
  const float scale = old_root.scale();
  // Nothing may wait on the dead connection for a word of the server: every window reads as
  // gone before it goes.
  for (auto& [id, w] : windows_) {
    if (drops_ && !is_popup_kind(w->kind())) drops_->remove(w->x11_window());
    w->mark_lost();
  }
  for (auto& w : pool_)
    w->mark_lost();
  for (auto& [key, name] : textures_)
    glDeleteTextures(1, &name);
  // Emptied and not just deleted, so that upload generates new names in the new context.
  textures_.clear();
  std::unique_ptr<NativeWindow> lost_root = std::move(windows_.at(Context::root_id()));
  windows_.clear();
  pool_.clear();
  lost_root.reset();
  // Both lists hold raw pointers to the windows just destroyed.
  current_.clear();
  shown_.clear();
  SDL_GL_DeleteContext(gl_);
  gl_ = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  jvr_platform::x11::forget_connection(display_);
  display_ = nullptr;
  // Button time and held keys were read from the old connection and say nothing about the new one;
  // null cursor slots make done create them again.
  cursors_ = {};
  button_ms_.reset();
  held_keys_ = HeldKeys{};
  // Events of the old connection's windows would name windows of the new one.
  SDL_FlushEvents(SDL_DISPLAYEVENT, SDL_CLIPBOARDUPDATE);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return std::unexpected(std::string("no new connection: ") + SDL_GetError());
  auto made = make_surface(successor, version_, scale);
  // From here an error leaves windows_ without a root, so root() may not be called; the destructor
  // looks for this case first.
  if (!made) return std::unexpected(made.error());
  gl_ = made->gl;
  made->root->attach_gl(gl_);
  made->root->keep_builder(given);
  windows_.emplace(Context::root_id(), std::move(made->root));
  watch_connection();
  // The program's logic runs before the next pass: it reads the new window, not the lost one.
  if (ViewportState* vp = ctx_.find_viewport(Context::root_id())) root().fill_info(vp->info());
  ctx_.log(LogLevel::Info,
           "the connection to the X server was closed by another program: the windows are made "
           "again on a new one");
  // Keys stay the same while GL names change; upload tells the context the new name of each.
  for (const auto& [key, image] : images_)
    upload(key, image);
  ctx_.request_repaint(Context::root_id());
  return {};
}

// Finds the viewport's window, else takes a hidden one of the same kind from the pool, else
// creates one. Each call must be paired with done, which pops what is pushed here.
void Shell::open(ViewportState& vp, const ViewportBuilder& b) {
  auto it = windows_.find(vp.id());
  bool fresh = false;
  if (it == windows_.end()) {
    std::unique_ptr<NativeWindow> w;
    auto pooled = std::ranges::find_if(pool_, [&](const auto& p) { return p->kind() == b.kind; });
    if (pooled != pool_.end()) {
      w = std::move(*pooled);
      pool_.erase(pooled);
      // A pooled window still has the place, size and title of the popup it served before.
      if (b.position) SDL_SetWindowPosition(w->sdl(), int(b.position->x), int(b.position->y));
      if (b.inner_size) SDL_SetWindowSize(w->sdl(), int(b.inner_size->x), int(b.inner_size->y));
      SDL_SetWindowTitle(w->sdl(), b.title.c_str());
    } else {
      // The scale is the monitor's times the zoom: 1.5 at zoom 2 makes 3.
      w = NativeWindow::create(b, gl_, &error_, monitor_scale_ * ctx_.zoom());
      if (!w) {
        ctx_.log(LogLevel::Warning, error_);
        w = nullptr;
      }
    }
    if (w) it = windows_.emplace(vp.id(), std::move(w)).first;
    fresh = true;
  }
  NativeWindow* w = it == windows_.end() ? nullptr : it->second.get();
  // A null is pushed too, so that done pops the right entry for a pass without a window.
  current_.push_back(w);
  if (!w) return;  // the pass still runs; it draws nowhere
  // The root was made before the zoom was known: its first pass gives it its size in points.
  if (const float scale = monitor_scale_ * ctx_.zoom(); scale != w->scale())
    w->rescale(scale, vp.pass_number() == 0);
  w->follow(b, fresh || (vp.id() == Context::root_id() && vp.pass_number() == 0));
  w->fill_info(vp.info());
  feed_drops(vp);
  w->begin_frame();
  // A window opened twice in one frame is still drawn once.
  if (std::ranges::find(shown_, w) == shown_.end()) shown_.push_back(w);
}

// Dropped texts reach the window's next pass as drop events, one per text.
void Shell::feed_drops(ViewportState& vp) {
  const std::uintptr_t handle = vp.info().native_handle;
  if (!drops_ || !handle) return;
  // Joining on each pass also covers a window made by remake, which is not registered there.
  drops_->add(handle);
  vp.info().drop_hover = drops_->hovering(handle);
  std::vector<std::string> texts = drops_->take(handle);
  for (std::string& text : texts)
    ctx_.queue_event(vp.id(), ev::Drop{.text = std::move(text)});
  // The strings were moved from, but the vector keeps its size, so this still tells whether any
  // came.
  if (!texts.empty()) ctx_.request_repaint(vp.id());
}

void Shell::done(ViewportState& vp) {
  NativeWindow* w = current_.back();
  current_.pop_back();
  if (w) {
    // A close request set by route stays up until a pass has run.
    w->close_requested = false;
    const std::vector<ViewportCommand> commands = vp.take_commands();
    // The pass drew into the old window; the new one draws from the next frame on.
    const bool remade = w->gone() && std::ranges::any_of(commands, asks_to_show);
    if (remade) {
      // The frame must end on the old window before remake frees it. The commands then go to the
      // new window, and the end_frame below is skipped so that no frame ends twice.
      w->end_frame(vp, ctx_.look());
      w = remake(vp.id(), *w);
    }
    for (const ViewportCommand& c : commands)
      w->apply(c);
    if (auto c = vp.cursor()) {
      auto& cursors = cursors_;
      const auto i = static_cast<std::size_t>(*c);
      // Indexed by the cursor's enum value, so the order here, and the six slots of cursors_, must
      // match that enum.
      static constexpr SDL_SystemCursor kinds[] = {
          SDL_SYSTEM_CURSOR_ARROW,   SDL_SYSTEM_CURSOR_HAND,   SDL_SYSTEM_CURSOR_IBEAM,
          SDL_SYSTEM_CURSOR_SIZEALL, SDL_SYSTEM_CURSOR_SIZEWE, SDL_SYSTEM_CURSOR_SIZENS};
      if (!cursors[i]) cursors[i] = SDL_CreateSystemCursor(kinds[i]);
      SDL_SetCursor(cursors[i]);
    }
    if (!remade) w->end_frame(vp, ctx_.look());
  }
  // The caller's pass goes on in its own window.
  for (auto it = current_.rbegin(); it != current_.rend(); ++it)
    if (*it) {
      (*it)->make_current();
      // Null entries are passes without a window; the search goes outward past them to the nearest
      // real one.
      break;
    }
}

bool asks_to_show(const ViewportCommand& c) {
  return std::holds_alternative<cmd::Show>(c);
}

NativeWindow* Shell::remake(Id viewport, NativeWindow& gone) {
  const ViewportBuilder b = gone.successor();
  std::unique_ptr<NativeWindow> fresh =
      NativeWindow::create(b, gl_, &error_, monitor_scale_ * ctx_.zoom());
  if (!fresh) {
    ctx_.log(LogLevel::Warning, "window \"" + b.title + "\" not made again: " + error_);
    // The old window stays in the map, so the caller's pointer remains valid.
    return &gone;
  }
  ctx_.log(LogLevel::Info,
           "window \"" + b.title + "\" was destroyed by another program: made again");
  if (drops_ && !is_popup_kind(gone.kind())) drops_->remove(gone.x11_window());
  // shown_ must drop the pointer before the assignment to windows_ below frees the window.
  std::erase(shown_, &gone);
  fresh->keep_builder(gone.builder());
  NativeWindow* out = fresh.get();
  // The old window's GL objects go on the shared context, current on a drawable that exists.
  out->make_current();
  windows_.at(viewport) = std::move(fresh);
  ctx_.request_repaint(viewport);
  return out;
}

void Shell::forget_destroyed(std::uintptr_t x11_window) {
  // A window in use is only marked and keeps its entry, so that a later Show command can have it
  // made again.
  for (auto& [id, w] : windows_)
    if (!w->gone() && w->x11_window() == x11_window) w->mark_gone();
  // A pooled window is never shown again.
  const auto kept =
      std::ranges::find_if(pool_, [&](const auto& w) { return w->x11_window() == x11_window; });
  if (kept != pool_.end()) {
    (*kept)->mark_gone();
    pool_.erase(kept);
    root().make_current();
  }
}

void Shell::forget(Id viewport) {
  auto it = windows_.find(viewport);
  if (it == windows_.end()) return;
  std::unique_ptr<NativeWindow> w = std::move(it->second);
  windows_.erase(it);
  if (drops_ && !is_popup_kind(w->kind())) drops_->remove(w->x11_window());
  std::erase(shown_, w.get());
  // A popup already destroyed on the server cannot be shown again and so is not pooled.
  if (is_popup_kind(w->kind()) && !w->gone()) {
    SDL_HideWindow(w->sdl());
    pool_.push_back(std::move(w));
  }
  // A window that was not pooled is destroyed when w leaves scope, which is after this call.
  root().make_current();
}

ImDrawList* Shell::painter(Id viewport, Layer layer) {
  auto it = windows_.find(viewport);
  return it == windows_.end() ? nullptr : it->second->layer(layer);
}

NativeWindow* Shell::window_of(Uint32 sdl_id, Id* viewport) {
  for (auto& [id, w] : windows_)
    if (w->sdl_id() == sdl_id) {
      *viewport = id;
      return w.get();
    }
  return nullptr;
}

bool Shell::route(const SDL_Event& e) {
  if (e.type == SDL_SYSWMEVENT) {
    const SDL_SysWMmsg* m = e.syswm.msg;
    if (m && m->subsystem == SDL_SYSWM_X11) {
      const XEvent& x = m->msg.x11.event;
      // Kept for the SDL button event that follows, which takes it with std::exchange so that no
      // later press gets an old time.
      if (x.type == ButtonPress || x.type == ButtonRelease)
        button_ms_ = static_cast<std::uint32_t>(x.xbutton.time);
      if (x.type == DestroyNotify) forget_destroyed(x.xdestroywindow.window);
      // Every X event is shown to held_keys_ here, as the key and text cases below ask it for a
      // verdict.
      held_keys_.see(x);
    }
    return false;
  }
  Uint32 sdl_id = 0;
  switch (e.type) {
    case SDL_KEYDOWN:
      // A key held since before the window had the keyboard repeats a press meant elsewhere:
      // the Enter that answered the window before must not answer this one too.
      if (held_keys_.from_held()) return false;
      sdl_id = e.key.windowID;
      break;
    // Releases are not held back, unlike presses and text.
    case SDL_KEYUP:
      sdl_id = e.key.windowID;
      break;
    case SDL_TEXTINPUT:
      if (held_keys_.from_held()) return false;
      sdl_id = e.text.windowID;
      break;
    case SDL_MOUSEMOTION:
      sdl_id = e.motion.windowID;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      sdl_id = e.button.windowID;
      break;
    case SDL_MOUSEWHEEL:
      sdl_id = e.wheel.windowID;
      break;
    case SDL_WINDOWEVENT:
      sdl_id = e.window.windowID;
      break;
    default:
      return false;
  }
  Id viewport;
  NativeWindow* w = window_of(sdl_id, &viewport);
  if (!w) return false;
  // Exposed, resized, shown again: what the window showed may be gone.
  if (e.type == SDL_WINDOWEVENT) w->invalidate_shown();
  if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)
    w->close_requested = true;
  if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT &&
      w->take_late_frame_press({e.button.x, e.button.y})) {
    // Without an X time the SDL timestamp stands in; an ordinary button event below leaves its
    // time empty instead.
    const std::uint32_t ms = std::exchange(button_ms_, std::nullopt).value_or(e.button.timestamp);
    ctx_.queue_event(viewport, ev::FramePress{ms});
    return true;
  }
  if (auto ev = event_from_sdl(e)) {
    const float s = w->scale();
    // SDL gives pixels and the toolkit works in points: at scale 1.5, (300, 150) becomes (200,
    // 100).
    auto at_scale = [s](Pos2& p) { p = {p.x / s, p.y / s}; };
    if (auto* m = std::get_if<ev::PointerMoved>(&*ev)) at_scale(m->pos);
    if (auto* b = std::get_if<ev::PointerButton>(&*ev)) {
      at_scale(b->pos);
      b->ms = std::exchange(button_ms_, std::nullopt);
    }
    if (auto* f = std::get_if<ev::FramePress>(&*ev); f && button_ms_)
      f->ms = *std::exchange(button_ms_, std::nullopt);
    ctx_.queue_event(viewport, std::move(*ev));
  }
  // True even when no toolkit event came of it, since the window was one of ours.
  return true;
}

bool Shell::settle_moves() {
  bool held = false;
  for (auto& [id, w] : windows_)
    held |= w->settle_move();
  return held;
}

void Shell::upload_textures() {
  auto images = ctx_.texture_queue()->take();
  if (images.empty()) return;
  // A replaced image keeps its texture name, so equal draw lists no longer mean an equal picture.
  for (auto& [id, w] : windows_)
    w->invalidate_shown();
  root().make_current();
  for (auto& [key, image] : images) {
    // Four bytes a pixel, so 2 by 3 needs 24. The cast widens the product, and the check keeps
    // glTexImage2D from reading past a short buffer.
    if (image.rgba.size() != std::size_t(image.width) * image.height * 4) {
      ctx_.log(LogLevel::Warning, "texture image of the wrong size dropped");
      continue;
    }
    upload(key, image);
    // Moved only after the upload, which reads the pixels.
    images_.insert_or_assign(key, std::move(image));
  }
}

// Needs the context current. A known key keeps its GL name and gets new contents; a new key starts
// at 0 until glGenTextures fills it in.
void Shell::upload(Id key, const Image& image) {
  auto [it, fresh] = textures_.try_emplace(key, 0u);
  if (fresh) glGenTextures(1, &it->second);
  glBindTexture(GL_TEXTURE_2D, it->second);
  // GL's default minifying filter wants mipmaps, and none are made here.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Unpack settings belong to the context and may have been left otherwise; rows here are tightly
  // packed.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(image.width), GLsizei(image.height), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, image.rgba.data());
  ctx_.set_texture(key, it->second);
}

void Shell::render_shown(const std::optional<std::filesystem::path>& shot) {
  for (NativeWindow* w : shown_) {
    std::optional<std::filesystem::path> to;
    if (shot) to = w == &root() ? *shot : shot_beside(*shot, SDL_GetWindowTitle(w->sdl()));
    w->render(ctx_.look().visuals().window_fill, to);
  }
  // The pointers count for one frame only; the next passes fill the list again.
  shown_.clear();
  root().make_current();
}

}  // namespace tk::shell
