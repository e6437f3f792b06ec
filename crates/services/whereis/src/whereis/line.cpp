/*
 * Tells where a download's server is and how far away, and draws that as one line with an icon, a
 * place, a time and a tooltip. An address text is parsed and sorted into this computer, the local
 * network, a country or unknown; only public addresses reach the country table. The drawing code
 * turns that place and the measured round trip into words, then lays them out from left to right
 * in its own coordinates. While the country table is not ready, it draws a placeholder and asks
 * for another frame.
 */
#include "skerrydownloadmanager/whereis/line.hpp"

#include <algorithm>
#include <chrono>

#include "jvr_engine/net/ip.hpp"
#include "jvr_geo/country.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/chrome/shell_icons.hpp"
#include "skerrydownloadmanager/countries/countries.hpp"
#include "skerrydownloadmanager/fileicons/what.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/ids.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"
#include "whereis/flag.hpp"

namespace skerrydownloadmanager::whereis {
namespace {

using palette::Role;
namespace net = jvr_engine::net;

// Round trips in milliseconds at which the next class begins: 59 is near, 60 is medium, 149 is
// medium and 150 is far.
constexpr std::uint32_t kMedium = 60;
constexpr std::uint32_t kFar = 150;
constexpr float kNarrowest = 30;
// Where the built-in address table comes from, as the program's notices credit it.
constexpr std::string_view kCredit = "IP Geolocation by MaxMind GeoLite (maxmind.com)";

// An unknown result here means only that the address is not local; public_place then decides
// whether the table is asked.
Place of_v4(const net::Ipv4Addr& a) {
  const auto& o = a.octets;
  if (o[0] == 127) return {Where::this_computer, {}};
  // The mask keeps the upper four bits of the second octet, so 172.16 to 172.31 match: 31 & 0xf0
  // is 16, while 32 & 0xf0 is 32.
  if (o[0] == 10 || (o[0] == 172 && (o[1] & 0xf0) == 16) || (o[0] == 192 && o[1] == 168) ||
      (o[0] == 169 && o[1] == 254))
    return {Where::local_network, {}};
  return {};
}

Place of_v6(const net::Ipv6Addr& a) {
  const auto& o = a.octets;
  std::array<std::uint8_t, 16> loopback{};
  loopback[15] = 1;
  if (o == loopback) return {Where::this_computer, {}};
  if (a.is_unique_local() || a.is_link_local()) return {Where::local_network, {}};
  return {};
}

// Neither local nor one of the addresses of no place: the table is asked.
bool public_place(const Place& p, const net::IpAddr& ip) {
  if (p.where != Where::unknown) return false;
  if (const auto* v4 = ip.v4()) {
    const auto& o = v4->octets;
    // Unspecified, broadcast and multicast addresses belong to no country. The mask catches first
    // octets 224 to 239: 239 & 0xf0 is 224.
    return !(v4->is_unspecified() || o == std::array<std::uint8_t, 4>{255, 255, 255, 255} ||
             (o[0] & 0xf0) == 224);
  }
  const auto* v6 = ip.v6();
  return v6 && !(v6->is_unspecified() || v6->octets[0] == 0xff);
}

}  // namespace

// Missing or unparsable text gives the default place, as does a public address the table has no
// country for. The table's readiness is not checked here; line() does that before it calls.
Place place_of(std::optional<std::string_view> text) {
  if (!text) return {};
  auto ip = net::IpAddr::parse(*text);
  if (!ip) return {};
  // An IPv4 address written as IPv6 is the IPv4 address.
  if (const auto* v6 = ip->v6()) {
    const auto& o = v6->octets;
    if (std::all_of(o.begin(), o.begin() + 10, [](std::uint8_t b) { return b == 0; }) &&
        o[10] == 0xff && o[11] == 0xff)
      ip = net::IpAddr(net::Ipv4Addr{{o[12], o[13], o[14], o[15]}});
  }
  Place p = ip->v4() ? of_v4(*ip->v4()) : of_v6(*ip->v6());
  if (public_place(p, *ip))
    if (auto code = jvr_geo::country(*ip)) p = {Where::country, std::move(*code)};
  return p;
}

Reach reach_of(std::uint32_t rtt_ms) {
  if (rtt_ms < kMedium) return Reach::near;
  return rtt_ms < kFar ? Reach::medium : Reach::far;
}

// A country without a known name is shown by its code. With a proxy, a local or unknown place is
// not named at all, only the proxy.
std::string place_text(const Place& place, bool proxied) {
  if (place.where == Where::country) {
    const std::string country(countries::name(place.code).value_or(place.code));
    return proxied
               ? kiln_i18n::fill(i18n::t("through a proxy in {country}"), {{"country", country}})
               : country;
  }
  if (proxied) return std::string(i18n::t("through a proxy"));
  switch (place.where) {
    case Where::this_computer:
      return std::string(i18n::t("this computer"));
    case Where::local_network:
      return std::string(i18n::t("the local network"));
    default:
      return std::string(i18n::t("unknown"));
  }
}

std::optional<std::string> time_text(const Seen& seen) {
  if (!seen.rtt_ms) return std::nullopt;
  // Indexed by the numeric value of Reach, so the order must follow that enum, as must kReach in
  // line().
  constexpr std::string_view kWords[] = {"near", "medium", "far"};
  return kiln_i18n::fill(
      i18n::t("about {ms} ms ({reach})"),
      {{"ms", std::to_string(std::max<std::uint32_t>(*seen.rtt_ms, 1))},
       {"reach", std::string(i18n::t(kWords[static_cast<int>(reach_of(*seen.rtt_ms))]))}});
}

// Each part appears only when its fact is known, on its own line; the credit for the table is
// added every time.
std::string tooltip(const Seen& seen) {
  std::string out;
  auto add = [&](std::string text) {
    if (!out.empty()) out += '\n';
    out += text;
  };
  if (seen.ip)
    add(kiln_i18n::fill(i18n::t("Address: {address}"), {{"address", i18n::ltr(*seen.ip)}}));
  if (seen.cdn)
    add(kiln_i18n::fill(i18n::t("{cdn} serves this file: the place is its server's, often near "
                                "you, not the site owner's."),
                        {{"cdn", *seen.cdn}}));
  if (seen.proxied)
    add(
        std::string(i18n::t("A proxy carries this download: the place and the time are the "
                            "proxy's, not the server's.")));
  if (seen.rtt_ms)
    add(std::string(
        i18n::t("The time is a round trip, measured as this download's own connections opened.")));
  add(std::string(kCredit));
  return out;
}

// The caller's x moves right past the icon, if one is drawn, and everything after it is placed
// from there. The id must differ between lines shown together, because the hover area is keyed by
// it.
void line(tk::Ui& ui, tk::Images& images, float x, float y, float right,
          const std::optional<Seen>& seen, std::string_view id) {
  const palette::Palette& colours = theme::colors();
  winui::Painter p{ui, tk::Layer::Middle, {{x, y - 16}, {right, y + 8}}, winui::axis()};
  const tk::Id key = tk::Id::of("server-line", id);
  // The country table unpacks off this thread; the line waits for it a frame at a time.
  const bool waits = seen && seen->ip && !jvr_geo::ready();
  if (waits) {
    jvr_geo::prepare();
    // Without this request the placeholder could stay until something else caused a new frame.
    ui.request_repaint(std::chrono::milliseconds(100));
  }
  if (!seen || waits) {
    const tk::Rect r = winui::text(p, x, y, "...", colours[Role::text_muted]);
    tk::Response area = ui.interact(r, key, tk::Sense::hover());
    ui.describe(area, {.role = tk::Role::label, .label = "..."});
    return;
  }
  const Place place =
      place_of(seen->ip ? std::optional<std::string_view>(*seen->ip) : std::nullopt);
  const std::string text = place_text(place, seen->proxied);
  // The icon follows the address even when the text names the proxy.
  std::optional<tk::Rect> icon;
  if (place.where == Where::this_computer || place.where == Where::local_network) {
    // The icon is 16 points wide, so at 1.5 pixels per point a 24 pixel image is asked for.
    const auto pixels =
        static_cast<std::uint32_t>(std::clamp(16.f * ui.info().pixels_per_point, 1.f, 512.f));
    const fileicons::Source source = fileicons::tango_source(
        place.where == Where::this_computer ? "computer" : "network-workgroup", pixels);
    // With a mirror axis the rectangle is reflected by hand, as the image is drawn without the
    // painter p. For axis 500 and x 10 it spans 474 to 490 instead of 10 to 26.
    icon = winui::axis() ? tk::Rect{{*winui::axis() - x - 16, y - 11}, {*winui::axis() - x, y + 5}}
                         : tk::Rect{{x, y - 11}, {x + 16, y + 5}};
    chrome::paint_image(ui, images, {source.uri, source.bytes}, *icon);
    x += 21;
  } else if (place.where == Where::country) {
    const tk::Rect flag =
        winui::axis() ? tk::Rect{{*winui::axis() - x - 16, y - 10}, {*winui::axis() - x, y + 2}}
                      : tk::Rect{{x, y - 10}, {x + 16, y + 2}};
    // The text is indented only when the flag was really drawn; otherwise it starts at x with no
    // gap.
    if (paint_flag(ui, images, place.code, flag)) {
      icon = flag;
      x += 21;
    }
  }
  const std::optional<std::string> time = time_text(*seen);
  float time_w = 0;
  if (time) time_w = winui::text_width_font(ui.context(), winui::tahoma(), *time).x + 12;
  // Room for the time is kept free first and the place is cut to fit, but never below kNarrowest.
  // With right 200, time_w 80 and x 31 the limit is 120; with right 100 it is 61, and the time
  // then runs past right.
  const float text_right = std::max(right - time_w, x + kNarrowest);
  const winui::Fitted f = winui::text_fit(p, x, y, text, colours[Role::text], text_right);
  tk::Rect hover = f.rect;
  // The hover area grows to the union of icon, place and time, so one tooltip answers over the
  // whole line.
  if (icon)
    hover = {{std::min(hover.min.x, icon->min.x), std::min(hover.min.y, icon->min.y)},
             {std::max(hover.max.x, icon->max.x), std::max(hover.max.y, icon->max.y)}};
  if (time) {
    const float dot_x = f.rect.max.x + 6;
    const tk::Rect dot = winui::text(p, dot_x, y, "\u00b7", colours[Role::text_muted]);
    constexpr Role kReach[] = {Role::reach_near, Role::reach_medium, Role::reach_far};
    const tk::Rect r = winui::text(p, dot.max.x + 5, y, *time,
                                   colours[kReach[static_cast<int>(reach_of(*seen->rtt_ms))]]);
    hover = {{std::min(hover.min.x, r.min.x), std::min(hover.min.y, r.min.y)},
             {std::max(hover.max.x, r.max.x), std::max(hover.max.y, r.max.y)}};
  }
  tk::Response area = ui.interact(hover, key, tk::Sense::hover());
  // A shortened place is given in full at the top of the tooltip; the accessible label below uses
  // the full text in either case.
  ui.hover_text(area, f.cut ? text + "\n" + tooltip(*seen) : tooltip(*seen));
  ui.describe(area, {.role = tk::Role::label, .label = text});
}

}  // namespace skerrydownloadmanager::whereis
