// The Help menu's windows in row 0 of the dialog pass: About, Check for updates, Keyboard
// shortcuts and Tell a friend.
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/help/help.hpp"
#include "skerrydownloadmanager/help/windows.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/root/clipboard.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"
#include "skerrydownloadmanager/settings/network.hpp"

namespace skerrydownloadmanager::app {
namespace {

// Picked at compile time from the target and handed to the updates window: 1 for 64-bit ARM, 2 for
// 32-bit x86, and 0 for any other target, x86-64 among them.
constexpr int kArchitecture =
#if defined(__aarch64__)
    1;
#elif defined(__i386__)
    2;
#else
    0;
#endif

}  // namespace

// Without a runtime no check can run, so the slot comes back already holding an error. The caller
// then meets it in updates_row as it would a check that failed.
std::shared_ptr<help::Slot> App::start_update_check() {
  if (!links.runtime) {
    auto slot = std::make_shared<help::Slot>();
    slot->result =
        std::unexpected(std::string(i18n::t("Skerry Download Manager hit an internal error")));
    return slot;
  }
  return help::check(*links.runtime, links.ctx ? links.ctx->repaint_handle() : tk::RepaintHandle{});
}

void App::help_windows_row(tk::Ui& ui) {
  tk::Context& ctx = ui.context();
  if (windows.about_open) {
    crash::window("about");
    if (!dialogs::is_open(help::About::show(ui))) {
      windows.about_open = false;
      ui.request_repaint();
    }
  }
  updates_row(ui);
  if (windows.shortcuts_open) {
    crash::window("shortcuts");
    if (!dialogs::is_open(help::Shortcuts::show(ui))) {
      windows.shortcuts_open = false;
      ui.request_repaint();
    }
  }
  if (windows.tell_friend) {
    crash::window("tell-a-friend");
    // The window gets its copy action as a callback. When write_clipboard hands nothing back, the
    // callback reports false; otherwise the text it returned goes to the toolkit's clipboard.
    const auto copy = [&](std::string text) {
      auto kept = write_clipboard(offscreen(), std::move(text));
      if (!kept) return false;
      ctx.copy_text(std::move(*kept));
      return true;
    };
    if (!dialogs::is_open(windows.tell_friend->show(ui, help::friend_message(), copy))) {
      windows.tell_friend.reset();
      ui.request_repaint();
    }
  }
}

void App::updates_row(tk::Ui& ui) {
  // A local copy for the window to work on. It is compared with the setting at the end, so the
  // list is marked dirty only when the value has changed.
  bool update_check = list.settings.update_check;
  if (windows.updates) {
    crash::window("updates");
    help::Updates& u = *windows.updates;
    if (u.running_check)
      if (auto result = u.running_check->take()) {
        // take gives nothing until the check has ended. The slot can be dropped here because
        // result already owns the answer, which is one of three: an error, a newer release, or up
        // to date.
        u.running_check.reset();
        if (!*result) {
          u.state = help::Updates::Error{result->error()};
        } else if ((*result)->newer) {
          u.state = *(*result)->newer;
        } else {
          u.state = help::Updates::UpToDate{};
        }
      }
    bool exit = false;
    if (u.running_job)
      if (auto outcome = u.running_job->take_outcome()) {
        // An error or true is kept in installed for the window to show. A successful outcome of
        // false means the program has to exit instead.
        u.running_job.reset();
        if (!*outcome) {
          u.installed = std::unexpected(outcome->error());
        } else if (**outcome) {
          u.installed = true;
        } else {
          exit = true;
        }
      }
    // While a job runs, the window is redrawn about every 100 ms, so its progress moves without
    // any input from the user.
    if (u.running_job) ui.request_repaint(std::chrono::milliseconds(100));
    const jvr_tools::update::Install::Kind kind = jvr_tools::update::Install::find().kind;
    help::UpdatesLinks links_for{
        update_check,
        [this] { return start_update_check(); },
        [this](update::JobRequest request) -> std::shared_ptr<update::Job> {
          // The network options are filled in here, replacing any the window put in the request.
          request.options = settings::own_net();
          return update::Job::start(std::move(request), *links.runtime,
                                    links.ctx ? links.ctx->repaint_handle() : tk::RepaintHandle{});
        },
        kind,
        kind == jvr_tools::update::Install::Kind::PackageManager,
        kArchitecture,
    };
    // Once the job has asked for the exit, the window is dropped without being drawn again.
    // Otherwise it may ask for the exit itself, by ending with Done holding true; a plain
    // dismissal only closes it.
    if (!exit) {
      const auto shown = help::show_updates(ui, u, links_for);
      if (!dialogs::is_open(shown)) {
        const auto* done = std::get_if<dialogs::Done<bool>>(&shown);
        exit = done && done->value;
        windows.updates.reset();
        ui.request_repaint();
      }
    } else {
      windows.updates.reset();
    }
    if (exit) run(Cmd(Cmd::Kind::Exit), std::nullopt, ui.context());
  }
  if (update_check != list.settings.update_check) {
    list.settings.update_check = update_check;
    links.list_dirty = true;
  }
}

}  // namespace skerrydownloadmanager::app
