// The tick's step for the notification area: the icon, the hot key, the menu kept in step, the
// start with the session, the rescue, the icon's commands, minimizing to the tray and trimming.
#include <cstdlib>
#include <string>

#include "app/core/app_log.hpp"
#include "app/core/has_job.hpp"
#include "jvr_platform/trim.hpp"
#include "jvr_platform/x11_window.hpp"
#include "jvr_toolkit/images.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/app/unix_now.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/options/options.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"
#include "skerrydownloadmanager/windowed/windowed.hpp"
#include "skerrydownloadmanager/winui/links.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace ptray = jvr_platform::tray;
using namespace std::chrono_literals;
using K = Cmd::Kind;

// A click on the icon can itself take the focus from the window, so one that had it this recently
// is still treated as the window in front.
constexpr auto kRecentFocus = 500ms;
constexpr auto kTooltipGap = 1s;
constexpr auto kLostFor = 10s;

tk::ViewportState& main_viewport(tk::Context& ctx) {
  return ctx.viewport(tk::Context::root_id());
}

// The program's own picture as the icon's pixels; the reason when it is unusable.
std::expected<ptray::Image, std::string> picture() {
  auto decoded = tk::decode_image(winui::app_picture_48());
  if (!decoded) return std::unexpected(decoded.error());
  // Only a square picture with pixels is accepted; for any other the error text gives its width
  // and height.
  if (decoded->width != decoded->height || decoded->width == 0)
    return std::unexpected(std::to_string(decoded->width) + "\u00d7" +
                           std::to_string(decoded->height) + " px");
  return ptray::Image{int(decoded->width), int(decoded->height), std::move(decoded->rgba)};
}

}  // namespace

// Decides whether a click on the icon shows the window or hides it. Minimized and focused may be
// unknown, which is why they are compared with true and false. An unfocused window is shown when
// it is covered and did not just lose the focus: covered and focused 200 ms ago means hide, 2 s
// ago means show. With the focus unknown, only being covered counts.
bool click_shows(const WindowView& view) {
  if (view.minimized == true || view.hidden) return true;
  if (view.focused == true) return false;
  if (view.focused == false) return view.covered && !view.recently_focused;
  return view.covered;
}

// Takes the number of trims done since the window was hidden. The first comes 2 seconds after
// hiding, the second 118 seconds later, at two minutes, and the rest every ten minutes.
std::chrono::seconds next_trim(std::uint32_t count) {
  if (count == 0) return 2s;
  if (count == 1) return 118s;
  return 600s;
}

ptray::Icon App::tray_icon_now() {
  // There is also the answer when no icon was made, so a caller that relies on an icon must test
  // tray_icon as well.
  if (!main_window.tray_icon) return ptray::Icon::There;
  return main_window.tray_icon->icon->visibility();
}

void App::show_window(tk::Context& ctx) {
  tk::ViewportState& root = main_viewport(ctx);
  root.command(tk::cmd::Show{});
  if (root.info().minimized) root.command(tk::cmd::Restore{});
  root.command(tk::cmd::Focus{});
  main_window.window_hidden = false;
  // Until the toolkit reports the window as no longer minimized, this flag keeps minimizing to the
  // tray switched off in tray(). Otherwise the old minimized state could send the window straight
  // back.
  main_window.restoring = true;
  // Showing the window ends the wait at login, which could otherwise minimize it later, and stops
  // the trimming meant for a hidden window.
  main_window.login_wait.reset();
  main_window.next_trim.reset();
  ctx.request_repaint(tk::Context::root_id());
}

void App::hide_to_tray(tk::Context& ctx) {
  main_viewport(ctx).command(tk::cmd::Hide{});
  // The program's own record of the hidden state. The rescue, the trimming and the wake-up once a
  // second all depend on it, so it changes together with the window command.
  main_window.window_hidden = true;
  start_trimming();
  ctx.request_repaint(tk::Context::root_id());
}

// Puts the window in the taskbar without focus, for when the icon cannot be relied on to bring it
// back. It leaves login_wait alone, so a caller that ends the wait must clear it itself.
void App::show_minimized(tk::Context& ctx) {
  tk::ViewportState& root = main_viewport(ctx);
  root.command(tk::cmd::Show{});
  root.command(tk::cmd::Minimize{});
  main_window.window_hidden = false;
  main_window.next_trim.reset();
  ctx.request_repaint(tk::Context::root_id());
}

