// The "Helpers" window: one row per helper with the copy it uses, a picked program checked on a
// thread of its own, and the own copy fetched on the runtime.
#include "skerrydownloadmanager/helpers/programs.hpp"

#include <asio/strand.hpp>

#include <thread>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_tools/chosen.hpp"
#include "jvr_tools/ffmpeg.hpp"
#include "jvr_tools/gallery.hpp"
#include "jvr_tools/gallery_install.hpp"
#include "jvr_tools/install.hpp"
#include "jvr_tools/keys.hpp"
#include "kiln_i18n/bidi.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_tasks/spawn.hpp"
#include "kiln_tasks/thread.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/errors/errors.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/settings/network.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/pick.hpp"
#include "skerrydownloadmanager/winui/structure.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::helpers {
namespace {

using jvr_tools::Kind;
using palette::Role;
namespace body = dialogs::body;

// The order is shared: a row's number in body() is also its index in `installed`, which look()
// fills in this same order. Change both together.
constexpr std::array<Kind, 3> kKinds{Kind::Ytdlp, Kind::Ffmpeg, Kind::GalleryDl};

// One key per helper keeps the three file choices apart. body() starts a pick under it and show()
// collects it under it.
std::string pick_key(Kind kind) {
  return "helper-" + std::string(jvr_tools::program_name(kind));
}

// Every worker ends here. The outer optional of `done` becomes set even when `failure` is empty,
// and that is how success differs from still running.
void settle(const std::shared_ptr<Answer>& answer, std::optional<std::string> failure,
            const tk::RepaintHandle& repaint) {
  {
    std::lock_guard hold(answer->lock);
    answer->done = std::move(failure);
  }
  repaint.request();
}

// A worker that throws, or gets no thread, settles with the fault's sentence.
auto settles_fault(std::shared_ptr<Answer> answer, tk::RepaintHandle repaint) {
  // Holds its own references, so it can still settle the answer after the window has let go of it.
  return
      [answer = std::move(answer), repaint = std::move(repaint)](const kiln_tasks::Fault& fault) {
        jvr_crash::logs::log_fault(fault);
        settle(answer, fault.text(), repaint);
      };
}

// Takes its parameters by value, as the coroutine runs on after install_own() has returned.
asio::awaitable<void> fetch_own(Kind kind, std::filesystem::path dir,
                                std::shared_ptr<Answer> answer, tk::RepaintHandle repaint) {
  // Empty only until one of the two branches has run; both assign it, so reading `*got` below is
  // valid.
  std::optional<std::expected<jvr_tools::Installed, jvr_tools::Error>> got;
  // One awaited install per branch: GCC 12 miscompiles co_await inside a conditional expression.
  if (kind == Kind::GalleryDl)
    got = co_await jvr_tools::gallery::install_latest(dir, settings::own_net());
  else
    got = co_await jvr_tools::install_latest(dir, settings::own_net());
  settle(answer, *got ? std::nullopt : std::optional(errors::tools(got->error())), repaint);
}

// Three results: nothing while no work exists or it still runs, a set but empty inner value for
// success, and a sentence for failure. Emptying `done` means an end is reported once.
std::optional<std::optional<std::string>> take(
    const std::optional<std::pair<Kind, std::shared_ptr<Answer>>>& work) {
  if (!work) return std::nullopt;
  std::lock_guard hold(work->second->lock);
  return std::exchange(work->second->done, std::nullopt);
}

}  // namespace

Programs Programs::make() {
  Programs p;
  p.dir = jvr_tools::tools_dir();
  p.look();
  return p;
}

// Reads all three helpers again, in the order of kKinds. Without a tools folder the rows stay
// empty and show as not installed.
void Programs::look() {
  if (!dir) return;
  installed = {jvr_tools::installed(*dir), jvr_tools::ffmpeg::installed(*dir),
               jvr_tools::gallery::installed(*dir)};
}

