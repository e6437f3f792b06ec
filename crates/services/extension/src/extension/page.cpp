/*
 * Draws the page that leads the user to the browser extension and shows how far the integration
 * has come. The constructor reads the installed browsers once, and ordered_rows sorts them into
 * rows. On each frame show first lets refresh bring the connection state up to date, then sizes
 * the window and has body draw it and turn clicks and keys into an outcome. The set-up button
 * starts a run on another thread; its end comes back through SET_UP_DONE, which refresh compares
 * with the count it last saw.
 */
#include "skerrydownloadmanager/extension/page.hpp"

#include <algorithm>
#include <array>

#include "jvr_browser/extension.hpp"
#include "jvr_browser/installed.hpp"
#include "jvr_crash/logs/fault.hpp"
#include "jvr_platform/makers_site.hpp"
#include "jvr_platform/shell.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/grow.hpp"
#include "skerrydownloadmanager/dialogs/place.hpp"
#include "skerrydownloadmanager/extension/host_runs.hpp"
#include "skerrydownloadmanager/extension/state.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/launch/launch.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/links.hpp"
#include "skerrydownloadmanager/winui/structure.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::extension {
namespace {

using palette::Role;
using namespace std::chrono_literals;

// The window and banner_growth must use the same name, since the banner's growth is looked up by
// this window's viewport.
constexpr std::string_view kName = "extension";
constexpr std::string_view kBanner = "extension-banner";
constexpr std::string_view kGuide = "guide-catch-browser-downloads";
// The right edge for buttons and text: 18 short of the window's 520, matching the 18 on the left.
constexpr float kRight = 502;

// The shared order of known browsers; the Firefox family starts at "Mozilla Firefox".
constexpr std::array<std::string_view, 14> kKnown = {
    "Google Chrome", "Chromium",  "Microsoft Edge", "Brave",   "Vivaldi",
    "Opera",         "Helium",    "Thorium",        "Arc",     "Mozilla Firefox",
    "Zen Browser",   "LibreWolf", "Floorp",         "Waterfox"};
// The index of "Mozilla Firefox" in kKnown. A browser added before it must raise this number, or
// the last Chromium browser would be taken for a Firefox one.
constexpr std::size_t kFirstFirefox = 9;

// A name not in the list gets 14, the size of kKnown, and so sorts after the known ones. The match
// is exact, capitals included.
std::size_t rank(std::string_view name) {
  const auto it = std::ranges::find(kKnown, name);
  return static_cast<std::size_t>(it - kKnown.begin());
}

bool firefox_family(std::string_view name) {
  const std::size_t r = rank(name);
  // The upper bound keeps out unknown browsers, whose rank of 14 would otherwise pass as Firefox.
  return r >= kFirstFirefox && r < kKnown.size();
}

// The guide on the makers' site; none in a build without a site.
std::optional<std::string> help_page(std::string_view code) {
  const auto site = jvr_platform::makers_site();
  if (!site) return std::nullopt;
  const std::string folder = *site + "/help/";
  // English pages lie directly in the help folder, other languages in one named by their code:
  // "de" gives "/help/de/" before the file name.
  if (code == "en") return folder + std::string(kGuide) + ".html";
  return folder + std::string(code) + "/" + std::string(kGuide) + ".html";
}

// The store page for the Chromium browsers, the guide for the Firefox family.
std::optional<std::string> address_of(const Row& row) {
  // Unknown browsers and the nameless placeholder row count as Chromium here and get the store
  // page, which may be absent.
  if (firefox_family(row.name)) return help_page("en");
  return jvr_browser::extension::store_page();
}

float banner_growth(tk::Context& ctx) {
  // Read from the context's memory because show needs the window's height before body has drawn
  // the banner.
  return dialogs::grow_extra_in(ctx.memory(), dialogs::viewport_of(kName), kBanner);
}

}  // namespace

std::vector<Row> ordered_rows(std::vector<Row> found) {
  // Stable, so unknown browsers, which all share one rank, keep the order they were found in:
  // "Foo", "Waterfox", "Brave" have ranks 14, 13, 3 and become "Brave", "Waterfox", "Foo".
  std::ranges::stable_sort(found, {}, [](const Row& r) { return rank(r.name); });
  if (found.empty()) found.push_back(Row{});
  return found;
}