void App::start_trimming() {
  // Each hiding begins the series of delays anew, so the first trim again comes after 2 seconds.
  main_window.trims = 0;
  main_window.next_trim = Clock::now() + app::next_trim(0);
}

void App::toggle_window(tk::Context& ctx) {
  const tk::ViewportInfo& info = main_viewport(ctx).info();
  // An unknown focus does not count as unfocused here, so a window in view is then put away rather
  // than shown.
  if (info.minimized || main_window.window_hidden || info.focused == false) {
    show_window(ctx);
  } else if (main_window.tray_icon && tray_icon_now() != ptray::Icon::Gone) {
    hide_to_tray(ctx);
  } else {
    main_viewport(ctx).command(tk::cmd::Minimize{});
  }
}

void App::make_tray_icon(tk::Context& ctx) {
  if (main_window.tray_icon || main_window.limiter_shown) return;
  const char* test = std::getenv("JVR_TEST_TRAY");
  // An offscreen run gets an icon only when the variable is exactly "1".
  if (offscreen() && !(test && std::string_view(test) == "1")) return;
  const bool on = list.settings.speed_limit_on;
  main_window.limiter_shown = on;
  auto image = picture();
  if (!image) {
    log().warn("tray icon: no picture: {}", image.error());
    return;
  }
  // The menu is built with the limiter's present state, so tray_menu_state has only later changes
  // to pass on.
  TrayRecord made{.menu = tray::Menu(on)};
  // The callback given to the icon only asks for a repaint. The events themselves wait in the icon
  // until tray_commands takes them in a pass.
  made.icon = std::make_unique<ptray::TrayIcon>(
      ptray::Options{.image = std::move(*image),
                     .tooltip = windowed::main_title(),
                     .pass = [h = ctx.repaint_handle()] { h.request(); },
                     .log = desktop_log()});
  made.tooltip = windowed::main_title();
  main_window.tray_icon.emplace(std::move(made));
  log().info("tray icon shown");
}

void App::tray_hotkey(tk::Context& ctx) {
  if (offscreen()) return;
  if (!main_window.hotkey)
    main_window.hotkey.emplace(std::string{}, [h = ctx.repaint_handle()] { h.request(); });
  // While the options window is open its edited shortcut is the one held, so a taken one shows
  // before OK; recording a shortcut must not show or hide the window.
  auto& options = windows.options_window;
  // Applied on every pass, so opening or closing the options window, or editing the shortcut
  // there, switches the held key without a separate notice.
  main_window.hotkey->apply(options ? options->edited.show_hide_hotkey
                                    : list.settings.show_hide_hotkey);
  // The press is taken even when it will not be used. Left in place during recording, it would
  // toggle the window once recording ends.
  const bool pressed = main_window.hotkey->take_pressed();
  if (options) options->hotkey_taken = main_window.hotkey->failed();
  if (pressed && !(options && options->hotkey_recording)) toggle_window(ctx);
}

// Needs an existing icon, which tray() tests first. Each part compares with what was last handed
// over, so the menu and the tooltip are touched only on a change.
void App::tray_menu_state(Clock::time_point now) {
  TrayRecord& t = *main_window.tray_icon;
  if (main_window.limiter_shown != list.settings.speed_limit_on) {
    t.menu.set_limiter(list.settings.speed_limit_on);
    main_window.limiter_shown = list.settings.speed_limit_on;
  }
  // The menu follows the first queue only, the same one its start and stop commands address with
  // index 0.
  if (!list.queues.empty() && t.queue_running != list.queues.front().running) {
    t.queue_running = list.queues.front().running;
    t.menu.set_queue_running(*t.queue_running);
  }

  std::string text = windowed::main_title();
  if (const auto busy = live_activity()) text += "\n" + *busy;
  const bool snoozed = list.complete_snoozed_to_restart ||
                       (list.complete_snoozed_until && *list.complete_snoozed_until > unix_now());
  if (snoozed && frames.missed_completions != 0)
    text += "\n" +
            i18n::tn(frames.missed_completions, "{n} download finished", "{n} downloads finished");
  // The text is converted before the comparison, because the converted form is what is stored once
  // the icon has taken it.
  text = i18n::os_text(text);
  // The call that sets the tooltip stands last, so it is reached only for a new text and at least
  // a second after the last change. If it returns false nothing is stored, and the next pass tries
  // again.
  if (text != t.tooltip && (!t.tooltip_at || now - *t.tooltip_at >= kTooltipGap) &&
      t.icon->set_tooltip(text)) {
    t.tooltip = text;
    t.tooltip_at = now;
  }

  std::vector<std::pair<std::uint64_t, std::string>> running;
  for (const std::size_t at : live_rows())
    if (const model::Item& row = list.items[at]; has_job(row))
      running.emplace_back(row.id, row.file_name);
  // The full names are compared and kept while the menu gets shortened ones, so a rename that
  // shortens to the same text still rebuilds the menu.
  if (running != t.downloads) {
    std::vector<std::pair<std::uint64_t, std::string>> shown;
    shown.reserve(running.size());
    for (const auto& [id, name] : running)
      shown.emplace_back(id, tray::shorten(name));
    t.menu.set_in_progress(shown);
    t.downloads = std::move(running);
  }
}

