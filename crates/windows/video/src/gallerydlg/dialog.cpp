// The gallery window: its check and install taken in each frame, its content, and the gallery
// download it hands back.
#include "skerrydownloadmanager/gallerydlg/dialog.hpp"

#include <asio/strand.hpp>

#include <algorithm>
#include <charconv>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_tools/gallery.hpp"
#include "jvr_tools/gallery_install.hpp"
#include "jvr_tools/gallery_job.hpp"
#include "jvr_tools/keys.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_tasks/spawn.hpp"
#include "kiln_tasks/thread.hpp"
#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/categories/paths.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/create_folder.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/errors/errors.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/settings/network.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/pick.hpp"
#include "skerrydownloadmanager/winui/spinner.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::gallerydlg {
namespace {

using palette::Role;
namespace body = dialogs::body;

// The window's key, also handed to ensure_folder, so that the folder question belongs to this
// window.
constexpr std::string_view kName = "gallery-page";

// Ties the two halves of the folder choice together: body() starts the pick under this key and
// asks for its result under the same key in the frames that follow.
constexpr std::string_view kFolderPick = "gallery-folder";

// Makes an owned copy, because the address is kept across frames and handed to a worker thread,
// while a view into `page` would change with the next key press.
std::string trimmed(std::string_view text) {
  return std::string(kiln_text::trim_unicode(text));
}

bool web(std::string_view text) {
  const auto url = jvr_engine::url::Url::parse(kiln_text::trim_unicode(text));
  return url && (url->scheme() == "http" || url->scheme() == "https");
}

// Runs on a detached thread, so everything it needs comes by value and the slot is shared: the
// window may be gone before the answer arrives. A bool means gallery-dl answered, a string means
// that asking it failed.
void check(jvr_tools::Installed program, std::string address, std::shared_ptr<Slot<bool>> slot,
           tk::RepaintHandle repaint) {
  std::variant<bool, std::string> answer = false;
  try {
    // This may block while the program is asked, which is why it doesn't run in the frame that
    // draws the window.
    auto can = jvr_tools::gallery::handles(program, address);
    if (can)
      answer = *can;
    else
      answer = can.error().message();
  } catch (const std::exception& e) {
    // Caught here, an exception becomes an ordinary answer. The slot has to be filled on every
    // path, since body() shows the spinner until take_answers() finds something in it.
    answer = std::string(e.what());
  }
  {
    // The lock covers only the hand-over and is released before the repaint is requested, so the
    // woken window doesn't wait for it.
    std::lock_guard hold(slot->lock);
    slot->answer = std::move(answer);
  }
  repaint.request();
}

// The parameters are values because a coroutine outlives the call that made it: references to the
// caller's locals would dangle after the first co_await.
asio::awaitable<void> install_task(std::filesystem::path tools,
                                   std::shared_ptr<Slot<jvr_tools::Installed>> slot,
                                   tk::RepaintHandle repaint) {
  // Starts on the string alternative only to have a value; both branches below replace it before
  // the slot is filled.
  std::variant<jvr_tools::Installed, std::string> answer = std::string();
  auto installed = co_await jvr_tools::gallery::install_latest(tools, settings::own_net());
  if (installed)
    answer = std::move(*installed);
  else
    answer = errors::tools_and_advice(installed.error(), "gallery-dl");
  {
    std::lock_guard hold(slot->lock);
    slot->answer = std::move(answer);
  }
  repaint.request();
}

// A worker that throws, or gets no thread, answers with the fault's sentence.
template <typename T>
auto gallery_fault_answer(std::shared_ptr<Slot<T>> slot, tk::RepaintHandle repaint) {
  // The handler owns its own references to the slot and the repaint handle, so it can run after
  // the starting frame has ended. Without an answer from here, a failed worker would leave its
  // spinner turning for good.
  return [slot = std::move(slot), repaint = std::move(repaint)](const kiln_tasks::Fault& fault) {
    jvr_crash::logs::log_fault(fault);
    {
      std::lock_guard hold(slot->lock);
      // Names the string alternative by type, so the same code serves the bool slot of the check
      // and the Installed slot of the install.
      slot->answer.emplace(std::in_place_type<std::string>, fault.text());
    }
    repaint.request();
  };
}

// Polls a worker without waiting for it. An empty result means that no work was started or that it
// hasn't finished. A finished answer is moved out and the slot emptied, so it is handled in one
// frame only.
template <typename T>
std::optional<std::variant<T, std::string>> take(const std::shared_ptr<Slot<T>>& slot) {
  if (!slot) return std::nullopt;
  std::lock_guard hold(slot->lock);
  return std::exchange(slot->answer, std::nullopt);
}

}  // namespace

