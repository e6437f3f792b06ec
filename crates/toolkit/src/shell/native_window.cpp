#include "native_window.hpp"

#include <SDL2/SDL_opengl.h>
#include <SDL2/SDL_syswm.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <stb_image_write.h>

#include <algorithm>
#include <utility>
#include <variant>
#include <vector>

#include "jvr_toolkit/host.hpp"
#include "jvr_toolkit/place.hpp"
#include "jvr_toolkit/test_hooks.hpp"

#include "jvr_platform/x11_frame.hpp"
#include "jvr_platform/x11_window.hpp"

namespace tk::shell {
namespace {

Uint32 flags_for(const ViewportBuilder& b) {
  Uint32 f = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  switch (b.kind) {
    // SDL makes these override-redirect: the window manager never gives them the focus.
    case ViewportKind::PopupMenu:
      return f | SDL_WINDOW_POPUP_MENU | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR;
    case ViewportKind::Tooltip:
      return f | SDL_WINDOW_TOOLTIP | SDL_WINDOW_BORDERLESS;
    default:
      break;
  }
  if (b.resizable) f |= SDL_WINDOW_RESIZABLE;
  if (!b.decorations) f |= SDL_WINDOW_BORDERLESS;
  if (!b.taskbar) f |= SDL_WINDOW_SKIP_TASKBAR;
  if (b.always_on_top) f |= SDL_WINDOW_ALWAYS_ON_TOP;
  return f;
}

ImU32 im_colour(Colour c) {
  return IM_COL32(c.r, c.g, c.b, c.a);
}

int px(float v) {
  return static_cast<int>(v + 0.5f);
}

SDL_HitTestResult region_at(SDL_Window* window, const HitRegions& hits, Pos2 at) {
  if (const float b = hits.resize_border; b > 0) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    const bool left = at.x < b, right = at.x >= float(w) - b, top = at.y < b,
               bottom = at.y >= float(h) - b;
    if (top && left) return SDL_HITTEST_RESIZE_TOPLEFT;
    if (top && right) return SDL_HITTEST_RESIZE_TOPRIGHT;
    if (bottom && left) return SDL_HITTEST_RESIZE_BOTTOMLEFT;
    if (bottom && right) return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
    if (top) return SDL_HITTEST_RESIZE_TOP;
    if (bottom) return SDL_HITTEST_RESIZE_BOTTOM;
    if (left) return SDL_HITTEST_RESIZE_LEFT;
    if (right) return SDL_HITTEST_RESIZE_RIGHT;
  }
  for (const Rect& r : hits.client)
    if (r.contains(at)) return SDL_HITTEST_NORMAL;
  for (const Rect& r : hits.drag)
    if (r.contains(at)) return SDL_HITTEST_DRAGGABLE;
  return SDL_HITTEST_NORMAL;
}

}  // namespace

// SDL asks on a primary press. A busy program can read the press after its release: a move
// handed to the window manager then waits for the next release and eats the next click.
SDL_HitTestResult NativeWindow::hit_test(SDL_Window* window, const SDL_Point* p, void* data) {
  auto* target = static_cast<HitTarget*>(data);
  const SDL_HitTestResult r =
      region_at(window, target->regions, {static_cast<float>(p->x), static_cast<float>(p->y)});
  if (r == SDL_HITTEST_NORMAL) return r;
  const jvr_platform::x11::Window x11{target->window->x11_display(), target->window->x11_window()};
  if (x11.display && !jvr_platform::x11::primary_button_down(x11)) {
    // SDL reads a batch of presses before it hands out their events: they queue.
    if (target->late_presses.size() < 8) target->late_presses.push_back(*p);
    return SDL_HITTEST_NORMAL;
  }
  target->move_handed = x11.display != nullptr;
  return r;
}

bool NativeWindow::settle_move() {
  if (!hits_.move_handed) return false;
  const jvr_platform::x11::Window x11{x11_display(), x11_window()};
  if (jvr_platform::x11::primary_button_down(x11)) return true;
  hits_.move_handed = false;
  // Behind the request in the manager's queue; one that already ended the move ignores it.
  jvr_platform::x11::move_resize(x11_window(), 0, 0, jvr_platform::x11::MoveResize::cancel);
  return false;
}

bool NativeWindow::take_late_frame_press(SDL_Point at) {
  auto& late = hits_.late_presses;
  if (late.empty() || late.front().x != at.x || late.front().y != at.y) return false;
  late.pop_front();
  return true;
}

