// The Check for updates window: the check's answer, the release on offer with its notes, and
// the self-update job's progress.
#include <cmath>

#include "jvr_tools/install_kind.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/grow.hpp"
#include "skerrydownloadmanager/dialogs/place.hpp"
#include "skerrydownloadmanager/help/windows.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/i18n/numbers.hpp"
#include "skerrydownloadmanager/launch/launch.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/meter.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::help {
namespace {

namespace body = dialogs::body;
using palette::Role;

// Draws one line that has to end at the right edge, and registers the whole text with the drawn
// area, so the full wording is there even if the line is too long to fit.
void fit_line(tk::Ui& ui, winui::Painter& p, tk::Pos2 corner, float y, std::string_view text,
              palette::Colour colour, float right, const std::string& key) {
  const tk::Rect drawn = winui::fit(p, corner.x + 11, corner.y + y, text, colour, right, key);
  winui::readable(ui, drawn, key + "-text", text);
}

// The bar of a running job; `fraction` none while installing, which moves a segment instead.
void job_bar(tk::Ui& ui, winui::Painter& p, tk::Rect rect, std::optional<float> fraction) {
  const auto& colours = theme::colors();
  float from = 0;
  float to = fraction.value_or(0);
  if (!fraction) {
    // The time advances by 0.6 a second, so one pass takes about 1.7 seconds. The front edge runs
    // from 0 to 1.4 and the segment trails it by 0.4, both clipped to the bar: at 0.2 it covers 0
    // to 0.2, at 0.7 it covers 0.3 to 0.7, and at 1.2 it covers 0.8 to 1.
    const double t = 0.6 * ui.time();
    const float at = float((t - std::floor(t)) * 1.4);
    from = std::max(at - 0.4f, 0.f);
    to = std::min(at, 1.f);
  }
  // When this reports that it drew no bar, a plain one is drawn below, inset by one unit so it
  // stays inside the frame.
  if (!winui::era_bar(p, rect, from, to, colours[Role::accent], winui::axis().has_value())) {
    winui::field_frame(p, rect, winui::kFieldReadOnly);
    const float w = rect.width() - 2;
    winui::solid(
        ui,
        {{rect.min.x + 1 + w * from, rect.min.y + 1}, {rect.min.x + 1 + w * to, rect.max.y - 1}},
        colours[Role::accent]);
  }
}

}  // namespace

