/*
 * Parses a typed list of DNS servers into socket addresses. parse_servers() cuts the text at
 * separators and tries each piece first as an address with a port, then as a bare IP that gets the
 * default port. Order and duplicates are kept.
 */
#include "jvr_engine/dns/choice.hpp"

#include <charconv>
#include <optional>

namespace jvr_engine::dns {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back()))
    text.remove_suffix(1);
  return text;
}

std::optional<std::uint16_t> read_port(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // The 16-bit type sets the range: "65535" passes, "65536" is out of range and gives nullopt.
  // Zero is accepted.
  std::uint16_t port = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return port;
}

// "1.2.3.4:53" or "[2001:db8::1]:53", nothing else.
std::optional<net::SocketAddr> read_with_port(std::string_view text) {
  // For a bare "2001:db8::1" the last colon splits off "1" as a port, but the rest is neither
  // bracketed nor IPv4, so the piece is refused here and read later as a plain IP.
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  auto port = read_port(text.substr(colon + 1));
  if (!port) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    auto v6 = net::Ipv6Addr::parse(host.substr(1, host.size() - 2));
    if (!v6) return std::nullopt;
    return net::SocketAddr{v6->to_string(), *port};
  }
  auto v4 = net::Ipv4Addr::parse(host);
  if (!v4) return std::nullopt;
  return net::SocketAddr{v4->to_string(), *port};
}

}  // namespace

std::expected<std::vector<net::SocketAddr>, std::string> parse_servers(std::string_view text,
                                                                       std::uint16_t default_port) {
  std::vector<net::SocketAddr> servers;
  std::size_t start = 0;
  // When the last piece ends at text.size(), start becomes size + 1 and the loop stops. Empty text
  // makes one empty piece and so an empty list, not an error.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(" ,;\n\t", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = trim(text.substr(start, end - start));
    start = end + 1;
    if (piece.empty()) continue;
    if (auto with_port = read_with_port(piece)) {
      servers.push_back(*with_port);
      continue;
    }
    std::string_view bare = piece;
    // Lets "[2001:db8::1]" without a port through as a bare address.
    while (!bare.empty() && bare.front() == '[')
      bare.remove_prefix(1);
    while (!bare.empty() && bare.back() == ']')
      bare.remove_suffix(1);
    auto ip = net::IpAddr::parse(bare);
    // One bad piece rejects the whole list, and the error is that piece, so it can be shown to the
    // user.
    if (!ip) return std::unexpected(std::string(piece));
    servers.push_back(net::SocketAddr{ip->to_string(), default_port});
  }
  return servers;
}

}  // namespace jvr_engine::dns