std::unique_ptr<NativeWindow> NativeWindow::create(const ViewportBuilder& b, SDL_GLContext gl,
                                                   std::string* error, float scale) {
  const Vec2 size = b.inner_size.value_or(Vec2{400, 300});
  const int x = b.position ? px(b.position->x * scale) : static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
  const int y = b.position ? px(b.position->y * scale) : static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
  SDL_Window* w =
      SDL_CreateWindow(b.title.c_str(), x, y, px(size.x * scale), px(size.y * scale), flags_for(b));
  if (!w) {
    if (error) *error = std::string("could not make a window: ") + SDL_GetError();
    return nullptr;
  }
  if (b.min_inner_size)
    SDL_SetWindowMinimumSize(w, px(b.min_inner_size->x * scale), px(b.min_inner_size->y * scale));
  if (b.max_inner_size)
    SDL_SetWindowMaximumSize(w, px(b.max_inner_size->x * scale), px(b.max_inner_size->y * scale));
  auto out = std::make_unique<NativeWindow>(w, b.kind, gl);
  out->last_ = b;
  out->set_scale(scale);
  return out;
}

NativeWindow::NativeWindow(SDL_Window* window, ViewportKind kind, SDL_GLContext gl)
    : window_(window), kind_(kind), gl_(gl) {
  if (gl_) init_imgui();
}

void NativeWindow::init_imgui() {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  make_current();
  imgui_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(imgui_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui_ImplOpenGL3_Init("#version 130");
  for (auto& l : layers_)
    l = IM_NEW(ImDrawList)(ImGui::GetDrawListSharedData());
  ImGui::SetCurrentContext(previous);
}

NativeWindow::~NativeWindow() {
  if (imgui_) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    make_current();
    canvas_.release();
    ImGui::SetCurrentContext(imgui_);
    for (auto& l : layers_)
      IM_DELETE(l);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(imgui_);
    ImGui::SetCurrentContext(previous == imgui_ ? nullptr : previous);
  }
  if (gone_) {
    // SDL hides a window before destroying it and waits for the server's word that it is
    // unmapped, which never comes for a window that no longer exists: the word is queued here.
    if (auto* display = static_cast<Display*>(x11_display())) {
      XEvent unmapped{};
      unmapped.xunmap.type = UnmapNotify;
      unmapped.xunmap.display = display;
      unmapped.xunmap.event = static_cast<::Window>(x11_window());
      unmapped.xunmap.window = unmapped.xunmap.event;
      XPutBackEvent(display, &unmapped);
    }
  }
  SDL_DestroyWindow(window_);
}

std::uintptr_t NativeWindow::x11_window() const {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return static_cast<std::uintptr_t>(info.info.x11.window);
}

void* NativeWindow::x11_display() const {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}

bool NativeWindow::make_current() const {
  const bool made = !gone_ && SDL_GL_MakeCurrent(window_, gl_) == 0;
  if (imgui_) ImGui::SetCurrentContext(imgui_);
  return made;
}

void NativeWindow::follow(const ViewportBuilder& b, bool fresh) {
  if (gone_) return;
  if (fresh) invalidate_shown();
  if (b.title != last_.title) SDL_SetWindowTitle(window_, b.title.c_str());
  if (b.position && b.position != last_.position)
    SDL_SetWindowPosition(window_, px(b.position->x * scale_), px(b.position->y * scale_));
  if (b.inner_size && b.inner_size != last_.inner_size)
    SDL_SetWindowSize(window_, px(b.inner_size->x * scale_), px(b.inner_size->y * scale_));
  // After the start, showing and hiding are the program's commands.
  if (fresh && b.visible) {
    SDL_ShowWindow(window_);
    if (b.activate_on_show && !is_popup_kind(kind_)) SDL_RaiseWindow(window_);
  }
  last_ = b;
}

void NativeWindow::rescale(float s, bool resize) {
  set_scale(s);
  if (!resize || gone_) return;
  if (last_.position)
    SDL_SetWindowPosition(window_, px(last_.position->x * scale_), px(last_.position->y * scale_));
  if (last_.inner_size)
    SDL_SetWindowSize(window_, px(last_.inner_size->x * scale_), px(last_.inner_size->y * scale_));
}

