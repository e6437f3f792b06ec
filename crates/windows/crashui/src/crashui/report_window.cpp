// The crash report window each frame: its one-time steps, the program's liveness, the body
// and what its five buttons do.
#include <chrono>
#include <thread>

#include "jvr_platform/process.hpp"
#include "log.hpp"
#include "skerrydownloadmanager/crashui/monitor.hpp"
#include "skerrydownloadmanager/crashui/report_window.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/frames.hpp"
#include "skerrydownloadmanager/dialogs/open_file.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/launch/launch.hpp"
#include "skerrydownloadmanager/root/clipboard.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"
#include "skerrydownloadmanager/scale/scale.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/themeicons/paint.hpp"
#include "skerrydownloadmanager/win32/foreground.hpp"
#include "skerrydownloadmanager/win32/system.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/links.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::crashui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using jvr_crash::protocol::Kind;
using palette::Role;
using winui::ButtonKind;

// The design size in unscaled units. window_options multiplies the same two numbers by the zoom,
// so a change here needs the same change there.
constexpr tk::Vec2 kContent{620, 540};
// The pause between ending a frozen program and starting the new copy.
constexpr auto kBeforeRestart = 500ms;

// Two threads meet here. The "crash report" thread writes its results into `cell_` and asks for a
// frame. The window's thread copies them under the lock, draws from the copy and acts on clicks.
// Monitor events are a separate path: `ui` drains them itself, and a dump or an end that comes
// later is reported on another thread without changing the report on show.
class ReportWindow final : public tk::App {
 public:
  // `in_` is declared before `answered_again_` and so is filled first: the notes must be read from
  // it, as the parameter has been moved from by then. The thread gets copies of the notes and
  // paths because the window goes on using its own, and it shares ownership of the cell, which
  // therefore outlives the window if the thread is still at work.
  ReportWindow(tk::Context& ctx, Incident incident)
      : in_(std::move(incident)),
        cell_(std::make_shared<SharedCell>()),
        answered_again_(in_.notes.answered_again) {
    prepare(cell_, ctx.repaint_handle(), in_.notes, in_.data, in_.dump, in_.kind);
  }

  void ui(tk::Ui& ui) override {
    // The exchange returns the old value, so this block runs in the first frame only.
    if (!std::exchange(opened_, true)) {
      log().info("window opened: crash-report");
      ui.command(tk::cmd::WindowTheme{theme::dark()});
    }
    // The outer rectangle may not be known in the first frames. The fit waits for it and is then
    // done once.
    if (!fitted_ && ui.info().outer_rect) {
      scale::fit_window(ui, 120, 120, kContent);
      fitted_ = true;
    }
    // Tried again each frame until it reports success.
    if (!caption_set_) caption_set_ = win32::caption_dark(ui, theme::dark());
    // Empties the queue in each frame, so several events that came between two frames are handled
    // together and in order.
    while (auto event = in_.events.try_recv()) {
      // Only the first such event is logged. From then on the heading says the freeze lasted a
      // while, and the button that ends the program is gone.
      if (std::holds_alternative<jvr_crash::monitor::AnswersAgain>(*event) &&
          !std::exchange(answered_again_, true)) {
        log().info("crash report: JVR answers again; it is no longer offered to end it");
      }
      // A frozen program goes on: what befalls it while this window is open is reported too,
      // its end as well unless it handed that to a fresh monitor (which marks this one closing).
      if (auto* gone = std::get_if<jvr_crash::monitor::Gone>(&*event)) {
        // An end is reported only after a freeze, and only with a session in its notes. Once a
        // dump has come from the same program, that dump's report covers the end: a dump followed
        // by Gone gives one later report, not two.
        if (in_.kind == Kind::Freeze && !later_dump_ && !gone->closing && gone->notes.session)
          report_later({std::move(gone->notes), Kind::Exit, std::nullopt}, in_.data);
      } else if (auto later = jvr_crash::monitor::dump_incident(std::move(*event))) {
        // Set before the next event is read, so a Gone waiting in the same queue already sees it.
        later_dump_ = true;
        report_later(std::move(*later), in_.data);
      }
    }
    // The program's liveness and the background's results show without any input.
    ui.request_repaint(1s);

    // Until the window's inner size is known, the design size stands in for it.
    const tk::Vec2 size = ui.info().inner_rect ? tk::Vec2{ui.info().inner_rect->width(),
                                                          ui.info().inner_rect->height()}
                                               : kContent;
    const tk::Rect area{{0, 0}, {size.x, size.y}};
    winui::solid(ui, area, theme::colors()[Role::window]);
    dialogs::pane(ui, tk::Id::of("crash-report"), area, kContent,
                  [&](tk::Pos2 at) { body(ui, at); });
  }

  void frame_done(tk::Context& ctx) override {
    if (offscreen()) win32::keep_from_foreground(ctx);
  }

