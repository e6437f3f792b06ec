// The Remote page: the remote-control switch, address and port, what the running service does,
// the paired devices; and the "Pair a device" window with its QR code and 8-digit code.
#include <algorithm>
#include <chrono>
#include <vector>

#include "draw.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/clock/clock.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/options/options.hpp"
#include "skerrydownloadmanager/regional/regional.hpp"
#include "skerrydownloadmanager/remote/paint_qr.hpp"
#include "skerrydownloadmanager/remote/remote.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/dropdown.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/number.hpp"
#include "skerrydownloadmanager/winui/row_list.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::options {
namespace {

using palette::Role;
namespace status = jvr_remote::status;

// Draws the remote-control settings and the pairing window from current state on each call, and
// turns clicks into edits or direct orders to the service. The switch and address go into the
// dialog's edited settings, while the port stays in its number box until remote_config() merges
// the two. The merged config is compared with the snapshot to tell whether changes still wait for
// OK, and pair() hands it to the service before asking for a code. Removing a device also goes
// straight to the service. The pairing window reads the service's addresses and offer anew each
// time and chooses its view from them.
struct Listen {
  // What the drop-down shows; the setting is matched and stored by value, so a label may change
  // freely.
  std::string label;
  // What is stored as the listen address; empty stands for every local network address.
  std::string value;
};

// Builds the drop-down's choices: two fixed ones, then the IPv4 and IPv6 addresses of each
// adapter, then the saved address if none of those has it. With that last step the result contains
// saved in every case, and remote() relies on it to find the shown entry.
std::vector<Listen> listen_entries(const std::vector<jvr_engine::net::Adapter>& adapters,
                                   std::string_view saved) {
  std::vector<Listen> out{{"Every local network address", ""},
                          {"This computer only (127.0.0.1)", "127.0.0.1"}};
  for (const auto& a : adapters) {
    for (const auto& ip : a.ipv4)
      out.push_back({a.name + " \u2014 " + ip.to_string(), ip.to_string()});
    for (const auto& ip : a.ipv6)
      out.push_back({a.name + " \u2014 " + ip.to_string(), ip.to_string()});
  }
  // An address whose adapter is gone stays selectable under a "not connected" label, so opening
  // the page does not silently change the setting. An empty saved value matches the first entry
  // and adds nothing.
  if (std::ranges::find(out, saved, &Listen::value) == out.end())
    out.push_back(
        {kiln_i18n::fill(i18n::t("{adapter} (not connected)"), {{"adapter", std::string(saved)}}),
         std::string(saved)});
  return out;
}

// Gives the local date and time in the current regional format, or an empty string when the time
// is zero, negative or can't be converted, which leaves the table cell blank.
std::string when(std::int64_t unix_seconds) {
  const auto at = clock::local_at(unix_seconds);
  if (!at || unix_seconds <= 0) return {};
  return regional::format_with(regional::current(), at->date, at->seconds_of_day);
}

// Minutes, a colon and two-digit seconds.
std::string minutes_left(std::chrono::steady_clock::duration left) {
  // Part seconds are dropped and a time already past counts as zero: 125 seconds gives "2:05",
  // 59.9 gives "0:59" and -3 gives "0:00".
  const long s =
      std::max<long>(0, long(std::chrono::duration_cast<std::chrono::seconds>(left).count()));
  return std::to_string(s / 60) + (s % 60 < 10 ? ":0" : ":") + std::to_string(s % 60);
}

}  // namespace

// Takes the port from the number box, with the snapshot's port as the second value, because the
// box's content is not written to the edited settings on this page.
std::uint16_t OptionsDialog::remote_port() const {
  return port_of(numbers_.remote_port, snapshot.remote_port);
}

// Puts the number box's port into a copy of the edited settings and converts that, so asking for
// the config changes nothing in the dialog.
jvr_remote::Config OptionsDialog::remote_config() const {
  settings::Settings s = edited;
  s.remote_port = remote_port();
  return ::skerrydownloadmanager::remote::config(s);
}

// Gives the service the settings as they stand on the page, even before OK, and only then asks for
// a code. In the other order the code would be made while the service still ran with the old
// address or port.
void OptionsDialog::pair() {
  if (remote_) {
    remote_->apply(remote_config());
    remote_->start_pairing();
  }
  sub_ = sub::Pair{};
}