ViewportBuilder NativeWindow::successor() const {
  ViewportBuilder b = last_;
  if (placed_) {
    b.position = Pos2{float(placed_->x) / scale_, float(placed_->y) / scale_};
    b.inner_size = Vec2{float(placed_->w) / scale_, float(placed_->h) / scale_};
  }
  b.visible = false;
  return b;
}

void NativeWindow::fill_info(ViewportInfo& info) {
  int x = 0, y = 0, w = 0, h = 0, dw = 0, top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  SDL_GetWindowSize(window_, &w, &h);
  SDL_GL_GetDrawableSize(window_, &dw, nullptr);
  const Uint32 f = SDL_GetWindowFlags(window_);
  info.title = SDL_GetWindowTitle(window_);
  const float s = scale_;
  info.inner_rect = Rect::from_size({float(x) / s, float(y) / s}, {float(w) / s, float(h) / s});
  if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0)
    top = left = bottom = right = 0;
  info.outer_rect = Rect{{float(x - left) / s, float(y - top) / s},
                         {float(x + w + right) / s, float(y + h + bottom) / s}};
  info.focused = (f & SDL_WINDOW_INPUT_FOCUS) != 0;
  info.minimized = (f & SDL_WINDOW_MINIMIZED) != 0;
  info.maximized = (f & SDL_WINDOW_MAXIMIZED) != 0;
  info.visible = !gone_ && (f & SDL_WINDOW_SHOWN) != 0;
  if (info.visible && !info.minimized) placed_ = SDL_Rect{x, y, w, h};
  info.close_requested = close_requested;
  info.ending = ending;
  info.pixels_per_point = s * (w > 0 && dw > 0 ? float(dw) / float(w) : 1.f);
  info.native_handle = x11_window();
}

void NativeWindow::begin_frame() {
  make_current();
  ImGui::SetCurrentContext(imgui_);
  ImGuiIO& io = ImGui::GetIO();
  int w = 0, h = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window_, &w, &h);
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  // ImGui lays out in points; the renderer scales them to the drawable's pixels.
  io.DisplaySize = ImVec2(float(w) / scale_, float(h) / scale_);
  io.DisplayFramebufferScale =
      w > 0 && h > 0 ? ImVec2(float(dw) / io.DisplaySize.x, float(dh) / io.DisplaySize.y)
                     : ImVec2(scale_, scale_);
  io.DeltaTime = 1.f / 60.f;
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
  for (ImDrawList* l : layers_) {
    l->_ResetForNewFrame();
    l->PushTextureID(io.Fonts->TexID);
    l->PushClipRect(ImVec2(0, 0), io.DisplaySize);
  }
}

// The part of the window a tooltip may use, in its points: the window less what lies off the
// screen's work area, so a tip is never cut at the window's edge or hidden under a panel.
Rect NativeWindow::tip_bounds(Vec2 display) const {
  const Rect window{{0, 0}, display};
  int x = 0, y = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  const auto area = work_area(x, y);
  if (!area) return window;
  const Rect screen{{float(area->left - x) / scale_, float(area->top - y) / scale_},
                    {float(area->right - x) / scale_, float(area->bottom - y) / scale_}};
  return overlap_or_first(window, screen);
}

void NativeWindow::end_frame(const ViewportState& vp, const Look& look) {
  make_current();
  if (const auto& tip = vp.tooltip(); tip && (vp.tooltip_at() || vp.input().pointer)) {
    const Visuals& v = look.visuals();
    const Style& s = look.style();
    ImDrawList* l = layer(Layer::Tooltip);
    const Margin& m = s.popup_margin;
    const ImGuiIO& io = ImGui::GetIO();
    const Rect bounds = tip_bounds({io.DisplaySize.x, io.DisplaySize.y});
    // A text wider than the room wraps within it.
    const float wrap = std::max(1.f, std::min(s.tooltip_width, bounds.width() - m.left - m.right));
    const ImVec2 size = ImGui::CalcTextSize(tip->c_str(), nullptr, false, wrap);
    const Vec2 outer{size.x + m.left + m.right, size.y + m.top + m.bottom};
    const Pos2 wanted = vp.tooltip_at() ? *vp.tooltip_at()
                                        : Pos2{vp.input().pointer->x + 12 - m.left,
                                               vp.input().pointer->y + 16 - m.top};
    // Beside the pointer a tip that would pass the bottom goes above it.
    const std::optional<float> flip =
        vp.tooltip_at() ? std::nullopt : std::optional<float>(vp.input().pointer->y - 4);
    const Pos2 from_at = place_inside(wanted, outer, bounds, flip);
    const ImVec2 from(from_at.x, from_at.y);
    const ImVec2 to(from.x + outer.x, from.y + outer.y);
    const ImVec2 at(from.x + m.left, from.y + m.top);
    const float rounding = v.window_radius[0];
    l->AddRectFilled(from, to, im_colour(v.window_fill), rounding);
    if (v.window_stroke.width > 0)
      l->AddRect(from, to, im_colour(v.window_stroke.colour), rounding, 0, v.window_stroke.width);
    l->AddText(nullptr, 0.f, at, im_colour(v.text()), tip->c_str(), nullptr, wrap);
  }
  ImGui::EndFrame();
}