 private:
  // Draws one frame from a single snapshot: the liveness and the shared state are read once at the
  // top, and the heading, status line and buttons all use the same values.
  void body(tk::Ui& ui, tk::Pos2 corner) {
    const bool app_alive = alive(in_.parent);
    Shared now;
    {
      // The lock is held for the copy alone. Drawing under it would make the background thread
      // wait, and reading the cell piece by piece could mix two of its steps.
      const std::lock_guard guard(cell_->lock);
      now = cell_->shared;
    }
    const palette::Palette& colours = theme::colors();
    const auto mirrored = winui::Surface::enter_if(i18n::rtl(), corner.x, corner.x + kContent.x);
    winui::Painter p = dialogs::body::painter(ui, corner, kContent.x);
    // Takes the edges of a box in design units and turns them into a position and size: 16, 124,
    // 604, 182 becomes a box of 588 x 58 at 16, 124.
    auto at = [&](float left, float top, float right, float bottom) {
      return dialogs::body::at(corner, kContent.x, left, top, right - left, bottom - top);
    };

    // Made in the first frame drawn, since it needs the toolkit's context, and kept for the later
    // ones.
    if (!images_) images_ = std::make_unique<tk::Images>(ui.context());
    themeicons::paint_image(ui, *images_, winui::kAppPicture32, winui::app_picture_32(),
                            at(16, 16, 48, 48));

    const std::string_view head = i18n::t(heading(in_.kind, app_alive, answered_again_));
    const tk::Rect head_rect = winui::text_font(p, winui::tahoma_bold(), corner.x + 60,
                                                corner.y + 30, head, colours[Role::text]);
    winui::readable(ui, head_rect, "crash-heading", head);
    // A build without a site has no form to send to: the window says where the report goes.
    winui::paragraph(
        p, corner.x + 60, corner.y + 50,
        in_.site.empty()
            ? i18n::t("A report was saved; you can read everything it holds below. This build has "
                      "no web site to send it to: Open folder shows its file, to give to whoever "
                      "gave you this build.")
            : i18n::t("A report was saved. Sending it to the developers on GitHub helps them fix "
                      "this; you can read everything it holds below first. Nothing is sent by "
                      "itself: Send opens the report form in your browser, filled in, for you to "
                      "check and submit."),
        colours[Role::text], corner.x + 604, 15);

    winui::text(p, corner.x + 16, corner.y + 118,
                i18n::t("What were you doing when it happened? (optional)"), colours[Role::text]);
    winui::multiline_light(ui, at(16, 124, 604, 182), what_, "crash-what", true);

    winui::text(p, corner.x + 16, corner.y + 202, i18n::t("The report"), colours[Role::text]);
    winui::field_frame(p, at(16, 208, 604, 434), winui::kFieldReadOnly);
    if (now.made) {
      winui::readable(ui, at(18, 210, 602, 432), "crash-report-text", now.made->text);
      winui::scroll_text(ui, tk::Id::of("crash-report-text"), at(18, 210, 602, 432), now.made->text,
                         colours[Role::text], 14);
    } else {
      const std::string_view reading = i18n::t("Reading the crash data…");
      const tk::Rect r =
          winui::text(p, corner.x + 24, corner.y + 226, reading, colours[Role::text_muted]);
      winui::readable(ui, r, "crash-reading", reading);
    }

    // What the user last did comes before the background's progress.
    const std::optional<std::string> line = message_ ? message_ : status(now);
    if (line) {
      const winui::Fitted fitted = winui::text_fit(p, corner.x + 16, corner.y + 452, *line,
                                                   colours[Role::text], corner.x + 604);
      winui::readable(ui, fitted.rect, "crash-status", *line);
      // A line too long for the window is cut, and its whole text then shows on hover.
      if (fitted.cut) winui::full_on_hover(ui, fitted.rect, "crash-status", *line);
    }
    // With an error code, `exists` reports a failure as false instead of throwing. The check is
    // made in each frame, so the box goes away if the dump's file does.
    std::error_code ec;
    if (now.made && now.made->dump && fs::exists(*now.made->dump, ec))
      winui::checkbox_light_until(ui, corner.x + 16, corner.y + 462, attach_,
                                  "Also attach the crash data (.dmp): it may hold addresses, "
                                  "cookies and passwords",
                                  true);

    buttons(ui, corner, now, app_alive);
  }

