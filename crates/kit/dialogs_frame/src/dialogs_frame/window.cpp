#include "skerrydownloadmanager/dialogs/window.hpp"

#include <array>

#include "frame.hpp"
#include "jvr_platform/x11_frame.hpp"
#include "skerrydownloadmanager/chrome/popup.hpp"
#include "skerrydownloadmanager/dialogs/place.hpp"
#include "skerrydownloadmanager/dialogs/upkeep.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace skerrydownloadmanager::dialogs {
namespace {

using Fingerprint = std::array<float, 2>;

// The windows that hold a new download are shown again when something hides them.
bool kept_on_screen(std::string_view name) {
  return name == "file-info" || name == "duplicate";
}

// In the off-screen test mode a window neither takes the focus when shown nor has a taskbar
// entry.
tk::ViewportBuilder quiet(tk::ViewportBuilder b) {
  if (tk::offscreen()) {
    b.activate_on_show = false;
    b.taskbar = false;
  }
  return b;
}

}  // namespace

Code show_code(tk::Ui& main, const Spec& spec, const BodyCode& body) {
  tk::Context& ctx = main.context();
  const tk::Id key = dialog_key(spec.name);
  const tk::Id vp = viewport_of(spec.name);
  const palette::Palette& colours = theme::colors();
  const bool dark = colours.dark;
  const bool drawn = theme::current().controls.caption != palette::CaptionStyle::system;
  const float caption = drawn ? kCaptionHeight : 0;
  const tk::Vec2 content{spec.base.x, spec.base.y + grow_extra(ctx, spec.name)};
  const tk::Vec2 shown = shown_size(main, {content.x, content.y + caption});
  const std::uint64_t pass = main.pass_number();
  if (window_was_gone(ctx.memory(), record_key(key, "window-pass"), pass))
    forget_window(ctx, vp, key);

  tk::ViewportBuilder b = tk::window_builder();
  b.title = i18n::os_text(spec.title);
  b.inner_size = shown;
  b.visible = false;
  b.resizable = drawn;
  b.decorations = !drawn;
  b.kind = tk::ViewportKind::Dialog;
  // A dialog belongs to the main window: no taskbar entry of its own.
  b.taskbar = false;
  const bool on_top = spec.level == Level::question || (spec.level == Level::notice && !spec.seen);
  b.always_on_top = on_top;
  b.activate_on_show = spec.level != Level::notice;
  b = quiet(std::move(b));
  b.position = place(main, key, shown);

  const Frame f{key, spec.title, shown, content, drawn, caption, spec.minimizable};
  return main.show_viewport_immediate(vp, b, [&](tk::Ui& w) {
    const bool close = close_requested(w);
    winui::solid(w, {{0, 0}, shown}, colours[palette::Role::window]);
    Code out = frame(w, f, body);
    chrome::tell_screen_readers(w);
    if (close) out = Code::closed;

    const bool rescaled = follow_scale(w, key);
    const Fingerprint print{shown.x, shown.y + (drawn ? 1e6f : 0.f)};
    const tk::Id framed = record_key(key, "framed");
    if (rescaled || w.memory().get<Fingerprint>(framed) != print) {
      if (drawn ? win32::thin_frame(w) : win32::dialog_frame(w, !dark)) {
        w.memory().set(framed, print);
        if (drawn) w.memory().set(record_key(key, "hwnd"), w.info().native_handle);
      }
    }
    // A notice is shown without taking the focus, whatever the window manager's habit.
    if (spec.level == Level::notice || tk::offscreen())
      if (!w.memory().get<bool>(record_key(key, "shown")))
        jvr_platform::x11::no_focus_on_map(w.info().native_handle);
    keep_theme(w, key, spec.title, dark, out == Code::open, pass);
    if (spec.level == Level::notice) {
      const tk::Id level = record_key(key, "on-top");
      if (w.memory().get<bool>(level).value_or(on_top) != on_top)
        w.command(tk::cmd::AlwaysOnTop{on_top});
      w.memory().set(level, on_top);
    }
    if (out != Code::open) {
      forget_window(ctx, vp, key);
      win32::forget_caption(ctx, vp);
      // The window manager hands the focus to the main window, whose dialog this is not.
      if (!spec.owner.empty() && !tk::offscreen() && ctx.find_viewport(viewport_of(spec.owner)))
        w.command_to(viewport_of(spec.owner), tk::cmd::Focus{});
      return out;
    }
    // Notices never ask for the focus: a keystroke meant for another program must not act
    // in one.
    const tk::Id sent = record_key(key, "focus-sent");
    if (spec.level != Level::notice && !tk::offscreen() &&
        w.memory().get<bool>(record_key(key, "shown")).value_or(false) &&
        !w.memory().get<bool>(sent).value_or(false)) {
      w.command(tk::cmd::Focus{});
      w.memory().set(sent, true);
    }
    if (kept_on_screen(spec.name)) keep_on_screen(w, key, spec.title);
    return out;
  });
}

}  // namespace skerrydownloadmanager::dialogs