namespace {

// The back buffer as it is before the swap, rows top down, by write-and-rename.
void save_back_buffer(int w, int h, const std::filesystem::path& to) {
  if (w <= 0 || h <= 0) return;
  std::vector<std::uint8_t> rgba(std::size_t(w) * std::size_t(h) * 4);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  for (std::size_t i = 3; i < rgba.size(); i += 4)
    rgba[i] = 255;  // the window is opaque whatever alpha the blending left
  std::string png;
  stbi_flip_vertically_on_write(1);
  // The checks compare pixels, not bytes: a quicker level and one fixed row filter are enough.
  stbi_write_png_compression_level = 5;
  stbi_write_force_png_filter = 1;
  stbi_write_png_to_func(
      [](void* out, void* data, int size) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(data), std::size_t(size));
      },
      &png, w, h, 4, rgba.data(), w * 4);
  (void)write_and_rename(to, png);
}

}  // namespace

void NativeWindow::render(Colour fill, const std::optional<std::filesystem::path>& shot) {
  // A drawable the X server no longer has cannot be drawn to; the next frame draws it all.
  if (!make_current()) {
    damage_.forget();
    return;
  }
  ImGui::SetCurrentContext(imgui_);
  ImGuiIO& io = ImGui::GetIO();
  ImDrawData data;
  std::array<ImDrawList*, 4> lists{};
  for (ImDrawList* l : layers_) {
    if (l->CmdBuffer.Size == 0 || l->VtxBuffer.Size == 0) continue;
    lists[data.CmdListsCount++] = l;
    data.TotalVtxCount += l->VtxBuffer.Size;
    data.TotalIdxCount += l->IdxBuffer.Size;
  }
  data.Valid = true;
  data.CmdLists = lists.data();
  data.DisplayPos = ImVec2(0, 0);
  data.DisplaySize = io.DisplaySize;
  data.FramebufferScale = io.DisplayFramebufferScale;
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(window_, &dw, &dh);

  // The software renderer's cost is every pixel drawn, and most frames change a few rows: only
  // the part that changed is drawn again, into the picture kept between frames. That needs a
  // point to be a whole pixel.
  const bool pixel_exact = data.FramebufferScale.x == 1 && data.FramebufferScale.y == 1 &&
                           data.DisplaySize.x == float(dw) && data.DisplaySize.y == float(dh);
  const std::uint32_t fill_key = std::uint32_t(fill.r) | std::uint32_t(fill.g) << 8 |
                                 std::uint32_t(fill.b) << 16 | std::uint32_t(fill.a) << 24;
  Damage::Change change;
  if (pixel_exact)
    change = damage_.next(data, fill_key, dw, dh);
  else
    damage_.forget();
  // A test's screenshot is written again only when the picture, its path or its size changed:
  // encoding an unchanged picture on every frame cost a loaded machine most of its time.
  const bool shot_due = shot && (change.kind != Damage::Kind::none || shot_at_ != *shot ||
                                 shot_size_ != std::pair(dw, dh));
  if (change.kind == Damage::Kind::none && !shot_due) return;
  bool fresh = false;
  const bool kept = canvas_.bind(dw, dh, &fresh);
  if (!kept || fresh) change.kind = Damage::Kind::all;

  if (change.kind != Damage::Kind::none) {
    glViewport(0, 0, dw, dh);
    // Premultiplied channels over an opaque window: the alpha only scales what is shown.
    glClearColor(fill.r / 255.f, fill.g / 255.f, fill.b / 255.f, 1.f);
    if (change.kind == Damage::Kind::part) {
      for (const PixelRect& r : change.parts) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(r.x0, dh - r.y1, r.x1 - r.x0, r.y1 - r.y0);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        ImGui_ImplOpenGL3_RenderDrawData(&part_lists_.cut(data, r, dh));
      }
    } else {
      glClear(GL_COLOR_BUFFER_BIT);
      ImGui_ImplOpenGL3_RenderDrawData(&data);
    }
  }
  // Where the context can copy a part of the back buffer to the window, a frame that changed a
  // few rows hands on only those: the rest of the window still shows the kept picture. A shot
  // reads the whole back buffer.
  const bool by_parts = kept && change.kind != Damage::Kind::all && presenter_.available();
  if (by_parts && !shot_due)
    canvas_.show(change.parts);
  else if (kept)
    canvas_.show();
  if (shot_due) {
    save_back_buffer(dw, dh, *shot);
    shot_at_ = *shot;
    shot_size_ = {dw, dh};
  }
  if (by_parts)
    presenter_.show(change.parts, dh);
  else
    SDL_GL_SwapWindow(window_);
}

