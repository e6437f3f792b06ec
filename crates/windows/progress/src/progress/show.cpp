// The progress window's frame each frame: title, glide, size, place, the drawn title bar with
// its buttons, the body, repaint pacing, the native frame and the theme, and the result.
#include <algorithm>
#include <array>
#include <cmath>

#include "jvr_engine/download/snapshot.hpp"
#include "jvr_platform/x11_frame.hpp"
#include "jvr_toolkit/text/layer.hpp"
#include "skerrydownloadmanager/chrome/popup.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/frames.hpp"
#include "skerrydownloadmanager/dialogs/place.hpp"
#include "skerrydownloadmanager/dialogs/upkeep.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/progress/progress.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace skerrydownloadmanager::progress {
namespace {

using Fingerprint = std::array<float, 2>;
constexpr float kWidth = 548;
constexpr float kShort = 269;
constexpr float kTall = 440;
constexpr float kTorrentTall = 446;
// Width of the bar in points, used to turn a rate into pixels per second.
constexpr double kBarColumns = 511;
constexpr double kQuarter = 0.25;
constexpr int kEarlyFrames = 10;

bool closing(const Action& a) {
  return std::holds_alternative<action::Close>(a) || std::holds_alternative<action::Cancel>(a) ||
         std::holds_alternative<action::Hide>(a);
}

// Here done is an offset in the file, like start, so a length is their difference; the test keeps
// an untouched segment from wrapping below zero. Without segments, one piece from 0 stands for all
// bytes so far.
std::vector<std::pair<std::uint64_t, std::uint64_t>> pieces_of(
    const model::Item& item, const jvr_engine::download::Snapshot* snapshot) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> pieces;
  if (snapshot)
    for (const auto& s : snapshot->segments)
      pieces.emplace_back(s.start, s.done > s.start ? s.done - s.start : 0);
  if (pieces.empty()) pieces.emplace_back(0, item.downloaded);
  return pieces;
}

}  // namespace

