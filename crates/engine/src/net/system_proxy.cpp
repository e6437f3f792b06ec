/*
 * Asks the platform for the proxy that suits a URL's scheme and host; an address that does not
 * parse or has no host gives nullopt.
 */
#include "jvr_engine/net/system_proxy.hpp"

#include "jvr_engine/url/url.hpp"
#include "jvr_platform/system_proxy.hpp"

namespace jvr_engine::net {

std::optional<std::string> system_proxy(std::string_view address) {
  auto parsed = url::Url::parse(address);
  if (!parsed || parsed->host().empty()) return std::nullopt;
  return jvr_platform::system_proxy(parsed->scheme(), parsed->host_name());
}

}  // namespace jvr_engine::net