void NativeWindow::apply(const ViewportCommand& c) {
  if (gone_ && !std::holds_alternative<cmd::Close>(c)) return;
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, cmd::Title>) {
          SDL_SetWindowTitle(window_, x.title.c_str());
          last_.title = x.title;
        } else if constexpr (std::is_same_v<T, cmd::Show>) {
          SDL_ShowWindow(window_);
          invalidate_shown();
        } else if constexpr (std::is_same_v<T, cmd::Hide>) {
          SDL_HideWindow(window_);
        } else if constexpr (std::is_same_v<T, cmd::Focus>) {
          if (!is_popup_kind(kind_)) SDL_RaiseWindow(window_);
        } else if constexpr (std::is_same_v<T, cmd::RaiseWithoutFocus>) {
          jvr_platform::x11::raise_without_focus({x11_display(), x11_window()});
        } else if constexpr (std::is_same_v<T, cmd::Minimize>) {
          SDL_MinimizeWindow(window_);
        } else if constexpr (std::is_same_v<T, cmd::Maximize>) {
          SDL_MaximizeWindow(window_);
        } else if constexpr (std::is_same_v<T, cmd::Restore>) {
          SDL_RestoreWindow(window_);
        } else if constexpr (std::is_same_v<T, cmd::Move>) {
          int top = 0, left = 0;
          if (SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr) != 0) top = left = 0;
          SDL_SetWindowPosition(window_, px(x.outer_pos.x * scale_) + left,
                                px(x.outer_pos.y * scale_) + top);
        } else if constexpr (std::is_same_v<T, cmd::Resize>) {
          SDL_SetWindowSize(window_, px(x.inner_size.x * scale_), px(x.inner_size.y * scale_));
        } else if constexpr (std::is_same_v<T, cmd::AlwaysOnTop>) {
          SDL_SetWindowAlwaysOnTop(window_, x.on ? SDL_TRUE : SDL_FALSE);
        } else if constexpr (std::is_same_v<T, cmd::Decorations>) {
          SDL_SetWindowBordered(window_, x.on ? SDL_TRUE : SDL_FALSE);
        } else if constexpr (std::is_same_v<T, cmd::StartDrag>) {
          int gx = 0, gy = 0;
          SDL_GetGlobalMouseState(&gx, &gy);
          jvr_platform::x11::start_move({x11_display(), x11_window()}, gx, gy);
        } else if constexpr (std::is_same_v<T, cmd::ReleasePointer>) {
          jvr_platform::x11::release_pointer({x11_display(), x11_window()});
        } else if constexpr (std::is_same_v<T, cmd::Close>) {
          close_requested = true;
        } else if constexpr (std::is_same_v<T, cmd::SetHitRegions>) {
          hits_.regions = x.regions;
          hits_.window = this;
          const bool any = !x.regions.drag.empty() || x.regions.resize_border > 0;
          SDL_SetWindowHitTest(window_, any ? hit_test : nullptr, any ? &hits_ : nullptr);
        } else if constexpr (std::is_same_v<T, cmd::WindowTheme>) {
          jvr_platform::x11::set_theme_variant({x11_display(), x11_window()}, x.dark);
        }
      },
      c);
}

}  // namespace tk::shell
