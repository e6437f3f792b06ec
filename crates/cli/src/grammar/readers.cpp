#include "jvr_cli/grammar/readers.hpp"

#include <optional>

#include "jvr_engine/dns/preset.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_cli {
namespace {

using kiln_text::ascii_lower;
using kiln_text::valid_utf8;

using jvr_engine::dns::DnsChoice;
using jvr_engine::dns::DnsKind;
using jvr_engine::dns::DnsTransport;

std::optional<DnsTransport> transport(std::string_view lowered) {
  if (lowered == "plain") return DnsTransport::Plain;
  if (lowered == "tls") return DnsTransport::Tls;
  if (lowered == "https") return DnsTransport::Https;
  return std::nullopt;
}

}  // namespace

std::expected<DnsChoice, std::string> parse_dns(std::string_view text) {
  if (!valid_utf8(text)) return std::unexpected(std::string(kInvalidUtf8));
  const std::string_view trimmed = kiln_text::trim_unicode(text);
  // Blank text counts as a choice, not an error: it means the same as "system" in any letter case.
  if (trimmed.empty() || ascii_lower(trimmed) == "system") {
    return DnsChoice{DnsKind::System{}, "", false};
  }
  if (trimmed.starts_with("https://")) {
    return DnsChoice{DnsKind::Https{std::string(trimmed), {}}, std::string(trimmed), false};
  }
  // The split is at the last dash, so a preset id may contain dashes itself; "nextdns-tls" gives
  // the id "nextdns" and the protocol "tls". When the id is unknown, the text falls through to the
  // server parser below.
  if (auto dash = trimmed.rfind('-'); dash != std::string_view::npos) {
    const std::string_view protocol = trimmed.substr(dash + 1);
    if (const auto* preset = jvr_engine::dns::Preset::by_id(ascii_lower(trimmed.substr(0, dash)))) {
      auto how = transport(ascii_lower(protocol));
      // Once the id is known, a bad suffix is an error and no longer falls through.
      if (!how) return std::unexpected("`" + std::string(protocol) + "`: plain, tls or https");
      if (preset->id == "nextdns" && *how == DnsTransport::Plain) {
        return std::unexpected(std::string(preset->label) + " isn't offered as " +
                               std::string(protocol));
      }
      std::string label = std::string(preset->label) + " (" + std::string(protocol) + ")";
      return preset->choice(*how, "", false, std::move(label));
    }
  }
  auto servers = jvr_engine::dns::parse_servers(trimmed, 53);
  if (!servers) {
    return std::unexpected("`" + servers.error() +
                           "`: not a DNS server's address, a service or an https:// address");
  }
  return DnsChoice{DnsKind::Plain{std::move(*servers)}, std::string(trimmed), false};
}

std::expected<jvr_engine::verify::Hash, std::string> parse_checksum(std::string_view text) {
  if (!valid_utf8(text)) return std::unexpected(std::string(kInvalidUtf8));
  if (auto hash = jvr_engine::verify::Hash::parse(text)) return std::move(*hash);
  return std::unexpected(std::string("not a checksum (hex MD5, SHA-1, SHA-256, SHA-512 or CRC32)"));
}

}  // namespace jvr_cli
