#pragma once
// The readers of the values that are the program's own types: the --dns and --checksum texts.

#include <expected>
#include <string>
#include <string_view>

#include "jvr_engine/dns/choice.hpp"
#include "jvr_engine/verify/hash.hpp"

namespace jvr_cli {

// "system", a preset with its protocol ("quad9-tls"), an https:// address or a list of
// servers' addresses. The error is the reason the parser shows.
std::expected<jvr_engine::dns::DnsChoice, std::string> parse_dns(std::string_view text);

std::expected<jvr_engine::verify::Hash, std::string> parse_checksum(std::string_view text);

// The parser's own words for a value that is not UTF-8.
inline constexpr std::string_view kInvalidUtf8 = "invalid UTF-8 was detected";

}  // namespace jvr_cli