  // Lays out and draws the row first, collects the clicks, and then acts on them with the same
  // snapshot the frame was drawn from.
  void buttons(tk::Ui& ui, tk::Pos2 corner, const Shared& now, bool app_alive) {
    const bool ready = now.made.has_value();
    // True only for a program that is frozen now. A freeze with the program alive gives "End and
    // restart JVR". Once it answers again this turns false, and as the program still runs, the
    // button is not drawn at all. When the program has ended, the plain "Restart JVR" stands
    // there.
    const bool ends_first = app_alive && in_.kind == Kind::Freeze && !answered_again_;
    // Label, left edge and width in design units. The buttons stand 6 apart: 16 + 170 + 6 = 192,
    // and so on up to 542 + 62 = 604, which leaves 16 at the right. The code below picks buttons
    // by index, so their order matters.
    const winui::DesignedButton row[] = {
        {now.found ? "Open the reported issue" : "Send on GitHub", 16, 170},
        {"Copy report", 192, 110},
        {"Open folder", 308, 110},
        {ends_first ? "End and restart JVR" : "Restart JVR", 424, 112},
        {"Close", 542, 62},
    };
    const std::vector<winui::Placed> placed = winui::button_row(ui.context(), row, 6, 16, 260);
    auto button = [&](std::size_t i, ButtonKind kind) {
      return winui::button(
          ui, dialogs::body::at(corner, kContent.x, placed[i].x, 500, placed[i].width, 25),
          row[i].label, kind, false, false, 0);
    };
    // A problem that is already reported has its own address to open, so the missing site is a
    // reason only while no issue was found.
    const std::optional<std::string_view> no_form =
        in_.site.empty() && !now.found
            ? std::optional<std::string_view>(i18n::t(
                  "This build has no web site to send the report to: give the report's file "
                  "(Open folder) to whoever gave you this build."))
            : std::nullopt;
    const bool send =
        winui::button_or_reason(
            ui, dialogs::body::at(corner, kContent.x, placed[0].x, 500, placed[0].width, 25),
            row[0].label, ready ? ButtonKind::default_ : ButtonKind::disabled, no_form)
            .clicked;
    const bool copy = button(1, ready ? ButtonKind::normal : ButtonKind::disabled).clicked;
    const bool folder = button(2, ButtonKind::normal).clicked;
    // While the program runs on, there is nothing to restart.
    const bool restart = (!app_alive || ends_first) && button(3, ButtonKind::normal).clicked;
    const bool close = button(4, ButtonKind::normal).clicked;

    // `made` may be dereferenced only past this check, and send_report relies on it too.
    if (ready) {
      const jvr_crash::report::Made& made = *now.made;
      if (send) send_report(ui, now);
      if (copy) {
        to_clipboard(ui, full_text(what_, made.text));
        message_ = i18n::t("The report is on your clipboard.");
      }
      if (folder) dialogs::show_download_in_folder(made.path, false);
      if (restart) {
        // The frozen program is ended before the new copy starts, so that the two don't run side
        // by side. The pause is on the window's own thread, which draws nothing meanwhile.
        if (ends_first) {
          win32::end_process(in_.parent);
          std::this_thread::sleep_for(kBeforeRestart);
        }
        // The monitor is itself a copy of the program, so its own executable is the one to start.
        if (const auto exe = jvr_platform::current_exe())
          (void)jvr_platform::start_detached({exe->string()});
        ui.command(tk::cmd::Close{});
      }
    }
    if (close) ui.command(tk::cmd::Close{});
  }

  // Needs `now.made`. For a known issue the report travels by clipboard, to be pasted as a
  // comment. Otherwise the form opens in the browser and the folder with the report's file opens
  // for dragging it in.
  void send_report(tk::Ui& ui, const Shared& now) {
    const jvr_crash::report::Made& made = *now.made;
    if (now.found) {
      to_clipboard(ui, full_text(what_, made.text));
      launch::open(now.found->url);
      message_ = i18n::t("The report is on your clipboard: paste it in a comment on the issue.");
    } else {
      launch::open(jvr_crash::github::new_issue_url(in_.site));
      dialogs::show_download_in_folder(made.path, false);
      message_ = i18n::t(
          "The form opened in your browser. Drag the report's file (and the .dmp, if you chose "
          "to) into it, then submit.");
    }
    // The dump may hold addresses, cookies and passwords: its folder opens only when asked.
    if (attach_ && made.dump) dialogs::show_download_in_folder(*made.dump, false);
    log().info("crash report sent to the browser ({})", made.signature);
  }

  // Only the text that write_clipboard hands back, if any, goes on to the toolkit's clipboard.
  static void to_clipboard(tk::Ui& ui, std::string text) {
    if (auto shown = write_clipboard(offscreen(), std::move(text))) ui.copy_text(*shown);
  }

  // Kept whole for the window's life: the receiver is read each frame, and the parent's id serves
  // both the liveness check and ending the program.
  Incident in_;
  std::shared_ptr<SharedCell> cell_;
  // The note as typed; full_text trims it when the report is copied.
  std::string what_;
  // Set by Copy and Send and never cleared, so from the first such click it stands in place of the
  // background's status.
  std::optional<std::string> message_;
  // Off until the user ticks the box, which is shown only while there is a dump on disk.
  bool attach_ = false;
  // Starts from the notes, as the program may have recovered before the window opened, and goes
  // only from false to true.
  bool answered_again_ = false;
  bool later_dump_ = false;
  std::unique_ptr<tk::Images> images_;
  // Each one-time step has its own flag, because they can succeed in different frames.
  bool opened_ = false;
  bool caption_set_ = false;
  bool fitted_ = false;
};

}  // namespace

std::unique_ptr<tk::App> report_window(tk::CreationContext& cc, Incident incident) {
  return std::make_unique<ReportWindow>(cc.context, std::move(incident));
}

}  // namespace skerrydownloadmanager::crashui
