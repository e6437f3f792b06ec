/*
 * Runs the address dialog as a function of its state, drawn again on each pass. A pass first takes
 * the clipboard's answer if it has come, then looks up the site's login for the current address,
 * then draws the body, which edits the same fields. The login boxes are refilled only while they
 * still hold what the dialog put there. OK or Enter goes through confirm, which either yields the
 * new download's address or sets the error line and leaves the window open.
 */
#include "skerrydownloadmanager/dialogs/add_url.hpp"

#include <algorithm>

#include "jvr_engine/download/request_building.hpp"
#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/model/texts.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/dropdown.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/structure.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::dialogs {
namespace {

using palette::Role;

}  // namespace

// Both the clipboard prefill and confirm use this test, so a prefilled address is of a kind that
// OK accepts.
bool addable(const jvr_engine::url::Url& url) {
  return jvr_engine::download::supported(url) || url.scheme() == "magnet";
}

// Only asks for the clipboard; show polls for the answer on later passes, so opening does not need
// the text yet.
AddUrl AddUrl::from_clipboard(std::vector<std::string> history) {
  AddUrl dialog;
  dialog.history = std::move(history);
  dialog.prefill = jvr_platform::clipboard::Prefill::ask();
  return dialog;
}

void AddUrl::fill_from_clipboard(std::optional<std::string> text) {
  if (!text) return;
  const std::string_view trimmed = kiln_text::trim_unicode(*text);
  // The answer may come after the user began typing, and what they typed wins.
  if (!address.empty()) return;
  // Only a whole address: a scheme is never guessed here.
  const auto url = jvr_engine::url::Url::parse(trimmed);
  if (url && addable(*url)) address = std::string(trimmed);
}

void AddUrl::follow_site_login(const SiteLogin& look_up) {
  // This runs on every pass; remembering the last address limits the look-up to passes where it
  // changed.
  if (address == looked_up) return;
  looked_up = address;
  std::optional<LoginPair> found;
  if (const auto url = model::parse_address(address); url && look_up) found = look_up(*url);
  // The same login as before, as when only the path within a site changed, leaves the boxes alone.
  if (found == site_login) return;
  // True while the boxes are untouched: they hold exactly the last filled login with the box
  // ticked, or are blank and unticked if there was none. If "ann"/"x" was filled in and the user
  // made the password "y", this is false and a new address leaves "ann"/"y" in place.
  const bool ours = site_login
                        ? authorize && user == site_login->first && password == site_login->second
                        : !authorize && user.empty() && password.empty();
  if (ours) {
    authorize = found.has_value();
    user = found ? found->first : std::string();
    password = found ? found->second : std::string();
  }
  // Updated even when the boxes were kept, because confirm compares them with the current site's
  // login. It must come after the comparison above, which needs the old value.
  site_login = std::move(found);
}

std::optional<model::NewUrl> AddUrl::confirm() {
  const auto url = model::parse_address(address);
  if (!url || !addable(*url)) {
    error = std::string(i18n::t("Invalid address"));
    return std::nullopt;
  }
  model::NewUrl result{*url, std::nullopt};
  const bool filled_in = site_login && user == site_login->first && password == site_login->second;
  // A login equal to the site's saved one is not attached to the download; only one the user
  // entered differently is, and only with the box ticked.
  if (authorize && !filled_in) result.login = model::Login{user, password};
  return result;
}

Outcome<model::NewUrl> AddUrl::show(tk::Ui& main, const SiteLogin& look_up) {
  if (prefill)
    if (auto answer = prefill->answer()) {
      // Dropping the request makes the answer count once, so a box the user later empties is not
      // filled again.
      prefill.reset();
      fill_from_clipboard(std::move(*answer));
    }
  // After the clipboard step, so an address just filled in gets its login before this pass draws.
  follow_site_login(look_up);
  return window<model::NewUrl>(
      main, "add-url", std::string(i18n::t("Enter new address to download")), {560, 93}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) { return body(ui, width, corner); });
}

Outcome<model::NewUrl> AddUrl::body(tk::Ui& ui, float width, tk::Pos2 corner) {
  const auto& colours = theme::colors();
  winui::Painter p = body::painter(ui, corner, width);
  auto at = [&](float x, float y, float w, float h) { return body::at(corner, width, x, y, w, h); };
  auto x_of = [&](float x) { return at(x, 0, 0, 0).min.x; };

  winui::text(p, x_of(12), corner.y + 25, i18n::t("Address"), colours[Role::text]);
  const tk::Response box = winui::combo_edit(ui, at(68, 11, 396, 21), address);
  if (box.changed) error.reset();
  if (!ui.focused()) ui.request_focus(box.id);
  winui::keep_keys(ui, box, true, true, list_open);

  // The earlier addresses: the keys step through them while the list is shut.
  const std::string_view trimmed = kiln_text::trim_unicode(address);
  std::optional<std::size_t> current;
  // With duplicates in the history, the first match is where the keys step from.
  for (std::size_t i = 0; i < history.size(); ++i)
    if (history[i] == trimmed) {
      current = i;
      break;
    }
  if (winui::combo_arrow(ui, at(448, 12, 16, 19), "add-url", list_open).clicked ||
      winui::combo_keys(ui, box))
    list_open = !list_open;
  // Tested after the toggle above, so the list opens or shuts within the same pass.
  if (!list_open) {
    if (auto step = winui::history_keys(ui, box, history.size(), current)) {
      address = history[*step];
      error.reset();
    }
  } else if (auto chosen = winui::drop_list(ui, "add-url-history", at(68, 11, 396, 21), history,
                                            i18n::t("No addresses yet"), list_open)) {
    address = history[*chosen];
    // Picking from the list hands the keyboard back to the address box.
    ui.request_focus(box.id);
  }

  // The login, for sites that ask for one.
  winui::group_box(p, at(11, 45, 453, 40), std::pair{x_of(20), x_of(124)});
  winui::checkbox_light_until(ui, x_of(20), corner.y + 39, authorize, "Use authorization", true);
  // Unticking greys the labels but does not clear the boxes; confirm ignores their text then.
  const palette::Colour login_colour = colours[authorize ? Role::text : Role::text_disabled];
  winui::text(p, x_of(84), corner.y + 69, i18n::t("Login"), login_colour);
  winui::edit(ui, at(116, 55, 117, 23), user, authorize, false);
  winui::text(p, x_of(289), corner.y + 69, i18n::t("Password"), login_colour);
  winui::edit(ui, at(342, 55, 113, 23), password, authorize, true);

  if (error) {
    const tk::Rect drawn = winui::fit(p, x_of(140), corner.y + 49, *error, colours[Role::error],
                                      x_of(465), "add-url-error");
    winui::readable(ui, drawn, "add-url-error-text", *error);
  }

  const tk::Response ok =
      winui::button(ui, at(475, 12, 79, 19), "OK", winui::ButtonKind::default_, false, false, 0);
  const tk::Response cancel =
      winui::button(ui, at(475, 40, 79, 21), "Cancel", winui::ButtonKind::normal, false, false, 0);
  if (cancel.clicked) return Closed{};
  // While the list is open, Escape and Enter are not taken here, so neither closes the window nor
  // confirms.
  if (!list_open && body::take_key(ui, tk::Key::Escape, false)) return Closed{};
  // A refused address falls through to Open; its error was set after the line above was drawn, so
  // it appears on the next pass.
  if (ok.clicked || (!list_open && body::take_key(ui, tk::Key::Enter, false)))
    if (auto done = confirm()) return Done<model::NewUrl>{std::move(*done)};
  return Open{};
}

}  // namespace skerrydownloadmanager::dialogs