std::string reported_name(std::string_view row_name) {
  // These browsers share one reported name, so a single "Google Chrome" among the seen names marks
  // each of their rows as connected.
  for (std::string_view chrome : {"Arc", "Helium", "Vivaldi", "Thorium", "Chromium"})
    if (row_name == chrome) return "Google Chrome";
  if (row_name == "Brave") return "Brave Browser";
  return std::string(row_name);
}

// The browsers are listed only here, so one installed while the page is open does not appear.
// set_ups_seen_ starts at 0, so if set-ups have already finished, the first refresh reads the
// state once more.
Extension::Extension()
    : names_seen_(seen_names()),
      refreshed_at_(std::chrono::steady_clock::now()),
      seen_(jvr_browser::extension::seen()),
      registered_(registered()) {
  std::vector<Row> found;
  for (auto& b : jvr_browser::browsers::installed_browsers())
    found.push_back(Row{std::move(b.name), std::move(b.program)});
  browsers_ = ordered_rows(std::move(found));
}

Extension::Extension(Extension&&) noexcept = default;
Extension& Extension::operator=(Extension&&) noexcept = default;
Extension::~Extension() = default;

void Extension::refresh(tk::Ui& main) {
  const auto now = std::chrono::steady_clock::now();
  // Loaded once, before the state is read. A run that finishes during the reading leaves a higher
  // count behind, and the next frame reads again.
  const std::uint64_t done = SET_UP_DONE.load();
  // The reads are limited to one a second however often the page is drawn, but a finished set-up
  // is picked up at once.
  if (now - refreshed_at_ >= 1s || done != set_ups_seen_) {
    set_ups_seen_ = done;
    seen_ = jvr_browser::extension::seen();
    names_seen_ = seen_names();
    registered_ = registered();
    refreshed_at_ = now;
  }
  // The page follows the extension's first connection without any input.
  main.request_repaint(1s);
}

dialogs::Outcome<dialogs::Nothing> Extension::show(tk::Ui& main) {
  refresh(main);
  // The same sum as h in body, plus the banner's growth. Change both together, or the bottom
  // buttons no longer fit the window.
  const float height =
      34.0f * static_cast<float>(browsers_.size()) + 204 + banner_growth(main.context());
  return dialogs::window<dialogs::Nothing>(
      main, kName, std::string(i18n::t("Add Skerry Download Manager to your browser")),
      {520, height}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) { return body(ui, width, corner); });
}

