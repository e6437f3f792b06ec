#pragma once
// The proxy the system's settings give for an address. On Linux those settings are the
// environment's proxy variables, read as libcurl reads them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jvr_platform {

// The proxy address ("http://host:port", "socks5h://host:port", …) for a request of that scheme
// to that host, none when no variable names one or no_proxy exempts the host. http_proxy is read
// in lower case only (a CGI program gets HTTP_PROXY from its request); the others in either case:
// <scheme>_proxy, then all_proxy. A value without a scheme is an HTTP proxy. no_proxy is a list
// separated by commas or spaces of "*", host names (matching the name and its subdomains, a
// leading dot ignored), IP addresses and IP ranges in CIDR form; host is without brackets.
std::optional<std::string> system_proxy(std::string_view scheme, std::string_view host);

// Whether a no_proxy list exempts the host.
bool no_proxy_matches(std::string_view list, std::string_view host);

}  // namespace jvr_platform