GalleryDialog::GalleryDialog(const std::filesystem::path& save_to, std::string address)
    : page(std::move(address)), folder(model::display_path(save_to)) {}

// Runs at the start of a frame, before anything is drawn, so the window shows the new state at
// once. Dropping a slot's pointer is what marks its work as ended; body() tests those pointers to
// choose the status and to enable buttons.
void GalleryDialog::take_answers() {
  if (auto done = take(install)) {
    install.reset();
    // Makes body() look for gallery-dl again, after a failed install as well as after a successful
    // one.
    tool.reset();
    if (const auto* failed = std::get_if<std::string>(&*done))
      error = kiln_i18n::fill(i18n::t("{what} could not be installed: {error}"),
                              {{"what", "gallery-dl"}, {"error", *failed}});
  }
  if (auto done = take(checking)) {
    checking.reset();
    if (const bool* can = std::get_if<bool>(&*done)) {
      // The answer is filed under the address that was asked about, not the one in the field now.
      // If the user typed on meanwhile, body() sees that the two differ and starts another check.
      checked = std::pair{checking_for, *can};
    } else {
      error = std::get<std::string>(*done);
      // Remembers which address failed. Without it, body() would ask about the same address again
      // in the next frame, and go on doing so.
      failed_for = checking_for;
    }
  }
}

// Builds the download from the fields as they are now. It gives nothing only if the page doesn't
// parse, which show() treats as a closed window.
std::optional<GalleryAdd> GalleryDialog::result() const {
  auto url = jvr_engine::url::Url::parse(kiln_text::trim_unicode(page));
  if (!url) return std::nullopt;
  GalleryAdd add{.url = *url};
  add.name = jvr_tools::gallery::name_of(*url);
  // The files go into a subfolder named after the gallery, below the folder shown in the window.
  add.folder = model::resolve_path(folder) / add.name;
  const std::string digits = trimmed(limit);
  std::uint64_t n = 0;
  const auto [end, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // The whole text must be a number above zero. "250" sets the limit; an empty field, "0" or a
  // number too large for 64 bits leaves it as it was constructed.
  if (!digits.empty() && failed == std::errc{} && end == digits.data() + digits.size() && n > 0)
    add.limit = n;
  add.start_now = start_now.value_or(true);
  return add;
}

// One frame of the dialog, in a fixed order: finished work is taken, the window drawn, then the
// helpers window, and last the outcome passes through the folder gate. body() only says that a
// button was pressed; the download itself is built here.
dialogs::Outcome<GalleryAdd> GalleryDialog::show(
    tk::Ui& main, const std::shared_ptr<jvr_engine::rt::Runtime>& runtime) {
  take_answers();
  auto shown = dialogs::window<GalleryAdd>(
      main, kName, std::string(i18n::t("Download a gallery")), {500, 214}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) -> dialogs::Outcome<GalleryAdd> {
        const auto o = body(ui, width, corner, runtime);
        if (std::holds_alternative<dialogs::Open>(o)) return dialogs::Open{};
        if (std::holds_alternative<dialogs::Closed>(o)) return dialogs::Closed{};
        if (auto done = result()) return dialogs::Done<GalleryAdd>{std::move(*done)};
        return dialogs::Closed{};
      });
  if (helpers && helpers->show(main, runtime)) {
    // What was installed or picked there is looked up, and the address asked about, again.
    helpers.reset();
    // A different copy of gallery-dl may judge the same address differently, so its old verdict
    // and old failure go together with the remembered program.
    tool.reset();
    checked.reset();
    failed_for.reset();
  }
  return dialogs::ensure_folder(main, folder_gate, std::move(shown), model::resolve_path(folder),
                                kName);
}

