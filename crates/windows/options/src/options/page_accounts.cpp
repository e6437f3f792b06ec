// The Accounts page: the debrid accounts in their order, the two debrid switches and where the
// sign-ins are kept; and the "Add an account" window that signs a new one in.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "bodies.hpp"
#include "draw.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/grow.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/launch/launch.hpp"
#include "skerrydownloadmanager/options/options.hpp"
#include "skerrydownloadmanager/secrets/vault.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/dropdown.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/edit_menu.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/row_list.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::options {
namespace {

using jvr_debrid::ServiceKind;
using palette::Role;

// The account window's list, in its order.
constexpr std::array<ServiceKind, 5> kServices{ServiceKind::TorBox, ServiceKind::RealDebrid,
                                               ServiceKind::AllDebrid, ServiceKind::Premiumize,
                                               ServiceKind::MegaDebrid};

// Where each service shows its API token or key.
std::string token_page(ServiceKind s) {
  // There is no default label: MegaDebrid, and any value not listed, reaches the return after the
  // switch.
  switch (s) {
    case ServiceKind::RealDebrid:
      return "https://real-debrid.com/apitoken";
    case ServiceKind::AllDebrid:
      return "https://alldebrid.com/apikeys/";
    case ServiceKind::Premiumize:
      return "https://www.premiumize.me/account";
    case ServiceKind::TorBox:
      return "https://torbox.app/settings";
    case ServiceKind::MegaDebrid:
      break;
  }
  return "https://www.mega-debrid.eu/index.php?page=profil";
}

// Returns the untranslated English, which the caller passes through i18n::t. Opening gives an
// empty text, because where the sign-ins go isn't settled yet; the page repaints until it is.
std::string_view kept_text(secrets::Kept kept) {
  switch (kept) {
    case secrets::Kept::InKeychain:
      return "Sign-ins and passwords are kept in the system keyring.";
    case secrets::Kept::NotUsed:
      return "This portable copy keeps sign-ins and passwords in its own settings, encrypted for "
             "your user.";
    case secrets::Kept::Locked:
      return "The system keyring is locked and JVR doesn't unlock it, so sign-ins and passwords "
             "are kept in JVR's settings, which only you can read.";
    case secrets::Kept::Missing:
      return "The system keyring didn't answer, so sign-ins and passwords are kept in JVR's "
             "settings, encrypted for your user.";
    case secrets::Kept::Opening:
      break;
  }
  return {};
}

// Minutes, a colon and two-digit seconds; 0:00 once passed.
std::string time_left(std::chrono::steady_clock::time_point until) {
  // The steady clock keeps the countdown right when the system time is changed.
  const auto left =
      std::chrono::duration_cast<std::chrono::seconds>(until - std::chrono::steady_clock::now());
  const long s = std::max<long>(0, long(left.count()));
  const long sec = s % 60;
  // Seconds below 10 get their zero from the separator: 125 seconds are 2 and 5, shown as "2:05".
  return std::to_string(s / 60) + (sec < 10 ? ":0" : ":") + std::to_string(sec);
}

// Trims Unicode blanks as well, so a pasted no-break space alone doesn't count as input.
bool blank(std::string_view s) {
  return kiln_text::trim_unicode(s).empty();
}

}  // namespace

// One above the highest id present, so gaps aren't filled: ids 1 and 4 give 5. An empty list gives
// 1, which leaves 0 free for the unnumbered account that signed_in returns. account_state builds
// the vault key from the id, so ids in the list have to differ.
std::uint64_t next_account_id(std::span<const settings::DebridAccount> accounts) {
  std::uint64_t most = 0;
  for (const auto& a : accounts)
    most = std::max(most, a.id);
  return most + 1;
}

// An account with usable sign-in data shows its stored state. Otherwise the text tells a sign-in
// that sits unread in a locked keyring, which needs no new sign-in, from one that is gone.
std::string account_state(const settings::DebridAccount& account) {
  if (account.account()) return account.state;
  secrets::Vault& vault = secrets::global();
  if (vault.kept() == secrets::Kept::Locked) {
    // Held until the end of this block, so that unread can't change during the lookup.
    auto held = vault.lock();
    if (vault.state().unread.contains("debrid/" + std::to_string(account.id)))
      return std::string(i18n::t("in the locked keyring"));
  }
  return std::string(i18n::t("signed out: sign in again"));
}