// Fetches the own copy of yt-dlp or gallery-dl and returns at once; show() picks up the end.
// Without a folder or runtime, and for ffmpeg, it does nothing. Call it only while no install is
// pending, because a new one replaces the slot being watched; body() sees to that by disabling its
// button.
void Programs::install_own(Kind kind, tk::Ui& ui,
                           const std::shared_ptr<jvr_engine::rt::Runtime>& runtime) {
  if (!dir || !runtime || kind == Kind::Ffmpeg) return;
  auto answer = std::make_shared<Answer>();
  kiln_tasks::spawn(asio::make_strand(runtime->context()), "helper install",
                    fetch_own(kind, *dir, answer, ui.context().repaint_handle()),
                    settles_fault(answer, ui.context().repaint_handle()));
  // Moved only now, after the task and the fault handler have received their copies; moving it
  // earlier would hand them an empty pointer.
  installing.emplace(kind, std::move(answer));
  error.reset();
}

// One frame of the window. Ended work is taken first, so the rows drawn below already show what
// look() has just read.
bool Programs::show(tk::Ui& main, const std::shared_ptr<jvr_engine::rt::Runtime>& runtime) {
  if (auto done = take(checking)) {
    // A success carries an empty sentence, so this also clears an older error.
    error = *done;
    checking.reset();
    look();
  }
  if (auto done = take(installing)) {
    error = *done;
    installing.reset();
    look();
  }
  for (const Kind kind : kKinds) {
    auto path = winui::picked(main, pick_key(kind));
    // Having no pick is the usual case, as each helper is asked in every frame.
    if (!path || !dir) continue;
    auto answer = std::make_shared<Answer>();
    // The thread copies the folder, path and answer and doesn't touch `this`, because the caller
    // may destroy this object while the program is still being checked.
    kiln_tasks::start_detached(
        "helper choice", settles_fault(answer, main.context().repaint_handle()),
        [dir = *dir, kind, path = *path, answer, repaint = main.context().repaint_handle()] {
          auto chosen = jvr_tools::chosen::choose(dir, kind, path);
          settle(answer, chosen ? std::nullopt : std::optional(errors::tools(chosen.error())),
                 repaint);
        });
    checking.emplace(kind, std::move(answer));
    error.reset();
  }
  const auto shown = dialogs::window<dialogs::Nothing>(
      main, "video-helpers", std::string(i18n::t("Helpers")), {500, 292}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) -> dialogs::Outcome<dialogs::Nothing> {
        if (body(ui, width, corner, runtime)) return dialogs::Closed{};
        return dialogs::Open{};
      });
  return !dialogs::is_open(shown);
}

