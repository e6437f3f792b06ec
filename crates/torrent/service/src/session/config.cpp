/*
 * Turns the session's textual and numeric settings into checked values: the saved port, the proxy
 * address and the rate limit, along with the saved DHT state and the bootstrap nodes. Text that
 * does not fit its form gives none rather than a partial value. The saved port and the proxy share
 * `trimmed` and `port_number`, but the proxy is stricter about the port's form.
 */
#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include "files/whole_file.hpp"
#include "jvr_torrent/torrents.hpp"

namespace jvr_torrent {

namespace {

std::string_view trimmed(std::string_view text) {
  const auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
  };
  while (!text.empty() && space(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && space(text.back()))
    text.remove_suffix(1);
  return text;
}

// Decimal digits with an optional "+", at most 65535.
std::optional<std::uint16_t> port_number(std::string_view text) {
  // Takes off one sign only: "+80" is 80, while "++80" fails the digit test.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Two ways to be too large: "99999999999" overflows `unsigned` and sets `error`, while "70000"
  // fits but is above 65535.
  if (error != std::errc{} || end != text.data() + text.size() || value > 65535) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// "%41" and the like, as user names in addresses are written.
std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned value = 0;
    // Both characters after the "%" must be hexadecimal digits, or the "%" stays as it is: "%41b"
    // gives "Ab", but "100%" and "%4g" are unchanged.
    if (text[i] == '%' && i + 2 < text.size() &&
        std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16).ptr ==
            text.data() + i + 3) {
      out.push_back(static_cast<char>(value));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> bootstrap_nodes(const Config&) {
  return {"dht.libtorrent.org:25401", "router.bittorrent.com:6881", "router.utorrent.com:6881",
          "dht.transmissionbt.com:6881"};
}

std::optional<std::uint16_t> saved_port(const std::filesystem::path& folder) {
  const auto text = files::whole_file(folder / kListenPortFile, kiln_os::bound::kMarker);
  if (!text) return std::nullopt;
  const auto port = port_number(trimmed(*text));
  // Port 0 names no fixed port, so it counts as none saved.
  if (!port || *port == 0) return std::nullopt;
  return port;
}

std::optional<std::string> saved_dht(const std::filesystem::path& folder) {
  // Its routing table holds a few hundred nodes.
  return files::whole_file(folder / kDhtFile, kiln_os::bound::kRecord);
}

std::optional<ProxyAddress> proxy_address(std::string_view text) {
  text = trimmed(text);
  const auto scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  std::string scheme(text.substr(0, scheme_end));
  std::ranges::transform(scheme, scheme.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  if (scheme != "socks5" && scheme != "socks5h") return std::nullopt;
  auto rest = text.substr(scheme_end + 3);
  if (const auto slash = rest.find('/'); slash != std::string_view::npos) {
    // Only a bare slash at the end is accepted; a path after the host refuses the address.
    if (rest.substr(slash) != "/") return std::nullopt;
    rest = rest.substr(0, slash);
  }
  ProxyAddress out;
  // The last "@" ends the credentials and the first ":" splits them, so a password may hold either
  // sign unescaped: "u:a@b@box:1" has the password "a@b".
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) {
    const auto credentials = rest.substr(0, at);
    const auto colon = credentials.find(':');
    out.user = percent_decoded(credentials.substr(0, colon));
    if (colon != std::string_view::npos)
      out.password = percent_decoded(credentials.substr(colon + 1));
    rest = rest.substr(at + 1);
  }
  std::string_view host;
  std::string_view port;
  if (rest.starts_with('[')) {
    const auto close = rest.find(']');
    // In "[::1]:1080" the bracket closes at index 4, so the host is "::1" and the port starts at
    // index 6. Without a ":" right after the bracket there is no port, and no address.
    if (close == std::string_view::npos || rest.substr(close + 1, 1) != ":") return std::nullopt;
    host = rest.substr(1, close - 1);
    port = rest.substr(close + 2);
  } else {
    const auto colon = rest.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
  }
  const auto number = port_number(port);
  // An IPv6 host must be in brackets: "::1:1080" splits at its last colon into host "::1", which
  // is refused here for its colons.
  if (host.empty() ||
      (host.find_first_of(":@ ") != std::string_view::npos && !rest.starts_with('['))) {
    return std::nullopt;
  }
  // `port_number` accepts a leading "+", which a saved port may have but a proxy address may not.
  if (!number || *number == 0 || port.starts_with('+')) return std::nullopt;
  out.host = std::string(host);
  out.port = *number;
  return out;
}

std::uint64_t normal_limit(std::optional<std::uint64_t> limit) {
  // Zero has to leave before the clamp, which would raise it to 16384. Other limits are pulled
  // into range: 1000 becomes 16384, and 5000000000 becomes 4294967295.
  if (!limit || *limit == 0) return 0;
  return std::clamp<std::uint64_t>(*limit, 16384, 4294967295u);
}

}  // namespace jvr_torrent
