// The Proxy / Socks page: the browser's proxy, the proxy mode and the manual proxy, the network
// adapter every connection leaves through, and FTP's passive mode.
#include <algorithm>
#include <array>
#include <cmath>

#include "draw.hpp"
#include "jvr_platform/system_proxy.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/options/options.hpp"
#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/check_input.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/dropdown.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/ids.hpp"
#include "skerrydownloadmanager/winui/number.hpp"
#include "skerrydownloadmanager/winui/structure.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::options {
namespace {

using palette::Role;

// A host the system's proxy is asked for: any public name, so that only a no_proxy of "*"
// exempts it.
constexpr std::string_view kProxyProbeHost = "example.com";

// What "Get System" copies into the manual fields; nothing without a usable proxy.
void take_system_proxy(settings::Settings& s) {
  // Asked for "http" only; the one answer is then used for both http and https.
  const auto proxy = jvr_platform::system_proxy("http", kProxyProbeHost);
  if (!proxy) return;
  // All checks come before the first assignment, so a missing proxy or one that can't be split
  // into host and port leaves the settings untouched.
  const auto split = proxy_host_port(*proxy);
  if (!split) return;
  // Mode 3 is the manual entry in the page's list of modes, so the copied host and port take
  // effect and their fields become editable. The user name, password and ftp switch keep their
  // values.
  s.proxy_mode = 3;
  s.proxy_host = split->first;
  s.proxy_port = split->second;
  s.proxy_http = true;
  s.proxy_https = true;
}

// Shows one address per adapter: the first IPv4, or the first IPv6 when there is no IPv4. An
// adapter that has neither is labelled as not connected, although the system lists it.
std::string adapter_label(const jvr_engine::net::Adapter& a) {
  std::string ip;
  if (!a.ipv4.empty())
    ip = a.ipv4.front().to_string();
  else if (!a.ipv6.empty())
    ip = a.ipv6.front().to_string();
  if (ip.empty())
    return kiln_i18n::fill(i18n::t("{adapter} (not connected)"), {{"adapter", a.name}});
  return a.name + " \u2014 " + ip;
}

}  // namespace

// The list is kept with the time it was read and read again once it is 2 seconds old, so drawing
// many frames a second doesn't query the system each time.
const std::vector<jvr_engine::net::Adapter>& OptionsDialog::adapters_now(tk::Ui& ui) {
  // A steady clock, so setting the computer's time neither freezes the list nor expires it early.
  const auto now = std::chrono::steady_clock::now();
  if (!adapters_ || now - adapters_->first >= std::chrono::seconds(2))
    adapters_.emplace(now, jvr_engine::net::adapters());
  // Adapters come and go while the window is open.
  ui.request_repaint(std::chrono::seconds(2));
  // The reference is good only until a later call replaces the list, so use it within the frame
  // and don't store it.
  return adapters_->second;
}

