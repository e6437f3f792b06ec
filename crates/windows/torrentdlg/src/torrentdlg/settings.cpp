// The Torrent settings window: its boxes, their filters, the choice OK builds and what writing
// it into the settings changes.
#include "skerrydownloadmanager/torrentdlg/settings.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/number.hpp"
#include "skerrydownloadmanager/winui/structure.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::torrentdlg {
namespace {

using dialogs::body::at;
using palette::Role;

// Only the characters the box takes, at most `most` of them.
void keep_only(std::string& text, std::string_view allowed, std::size_t most) {
  // Unwanted characters go before the cut, so pasting "port 6881" into the port box leaves "6881";
  // cutting to 5 first would leave "port " and then nothing.
  std::erase_if(text, [&](char c) { return allowed.find(c) == std::string_view::npos; });
  if (text.size() > most) text.resize(most);
}

constexpr std::string_view kDigits = "0123456789";

// The limits at which a finished torrent stops being shared, as the session applies them.
std::pair<std::optional<double>, std::optional<std::uint64_t>> limits(const settings::Settings& s) {
  // A limit that is switched off stays empty, so editing its number alone does not count as a
  // change of the rules when apply_choice compares two of these pairs.
  std::pair<std::optional<double>, std::optional<std::uint64_t>> out;
  // The ratio is stored in hundredths, so 150 gives 1.5. A stored 0 counts as 1, the same floor
  // ratio_text uses.
  if (s.torrent_stop_ratio_on) out.first = std::max<std::uint32_t>(s.torrent_stop_ratio, 1) / 100.0;
  // Widened to 64 bits before the multiplication, because a large 32-bit count of minutes times 60
  // would wrap.
  if (s.torrent_stop_minutes_on)
    out.second = std::uint64_t(std::max<std::uint32_t>(s.torrent_stop_minutes, 1)) * 60;
  return out;
}

}  // namespace

// Empty text, text that is not a number and anything above 65535 all give 0, which make shows as
// an empty box. The range is checked before the cast, which would turn 70000 into 4464.
std::uint16_t port_of(std::string_view text) {
  const auto n = winui::parse_number(text);
  return n && *n <= 65535 ? std::uint16_t(*n) : 0;
}

// An empty, unreadable or 0 box gives 1, so a limit that is switched on is never written as 0.
std::uint64_t upload_of(std::string_view text) {
  const auto n = winui::parse_number(text);
  return n && *n > 0 ? *n : 1;
}

// Gives hundredths from 1 to 1000000: "1,25" gives 125, "0.001" rounds to 0 and is raised to 1,
// "99999" is cut to 1000000. Unreadable, zero or negative text gives 200, a ratio of 2.
std::uint32_t ratio_of(std::string_view text) {
  std::string t(kiln_text::trim_ascii(text));
  // from_chars knows only the point as decimal mark, whatever the locale, so a typed comma has to
  // be turned into one first.
  std::ranges::replace(t, ',', '.');
  double value = 0;
  const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
  // from_chars stops at the first character it cannot use and still reports success, so the end is
  // checked too: "1.2.3" reads as 1.2 with ".3" left over and is refused. It also accepts "inf"
  // and "nan", which isfinite turns away.
  if (t.empty() || error != std::errc() || end != t.data() + t.size() || !std::isfinite(value) ||
      value <= 0)
    return 200;
  // Clamped while still a double, since converting a double beyond the 32-bit range to an integer
  // is undefined. The next line then sets the real bounds.
  const double hundredths = std::clamp(std::round(value * 100), 0.0, 4294967295.0);
  return std::clamp<std::uint32_t>(std::uint32_t(hundredths), 1, 1'000'000);
}

// A number too large for 32 bits falls back to 1 like unreadable text, where ratio_of would cap it
// instead.
std::uint32_t minutes_of(std::string_view text) {
  const auto n = winui::parse_number(text);
  if (!n || *n <= 1 || *n > 4294967295u) return 1;
  return std::uint32_t(*n);
}

// Writes the shortest text that reads back as the same number, always with a point: 200 gives "2",
// 150 gives "1.5", and 0 counts as 1 and gives "0.01".
std::string ratio_text(std::uint32_t hundredths) {
  std::array<char, 32> out{};
  const auto [end, error] = std::to_chars(out.data(), out.data() + out.size(),
                                          double(std::max<std::uint32_t>(hundredths, 1)) / 100.0);
  return error == std::errc() ? std::string(out.data(), end) : std::string("2");
}