dialogs::Outcome<dialogs::Nothing> Extension::body(tk::Ui& ui, float width, tk::Pos2 corner) {
  namespace body = dialogs::body;
  // Made on the first draw, as it needs a context the constructor does not have, and kept for
  // later frames.
  if (!images_) images_ = std::make_unique<tk::Images>(ui.context());
  winui::Painter p = body::painter(ui, corner, width);
  const auto& colours = theme::colors();
  tk::Context& ctx = ui.context();
  // What the banner grew by: everything below it moves down as much.
  const float b = winui::banner(
      ui, p, *images_, corner.x, corner.y, kBanner, i18n::t("Catch downloads from your browser"),
      i18n::t("Add the free extension: files you download in your browser come "
              "here, and videos get a Download button."));
  // With two rows and b at 0 this is 272: the rows start at 100 and 134, the status text is placed
  // at 188, the rule at 226 and the bottom buttons at 236.
  const float h = 34.0f * static_cast<float>(browsers_.size()) + 204;

  for (std::size_t i = 0; i < browsers_.size(); ++i) {
    const Row& row = browsers_[i];
    const float top = b + 100 + 34.0f * static_cast<float>(i);
    const auto address = address_of(row);
    const std::string name = row.name.empty() ? std::string(i18n::t("Your browser")) : row.name;
    winui::text_font(p, winui::tahoma_bold(), corner.x + 22, corner.y + top + 16, name,
                     colours[Role::text]);
    // Built from the index and not the name, so two rows of the same name still have different
    // keys.
    const std::string key = "browser-" + std::to_string(i);
    winui::readable(ui, body::at(corner, width, 22, top + 4, 200, 16), key, name);
    // Without a store page a Chromium row offers the guide instead, and the click below fetches it
    // in the user's language.
    const std::string_view label = address ? "Add the extension" : "Show me how";
    const winui::FitButton fit[] = {{label, 150}};
    const auto placed = winui::buttons_to_right(ctx, kRight, 8, fit, 220).front();
    const tk::Response pressed = winui::button(
        ui, body::at(corner, width, placed.x, top, placed.width, 25), label,
        i == 0 ? winui::ButtonKind::accent : winui::ButtonKind::normal, false, false, 0);
    // The seen names can include empty ones, and the placeholder's name is empty too, so an
    // extension that gave no name marks the placeholder row.
    if (std::ranges::find(names_seen_, reported_name(row.name)) != names_seen_.end()) {
      const std::string mark = "\u2714 " + std::string(i18n::t("Connected"));
      // Ends 10 to the left of the button wherever that was placed, so a wider button moves the
      // mark instead of covering it.
      const winui::Fitted drawn = winui::text_right_within(
          p, corner.x + placed.x - 10, corner.y + top + 16, mark, colours[Role::success], corner.x);
      winui::readable(ui, drawn.rect, key + "-connected", mark);
    }
    if (pressed.clicked) {
      const auto target = address ? address : help_page(i18n::code());
      if (!target) {
        // Nothing to show the way with in a build without a site.
      } else if (!row.program) {
        // The placeholder row has no program to open the page with.
        launch::open_page(*target);
      } else {
        // Opened in the row's own browser, since the extension is added to the browser that shows
        // the page.
        jvr_platform::open_in(*row.program, *target, jvr_crash::logs::log_fault);
      }
    }
  }

  const float status_y = corner.y + b + h - 84;
  // An extension seen earlier is not enough: if the registration is gone, the last branch offers
  // the set-up again.
  if (registered_ && seen_) {
    winui::paragraph(p, corner.x + 18, status_y,
                     i18n::t("Connected: downloads from your browser now come here."),
                     colours[Role::success], corner.x + kRight, 14);
  } else if (registered_) {
    winui::paragraph(p, corner.x + 18, status_y,
                     i18n::t("Once it is added, this window says so. Chrome may also ask by "
                             "itself at its next start."),
                     colours[Role::text_muted], corner.x + kRight, 14);
  } else {
    // Placed before the text is drawn because the paragraph wraps 10 short of the button's left
    // edge.
    const winui::FitButton fit[] = {{"Set it up", 110}};
    const auto placed = winui::buttons_to_right(ctx, kRight, 8, fit, 180).front();
    const tk::Response set_up_pressed =
        winui::button(ui, body::at(corner, width, placed.x, b + h - 88, placed.width, 25),
                      "Set it up", winui::ButtonKind::accent, false, false, 0);
    winui::paragraph(p, corner.x + 18, status_y,
                     i18n::t("Browser integration isn't set up on this computer, so no browser "
                             "can reach Skerry Download Manager yet."),
                     colours[Role::error], corner.x + placed.x - 10, 14);
    // Returns at once, and a click while a set-up runs does nothing. The page changes when refresh
    // sees the new count.
    if (set_up_pressed.clicked) set_up(ctx.repaint_handle());
  }

  winui::etched_h(p, corner.x + 16, corner.y + b + h - 46, 488);
  // Without a store page && stops before winui::link, so the link is not drawn at all.
  if (jvr_browser::extension::store_page() &&
      winui::link(ui, p, corner.x + 18, corner.y + b + h - 19, "Install it by hand", "by-hand")) {
    if (auto guide = help_page(i18n::code())) launch::open_page(std::move(*guide));
  }

  // Close must stay last, as the loop tells it by its position. Once an extension has connected it
  // is the only button.
  std::vector<winui::FitButton> bottom;
  if (!seen_) bottom.push_back({"Don't ask again", 130});
  bottom.push_back({"Close", 90});
  const auto placed = winui::buttons_to_right(ctx, kRight, 8, bottom, 200);
  // The loop writes one of these per button, so a second button before Close would overwrite
  // never.
  bool never = false;
  bool close = false;
  for (std::size_t i = 0; i < bottom.size(); ++i) {
    const bool is_close = i + 1 == bottom.size();
    const tk::Response r = winui::button(
        ui, body::at(corner, width, placed[i].x, b + h - 36, placed[i].width, 25), bottom[i].label,
        is_close ? winui::ButtonKind::default_ : winui::ButtonKind::normal, is_close, false, 0);
    (is_close ? close : never) = r.clicked;
  }
  // Reached after everything is drawn. Enter counts as Close and Escape is looked at last; if
  // nothing ended the page, Open keeps it for the next frame.
  if (close || body::take_key(ui, tk::Key::Enter, false)) return dialogs::Closed{};
  if (never) return dialogs::Done<dialogs::Nothing>{{}};
  if (body::take_key(ui, tk::Key::Escape, true)) return dialogs::Closed{};
  return dialogs::Open{};
}

}  // namespace skerrydownloadmanager::extension