// After a start with the session, waits for the icon to appear in the notification area. Either it
// is found there and the window stays hidden, or the time runs out and the window goes to the
// taskbar, minimized.
void App::settle_at_login(tk::Context& ctx, Clock::time_point now) {
  if (!main_window.login_wait) return;
  LoginWait& wait = *main_window.login_wait;
  // Asked for before any return below, so the wait goes on even when nothing else causes a pass.
  ctx.request_repaint(tk::Context::root_id(), 1s);
  if (wait.checked && now - *wait.checked < 1s) return;
  wait.checked = now;
  // The first check that finds an icon object starts the time limit; this does not yet mean that
  // the shell shows it.
  if (main_window.tray_icon && !wait.icon_seen) wait.icon_seen = now;
  const auto on = std::chrono::duration_cast<std::chrono::milliseconds>(now - wait.began).count();
  // Both tests are needed, as tray_icon_now also answers There when no icon was made.
  if (wait.icon_seen && tray_icon_now() == ptray::Icon::There) {
    log().info("started with the session: in the notification area ({} ms on)", on);
    main_window.login_wait.reset();
    return;
  }
  // Counted from the first sight of the icon, or from the beginning if there is none. More than 29
  // whole seconds means at least 30: with the icon first seen at 5 s, the wait is given up at
  // about 35 s.
  const auto waited =
      std::chrono::duration_cast<std::chrono::seconds>(now - wait.icon_seen.value_or(wait.began));
  if (waited.count() > 29) {
    log().info(
        "started with the session: no notification area within {} s of the icon: minimized ({} "
        "ms on)",
        30, on);
    // Cleared first, because show_minimized does not do it and the wait would otherwise run out
    // again on the next check.
    main_window.login_wait.reset();
    show_minimized(ctx);
  }
}

void App::tray_rescue(tk::Context& ctx, Clock::time_point now) {
  // During the wait at login settle_at_login decides with its own time limit, so the rescue keeps
  // out until that is over.
  if (!main_window.window_hidden || main_window.login_wait || !main_window.tray_icon ||
      ptray::test_visible())
    return;
  // A notification area that stays away counts as one that says it lost the icon.
  const auto seen = main_window.tray_icon->icon->seen();
  // One reading serves both tests. The icon must count as gone and have been missing for at least
  // 10 seconds, so a short absence does not bring the window back.
  if (ptray::icon(seen, now) != ptray::Icon::Gone || !seen->missing_since ||
      now - *seen->missing_since < kLostFor)
    return;
  log().info("hidden, and the shell has no tray icon of JVR's: back in the taskbar, minimized");
  show_minimized(ctx);
}

