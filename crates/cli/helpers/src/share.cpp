/*
 * Publishes a command's proxy, DNS and route process-wide, so that helper programs started later
 * follow them.
 */
#include "jvr_cli/helpers/share.hpp"

#include "jvr_tools/commands.hpp"

namespace jvr_cli {

void share_with_helpers(const jvr_engine::download::Options& options) {
  jvr_tools::proc::set_proxy(options.proxy);
  jvr_tools::proc::set_dns(options.dns);
  jvr_tools::proc::set_route(options.route);
}

}  // namespace jvr_cli