void OptionsDialog::remote(tk::Ui& ui, tk::Pos2 o, float width) {
  const std::vector<jvr_engine::net::Adapter>& adapters = adapters_now(ui);
  winui::Painter p = dialogs::body::painter(ui, o, width);
  const palette::Colour text = draw::colour(Role::text);
  const std::string_view title = "Remote control";
  // Measured on the English title, so that its designed left edge is 406 minus its width: a title
  // 100 wide starts at 306.
  const float english_w = winui::text_width_font(ui.context(), winui::tahoma_bold(), title).x;
  draw::header(ui, o, width, icons::Icon::page_remote, title, 406 - english_w, 61, 406);
  winui::checkbox_light_until(ui, o.x + 21, o.y + 92, edited.remote_on,
                              "Let phones and computers on the local network control JVR", true);
  // Read after the checkbox has run, so a click enables or disables the controls below in the same
  // frame.
  const bool on = edited.remote_on;
  draw::label(ui, o, width, 21, 131, "Listen on:", on);
  // A trimmed copy: stray spaces around the address would otherwise make it miss its entry and
  // show as not connected.
  const std::string saved(kiln_text::trim_unicode(edited.remote_listen));
  const std::vector<Listen> entries = listen_entries(adapters, saved);
  // The labels are views into entries, which must stay alive and unchanged until the drop-down has
  // been drawn.
  std::vector<std::string_view> labels;
  for (const Listen& e : entries)
    labels.push_back(e.label);
  // The search can't run off the end, since listen_entries() adds the saved address when it is
  // missing.
  const std::size_t shown =
      std::size_t(std::ranges::find(entries, saved, &Listen::value) - entries.begin());
  if (const auto picked = winui::combo_light(ui, draw::box(o, width, 130, 118, 408, 139), labels,
                                             shown, on, "opt-remote-at"))
    edited.remote_listen = entries[*picked].value;
  draw::label(ui, o, width, 21, 159, "Port:", on);
  winui::spin_box(ui, draw::box(o, width, 130, 146, 210, 167), numbers_.remote_port, 1024, 65535,
                  on, "opt-remote-port");

  draw::group(ui, o, width, 16, 178, 392, 96, "Status");
  // Both sides pass through the same conversion, so an edit that leaves the resulting config equal
  // does not count as a change. The comparison is with the snapshot, not with what the service is
  // running.
  const bool pending = remote_config() != ::skerrydownloadmanager::remote::config(snapshot);
  std::string line;
  palette::Colour colour = text;
  std::vector<std::string> urls;
  if (pending) {
    line = i18n::t("The changes apply when you click OK.");
  } else {
    // With no service object the page reports the same state as a service that is off.
    const jvr_remote::Status st = remote_ ? remote_->status() : status::Off{};
    const palette::Colour warning = draw::colour(Role::warning);
    if (std::holds_alternative<status::Off>(st)) {
      line = i18n::t("Off: nothing on the network can reach JVR.");
    } else if (std::holds_alternative<status::Listening>(st)) {
      line = i18n::t("On. On the phone, open this address:");
    } else if (std::holds_alternative<status::NoAddress>(st)) {
      line = i18n::t("No local network now: it starts when the computer joins one.");
      colour = warning;
    } else if (const auto* taken = std::get_if<status::PortTaken>(&st)) {
      line = kiln_i18n::fill(i18n::t("Port {port} is used by another program: choose another."),
                             {{"port", std::to_string(taken->port)}});
      colour = warning;
    } else if (const auto* failed = std::get_if<status::Failed>(&st)) {
      line = kiln_i18n::fill(i18n::t("It could not start: {error}"), {{"error", failed->error}});
      colour = warning;
    }
    // Filled only when no change is pending, so an address is not shown next to the message about
    // clicking OK.
    if (remote_) urls = remote_->urls();
  }
  // The line gets the width from 30 to 400; the call after it receives the whole text together
  // with the rectangle that was drawn.
  const tk::Rect state =
      winui::fit(p, o.x + 30, o.y + 207, line, colour, o.x + 400, "opt-remote-state");
  winui::readable(ui, state, "opt-remote-state-text", line);
  if (!urls.empty()) draw::readonly(ui, draw::box(o, width, 30, 215, 394, 236), urls.front(), true);
  // Shown whenever the service has a fingerprint, pending changes or not. The isolate keeps it
  // reading left to right inside a right-to-left translation.
  if (const auto print = remote_ ? remote_->fingerprint() : std::nullopt) {
    const std::string cert = kiln_i18n::fill(i18n::t("Certificate (SHA-256): {fingerprint}"),
                                             {{"fingerprint", winui::ltr_isolate(*print)}});
    const tk::Rect drawn =
        winui::fit(p, o.x + 30, o.y + 260, cert, text, o.x + 400, "opt-remote-cert");
    winui::readable(ui, drawn, "opt-remote-cert-text", cert);
  }

  winui::text(p, o.x + 21, o.y + 296, i18n::t("Paired devices:"), text);
  // One copy of the list serves the whole call, so the row count, the drawn rows and the device to
  // remove all refer to the same order.
  const std::vector<jvr_remote::devices::Device> devices =
      remote_ ? remote_->devices() : std::vector<jvr_remote::devices::Device>{};
  devices_list_.label = i18n::t("Paired devices:");
  // The list works on this temporary state; the four values are copied back after the call, with
  // keep_in_view landing in show_selection.
  winui::RowListState rows{devices_list_.selected, devices_list_.first, devices_list_.wheel,
                           devices_list_.show_selection};
  // The callback draws one row and returns its text as a single string, with the three cells
  // joined by commas.
  const winui::RowListReport report = winui::row_list(
      ui, draw::box(o, width, 16, 302, 408, 390), "opt-remote-devices", devices.size(), rows,
      devices_list_.label, [&](std::size_t i, tk::Rect row, bool selected, bool focused) {
        const float top = row.min.y;
        // The selection's text colour is used only while the list has the focus; a selected row
        // without it keeps the normal colour.
        const palette::Colour c = selected && focused ? draw::colour(Role::selection_text) : text;
        // The row number goes into the cell names so that the same column in two rows does not
        // share one.
        const std::string n = std::to_string(i);
        const std::string added = when(devices[i].added), seen = when(devices[i].seen);
        winui::fit(p, o.x + 21, top + 12, devices[i].name, c, o.x + 116, "device-name-" + n);
        winui::fit(p, o.x + 124, top + 12, added, c, o.x + 252, "device-added-" + n);
        winui::fit(p, o.x + 260, top + 12, seen, c, o.x + 388, "device-seen-" + n);
        return devices[i].name + ", " + added + ", " + seen;
      });
  devices_list_.selected = rows.selected;
  devices_list_.first = rows.first;
  devices_list_.wheel = rows.wheel;
  devices_list_.show_selection = rows.keep_in_view;

  const tk::Response pair_button =
      winui::button(ui, draw::box(o, width, 16, 398, 146, 419), "Pair a device...",
                    on ? winui::ButtonKind::normal : winui::ButtonKind::disabled, false, false, 0);
  // The disabled button still reports hovering, which lets the page explain why it can't be
  // clicked.
  if (!on && pair_button.hovered)
    winui::full_on_hover(ui, pair_button.rect, "opt-remote-why",
                         i18n::t("Turn on the remote control first."));
  const auto sel = devices_list_.selected;
  // The selection is kept between frames while the list comes from the service, so the index may
  // be past the end after the list has shrunk.
  const bool on_row = sel && *sel < devices.size();
  // The button stands before the Delete key in the condition because || stops at the first true
  // value: the other way round, the button would not be drawn in the frame where Delete is
  // pressed.
  const bool removed =
      winui::button(ui, draw::box(o, width, 154, 398, 244, 419), "Remove",
                    on_row ? winui::ButtonKind::normal : winui::ButtonKind::disabled, false, false,
                    0)
          .clicked ||
      report.del;
  if (pair_button.clicked && on) {
    pair();
  } else if (removed && on_row && remote_) {
    // Removal goes by the device's id and does not wait for OK. The selection is then cleared, as
    // its index would now name the following device or none.
    remote_->remove(devices[*sel].id);
    devices_list_.selected.reset();
  }
  winui::paragraph(p, o.x + 21, o.y + 438,
                   i18n::t("Only paired devices see or change anything. The first time, the "
                           "phone's browser warns about JVR's own certificate: its fingerprint is "
                           "the one above."),
                   text, o.x + 406, 13);
}