// Stores every box and reports only what still has to be acted on: share when sharing must be
// applied again or stopped, handler when that choice differs from the stored one. A member left
// empty means there is nothing to do.
Applied apply_choice(settings::Settings& s, const TorrentChoice& c) {
  Applied out;
  s.torrent_incoming = c.incoming;
  s.torrent_upnp = c.upnp;
  s.torrent_port = c.port;
  s.torrent_dht = c.dht;
  s.torrent_lsd = c.lsd;
  s.torrent_proxy = c.proxy;
  s.torrent_blocklist = std::string(kiln_text::trim_unicode(c.blocklist));
  s.torrent_stop_idle = c.stop_idle;
  s.torrent_upload_on = c.upload_on;
  s.torrent_upload_kb = c.upload_kb;
  // Taken before the four limit fields are written; any later, both sides of the comparison would
  // hold the new limits.
  const auto before = limits(s);
  s.torrent_stop_ratio_on = c.ratio_on;
  s.torrent_stop_ratio = c.ratio;
  s.torrent_stop_minutes_on = c.minutes_on;
  s.torrent_stop_minutes = c.minutes;
  // New limits matter only if sharing was on and stays on. The settings still hold the old switch
  // here, so this test has to come before the block that overwrites it.
  if (s.torrent_keep_sharing && c.keep_sharing && limits(s) != before) out.share = true;
  // Turning sharing on or off is reported whether or not the limits changed: true for on, false
  // for off.
  if (c.keep_sharing != s.torrent_keep_sharing) {
    s.torrent_keep_sharing = c.keep_sharing;
    out.share = c.keep_sharing;
  }
  // The stored handler may be undecided, which differs from false as well as from true. OK with
  // the box unticked therefore stores false and reports it the first time, and reports nothing
  // after that.
  if (s.torrent_handler != c.handler) {
    s.torrent_handler = c.handler;
    out.handler = c.handler;
  }
  return out;
}

// Numbers become text because the boxes edit text, and choice() parses them back.
TorrentSettings TorrentSettings::make(const settings::Settings& s) {
  TorrentSettings w;
  w.blocklist = s.torrent_blocklist;
  w.incoming = s.torrent_incoming;
  w.upnp = s.torrent_upnp;
  w.dht = s.torrent_dht;
  w.lsd = s.torrent_lsd;
  w.proxy = s.torrent_proxy;
  w.stop_idle = s.torrent_stop_idle;
  w.keep_sharing = s.torrent_keep_sharing;
  // Undecided shows as an unticked box, just as a stored false does.
  w.handler = s.torrent_handler == true;
  w.upload_on = s.torrent_upload_on;
  w.ratio_on = s.torrent_stop_ratio_on;
  w.minutes_on = s.torrent_stop_minutes_on;
  w.has_socks5 = s.socks5_proxy().has_value();
  // 0 shows as an empty box, which port_of reads back as 0.
  w.port = s.torrent_port == 0 ? std::string() : std::to_string(s.torrent_port);
  w.upload = std::to_string(std::max<std::uint64_t>(s.torrent_upload_kb, 1));
  w.ratio = ratio_text(s.torrent_stop_ratio);
  w.minutes = std::to_string(std::max<std::uint32_t>(s.torrent_stop_minutes, 1));
  return w;
}

// Greyed-out boxes are read as well, so a ratio typed before its switch was turned off is kept for
// the next time.
TorrentChoice TorrentSettings::choice() const {
  return TorrentChoice{.blocklist = blocklist,
                       .port = port_of(port),
                       .incoming = incoming,
                       .upnp = upnp,
                       .dht = dht,
                       .lsd = lsd,
                       .proxy = proxy,
                       .stop_idle = stop_idle,
                       .upload_on = upload_on,
                       .ratio_on = ratio_on,
                       .minutes_on = minutes_on,
                       .keep_sharing = keep_sharing,
                       .handler = handler,
                       .upload_kb = upload_of(upload),
                       .ratio = ratio_of(ratio),
                       .minutes = minutes_of(minutes)};
}