void App::tray_commands(tk::Context& ctx, Clock::time_point now) {
  TrayRecord& t = *main_window.tray_icon;
  for (const ptray::IconEvent& e : t.icon->take_events()) {
    if (std::holds_alternative<ptray::Toggle>(e)) {
      // A click joins the same list as the other commands, so all of them run in the one loop
      // below, in order.
      t.commands.push_back({.kind = tray::TrayCmd::Kind::Toggle});
    } else if (const auto* at = std::get_if<ptray::MenuAt>(&e)) {
      t.popup.open_at(at->x, at->y);
      ctx.request_repaint(tk::Context::root_id());
    }
  }
  // The list is emptied before the first command runs, so one that is added meanwhile is kept for
  // the next pass and does not disturb the loop.
  for (const tray::TrayCmd& c : std::exchange(t.commands, {})) {
    log().info("tray: {}", c.debug());
    using T = tray::TrayCmd::Kind;
    switch (c.kind) {
      case T::Show:
        show_window(ctx);
        break;
      case T::Toggle: {
        const tk::ViewportInfo& info = main_viewport(ctx).info();
        WindowView view{.minimized = info.minimized,
                        .focused = info.focused,
                        // A window that is not shown, whoever took it away, is hidden.
                        .hidden = main_window.window_hidden || !info.visible,
                        .recently_focused =
                            main_window.last_focus && now - *main_window.last_focus < kRecentFocus};
        // Whether other windows cover this one is asked only when the answer can matter: a hidden
        // or minimized window is shown anyway, and a focused one is hidden anyway.
        if (!view.hidden && view.minimized != true && view.focused != true)
          view.covered = jvr_platform::x11::covered(info.native_handle);
        if (click_shows(view))
          show_window(ctx);
        else
          hide_to_tray(ctx);
        break;
      }
      case T::AddUrl:
        run(Cmd(K::AddUrl), std::nullopt, ctx);
        break;
      case T::Batch:
        run(Cmd(K::Batch), std::nullopt, ctx);
        break;
      case T::BatchClipboard:
        run(Cmd(K::BatchClipboard), std::nullopt, ctx);
        break;
      case T::LimiterOn:
        run(Cmd(K::LimiterOn), std::nullopt, ctx);
        break;
      case T::LimiterOff:
        run(Cmd(K::LimiterOff), std::nullopt, ctx);
        break;
      case T::Scheduler:
        run(Cmd(K::Scheduler), std::nullopt, ctx);
        break;
      case T::StartQueue:
        run(Cmd::at(K::StartQueue, 0), std::nullopt, ctx);
        break;
      case T::StopQueue:
        run(Cmd::at(K::StopQueue, 0), std::nullopt, ctx);
        break;
      case T::Options:
        run(Cmd(K::Options), std::nullopt, ctx);
        break;
      case T::Exit:
        run(Cmd(K::Exit), std::nullopt, ctx);
        break;
      case T::ShowDownload:
        open_item(c.download);
        break;
    }
  }
}

// Runs the steps of one pass in a fixed order: the icon is made before the steps that use it, and
// the wait at login is settled before the rescue, which can then act in the same pass.
void App::tray(tk::Context& ctx) {
  const auto now = Clock::now();
  make_tray_icon(ctx);
  tray_hotkey(ctx);
  if (main_window.tray_icon) tray_menu_state(now);
  settle_at_login(ctx, now);
  tray_rescue(ctx, now);
  // Noted before the commands run, so a click handled in this pass is judged by the latest focus.
  if (main_viewport(ctx).info().focused == true) main_window.last_focus = now;
  if (main_window.tray_icon) tray_commands(ctx, now);
  // The close itself is turned down or let through in the UI pass, where the toolkit reports it.
  if (main_window.restoring && !main_viewport(ctx).info().minimized) main_window.restoring = false;
  // Worked out anew on every pass, so a changed setting, a quit under way or a lost icon turns it
  // off at once.
  main_window.minimize.to_tray = main_window.tray_icon && list.settings.minimize_to_tray &&
                                 !frames.quitting && !main_window.restoring &&
                                 tray_icon_now() != ptray::Icon::Gone;
  // The request is cleared whether or not it is acted on, so it cannot take effect later. For a
  // window already hidden it is ignored, which keeps the trim delays from starting again.
  if (std::exchange(main_window.minimize.asked, false) && !main_window.window_hidden) {
    log().info("minimized to the notification area");
    main_window.window_hidden = true;
    start_trimming();
  }
  if (!main_window.window_hidden) return;
  // A hidden window may have nothing else to cause a pass, and both the trimming and the rescue
  // need passes to notice that their time has come.
  ctx.request_repaint(tk::Context::root_id(), 1s);
  if (main_window.next_trim && now >= *main_window.next_trim) {
    // Cannot fail here, so nothing is logged.
    jvr_platform::trim_memory();
    // Counted before the next delay is chosen: after the first trim the count is 1, which gives
    // 118 seconds.
    ++main_window.trims;
    main_window.next_trim = now + app::next_trim(main_window.trims);
  }
}

}  // namespace skerrydownloadmanager::app