bool Programs::body(tk::Ui& ui, float width, tk::Pos2 corner,
                    const std::shared_ptr<jvr_engine::rt::Runtime>& runtime) {
  const auto& colours = theme::colors();
  winui::Painter p = body::painter(ui, corner, width);
  auto at = [&](float x, float y, float w, float h) { return body::at(corner, width, x, y, w, h); };
  auto x_of = [&](float x) { return at(x, 0, 0, 0).min.x; };
  // One piece of work blocks the buttons of all three rows, as there is a single slot each for a
  // check and an install.
  const bool busy = checking || installing;
  for (std::size_t row = 0; row < kKinds.size(); ++row) {
    const Kind kind = kKinds[row];
    // Rows are 78 apart, at 10, 88 and 166. The last one's buttons end at 227, which leaves room
    // for the error at 250 and Close at 262.
    const float y = 10 + 78 * float(row);
    const std::string_view name = jvr_tools::program_name(kind);
    winui::text_font(p, winui::tahoma_bold(), x_of(11), corner.y + y + 13, name,
                     colours[Role::text]);
    const auto& now = installed[row];
    const auto chosen = dir ? jvr_tools::chosen::chosen(*dir, kind) : std::nullopt;
    std::string status;
    // The cases run from the most pressing to the plainest: running work hides what is installed,
    // and a chosen gallery-dl that is too old is named before the "not found" texts, even if
    // look() found no usable copy.
    if (installing && installing->first == kind) {
      status = i18n::t("Downloading the program's own copy...");
    } else if (checking && checking->first == kind) {
      status = i18n::t("Checking the program...");
    } else if (kind == Kind::GalleryDl && chosen && jvr_tools::gallery::too_old(chosen->version)) {
      status = kiln_i18n::fill(
          i18n::t("Your own program ({version}) is too old: JVR needs {oldest} or newer"),
          {{"version", chosen->version}, {"oldest", std::string(jvr_tools::gallery::kOldest)}});
    } else if (!now && kind == Kind::GalleryDl && !jvr_tools::gallery_dl_installable()) {
      status =
          i18n::t("Not found: this build cannot install gallery-dl; a gallery-dl on PATH is used");
    } else if (!now) {
      status = i18n::t("Not installed yet");
    } else if (chosen) {
      // The path is wrapped on its own so that its direction holds inside a translation written
      // from right to left.
      status = kiln_i18n::fill(i18n::t("Your own program: {path} ({version})"),
                               {{"path", kiln_i18n::wrap(kiln_i18n::kLri, now->exe.string())},
                                {"version", now->version}});
    } else if (now->version == jvr_tools::kSystemVersion) {
      status = kiln_i18n::fill(i18n::t("Your system's: {path}"),
                               {{"path", kiln_i18n::wrap(kiln_i18n::kLri, now->exe.string())}});
    } else {
      status = kiln_i18n::fill(i18n::t("Skerry Download Manager's own copy, version {version}"),
                               {{"version", now->version}});
    }
    const tk::Rect drawn =
        winui::fit(p, x_of(11), corner.y + y + 31, status, colours[Role::text_muted], x_of(489),
                   "helper" + std::to_string(row));
    winui::readable(ui, drawn, "helper" + std::to_string(row), status);
    // Only a chosen program can be let go of where no own copy can be installed.
    const bool installable = kind != Kind::GalleryDl || jvr_tools::gallery_dl_installable();
    // True when there is something to go back from: a chosen program, or a system copy of yt-dlp
    // or gallery-dl that an own copy can replace. A system ffmpeg that wasn't chosen gives false,
    // and so does an own copy already in use.
    const bool own_of_user = chosen || (installable && kind != Kind::Ffmpeg && now &&
                                        now->version == jvr_tools::kSystemVersion);
    const auto kind_of = [](bool on) {
      return on ? winui::ButtonKind::normal : winui::ButtonKind::disabled;
    };
    if (winui::button(ui, at(11, y + 40, 180, 21), "Use another program...", kind_of(!busy), false,
                      false, 0)
            .clicked) {
      winui::PickRequest request{
          .kind = winui::PickKind::open_file,
          .title = kiln_i18n::fill(i18n::t("Choose {name}"), {{"name", std::string(name)}})};
      // Only opens the choice; show() collects the path in a later frame and has it checked.
      winui::start_pick(ui, pick_key(kind), winui::job_of(std::move(request)));
    }
    if (winui::button(ui, at(199, y + 40, 180, 21), "Use the program's own copy",
                      kind_of(!busy && own_of_user), false, false, 0)
            .clicked &&
        dir) {
      // The button does one of two things. A chosen program is forgotten at once and the rows are
      // read again, which may bring back an earlier copy without a download; with no choice to
      // forget, the own copy is fetched.
      if (chosen) {
        auto forgot = jvr_tools::chosen::forget(*dir, kind);
        error = forgot ? std::nullopt : std::optional(errors::tools(forgot.error()));
        look();
      } else {
        install_own(kind, ui, runtime);
      }
    }
    // Lines are drawn between the rows only, so there is none after the third.
    if (row < 2) winui::etched_h(p, x_of(11), corner.y + y + 70, 478);
  }
  if (error) {
    const tk::Rect drawn = winui::fit(p, x_of(11), corner.y + 250, *error, colours[Role::error],
                                      x_of(489), "helper-error");
    winui::readable(ui, drawn, "helper-error", *error);
  }
  // Closing doesn't wait for a running check or install; their threads and tasks hold what they
  // need themselves.
  const bool close =
      winui::button(ui, at(416, 262, 73, 21), "Close", winui::ButtonKind::default_, false, false, 0)
          .clicked;
  return close || body::take_key(ui, tk::Key::Escape, true) ||
         body::take_key(ui, tk::Key::Enter, false);
}

}  // namespace skerrydownloadmanager::helpers