dialogs::Outcome<bool> show_updates(tk::Ui& main, Updates& u, UpdatesLinks& links) {
  // Points into the state and is null in the other states. Whatever replaces the state ends its
  // use, which is why the retry branch returns straight after doing so.
  const auto* release = std::get_if<Release>(&u.state);
  // A long error wraps and the window grows to hold it.
  const float grown = release ? 0 : dialogs::grow_extra(main.context(), "updates");
  // The extra height is the one stored under this window's key, so text measured in one frame
  // takes effect in a later one.
  const float height = release ? 250 : 96 + grown;
  return dialogs::window<bool>(
      main, "updates", std::string(i18n::t("Check for updates")), {440, height}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) -> dialogs::Outcome<bool> {
        const auto& colours = theme::colors();
        winui::Painter p = body::painter(ui, corner, width);
        const float right = corner.x + 429;
        const std::string own = std::string(version());
        bool error = false;
        if (std::holds_alternative<Updates::Checking>(u.state)) {
          fit_line(ui, p, corner, 24 + 13, i18n::t("Checking for updates..."), colours[Role::text],
                   right, "update-checking");
        } else if (std::holds_alternative<Updates::UpToDate>(u.state)) {
          const std::string text = kiln_i18n::fill(
              i18n::t("You have the latest version of Skerry Download Manager ({version})."),
              {{"version", own}});
          // The paragraph reports how many lines it took, and the readable area is made that tall.
          const int lines = winui::paragraph(p, corner.x + 11, corner.y + 37, text,
                                             colours[Role::text], right, body::kLine);
          winui::readable(ui, body::at(corner, width, 11, 24, 418, body::kLine * float(lines)),
                          "update-latest", text);
        } else if (const auto* failed = std::get_if<Updates::Error>(&u.state)) {
          error = true;
          const std::string text = kiln_i18n::fill(i18n::t("Updates could not be checked: {error}"),
                                                   {{"error", failed->text}});
          const int lines = winui::paragraph(p, corner.x + 11, corner.y + 37, text,
                                             colours[Role::text], right, body::kLine);
          const float tall = body::kLine * float(lines);
          const tk::Rect drawn = body::at(corner, width, 11, 24, 418, tall);
          winui::full_on_hover(ui, drawn, "update-error-hover", text);
          winui::readable(ui, drawn, "update-error-text", text);
          // The text starts at 24 and may reach 60 in the plain height of 96, where the buttons
          // begin at 64. A text 60 tall asks for 24 more: the window becomes 120, the buttons move
          // to 88, and the text ends at 84. Shorter texts ask for nothing.
          dialogs::grow_px(ui, "updates", std::max(0.f, 24 + tall - 60));
        } else if (release) {
          // The date clause is left out when the release gives no date, so no empty brackets
          // appear.
          const std::string offer =
              release->date.empty()
                  ? kiln_i18n::fill(i18n::t("Skerry Download Manager {version} is available."),
                                    {{"version", release->version}})
                  : kiln_i18n::fill(
                        i18n::t(
                            "Skerry Download Manager {version} is available (released {date})."),
                        {{"version", release->version}, {"date", release->date}});
          fit_line(ui, p, corner, 37, offer, colours[Role::text], right, "update-line");
          // A copy from the package manager is told to update there, and the button choice below
          // offers it no update or download.
          const std::string have =
              links.foreign
                  ? kiln_i18n::fill(i18n::t("You have version {version}, from your system's "
                                            "package manager: update it there."),
                                    {{"version", own}})
                  : kiln_i18n::fill(i18n::t("You have version {version}."), {{"version", own}});
          fit_line(ui, p, corner, 55, have, colours[Role::text_muted], right, "update-have");
          winui::text(p, corner.x + 11, corner.y + 79, i18n::t("What's new:"), colours[Role::text]);
          // The box runs from 86 to 206, which leaves 12 units above the button row at 218.
          const tk::Rect notes = body::at(corner, width, 11, 74 + 12, 418, 206 - 86);
          winui::field_frame(p, notes, winui::kFieldReadOnly);
          winui::scroll_text(
              ui, tk::Id::with(ui.viewport_id(), "update-notes", 0),
              tk::Rect{{notes.min.x + 3, notes.min.y + 3}, {notes.max.x - 3, notes.max.y - 3}},
              notes_lines(release->text), colours[Role::text], body::kLine);
        }

        // The file names that suit this kind of installation and architecture at the offered
        // version. Without a release the list is empty.
        const std::vector<std::string> names =
            release ? jvr_tools::update::Install::assets_on(links.kind, links.architecture,
                                                            release->version)
                    : std::vector<std::string>{};
        const std::optional<std::string> offered = u.offered_file(names);
        const bool running = u.running_job != nullptr;
        // The job is asked only when there is one, as the pointer is null otherwise.
        const bool installing = running && u.running_job->installing();

        enum class First : std::uint8_t { none, retry, update, download };
        // Says what the left button does. With none there is a single button, which closes the
        // window.
        First first = First::none;
        std::string_view second = "OK";
        // A build without a feed has nothing to ask again, now or at a start.
        const bool no_feed = jvr_tools::update::feed_source().address.empty();
        if (error && !no_feed) {
          first = First::retry;
        } else if (release && !links.foreign) {
          // Without a fitting file the button leads to the download page. A running job keeps it
          // as the update button, which is drawn disabled below.
          first = offered || running ? First::update : First::download;
          second = running ? "Cancel" : "Later";
        }
        // Gives back the height an earlier error asked for, once a retry has replaced that error.
        if (!error) dialogs::grow_px(ui, "updates", 0);
        const float row = height - 32;
        std::vector<winui::FitButton> labels;
        if (first != First::none)
          labels.push_back({first == First::retry    ? "Retry"
                            : first == First::update ? "Update now"
                                                     : "Download",
                            73});
        // Added last, so this button is at the back of the list whether or not another stands
        // before it. The click tests further down rely on that.
        labels.push_back({second, 73});
        const auto placed = winui::buttons_to_right(ui.context(), 429, 9, labels, 160);
        std::vector<tk::Response> pressed;
        for (std::size_t i = 0; i < labels.size(); ++i) {
          const bool is_first = first != First::none && i == 0;
          winui::ButtonKind kind = winui::ButtonKind::normal;
          // The button Enter stands for is drawn as the default: the first one if there is one,
          // else the single one.
          if (is_first || first == First::none) kind = winui::ButtonKind::default_;
          if (is_first && running) kind = winui::ButtonKind::disabled;
          // A download can be cancelled, an installation can't, so the second button is disabled
          // once installing begins.
          if (!is_first && installing) kind = winui::ButtonKind::disabled;
          pressed.push_back(
              winui::button(ui, body::at(corner, width, placed[i].x, row, placed[i].width, 21),
                            labels[i].label, kind, kind == winui::ButtonKind::default_, false, 0));
        }
        // With a single button the front and the back are the same, so a click on it must not
        // count as a click on the first.
        const bool first_clicked = first != First::none && pressed.front().clicked;
        const bool second_clicked = pressed.back().clicked && !installing;

        // Left of the buttons: the job, the last installation, or the automatic check's box.
        const float left_end = corner.x + std::min(placed.front().x - 8, 266.f);
        if (running) {
          // A total of 0 means the size is not known yet, so no fraction is set and the bar shows
          // the moving segment. With 30 of 120 received the fraction is 0.25. The cap keeps the
          // bar within its frame if more arrives than was announced.
          const std::uint64_t total = u.running_job->total();
          std::optional<float> fraction;
          std::string percent;
          if (!installing && total > 0) {
            const double f = std::min(1.0, double(u.running_job->received()) / double(total));
            fraction = float(f);
            percent = i18n::percent(f, 0);
          }
          const std::string text =
              installing ? std::string(i18n::t("Installing the update..."))
                         : kiln_i18n::fill(i18n::t("Downloading the update... {percent}"),
                                           {{"percent", percent}});
          fit_line(ui, p, corner, row + 9, text, colours[Role::text], left_end, "update-job");
          job_bar(ui, p,
                  tk::Rect{{corner.x + 11, corner.y + row + 15}, {left_end, corner.y + row + 19}},
                  fraction);
          // Asks for the next frame right away, so the bar moves without any input from the user.
          ui.request_repaint();
        } else if (u.installed) {
          // The result of the last job stays on view until another update is started. It holds
          // either success or the error text.
          const std::string text =
              u.installed->has_value()
                  ? std::string(i18n::t("The update is open in your system's package installer."))
                  : kiln_i18n::fill(i18n::t("The update couldn't be installed: {error}"),
                                    {{"error", u.installed->error()}});
          const tk::Rect drawn = winui::fit(p, corner.x + 11, corner.y + row + 14, text,
                                            colours[Role::text], left_end, "update-status");
          winui::full_on_hover(ui, drawn, "update-status-hover", text);
          winui::readable(ui, drawn, "update-status-text", text);
        } else if (!no_feed) {
          // The box writes through the reference in the links, so the window's copy of the setting
          // changes at once.
          winui::checkbox_light_until(ui, corner.x + 11, corner.y + row + 4, links.update_check,
                                      "Check for updates at every start", true, left_end);
        }

        const bool enter = body::take_key(ui, tk::Key::Enter, false);
        const bool escape = body::take_key(ui, tk::Key::Escape, true);
        // Enter does the same as the first button, but not during a job, when that button is
        // disabled.
        if (first_clicked || (enter && first != First::none && !running)) {
          switch (first) {
            case First::retry:
              // Replacing the state drops the old error, and the next frame shows the checking
              // line.
              u.running_check = links.check();
              u.state = Updates::Checking{};
              return dialogs::Open{};
            case First::update:
              // A job starts only if the offered file has both an address and a digest listed
              // under its exact name. If one is missing, the window stays open and nothing is
              // downloaded.
              if (!running && offered) {
                std::optional<std::string> address;
                std::optional<std::string> sha;
                for (const auto& [name, at] : release->files)
                  if (name == *offered) address = at;
                for (const auto& [name, digest] : release->digests)
                  if (name == *offered) sha = digest;
                if (address && sha) {
                  // Clears the earlier result, so it can't come back into view if this job is
                  // cancelled.
                  u.installed.reset();
                  u.running_job = links.start_job(
                      update::JobRequest{{}, *address, release->host, *offered, *sha, links.kind});
                  // Brings a frame soon after the start without any input. From then on the
                  // running branch asks for its own.
                  ui.request_repaint(std::chrono::milliseconds(200));
                }
              }
              return dialogs::Open{};
            case First::download:
              // The window is done even when the release gives no page to open. The result false
              // tells the caller not to exit the program.
              if (auto page = download_page(*release)) launch::open_page(*page);
              return dialogs::Done<bool>{false};
            case First::none:
              break;
          }
        }
        // Handled before the closing tests, because during a download this button is Cancel: it
        // lets go of the job and leaves the window open.
        if (running && second_clicked) {
          u.running_job.reset();
          return dialogs::Open{};
        }
        if (second_clicked) return dialogs::Closed{};
        // Escape during a download closes the window without resetting the job. While installing
        // it does nothing.
        if (escape && !installing) return dialogs::Closed{};
        // Enter closes the window while checking or when up to date. With a release or an error on
        // view it is left to the first button, so a release without one stays open.
        if (enter && !release && !error) return dialogs::Closed{};
        return dialogs::Open{};
      });
}

}  // namespace skerrydownloadmanager::help