// Offers the adapters, stores the pick in edited.net_adapter, then states what that choice means
// for connections right now.
void OptionsDialog::adapter_row(tk::Ui& ui, tk::Pos2 o, float width) {
  winui::Painter p = dialogs::body::painter(ui, o, width);
  const std::vector<jvr_engine::net::Adapter>& adapters = adapters_now(ui);

  // Trimmed, so that a name consisting of spaces counts as no choice and stray spaces don't
  // prevent a match.
  const std::string chosen(kiln_text::trim_unicode(edited.net_adapter));
  // `values` and `labels` run in parallel and must grow together: the pick is a position in one
  // and is stored from the other. Position 0 stands for any adapter.
  std::vector<std::string> values{std::string()};
  std::vector<std::string> labels{std::string(i18n::t("Any (the system chooses)"))};
  for (const auto& a : adapters) {
    values.push_back(a.name);
    labels.push_back(adapter_label(a));
  }
  // A chosen adapter that is absent gets an entry of its own at the end. Without it the drop-down
  // would show "Any" while the setting still names an adapter.
  if (!chosen.empty() && std::ranges::none_of(adapters, [&](const auto& a) {
        return kiln_text::same_ascii(a.name, chosen);
      })) {
    values.push_back(chosen);
    labels.push_back(kiln_i18n::fill(i18n::t("{adapter} (not connected)"), {{"adapter", chosen}}));
  }
  // Starts at 1 to pass over the "Any" entry, which stays shown when nothing is chosen. With
  // adapters A and B present and an absent C chosen, the values are any, A, B, C and `shown` is 3.
  std::size_t shown = 0;
  for (std::size_t i = 1; i < values.size(); ++i)
    if (!chosen.empty() && kiln_text::same_ascii(values[i], chosen)) {
      shown = i;
      break;
    }
  // These views point into `labels`, which must not change while they are in use.
  const std::vector<std::string_view> entries(labels.begin(), labels.end());
  winui::text(p, o.x + 27, o.y + 395, i18n::t("Network adapter:"), draw::colour(Role::text));
  if (const auto picked = winui::combo_light(ui, draw::box(o, width, 130, 380, 395, 401), entries,
                                             shown, true, "opt-adapter"))
    edited.net_adapter = values[*picked];

  // Worked out after the drop-down, so the text below describes an adapter picked in this very
  // frame.
  const jvr_engine::net::Route route = jvr_engine::net::route_for(edited.net_adapter, adapters);
  std::string state;
  palette::Colour colour = draw::colour(Role::text);
  if (route.is_any()) {
    state = i18n::t("Each connection takes the system's route.");
  } else if (const auto* bound = route.get_if<jvr_engine::net::Route::Bound>()) {
    // The same preference as in the labels: IPv4 first, then IPv6.
    const auto& b = *bound->binding;
    const std::string ip = b.ipv4 ? b.ipv4->to_string() : b.ipv6 ? b.ipv6->to_string() : "";
    state = kiln_i18n::fill(i18n::t("Every connection goes through it, from {ip}."),
                            {{"ip", winui::ltr_isolate(ip)}});
  } else {
    // Takes the name from `edited`, not from `chosen`, which was read before the drop-down and may
    // be out of date by now.
    state = kiln_i18n::fill(i18n::t("{adapter} is not connected: nothing is downloaded until it "
                                    "is back."),
                            {{"adapter", kiln_text::trim_unicode(edited.net_adapter)}});
    colour = draw::colour(Role::error_strong);
  }
  // The room is 400 - 27 = 373.
  const std::vector<std::string> lines = winui::wrap_lines(ui.context(), state, 400 - 27);
  // At most two lines are drawn, at 422 and 437; further lines are dropped. The line's index goes
  // into the ids, so that the two stay distinct.
  for (std::size_t i = 0; i < lines.size() && i < 2; ++i) {
    const tk::Rect at = winui::fit(p, o.x + 27, o.y + 422 + 15 * float(i), lines[i], colour,
                                   o.x + 400, "opt-adapter-state-" + std::to_string(i));
    winui::readable(ui, at, "opt-adapter-state-text-" + std::to_string(i), lines[i]);
  }
}