Action Progress::show(tk::Ui& main, const model::Item& item) {
  const jvr_engine::download::Snapshot* snapshot = item.last_snapshot.get();
  const bool complete = item.status == model::Status::Complete;
  const Glide::Shown shown =
      glide.step(main.time(), item.downloaded, pieces_of(item, snapshot), complete);
  shown_pieces = shown.pieces;
  std::optional<double> fraction = item.fraction();
  // The bar follows the glided total but may not pass the item's own fraction: a glided 30 of 100
  // against a true 0.32 gives 0.30.
  if (fraction && item.size && *item.size > 0)
    fraction = std::min(std::clamp(shown.total / double(*item.size), 0.0, 1.0), *fraction);

  const std::string title = window_title(item);
  const bool drawn = theme::current().controls.caption != palette::CaptionStyle::system;
  const float caption = drawn ? dialogs::kCaptionHeight : 0;
  const float body_h = !details_shown ? kShort : item.torrent ? kTorrentTall : kTall;
  const tk::Vec2 size = dialogs::shown_size(main, {kWidth, body_h + caption});
  const tk::Id vp = tk::Id::of("progress", id);
  const tk::Id key = tk::Id::of("progress-pos", id);
  tk::Context& ctx = main.context();
  const std::uint64_t pass = main.pass_number();
  if (dialogs::window_was_gone(ctx.memory(), dialogs::record_key(key, "window-pass"), pass))
    dialogs::forget_window(ctx, vp, key);

  tk::ViewportBuilder b = tk::window_builder();
  b.title = i18n::os_text(title);
  b.inner_size = size;
  b.visible = false;
  b.resizable = true;
  b.decorations = !drawn;
  if (tk::offscreen()) {
    b.activate_on_show = false;
    b.taskbar = false;
  }
  // The height asked for is that of open details even when they are shut, so opening them does not
  // alter the request.
  b.position = dialogs::place(main, key, {kWidth, kTall + caption});

  // Cleared as it is read, so one request raises the window once and not on each frame.
  const bool raise_now = std::exchange(raise, false);
  Action result = main.show_viewport_immediate(vp, b, [&](tk::Ui& w) -> Action {
    const palette::Palette& colours = theme::colors();
    if (raise_now) dialogs::raise(w, vp);
    const bool hides = tray_button && minimize_hides;
    // A window minimised by other means than its drawn button becomes a hide as well, and nothing
    // more is drawn for it.
    if (hides && w.info().minimized) return action::Hide{};
    // Read early but applied after the body, so that closing the window outranks whatever the body
    // asked for.
    const bool close_asked = dialogs::close_requested(w);
    winui::solid(w, {{0, 0}, size}, colours[palette::Role::window]);
    auto mirrored = winui::Surface::enter_if(winui::interface_language().rtl, 0, size.x);
    Action out = action::None{};
    if (drawn) {
      std::vector<dialogs::TitleButtonSlot> buttons{{dialogs::TitleButton::close, true},
                                                    {dialogs::TitleButton::maximize, false},
                                                    {dialogs::TitleButton::minimize, true}};
      if (tray_button) buttons.push_back({dialogs::TitleButton::hide, true});
      // The handle is recorded further down once the thin frame has been applied; until then this
      // is false.
      const bool known =
          w.memory().get<std::uintptr_t>(dialogs::record_key(key, "hwnd")).has_value();
      const auto clicked = dialogs::drawn_title(w, 0, 0, size.x, title, buttons, known);
      if (clicked == dialogs::TitleButton::close) out = action::Close{};
      if (clicked == dialogs::TitleButton::hide) out = action::Hide{};
      if (clicked == dialogs::TitleButton::minimize) {
        if (hides)
          out = action::Hide{};
        else
          dialogs::minimize(w);
      }
      if (win32::window_menu(w, {.minimize_box = true}) == win32::WindowCommand::close)
        out = action::Close{};
    }
    // A window the screen cannot hold whole scrolls its content.
    Action body_out = action::None{};
    dialogs::pane(w, key, {{0, caption}, size}, {kWidth, body_h},
                  [&](tk::Pos2 at) { body_out = body(w, at.x, at.y, item, snapshot, fraction); });
    // Later sources win: the body's action replaces a title button's, Escape counts if nothing was
    // asked, and a requested close replaces them all.
    if (!is_none(body_out)) out = std::move(body_out);
    if (is_none(out) && dialogs::body::take_key(w, tk::Key::Escape, false)) out = action::Close{};
    if (close_asked) out = action::Close{};
    chrome::tell_screen_readers(w);

    // A limit typed and then left by a click elsewhere goes first; the click's action follows
    // in the next frame.
    if (!is_none(out) && (pending_limit || pending_upload)) {
      // One frame returns one action, so the click waits here while take_pending hands out the
      // limit. Closing with a freshly typed limit therefore returns the limit now and leaves Close
      // for a later frame; with out emptied, the window's records below are kept meanwhile.
      pending_action = std::move(out);
      out = action::None{};
    }
    if (is_none(out)) out = take_pending();

    // Letters drawn first in this window reach its picture a frame after they were made, and
    // the fallback fonts come later still: its first frames are drawn again.
    const tk::Id early = dialogs::record_key(key, "early-frames");
    const int drawn_frames = w.memory().get<int>(early).value_or(0);
    // Covers at least ten frames, and goes on past them until the text layer has settled.
    if (drawn_frames < kEarlyFrames || !tk::text::TextLayer::of(w.context()).settled()) {
      w.memory().set(early, drawn_frames + 1);
      w.request_repaint(std::chrono::milliseconds(100));
    }
    const bool rescaled = dialogs::follow_scale(w, key);
    // Repaints as often as the bar grows by a pixel.
    const bool running = item.live != nullptr;
    if (!w.info().minimized && running && item.size && *item.size > 0 && shown.rate > 0) {
      // At scale 1, a tenth of the file per second is 51.1 pixels, one each 0.0196 s, which is
      // held back to 0.04 s, or 0.08 s at the slow pace. At a thousandth per second a pixel takes
      // 1.96 s, more than a quarter second, and no repaint is asked for here. The rate test above
      // also keeps the division from zero.
      const double pixels =
          w.info().pixels_per_point * (shown.rate / double(*item.size)) * kBarColumns;
      const double interval = 1 / pixels;
      if (interval < kQuarter)
        w.request_repaint(
            std::chrono::duration<double>(std::max(interval, slow_pace ? 0.08 : 0.04)));
    }
    // The large offset makes a drawn frame differ from a system one of the same size, so switching
    // between them applies the frame again.
    const Fingerprint print{size.x, size.y + (drawn ? 1e6f : 0.f)};
    const tk::Id framed = dialogs::record_key(key, "framed");
    if (rescaled || w.memory().get<Fingerprint>(framed) != print) {
      if (drawn ? win32::thin_frame(w) : win32::dialog_frame(w, !colours.dark)) {
        // Recorded on success alone, so a frame that could not be applied is tried again the next
        // time round.
        w.memory().set(framed, print);
        if (drawn) w.memory().set(dialogs::record_key(key, "hwnd"), w.info().native_handle);
      }
    }
    if (tk::offscreen() && !w.memory().get<bool>(dialogs::record_key(key, "shown")))
      jvr_platform::x11::no_focus_on_map(w.info().native_handle);
    dialogs::keep_theme(w, key, title, colours.dark, !closing(out), pass);
    // With these records gone, a window opened again later has its frame applied afresh.
    if (closing(out)) {
      win32::forget_caption(ctx, vp);
      w.memory().remove(framed);
      w.memory().remove(dialogs::record_key(key, "hwnd"));
    }
    return out;
  });
  // Hide is left out, so a window that was hidden keeps its remembered place.
  if (std::holds_alternative<action::Close>(result) ||
      std::holds_alternative<action::Cancel>(result))
    dialogs::forget_place(ctx, key);
  return result;
}

}  // namespace skerrydownloadmanager::progress
