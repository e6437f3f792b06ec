#pragma once
// The link filter: the posted lines that lead outside the user's computer and network.

#include <string>
#include <string_view>
#include <vector>

#include "jvr_engine/net/ip.hpp"

namespace jvr_cnl::crypto {

// The http, https and ftp addresses of the text, one a line, trimmed, without repeats, in
// their order; addresses into this computer or its network are left out and counted in the log.
std::vector<std::string> lines(std::string_view text);

namespace internal {
// This computer, or a private, special or reserved network.
bool v4(const jvr_engine::net::Ipv4Addr& ip);
}  // namespace internal

}  // namespace jvr_cnl::crypto