// The order matters: "Get System" and the mode radios come before the fields they govern, so a
// click on them is already reflected in the fields drawn later in the same frame.
void OptionsDialog::proxy(tk::Ui& ui, tk::Pos2 o, float width) {
  winui::Painter p = dialogs::body::painter(ui, o, width);
  const palette::Colour text = draw::colour(Role::text);
  tk::Context& ctx = ui.context();

  draw::header_icon(ui, o, width, icons::Icon::page_proxy);
  // The title, on one line or two, left of "Get System".
  const winui::Font bold = winui::tahoma_bold();
  constexpr std::string_view kTitle = "Proxy / socks configuration";
  const std::string_view title = i18n::t(kTitle);
  const float english_w = winui::text_width_font(ctx, bold, kTitle).x;
  const float title_w = winui::text_width_font(ctx, bold, title).x;
  // The button's width is estimated before it is placed, because the title's wrapping depends on
  // it and the final placement in turn depends on the title.
  const float button_w = std::min(winui::label_width(ctx, "Get System", 93), 160.f);
  // What is left for the title, which starts no further left than 61 and stays 8 clear of the
  // button. A button 93 wide leaves 307 - 8 - 61 = 238; one 160 wide leaves 240 - 8 - 61 = 171.
  const float room = std::min(400 - button_w, 307.f) - 8 - 61;
  std::vector<std::string> lines{std::string(title)};
  if (title_w > room) {
    const auto measure = [&](std::string_view t) { return winui::text_width_font(ctx, bold, t).x; };
    // Never wraps narrower than just over half the title, which aims at two lines: a title 500
    // wide with room for 171 is wrapped at 251.
    lines = winui::wrap_lines_by(measure, title, std::max(room, title_w / 2 + 1));
    // Where the words still break into three or more lines, the title goes back to a single one.
    if (lines.size() > 2) lines = {std::string(title)};
  }
  float widest = 0;
  for (const std::string& l : lines)
    widest = std::max(widest, winui::text_width_font(ctx, bold, l).x);
  const std::array<winui::DesignedButton, 1> row{{{"Get System", 307, 93}}};
  // The button may move left from its designed 307 to make room for a wider label, but not into
  // the title: with a widest line of 200 the bound is 61 + 200 + 8 = 269.
  const auto placed = winui::button_row(ctx, row, 0, std::min(61 + widest + 8, 307.f), 160);
  const float button_x = placed[0].x;
  // A single line is right-aligned to where the English title ends, if it then starts at 61 or
  // later and stays 8 clear of the button. With an English width of 180, a title of 200 starts at
  // 92, while one of 240 would start at 52 and takes the other branch.
  if (lines.size() == 1 && 112 + english_w - title_w >= 61 && 112 + english_w <= button_x - 8) {
    winui::text_font(p, bold, o.x + 112 + english_w - title_w, o.y + 69, title, text);
  } else {
    // Otherwise the widest line ends 8 before the button, and all lines share its left edge.
    const float x = button_x - 8 - widest;
    // Centres the lines around 69: one line sits at 69, two at 62 and 77.
    const float first = std::round(69 - 7.5f * float(lines.size() - 1));
    for (std::size_t i = 0; i < lines.size(); ++i)
      winui::text_font(p, bold, o.x + x, o.y + first + 15 * float(i), lines[i], text);
  }
  if (winui::button(ui, dialogs::body::at(o, width, button_x, 61, placed[0].width, 21),
                    "Get System", winui::ButtonKind::normal, false, false, 0)
          .clicked)
    take_system_proxy(edited);

  // The browser's proxy: a box whose caption is a wrapped paragraph.
  const tk::Response from_browser =
      winui::checkbox_light_until(ui, o.x + 30, o.y + 100, edited.proxy_from_browser, "", true);
  // The check box above was given no caption because this one takes more than one line, so its
  // drawing, clicks and accessible name are supplied separately below.
  const std::string_view caption = i18n::t(
      "Use proxy/socks from a browser's request if there are download errors /\nfor the "
      "downloads intercepted from the browser");
  const int caption_lines = winui::paragraph(p, o.x + 46, o.y + 104, caption, text, o.x + 426, 13);
  // The clickable area follows the number of lines drawn: two lines make it 13 * 2 + 2 = 28 high,
  // from 99 to 127.
  winui::caption_click(ui, draw::box(o, width, 46, 99, 426, 99 + 13 * float(caption_lines) + 2),
                       "proxy-from-browser", edited.proxy_from_browser);
  // Comes after the caption's click, so the state reported is the current one. The line break in
  // the caption is taken out for the name.
  winui::expose(ui, from_browser, tk::Role::check_box, winui::one_line(caption), true,
                edited.proxy_from_browser);

  // The four modes, one radio group.
  winui::etched_h(p, o.x + 22, o.y + 128, 380);
  // The position is the stored proxy_mode, and the code below relies on 2 being the script and 3
  // the manual proxy. kAt must keep the same order.
  constexpr std::array<std::string_view, 4> kModes{"No proxy/socks", "Use system settings",
                                                   "Use automatic configuration script",
                                                   "Manual proxy/socks configuration"};
  constexpr std::array<std::pair<float, float>, 4> kAt{
      {{21, 137}, {21, 167}, {21, 194}, {22, 250}}};
  std::array<tk::Response, 4> radios;
  for (std::size_t i = 0; i < 4; ++i) {
    // The responses are kept because the key handling after the loop needs all four radios at
    // once.
    radios[i] = winui::radio_light_until(ui, o.x + kAt[i].first, o.y + kAt[i].second,
                                         edited.proxy_mode == i, kModes[i], true);
    if (radios[i].clicked) edited.proxy_mode = std::uint8_t(i);
  }
  // Has to run before `script` and `manual` are computed, so that a move by keyboard enables the
  // right fields at once.
  if (const auto moved = winui::radio_keys(ui, radios)) edited.proxy_mode = std::uint8_t(*moved);
  winui::etched_h(p, o.x + 22, o.y + 159, 380);
  winui::etched_h(p, o.x + 21, o.y + 187, 380);

  // Only decides whether the address can be edited; the text stays in `edited` when another mode
  // is chosen.
  const bool script = edited.proxy_mode == 2;
  draw::label(ui, o, width, 30, 228, "Address", script);
  winui::edit_light_with(ui, draw::box(o, width, 90, 213, 395, 236), edited.proxy_script, script,
                         false);
  winui::etched_h(p, o.x + 21, o.y + 242, 380);

  // Governs all the manual fields below. Their values are kept while they are disabled, so
  // switching modes back and forth loses nothing.
  const bool manual = edited.proxy_mode == 3;
  // Each box right after its caption: a box takes the name of the caption drawn last.
  draw::label(ui, o, width, 30, 280, "Proxy server address", manual);
  winui::edit_light_with(ui, draw::box(o, width, 30, 286, 167, 310), edited.proxy_host, manual,
                         false);
  draw::label(ui, o, width, 172, 278, "Port", manual);
  // The limits passed are 1 and 65535, so 0 is not offered as a port.
  winui::number_field(ui, draw::box(o, width, 172, 286, 223, 310), edited.proxy_port, 1, 65535,
                      manual);
  draw::label(ui, o, width, 229, 278, "UserName", manual);
  winui::edit_light_with(ui, draw::box(o, width, 229, 286, 307, 310), edited.proxy_user, manual,
                         false);
  draw::label(ui, o, width, 313, 278, "Password", manual);
  winui::edit_light_with(ui, draw::box(o, width, 312, 286, 395, 310), edited.proxy_pass, manual,
                         true);
  draw::label(ui, o, width, 30, 326, "Use this proxy for the following protocols:", manual);
  winui::checkbox_light_until(ui, o.x + 30, o.y + 334, edited.proxy_http, "http", manual);
  winui::checkbox_light_until(ui, o.x + 97, o.y + 334, edited.proxy_https, "https", manual);
  // Disabled in every mode, so it only shows the stored value.
  winui::checkbox_light_until(ui, o.x + 174, o.y + 334, edited.proxy_ftp, "ftp", false);
  winui::button(ui, dialogs::body::at(o, width, 235, 339, 159, 21), "Advanced / Socks...",
                winui::ButtonKind::disabled, false, false, 0);

  winui::etched_h(p, o.x + 21, o.y + 372, 381);
  // Not tied to the proxy mode: the adapter can be chosen whichever of the four modes is set.
  adapter_row(ui, o, width);
  winui::etched_h(p, o.x + 21, o.y + 447, 381);
  winui::checkbox_light_until(ui, o.x + 27, o.y + 453, edited.ftp_passive, "Use FTP in PASV mode",
                              true);
}

}  // namespace skerrydownloadmanager::options
