/*
 * Draws the floating drop window inside the main window's pass and turns what happens in it into a
 * list of events for the caller. Nothing is acted on here apart from starting a drag: opening the
 * main window, the menu and the links are left to whoever reads the list. The stored position goes
 * both ways: it places the window through the builder, and it is overwritten when the host reports
 * the window elsewhere. A zoom change has to go through rescale, which adjusts that position and
 * sends the size again.
 */
#include "skerrydownloadmanager/droptarget/drop_target.hpp"

#include <imgui.h>

#include <cmath>
#include <cstdlib>

#include "jvr_platform/drops.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/themeicons/paint.hpp"
#include "skerrydownloadmanager/winui/links.hpp"

namespace skerrydownloadmanager::droptarget {
namespace {

// The program's picture, centred.
constexpr float kPicture = 40;

// Looked up in the current theme at each call, so a theme change shows in the next frame painted.
ImU32 colour(palette::Role role) {
  const palette::Colour c = theme::colors()[role];
  return IM_COL32(c.r, c.g, c.b, c.a);
}

// A tool window: off the taskbar and of one size.
tk::ViewportBuilder builder(tk::Pos2 position) {
  tk::ViewportBuilder b = tk::window_builder()
                              .with_title(kTitle)
                              .with_position(position)
                              .with_inner_size({kSide, kSide})
                              .with_decorations(false);
  b.resizable = false;
  b.taskbar = false;
  return b;
}

}  // namespace

// Texts are copied out in the order they were dropped, and the event list stays as it was for
// other readers.
std::vector<std::string> dropped(tk::Ui& ui) {
  std::vector<std::string> out;
  for (const tk::Event& e : ui.events())
    if (const auto* d = std::get_if<tk::ev::Drop>(&e)) out.push_back(d->text);
  return out;
}

DropTarget::DropTarget(tk::Pos2 position, jvr_platform::Log log)
    : position_(position), log_(std::move(log)) {}

// Runs once per window, whatever its outcome: the text goes through our own drop target.
void DropTarget::self_test(tk::Ui& window) {
  if (self_tested_ || !offscreen()) return;
  const char* text = std::getenv("JVR_TEST_DROP");
  const std::uintptr_t handle = window.info().native_handle;
  // The flag is still unset here, so a window without a native handle is tried again in a later
  // frame.
  if (!text || !handle) return;
  self_tested_ = true;
  const std::optional<int> effect = jvr_platform::drops::program_target().test_drop(handle, text);
  if (!log_) return;
  // No value means there was no target to drop on. An effect of 0 is still a value and is logged
  // as an ordinary result.
  if (!effect)
    log_(jvr_platform::LogLevel::Warning, "test drop: the window holds no drop target of ours");
  else
    log_(jvr_platform::LogLevel::Info,
         std::string("test drop: ") + text + " (effect " + std::to_string(*effect) + ")");
}

std::vector<Event> DropTarget::show(tk::Ui& ui) {
  std::vector<Event> out;
  // The body runs before this call returns, so it can fill the local list by reference, and
  // position_ is up to date when the list is handed back.
  ui.show_viewport_immediate(tk::Id::of("drop-target"), builder(position_), [&](tk::Ui& w) {
    for (std::string& text : dropped(w))
      out.push_back(Link{std::move(text)});
    self_test(w);
    const bool hovering = w.info().drop_hover;
    const tk::Rect whole = tk::Rect::from_size({0, 0}, {kSide, kSide});
    if (ImDrawList* p = w.painter(tk::Layer::Background)) {
      using palette::Role;
      p->AddRectFilled(ImVec2(0, 0), ImVec2(kSide, kSide),
                       colour(hovering ? Role::highlight_hot : Role::window));
      p->AddRect(ImVec2(0.5f, 0.5f), ImVec2(kSide - 0.5f, kSide - 0.5f),
                 colour(hovering ? Role::accent : Role::drop_target_edge), 0, 0, 1);
    }
    if (!images_) images_ = std::make_unique<tk::Images>(w.context());
    // (56 - 40) / 2 = 8 points on each side, so the picture covers 8 to 48.
    const float inset = (kSide - kPicture) / 2;
    themeicons::paint_image(w, *images_, winui::kAppPicture48, winui::app_picture_48(),
                            tk::Rect::from_size({inset, inset}, {kPicture, kPicture}));
    tk::Response r = w.interact(whole, tk::Id::with(w.viewport_id(), "drop-target"),
                                tk::Sense::clicks_and_drags());
    w.hover_text(r, i18n::t("Drag links here to download them"));
    // The command hands the move to the host. The new position is picked up further down, from the
    // rectangle the host reports.
    if (r.drag_started) w.command(tk::cmd::StartDrag{});
    if (r.double_clicked) out.push_back(Open{});
    const auto& screen = w.info().inner_rect;
    // The menu opens outside this window, so its point is given on the screen: a click at {10, 20}
    // in a window at {900, 500} gives {910, 520}. Without a pointer or a window rectangle no event
    // is sent.
    if (r.secondary_clicked && r.pointer_pos && screen)
      out.push_back(Menu{screen->min.x + r.pointer_pos->x, screen->min.y + r.pointer_pos->y});
    if (screen) {
      const float dx = screen->min.x - position_.x, dy = screen->min.y - position_.y;
      // Half a point of slack keeps rounding by the host from being reported as a move: {0.3, 0.3}
      // off is about 0.42 and ignored. The comparison is with the stored position, not the last
      // frame's, so slow drifts add up until they count.
      if (std::hypot(dx, dy) > 0.5f) {
        position_ = screen->min;
        out.push_back(Moved{position_.x, position_.y});
      }
    }
  });
  return out;
}

void DropTarget::rescale(tk::Ui& ui, float factor) {
  // Rounded to whole points: {101, 40} times 1.25 is {126.25, 50} and becomes {126, 50}. The
  // window receives it through the builder at the next show.
  position_ = {std::round(position_.x * factor), std::round(position_.y * factor)};
  // Sent by id because the pass running here need not be the drop window's own. The side stays 56
  // points whatever the factor.
  ui.command_to(tk::Id::of("drop-target"), tk::cmd::Resize{{kSide, kSide}});
}

}  // namespace skerrydownloadmanager::droptarget