// Draws the page and applies at most one list action a frame, all of it on edited. "Add..." only
// opens the account window through sub_; nothing is appended here.
void OptionsDialog::accounts(tk::Ui& ui, tk::Pos2 o, float width) {
  winui::Painter p = dialogs::body::painter(ui, o, width);
  const palette::Colour text = draw::colour(Role::text);
  draw::header(ui, o, width, icons::Icon::page_logins, "Debrid service accounts", 117, 63, 399);

  auto& list = edited.debrid_accounts;
  accounts_list_.label = i18n::t("Debrid service accounts");
  winui::RowListState state{accounts_list_.selected, accounts_list_.first, accounts_list_.wheel,
                            accounts_list_.show_selection};
  const winui::RowListReport report = winui::row_list(
      ui, draw::box(o, width, 21, 93, 404, 217), "opt-accounts", list.size(), state,
      accounts_list_.label, [&](std::size_t i, tk::Rect row, bool selected, bool focused) {
        const float top = row.min.y;
        // The selection's text colour is used only while the list has the focus; a selected row
        // without it keeps the normal colour.
        const palette::Colour c = selected && focused ? draw::colour(Role::selection_text) : text;
        const std::string service(jvr_debrid::display_name(list[i].service));
        const std::string shown_state = account_state(list[i]);
        const std::string n = std::to_string(i);
        winui::fit(p, o.x + 26, top + 12, service, c, o.x + 106, "account-service-" + n);
        winui::fit(p, o.x + 114, top + 12, list[i].user, c, o.x + 201, "account-user-" + n);
        winui::fit(p, o.x + 209, top + 12, shown_state, c, o.x + 383, "account-state-" + n);
        return service + ", " + list[i].user + ", " + shown_state;
      });
  // row_list works on the local state, so its changes are copied back; otherwise selection and
  // scroll position would be lost with the next frame.
  accounts_list_.selected = state.selected;
  accounts_list_.first = state.first;
  accounts_list_.wheel = state.wheel;
  accounts_list_.show_selection = state.keep_in_view;
  const auto sel = accounts_list_.selected;
  // The selection can be empty or lie past the end of a list that has become shorter. Each use of
  // *sel below comes after on_row, which rules out both.
  const bool on_row = sel && *sel < list.size();
  const auto kind = [](bool on) {
    return on ? winui::ButtonKind::normal : winui::ButtonKind::disabled;
  };
  const auto at = [&](float x0, float x1) {
    return dialogs::body::at(o, width, x0, 225, x1 - x0, 21);
  };
  const bool add =
      winui::button(ui, at(21, 111), "Add...", winui::ButtonKind::normal, false, false, 0).clicked;
  // report.del comes from the list and not from the button, so it can be set while the button is
  // disabled. The on_row test below is what keeps that from erasing anything.
  const bool remove =
      winui::button(ui, at(117, 207), "Remove", kind(on_row), false, false, 0).clicked ||
      report.del;
  const bool up =
      winui::button(ui, at(213, 303), "Up", kind(on_row && *sel > 0), false, false, 0).clicked;
  const bool down = winui::button(ui, at(309, 404), "Down", kind(on_row && *sel + 1 < list.size()),
                                  false, false, 0)
                        .clicked;
  // The chain matters: *sel was checked against the list as it was drawn, so no second action may
  // run after one has changed it.
  if (add) {
    sub_ = sub::Account{};
  } else if (remove && on_row) {
    list.erase(list.begin() + std::ptrdiff_t(*sel));
    // Without this the selection would move on to the account that took the erased one's place,
    // and a second Remove would delete that one too.
    accounts_list_.selected.reset();
  } else if (up && on_row && *sel > 0) {
    std::swap(list[*sel], list[*sel - 1]);
    // The selection follows the account, so repeated presses carry it on: from row 2 to 1, then to
    // 0, where Up is disabled.
    accounts_list_.selected = *sel - 1;
  } else if (down && on_row && *sel + 1 < list.size()) {
    std::swap(list[*sel], list[*sel + 1]);
    accounts_list_.selected = *sel + 1;
  }

  winui::paragraph(p, o.x + 21, o.y + 256,
                   i18n::t("Experimental: built from the services' public API documentation, not "
                           "yet confirmed with real accounts."),
                   draw::colour(Role::text_muted), o.x + 404, 14);
  winui::checkbox_light_until(ui, o.x + 21, o.y + 302, edited.debrid_on,
                              "Download supported file-host links through these accounts", true);
  winui::checkbox_light_until(
      ui, o.x + 21, o.y + 324, edited.debrid_torrents,
      "Send torrents and magnet links to the first account instead of to peers", true);
  // The number of lines depends on the translation, so the keyring text below is placed by it:
  // five lines put it at 358 + 70 + 6 = 434.
  const int lines = winui::paragraph(
      p, o.x + 21, o.y + 358,
      i18n::t("A debrid service downloads a file host's link with your own paid account and gives "
              "JVR a direct link. Use only your own account: sharing an account or its links "
              "breaks the services' terms and can get it suspended. Downloads the browser already "
              "started stay as they are."),
      text, o.x + 404, 14);
  const secrets::Kept kept = secrets::global().kept();
  if (kept == secrets::Kept::Opening) {
    // Nothing the user does marks the end of the opening, so the page asks again every 200 ms
    // until there is a text to show.
    ui.request_repaint(std::chrono::milliseconds(200));
  } else {
    winui::paragraph(p, o.x + 21, o.y + 358 + 14 * float(lines) + 6, i18n::t(kept_text(kept)), text,
                     o.x + 404, 14);
  }
}