dialogs::Outcome<dialogs::Nothing> GalleryDialog::body(
    tk::Ui& ui, float width, tk::Pos2 corner,
    const std::shared_ptr<jvr_engine::rt::Runtime>& runtime) {
  const auto& colours = theme::colors();
  winui::Painter p = body::painter(ui, corner, width);
  auto at = [&](float x, float y, float w, float h) { return body::at(corner, width, x, y, w, h); };
  auto x_of = [&](float x) { return at(x, 0, 0, 0).min.x; };
  tk::Context& ctx = ui.context();

  // Two levels of optional: the outer one empty means not looked for yet, the inner one empty
  // means looked for and not found. A miss is thus remembered too and the search isn't repeated in
  // every frame. From here on `*tool` may be read.
  if (!tool) {
    const auto tools = jvr_tools::tools_dir();
    tool = tools ? jvr_tools::gallery::installed(*tools) : std::nullopt;
  }
  winui::text(p, x_of(11), corner.y + 21, i18n::t("Page address"), colours[Role::text]);
  const tk::Response box = winui::edit(ui, at(11, 28, 478, 21), page, true, false);
  // Only the first frame takes the focus; doing it each time would pull the cursor out of the
  // other fields.
  if (!focused) {
    focused = true;
    ui.request_focus(box.id);
  }
  const std::string address = trimmed(page);
  // Going to another address lifts the block on asking, so coming back to the failed one later
  // tries it again.
  if (failed_for && *failed_for != address) failed_for.reset();

  // The address is asked about once; a failed answer stays until the address changes.
  const bool asked = (checked && checked->first == address) || failed_for;
  // At most one check runs at a time. While the user types, the first web address is asked about,
  // and the text present when that answer arrives is asked about next.
  if (web(address) && *tool && !checking && !install && !asked) {
    checking = std::make_shared<Slot<bool>>();
    checking_for = address;
    kiln_tasks::start_detached("gallery check",
                               gallery_fault_answer(checking, ctx.repaint_handle()), check, **tool,
                               address, checking, ctx.repaint_handle());
    error.reset();
  }

  // The status.
  const auto status = [&](float x, std::string_view text, palette::Colour colour,
                          std::string_view key, float right) {
    const tk::Rect drawn = winui::fit(p, x_of(x), corner.y + 70, text, colour, x_of(right), key);
    winui::readable(ui, drawn, "gallery-status", text);
  };
  if (install) {
    // The install comes first among these cases because `*tool` is still empty while it runs;
    // otherwise the install button would be offered again.
    winui::spinner(p, corner.x + 18, corner.y + 66, 6);
    status(31, i18n::t("Downloading and verifying gallery-dl..."), colours[Role::text],
           "gallery-installing", 489);
  } else if (!*tool && !jvr_tools::gallery_dl_installable()) {
    // Nothing to install: the build carries no key to check the author's releases with.
    status(11,
           i18n::t("Not found: this build cannot install gallery-dl; a gallery-dl on PATH is used"),
           colours[Role::text_muted], "gallery-offer", 489);
  } else if (!*tool) {
    // The button is measured first so that the text can stop 9 before it. With a width of 120 the
    // button starts at 369 and the text ends at 360.
    const std::string_view label = i18n::t("Install gallery-dl");
    const float w = winui::button_fit_width(ctx, label, 90, 200);
    status(11, i18n::t("Galleries use gallery-dl (about 23 MB, checked against its signature)."),
           colours[Role::text_muted], "gallery-offer", 489 - w - 9);
    if (winui::button(ui, at(489 - w, 57, w, 21), "Install gallery-dl", winui::ButtonKind::normal,
                      false, false, 0)
            .clicked)
      if (const auto tools = jvr_tools::tools_dir(); tools && runtime) {
        // The slot must exist before the spawn, as both the task and its fault handler get a
        // reference to it. Once it is set, the next frame shows the spinner in place of this
        // button.
        install = std::make_shared<Slot<jvr_tools::Installed>>();
        kiln_tasks::spawn(asio::make_strand(runtime->context()), "gallery install",
                          install_task(*tools, install, ctx.repaint_handle()),
                          gallery_fault_answer(install, ctx.repaint_handle()));
        error.reset();
      }
  } else if (checking) {
    winui::spinner(p, corner.x + 18, corner.y + 66, 6);
    status(31, i18n::t("Checking the address with gallery-dl..."), colours[Role::text],
           "gallery-checking", 489);
  } else if (checked && checked->first == address) {
    if (checked->second)
      status(11, i18n::t("gallery-dl can download this gallery's files."), colours[Role::text],
             "gallery-checked", 489);
    else
      status(11, i18n::t("gallery-dl can't read this address. Add it as a file instead (Add URL)."),
             colours[Role::error], "gallery-checked", 489);
  }
  if (error) {
    const tk::Rect drawn = winui::fit(p, x_of(11), corner.y + 88, *error, colours[Role::error],
                                      x_of(489), "gallery-error");
    winui::readable(ui, drawn, "gallery-error", *error);
  }

  // The folder and the most files.
  const std::string_view save_to = i18n::t("Save to");
  const std::string_view most = i18n::t("Files at most");
  // The fields start right of the longer translated label. A label 66.4 wide gives 11 + 66.4 + 6,
  // rounded to 83; the clamp keeps very short or long translations between 70 and 150. The folder
  // field then ends at 459 whatever the column, 8 before the "..." button.
  const float widest = std::max(winui::text_width_font(ctx, winui::tahoma(), save_to).x,
                                winui::text_width_font(ctx, winui::tahoma(), most).x);
  const float column = std::clamp(std::round(11 + widest + 6), 70.F, 150.F);
  winui::fit(p, x_of(11), corner.y + 103 + 13, save_to, colours[Role::text], x_of(column - 5),
             "gallery-label-0");
  winui::edit(ui, at(column, 103, 459 - column, 21), folder, true, false);
  if (winui::button(ui, at(467, 103, 22, 21), "...", winui::ButtonKind::normal, false, false, 0)
          .clicked) {
    winui::PickRequest request{.kind = winui::PickKind::open_folder, .title = std::string(save_to)};
    winui::folder_if_exists(request, model::resolve_path(folder).string());
    winui::start_pick(ui, kFolderPick, winui::job_of(std::move(request)));
  }
  // Asked in every frame, not only after the click, because the choice arrives in some later
  // frame.
  if (auto chosen = winui::picked(ui, kFolderPick)) folder = model::display_path(*chosen);
  winui::fit(p, x_of(11), corner.y + 134 + 13, most, colours[Role::text], x_of(column - 5),
             "gallery-label-1");
  // Filters after each change, so pasted text is covered too: "1,500" becomes "1500". result()
  // therefore finds digits only.
  if (winui::edit(ui, at(column, 134, 80, 21), limit, true, false).changed)
    std::erase_if(limit, [](char c) { return c < '0' || c > '9'; });
  winui::fit(p, x_of(column + 88), corner.y + 134 + 15,
             i18n::t("Empty: all of them. On most sites the newest come first."),
             colours[Role::text_muted], x_of(489), "gallery-limit-hint");

  // The buttons.
  const bool can = checked && checked->first == address && checked->second && !install && !checking;
  constexpr winui::FitButton kRow[] = {{"Download Now", 100}, {"Later", 73}, {"Cancel", 73}};
  const auto placed = winui::buttons_to_right(ctx, 489, 8, kRow, 200);
  const auto button = [&](std::size_t i, winui::ButtonKind kind) {
    return winui::button(ui, at(placed[i].x, 182, placed[i].width, 21), kRow[i].label, kind, false,
                         false, 0);
  };
  const tk::Response now =
      button(0, can ? winui::ButtonKind::default_ : winui::ButtonKind::disabled);
  const tk::Response later =
      button(1, can ? winui::ButtonKind::normal : winui::ButtonKind::disabled);
  const tk::Response cancel = button(2, winui::ButtonKind::normal);
  const float helpers_w = winui::button_fit_width(ctx, i18n::t("Helpers..."), 73, 160);
  // A helpers window that is already open is kept, since replacing it would drop the work it is
  // waiting for.
  if (winui::button(ui, at(8, 182, helpers_w, 21), "Helpers...", winui::ButtonKind::normal, false,
                    false, 0)
          .clicked &&
      !helpers)
    helpers = helpers::Programs::make();
  // Cancel and Escape come before the test of `can`, so the window can be left while a check or an
  // install runs.
  if (cancel.clicked || body::take_key(ui, tk::Key::Escape, true)) return dialogs::Closed{};
  // Enter is read only below this point and so can't start a download that the disabled button
  // would refuse.
  if (!can) return dialogs::Open{};
  if (now.clicked || body::take_key(ui, tk::Key::Enter, false)) {
    // Set before returning because result() reads it in the same frame, through show().
    start_now = true;
    return dialogs::Done<dialogs::Nothing>{};
  }
  if (later.clicked) {
    start_now = false;
    return dialogs::Done<dialogs::Nothing>{};
  }
  return dialogs::Open{};
}

}  // namespace skerrydownloadmanager::gallerydlg
