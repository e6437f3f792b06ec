/*
 * Looks after an open dialog from frame to frame: its theme, its first showing, its lift to the
 * front and its return when something hides it. The functions share records in memory, named by a
 * suffix on the dialog's key. The "shown" record links them: keep_theme sets it, and
 * keep_on_screen and focus_when_shown act only once it is there. show_code creates the window
 * invisible, so it appears only through keep_theme.
 */
#include "skerrydownloadmanager/dialogs/upkeep.hpp"

#include <string>

#include "jvr_platform/x11_frame.hpp"
#include "skerrydownloadmanager/dialogs/frames.hpp"
#include "skerrydownloadmanager/dialogs/place.hpp"
#include "skerrydownloadmanager/winui/keys.hpp"

namespace skerrydownloadmanager::dialogs {
namespace {

namespace x11 = jvr_platform::x11;
using namespace std::chrono_literals;

// Also the value stored once no further try is wanted.
constexpr std::uint32_t kFrontTries = 30;
constexpr double kHiddenFor = 1.5;
constexpr auto kRecheck = 500ms;

tk::Id opening_key(tk::Id viewport) {
  return tk::Memory::window_key(winui::keys::kDialogOpening, viewport);
}

void drop_theme_records(tk::Memory& m, tk::Id key) {
  for (const char* s : {"theme", "shown", "front", "caption"})
    m.remove(record_key(key, s));
}

}  // namespace

// True for a first call and after a skipped pass: from 10 to 11 is continuous, from 10 to 12 is a
// gap. The pass is recorded at once, so a second call in the same pass returns false.
bool window_was_gone(tk::Memory& memory, tk::Id key, std::uint64_t pass) {
  const auto last = memory.get<std::uint64_t>(key);
  memory.set(key, pass);
  if (!last) return true;
  // The comparison guards the unsigned subtraction, which would wrap to a huge gap for a smaller
  // pass.
  return pass > *last && pass - *last > 1;
}

// show_code calls this both when a window closes and when it finds one gone, so the count tells
// openings apart without being their exact number.
void forget_window(tk::Context& ctx, tk::Id viewport, tk::Id key) {
  tk::Memory& m = ctx.memory();
  m.set(opening_key(viewport), openings(m, viewport) + 1);
  m.remove(record_key(key, "focus-sent"));
  forget_place(ctx, key);
  m.remove(record_key(key, "framed"));
  m.remove(record_key(key, "hwnd"));
}

std::uint64_t openings(const tk::Memory& memory, tk::Id viewport) {
  return memory.get<std::uint64_t>(opening_key(viewport)).value_or(0);
}

void keep_theme(tk::Ui& window, tk::Id key, std::string_view title, bool dark, bool enabled,
                std::uint64_t main_pass) {
  tk::Memory& m = window.memory();
  if (!enabled) {
    drop_theme_records(m, key);
    return;
  }
  if (window_was_gone(m, record_key(key, "theme-pass"), main_pass)) drop_theme_records(m, key);
  // Read before it is updated, so a window with no record gets its theme in this frame and is
  // shown in the next one at the earliest.
  const auto theme = m.get<bool>(record_key(key, "theme"));
  if (theme != dark) {
    window.command(tk::cmd::WindowTheme{dark});
    m.set(record_key(key, "theme"), dark);
    window.request_repaint();
  }
  const bool was_shown = m.get<bool>(record_key(key, "shown")).value_or(false);
  // Asks whether a theme was on record, not whether it was dark.
  if (!was_shown && theme) {
    window.command(tk::cmd::Show{});
    m.set(record_key(key, "shown"), true);
    window.request_repaint();
  }
  std::uint32_t front = m.get<std::uint32_t>(record_key(key, "front")).value_or(0);
  // Uses the value from before this frame, so the lift starts no earlier than the frame after
  // Show.
  if (was_shown && !tk::offscreen() && front < kFrontTries) {
    switch (win32::come_forward(window.info().native_handle)) {
      case 0:
        front = kFrontTries;
        break;
      case 2:
        window.request_repaint();
        ++front;
        break;
      default:
        window.context().log(tk::LogLevel::Info, "window \"" + std::string(title) +
                                                     "\" shown behind another program's: lifted");
        front = kFrontTries;
        break;
    }
    m.set(record_key(key, "front"), front);
  }
  // Recorded only on success, so a window without a handle is tried again.
  if (m.get<bool>(record_key(key, "caption")) != dark && win32::caption_dark(window, dark))
    m.set(record_key(key, "caption"), dark);
}

void keep_on_screen(tk::Ui& window, tk::Id key, std::string_view title) {
  tk::Memory& m = window.memory();
  const tk::Id since = record_key(key, "hidden-since");
  const bool shown = m.get<bool>(record_key(key, "shown")).value_or(false);
  const std::uintptr_t handle = window.info().native_handle;
  // A minimized window counts as not hidden: it is never brought back from there.
  if (!shown || handle == 0 || x11::map_state(handle) != x11::MapState::unmapped) {
    m.remove(since);
    return;
  }
  const double now = window.time();
  const auto first = m.get<double>(since);
  // The first hidden frame only starts the clock, and any frame that finds the window mapped
  // clears it above.
  if (!first) {
    m.set(since, now);
  } else if (now - *first >= kHiddenFor) {
    window.context().log(tk::LogLevel::Warning,
                         "window \"" + std::string(title) + "\" was hidden: shown again");
    x11::no_focus_on_map(handle);
    // The window layer still counts the window shown until it hears of the unmap.
    window.command(tk::cmd::Hide{});
    window.command(tk::cmd::Show{});
    if (!tk::offscreen()) win32::come_forward(handle);
    m.remove(since);
  }
  // An idle window might otherwise get no frame in which to notice that the time is up.
  window.request_repaint(kRecheck);
}

bool focus_when_shown(tk::Ui& ui, std::string_view name) {
  const bool shown = ui.memory().get<bool>(record_key(dialog_key(name), "shown")).value_or(false);
  if (shown && !tk::offscreen()) raise(ui, viewport_of(name));
  return shown;
}

void raise(tk::Ui& ui, tk::Id viewport) {
  ui.command_to(viewport, tk::cmd::Restore{});
  if (!tk::offscreen()) ui.command_to(viewport, tk::cmd::Focus{});
}

// An unknown window or an unknown focus state counts as not seen.
bool notice_seen(tk::Context& ctx, std::string_view name) {
  const tk::ViewportState* vp = ctx.find_viewport(viewport_of(name));
  return vp && vp->info().focused.value_or(false);
}

bool close_requested(const tk::Ui& window) {
  return window.close_requested();
}

}  // namespace skerrydownloadmanager::dialogs