// Draws one frame of the window; inputs and sign-in live in d between frames. A button starts a
// sign-in by password, code or token, later frames show its progress, and OK becomes available
// once it is done. signed_in then reads the account out of d.
dialogs::Code account_body(tk::Ui& ui, float width, tk::Pos2 o, sub::Account& d) {
  winui::Painter p = dialogs::body::painter(ui, o, width);
  const palette::Colour text = draw::colour(Role::text);
  // Read before grow_px sets this frame's need further down. Everything below the code's text has
  // to add extra, or it would be overlapped when that text runs long.
  const float extra = dialogs::grow_extra(ui, "opt-account");
  // A single copy serves the whole frame, so the parts drawn below agree with each other even if
  // the sign-in moves on meanwhile. The pointers taken from it stay valid until the function
  // returns.
  const debrid::SignInState now = d.signin.state();
  // Idle, Failed and Done leave the fields open, so the user can try again or sign in differently.
  const bool busy = now.get_if<debrid::SignInState::Starting>() ||
                    now.get_if<debrid::SignInState::Code>() ||
                    now.get_if<debrid::SignInState::Checking>();
  const tk::RepaintHandle repaint = ui.context().repaint_handle();

  winui::text(p, o.x + 14, o.y + 26, i18n::t("Service:"), text);
  std::array<std::string_view, 5> names{};
  for (std::size_t i = 0; i < kServices.size(); ++i)
    names[i] = jvr_debrid::display_name(kServices[i]);
  // d.service has to be one of kServices; for any other value this would be 5, one past the last
  // name.
  const std::size_t shown =
      std::size_t(std::ranges::find(kServices, d.service) - kServices.begin());
  // Picking the service already shown changes nothing, so what was typed stays.
  if (const auto picked = winui::combo_light(ui, draw::box(o, width, 90, 12, 290, 33), names, shown,
                                             !busy, "opt-account-service");
      picked && kServices[*picked] != d.service) {
    d.service = kServices[*picked];
    d.token.clear();
    d.user.clear();
    d.password.clear();
    // Drops the old service's result or error, which would otherwise remain beside the new choice.
    d.signin.set(debrid::SignInState::Idle{}, repaint);
  }

  const bool mega = d.service == ServiceKind::MegaDebrid;
  if (mega) {
    const std::string_view user_label = i18n::t("User name:");
    const std::string_view pass_label = i18n::t("Password:");
    // Both fields start 8 after the wider label: widths of 60 and 52 give 14 + 60 + 8 = 82. The
    // limit of 200 leaves them at least 114 up to their right edge at 314, however long the
    // translation.
    const float l = std::min(
        200.f, 14 +
                   std::max(winui::text_width_font(ui.context(), winui::tahoma(), user_label).x,
                            winui::text_width_font(ui.context(), winui::tahoma(), pass_label).x) +
                   8);
    winui::text(p, o.x + 14, o.y + 48, user_label, text);
    winui::edit_light_with(ui, draw::box(o, width, l, 44, 314, 65), d.user, !busy, false);
    winui::text(p, o.x + 14, o.y + 76, pass_label, text);
    winui::edit_light_with(ui, draw::box(o, width, l, 72, 314, 93), d.password, !busy, true);
    const float w = winui::button_fit_width(ui.context(), "Sign in", 90, 300);
    // The user name is trimmed before it is sent, but the password goes out as typed, since blanks
    // can belong to it; hence the two different tests.
    const bool can = !busy && !blank(d.user) && !d.password.empty();
    if (winui::button(ui, dialogs::body::at(o, width, l, 100, w, 21), "Sign in",
                      can ? winui::ButtonKind::normal : winui::ButtonKind::disabled, false, false,
                      0)
            .clicked &&
        can)
      d.signin.by_password(d.service, std::string(kiln_text::trim_unicode(d.user)), d.password,
                           repaint);
    winui::paragraph(
        p, o.x + 14, o.y + 130,
        i18n::t("After a few wrong passwords the service blocks this connection for some minutes."),
        text, o.x + 406, 14);
  } else {
    // Premiumize has no sign-in by code here, so its button stays visible but disabled and the key
    // field below is the way in.
    const bool can = !busy && d.service != ServiceKind::Premiumize;
    if (winui::button(ui, dialogs::body::at(o, width, 14, 44, 220, 23), "Sign in in the browser",
                      can ? winui::ButtonKind::normal : winui::ButtonKind::disabled, false, false,
                      0)
            .clicked &&
        can)
      d.signin.by_code(d.service, repaint);
  }

  // The code of a browser sign-in, the page it goes to and the time it has left.
  float grow = 0;
  if (const auto* code = now.get_if<debrid::SignInState::Code>()) {
    winui::Font large = winui::tahoma_bold();
    large.size = 20;
    winui::text_font(p, large, o.x + 14, o.y + 78, code->code, text);
    const float code_w = winui::text_width_font(ui.context(), large, code->code).x;
    const std::array<winui::DesignedButton, 2> row{
        {{"Copy code", 200, 90}, {"Open the page", 296, 110}}};
    // The code is drawn from 14, so code_w + 26 lies 12 past its end; for a code wider than 174
    // the value stays at 200.
    const auto placed = winui::button_row(ui.context(), row, 6, std::min(200.f, code_w + 26), 200);
    if (winui::button(ui, dialogs::body::at(o, width, placed[0].x, 80, placed[0].width, 21),
                      "Copy code", winui::ButtonKind::normal, false, false, 0)
            .clicked)
      winui::copy_text(ui, code->code);
    if (winui::button(ui, dialogs::body::at(o, width, placed[1].x, 80, placed[1].width, 21),
                      "Open the page", winui::ButtonKind::normal, false, false, 0)
            .clicked)
      launch::open_page(code->page);
    const int lines = winui::paragraph(
        p, o.x + 14, o.y + 120,
        kiln_i18n::fill(
            i18n::t("Type this code at {page} and allow JVR; waiting for you (the "
                    "code expires in {time})."),
            {{"page", winui::ltr_isolate(code->page)}, {"time", time_left(code->until)}}),
        text, o.x + 406, 14);
    // The layout has room for three lines: five lines ask for 28 more, three or fewer for none.
    grow = 14 * float(std::max(0, lines - 3));
    // Keeps the countdown moving while the user is busy in the browser.
    ui.request_repaint(std::chrono::seconds(1));
  }
  // Called in every state, with 0 when no code is shown, so the window gives the extra height back
  // once the code is gone.
  dialogs::grow_px(ui, "opt-account", grow);

  const std::string_view prompt = mega ? "Or paste an application's API key:"
                                  : d.service == ServiceKind::Premiumize
                                      ? "Paste your API key (from the service's Account page):"
                                      : "Or paste your API token:";
  winui::text(p, o.x + 14, o.y + 178 + extra, i18n::t(prompt), text);
  // The button ends at 406 and the field stops 6 before it: at a width of 130 the button starts at
  // 276 and the field runs from 14 to 270.
  const float use_w =
      std::clamp(winui::button_fit_width(ui.context(), "Use the token", 106, 200), 106.f, 200.f);
  winui::edit_light_with(ui, draw::box(o, width, 14, 186 + extra, 406 - use_w - 6, 207 + extra),
                         d.token, !busy, true);
  const bool can_use = !busy && !blank(d.token);
  if (winui::button(
          ui, dialogs::body::at(o, width, 406 - use_w, 186 + extra, use_w, 21), "Use the token",
          can_use ? winui::ButtonKind::normal : winui::ButtonKind::disabled, false, false, 0)
          .clicked &&
      can_use)
    d.signin.by_token(d.service, d.token, repaint);
  const float find_w =
      std::clamp(winui::button_fit_width(ui.context(), "Find my token", 160, 392), 160.f, 392.f);
  // Stays enabled during a sign-in, because it only opens a page and leaves the sign-in alone.
  if (winui::button(ui, dialogs::body::at(o, width, 14, 212 + extra, find_w, 21), "Find my token",
                    winui::ButtonKind::normal, false, false, 0)
          .clicked)
    launch::open_page(token_page(d.service));

  // The state line.
  std::string line;
  palette::Colour colour = text;
  const auto* done = now.get_if<debrid::SignInState::Done>();
  // A result for another service is treated as none, so OK can't accept it; signed_in makes the
  // same test.
  if (done && done->service != d.service) done = nullptr;
  // While a code is waiting the line stays empty, since the code and its countdown above already
  // show the state.
  if (now.get_if<debrid::SignInState::Starting>() || now.get_if<debrid::SignInState::Checking>()) {
    line = i18n::t("Asking the service...");
  } else if (done) {
    // A sign-in can finish without a user name; then only the state is shown, not an empty name.
    line =
        done->user.empty()
            ? kiln_i18n::fill(i18n::t("Signed in ({state})"), {{"state", done->state}})
            : kiln_i18n::fill(i18n::t("Signed in as {user} ({state})"),
                              {{"user", winui::ltr_isolate(done->user)}, {"state", done->state}});
  } else if (const auto* failed = now.get_if<debrid::SignInState::Failed>()) {
    line = failed->message;
    colour = draw::colour(Role::warning);
  }
  if (!line.empty()) {
    const tk::Rect drawn =
        winui::fit(p, o.x + 14, o.y + 252 + extra, line, colour, o.x + 406, "opt-account-state");
    // Gets the full line, also where the drawn one had to be fitted to the width.
    winui::readable(ui, drawn, "opt-account-state-text", line);
  }
  // OK depends on done alone, so text typed into the fields but not yet signed in can't be
  // accepted.
  return draw::ok_cancel(ui, o, width, 252, 266 + extra, done != nullptr);
}

// The account the window signed in, or none while it has not.
std::optional<settings::DebridAccount> signed_in(const sub::Account& d) {
  // Reads the state afresh and not from the last frame, so service and result are compared once
  // more before an account is handed out.
  const debrid::SignInState now = d.signin.state();
  const auto* done = now.get_if<debrid::SignInState::Done>();
  if (!done || done->service != d.service) return std::nullopt;
  // The id of 0 marks an account not yet numbered; next_account_id never returns it.
  return settings::DebridAccount{0, d.service, true, done->user, done->state, done->secret};
}

}  // namespace skerrydownloadmanager::options
