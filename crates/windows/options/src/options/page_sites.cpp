// The Sites Logins page: the logins kept for servers and sites, and which browser's cookies
// yt-dlp signs in to video sites with.
#include <algorithm>
#include <array>

#include "draw.hpp"
#include "jvr_tools/cookies.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/options/options.hpp"
#include "skerrydownloadmanager/videodlg/choice.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/check_input.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/dropdown.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/pick.hpp"
#include "skerrydownloadmanager/winui/row_list.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::options {
namespace {

using palette::Role;

// Edits the stored logins and the browser-cookie choice directly in the dialog's edited settings.
// The login list is drawn first, then its buttons and keys are turned into one action: opening the
// login window through sub_ or erasing a row. For cookies, one string is both the switch and the
// browser's name, and cookie_browser_ remembers the drop-down's position while the switch is off.
// The folder picker's answer is collected apart from the click that opens it, and this key ties
// the two together.
constexpr std::string_view kProfilePick = "options-cookie-profile";

}  // namespace

// Input is handled as the page is drawn from top to bottom, so values read after a control already
// include its click. That is why the selection and the cookie state are read again below the
// controls that change them.
void OptionsDialog::sites(tk::Ui& ui, tk::Pos2 o, float width) {
  winui::Painter p = dialogs::body::painter(ui, o, width);
  const palette::Colour text = draw::colour(Role::text);
  tk::Context& ctx = ui.context();
  draw::header(ui, o, width, icons::Icon::page_logins, "User names and passwords for servers/sites",
               117, 63, 399);

  auto& logins = edited.site_logins;
  logins_list_.label = i18n::t("User names and passwords for servers/sites");
  // A temporary state for the list; what it changes is copied back to logins_list_ before the
  // buttons read the selection.
  winui::RowListState state{logins_list_.selected, logins_list_.first, logins_list_.wheel,
                            logins_list_.show_selection};
  const winui::RowListReport report = winui::row_list(
      ui, draw::box(o, width, 21, 93, 404, 233), "opt-logins", logins.size(), state,
      logins_list_.label, [&](std::size_t i, tk::Rect row, bool selected, bool focused) {
        const float top = row.min.y;
        const palette::Colour c = selected && focused ? draw::colour(Role::selection_text) : text;
        const settings::SiteLogin& l = logins[i];
        // The password reaches the row only in masked form, both in the cell and in the text
        // returned for the row.
        const std::string stars = masked(l.password);
        const std::string n = std::to_string(i);
        winui::fit(p, o.x + 27, top + 12, l.site, c, o.x + 259, "login-site-" + n);
        winui::fit(p, o.x + 268, top + 12, l.user, c, o.x + 329, "login-user-" + n);
        winui::fit(p, o.x + 338, top + 12, stars, c, o.x + 384, "login-pass-" + n);
        // Empty cells are left out so that no stray commas appear: a site with a user but no
        // masked text gives "site, user".
        std::string said = l.site;
        for (const std::string* cell : {&l.user, &stars})
          if (!cell->empty()) said += ", " + *cell;
        return said;
      });
  logins_list_.selected = state.selected;
  logins_list_.first = state.first;
  logins_list_.wheel = state.wheel;
  logins_list_.show_selection = state.keep_in_view;
  const auto sel = logins_list_.selected;
  // Guards the erase and the edit below against an index past the end of the list.
  const bool on_row = sel && *sel < logins.size();

  // Positions and widths in the design; the buttons are drawn at the placed values computed from
  // them, within 21 to 404.
  const std::array<winui::DesignedButton, 3> row{
      {{"New", 31, 73}, {"Edit", 125, 73}, {"Remove", 220, 73}}};
  const auto placed = winui::button_row_from_left(ctx, row, 21, 404, 140);
  // Draws the button even when disabled and tells whether it was clicked.
  const auto button = [&](std::size_t i, bool enabled) {
    return winui::button(
               ui, dialogs::body::at(o, width, placed[i].x, 241, placed[i].width, 21), row[i].label,
               enabled ? winui::ButtonKind::normal : winui::ButtonKind::disabled, false, false, 0)
        .clicked;
  };
  const bool made = button(0, true);
  // The button call comes first because || would skip it, and so not draw it, in a frame where the
  // row was activated. The Remove line below depends on the same order.
  const bool edit = button(1, on_row) || report.activated.has_value();
  const bool removed = button(2, on_row) || report.del;
  // One action per frame, with New ahead of Remove and Remove ahead of Edit.
  if (made) {
    sub_ = sub::Login{};
  } else if (on_row && removed) {
    // Clears the selection after erasing, because the same index would now name the next login, or
    // none if the last row went.
    logins.erase(logins.begin() + std::ptrdiff_t(*sel));
    logins_list_.selected.reset();
  } else if (on_row && edit) {
    // The login window starts from the row's number and its values; for New it starts from an
    // empty sub::Login.
    const settings::SiteLogin& l = logins[*sel];
    sub_ = sub::Login{*sel, l.site, l.user, l.password};
  }

  // Cookies for video sites.
  draw::group(ui, o, width, 16, 270, 392, 130, "Cookies for video sites");
  const auto& browsers = jvr_tools::proc::cookie_browsers();
  // Limits the remembered position to the list: with 8 browsers, a position of 9 becomes 7.
  const std::size_t at = std::min(cookie_browser_, browsers.size() - 1);
  // An empty browser name means the cookies are off.
  const bool on = !edited.video_cookies.empty();
  const std::string_view why = i18n::t(
      "yt-dlp signs in to video sites with this browser's cookies, read from its files "
      "on this computer only. Used when the browser's extension didn't pass the page's "
      "own: a pasted address, a playlist.");
  std::array<tk::Response, 2> radios{
      winui::radio_light_until(ui, o.x + 30, o.y + 288, !on, "Off", true),
      winui::radio_light_until(ui, o.x + 30, o.y + 314, on, "From browser:", true)};
  for (tk::Response& r : radios)
    ui.hover_text(r, why);
  // Empty means no change this frame. Moving between the radio buttons by keyboard is checked last
  // and wins over a click.
  std::optional<std::size_t> chosen;
  if (radios[0].clicked) chosen = 0;
  if (radios[1].clicked) chosen = 1;
  if (const auto moved = winui::radio_keys(ui, radios)) chosen = moved;
  // Only the name is cleared; cookie_browser_ keeps its position, so choosing "From browser:"
  // again brings back the same browser.
  if (chosen == 0) edited.video_cookies.clear();
  if (chosen == 1) edited.video_cookies = std::string(browsers[at]);

  // Labels follow the order of browsers, so a picked index can be used in both.
  std::vector<std::string_view> labels;
  for (const std::string_view b : browsers)
    labels.push_back(videodlg::browser_label(b));
  // Read again after the radio buttons, so the controls below follow a click in the same frame.
  const bool cookies = !edited.video_cookies.empty();
  if (const auto picked = winui::combo_light(ui, draw::box(o, width, 200, 311, 392, 332), labels,
                                             at, cookies, "opt-cookie-browser")) {
    // Position and name are set together, so that switching off and on returns to this choice.
    cookie_browser_ = *picked;
    edited.video_cookies = std::string(browsers[*picked]);
  }
  const std::string_view profile = i18n::t("Profile (optional):");
  // Right-aligned to end at 194 but not to pass 30 on the left; a translation too long for that is
  // cut and shown in full on hover.
  const winui::Fitted fitted =
      winui::text_right_within(p, o.x + 194, o.y + 354, profile,
                               draw::colour(cookies ? Role::text : Role::text_disabled), o.x + 30);
  if (fitted.cut) winui::full_on_hover(ui, fitted.rect, profile, "cookie-profile");
  tk::Response box = winui::edit_light_with(ui, draw::box(o, width, 200, 338, 360, 361),
                                            edited.video_cookies_profile, cookies, false);
  ui.hover_text(box, i18n::t("A profile's name or its folder. Empty: the profile used last. For "
                             "a browser built on Chromium that isn't listed (Helium, "
                             "Thorium...), choose Chromium and its profile's folder."));
  tk::Response dots = winui::button(
      ui, dialogs::body::at(o, width, 365, 339, 27, 21), "...",
      cookies ? winui::ButtonKind::normal : winui::ButtonKind::disabled, false, false, 0);
  ui.hover_text(dots, i18n::t("Choose the profile's folder"));
  if (dots.clicked) {
    winui::PickRequest request{winui::PickKind::open_folder,
                               std::string(i18n::t("Choose the profile's folder")),
                               {},
                               {},
                               {}};
    winui::start_pick(ui, kProfilePick, winui::job_of(std::move(request)));
  }
  // Asked on each call, outside the click above, since the answer may come in a later frame.
  // Without an answer the typed profile stays as it is.
  if (const winui::PickAnswer answer = winui::picked(ui, kProfilePick))
    edited.video_cookies_profile = answer->string();

  // The warning is the default for any browser other than these two names, so one added to the
  // list gets it without a change here.
  const bool locks =
      cookies && edited.video_cookies != "firefox" && edited.video_cookies != "safari";
  winui::paragraph(p, o.x + 30, o.y + 380,
                   locks ? i18n::t("Chrome, Edge and Brave may lock their cookies. Firefox works.")
                         : i18n::t("Read on this computer only, and sent only to the video's "
                                   "site."),
                   draw::colour(locks ? Role::warning : Role::text_disabled), o.x + 400, 13);
}

}  // namespace skerrydownloadmanager::options