// The boxes edit this object's own members, so the settings stay untouched until the caller
// applies a Done choice. Cancel and Escape hand over nothing.
dialogs::Outcome<TorrentChoice> TorrentSettings::show(tk::Ui& main) {
  crash::window("torrent-settings");
  return dialogs::window<TorrentChoice>(
      main, "torrent-settings", std::string(i18n::t("Torrent settings")), {470, 492}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) -> dialogs::Outcome<TorrentChoice> {
        winui::Painter p = dialogs::body::painter(ui, corner, width);
        const auto& colours = theme::colors();
        const float x = corner.x, y = corner.y;
        // The name given to fit is built from ny alone, so each note needs a height of its own.
        const auto note = [&](float nx, float ny, std::string_view text) {
          winui::fit(p, x + nx, y + ny, i18n::t(text), colours[Role::text_muted], x + 456,
                     "note-" + std::to_string(int(ny)));
        };
        // The optional right end is measured from the window's corner, like bx: 326 keeps a
        // caption short of the field that starts at 330.
        const auto box = [&](float bx, float by, bool& value, std::string_view caption,
                             bool enabled, std::optional<float> until = std::nullopt) {
          return winui::checkbox_light_until(ui, x + bx, y + by, value, caption, enabled,
                                             until ? std::optional(x + *until) : std::nullopt);
        };
        // Takes the left and right edges rather than a width: 330 to 390 makes a field 60 wide.
        const auto field = [&](float fx, float fy, float fx1, std::string& text, bool enabled,
                               bool right) {
          const tk::Rect r = at(corner, width, fx, fy, fx1 - fx, 22);
          return right ? winui::edit_right(ui, r, text, enabled)
                       : winui::edit(ui, r, text, enabled, false);
        };

        box(14, 16, keep_sharing, "Keep sharing torrents after they finish", true);
        note(32, 44, "Off: a finished torrent stops, like any download.");
        box(32, 60, ratio_on, "Stop sharing at a share ratio of", keep_sharing, 326);
        // A limit's number can be edited only while both sharing and that limit are ticked; its
        // text stays in place meanwhile.
        field(330, 57, 390, ratio, keep_sharing && ratio_on, true);
        box(32, 84, minutes_on, "Stop sharing after sharing for", keep_sharing, 326);
        field(330, 81, 390, minutes, keep_sharing && minutes_on, true);
        winui::text(p, x + 396, y + 96, i18n::t("minutes"),
                    colours[keep_sharing && minutes_on ? Role::text : Role::text_muted]);
        box(14, 108, handler, "Open magnet links and .torrent files with Skerry Download Manager",
            true);
        note(32, 136,
             "For your account only. It makes Skerry Download Manager their default program.");
        winui::etched_h(p, x + 14, y + 150, 442);
        box(14, 160, incoming, "Accept incoming connections", true);
        winui::text_right_within(p, x + 380, y + 174, i18n::t("Port:"), colours[Role::text], x);
        field(386, 158, 456, port, incoming, false);
        box(32, 184, upnp, "Map the port on the router (UPnP)", incoming);
        box(14, 208, dht, "Find peers through the DHT", true);
        box(14, 232, lsd, "Find peers on the local network", true);
        note(32, 260, "It tells the computers on your network which torrents you have.");
        // A box that is already ticked stays usable without a SOCKS5 proxy, so that it can be
        // unticked. After that it is greyed out and the hint tells why.
        const bool proxy_on = has_socks5 || proxy;
        winui::why_disabled(
            ui,
            box(14, 274, proxy, "Use the proxy (Options \u2192 Proxy / Socks, SOCKS5)", proxy_on),
            !proxy_on, i18n::t("Set a socks5:// proxy in Options \u2192 Proxy / Socks first"));
        note(32, 302, "With it, incoming connections, the DHT and local peers are off.");
        box(14, 316, stop_idle, "Stop the torrent engine when no torrent is running", true);
        box(14, 340, upload_on, "Limit uploading for all torrents to", true, 326);
        field(330, 337, 390, upload, upload_on, true);
        winui::text(p, x + 396, y + 352, i18n::t("KBytes/sec"),
                    colours[upload_on ? Role::text : Role::text_muted]);
        winui::text(p, x + 14, y + 378,
                    i18n::t("Block the addresses in this list (P2P or eMule format):"),
                    colours[Role::text]);
        field(14, 384, 456, blocklist, true, false);
        note(14, 424, "Fetched again every 7 days. Changes apply when no torrent is running.");

        // Runs after the fields have taken this frame's typing and before OK is looked at, so
        // choice() reads filtered text.
        keep_only(ratio, "0123456789,.", 6);
        keep_only(minutes, kDigits, 6);
        keep_only(port, kDigits, 5);
        keep_only(upload, kDigits, 7);

        const tk::Response ok = winui::button(ui, at(corner, width, 298, 460, 77, 21), "OK",
                                              winui::ButtonKind::default_, true, false, 0);
        const tk::Response cancel = winui::button(ui, at(corner, width, 381, 460, 77, 21), "Cancel",
                                                  winui::ButtonKind::normal, false, false, 0);
        // Looked at before OK, so cancelling wins if both arrive in the same frame.
        if (cancel.clicked || winui::escape_pressed(ui)) return dialogs::Closed{};
        if (ok.clicked || winui::enter_pressed(ui)) return dialogs::Done<TorrentChoice>{choice()};
        return dialogs::Open{};
      });
}

}  // namespace skerrydownloadmanager::torrentdlg