// Shows one of three views, tested in this order: no address to reach the service, a device just
// paired, or waiting with the code. It returns open until the user closes it, and done only from
// the paired view.
dialogs::Code OptionsDialog::pair_window(tk::Ui& ui, float width, tk::Pos2 o) {
  winui::Painter p = dialogs::body::painter(ui, o, width);
  const palette::Colour text = draw::colour(Role::text);
  const std::vector<std::string> urls = remote_->urls();
  const jvr_remote::Remote::Offer offer = remote_->pairing();
  const bool paired = offer.paired.has_value();
  // Drawn before the views are told apart, because two of them return early and would otherwise
  // have no button.
  const tk::Response close =
      winui::button(ui, dialogs::body::at(o, width, 274, 387, 73, 21), paired ? "Done" : "Close",
                    winui::ButtonKind::default_, false, false, 0);
  // Taken once here for the same reason, so Escape works in all three views.
  const bool escape = dialogs::body::take_key(ui, tk::Key::Escape, false);
  if (urls.empty()) {
    winui::paragraph(
        p, o.x + 14, o.y + 30,
        i18n::t("JVR can't be reached on the network now: Options \u2192 Remote says why."),
        draw::colour(Role::warning), o.x + 346, 14);
    return close.clicked || escape ? dialogs::Code::closed : dialogs::Code::open;
  }
  if (paired) {
    // The name comes from the device and may be in any script; the isolating characters around it
    // keep it from reordering the sentence.
    winui::paragraph(p, o.x + 14, o.y + 30,
                     kiln_i18n::fill(i18n::t("{device} is paired. It can control JVR now."),
                                     {{"device", "\u2068" + *offer.paired + "\u2069"}}),
                     text, o.x + 346, 14);
    return close.clicked || escape || dialogs::body::take_key(ui, tk::Key::Enter, false)
               ? dialogs::Code::done
               : dialogs::Code::open;
  }
  winui::paragraph(p, o.x + 14, o.y + 24,
                   i18n::t("On the phone, scan this code with the camera, or open the address and "
                           "enter the code."),
                   text, o.x + 346, 14);
  // The code travels in the link's fragment, for example "#pair=12345678", which browsers do not
  // send in the page request. Without a usable code the QR code holds the bare address.
  const std::string link = offer.code ? urls.front() + "#pair=" + offer.code->first : urls.front();
  ::skerrydownloadmanager::remote::paint_qr(p, draw::box(o, width, 90, 56, 270, 236), link);
  // The bare address, since someone who types it enters the code by hand.
  draw::readonly(ui, draw::box(o, width, 14, 246, 346, 267), urls.front(), true);
  // The offer has no code left; a click starts a new pairing, and the next call to pairing() reads
  // its offer.
  if (!offer.code) {
    winui::paragraph(p, o.x + 14, o.y + 300, i18n::t("This code can't be used any more."),
                     draw::colour(Role::warning), o.x + 346, 14);
    if (winui::button(ui, dialogs::body::at(o, width, 14, 318, 100, 21), "New code",
                      winui::ButtonKind::normal, false, false, 0)
            .clicked)
      remote_->start_pairing();
  } else {
    const std::string& code = offer.code->first;
    winui::text(p, o.x + 14, o.y + 300, i18n::t("Code:"), text);
    // Splits the code for reading: "12345678" becomes "1234 5678". The minimum keeps substr from
    // throwing if the code is shorter than four characters, and the isolate keeps the two halves
    // in order in right-to-left text.
    const std::string spaced = winui::ltr_isolate(
        code.substr(0, 4) + " " + code.substr(std::min<std::size_t>(4, code.size())));
    // A copy of the shared bold font, so the larger size applies to this code alone.
    winui::Font big = winui::tahoma_bold();
    big.size = 26;
    const tk::Rect drawn = winui::text_font(p, big, o.x + 80, o.y + 304, spaced, text);
    winui::readable(ui, drawn, "opt-pair-code", spaced);
    winui::paragraph(p, o.x + 14, o.y + 336,
                     kiln_i18n::fill(i18n::t("Waiting for the device. The code works for {time}."),
                                     {{"time", minutes_left(offer.code->second)}}),
                     text, o.x + 346, 14);
  }
  return close.clicked || escape ? dialogs::Code::closed : dialogs::Code::open;
}

}  // namespace skerrydownloadmanager::options
