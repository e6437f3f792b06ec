#include "jvr_cli/download/opts.hpp"

#include "jvr_engine/net/adapters.hpp"

namespace jvr_cli {

jvr_engine::download::Options opts(std::uint32_t connections) {
  jvr_engine::download::Options options;
  options.connection_count = connections;
  // A console's user names a proxy in the environment, as for curl.
  options.proxy = jvr_engine::download::Proxy::System{};
  options.retry_agent = std::string(jvr_engine::download::kLegacyAgent);
  return options;
}

jvr_engine::net::Route adapter_route(const std::optional<std::string>& adapter) {
  if (!adapter) return jvr_engine::net::Route{};
  return jvr_engine::net::route_for(*adapter, jvr_engine::net::adapters());
}

}  // namespace jvr_cli
