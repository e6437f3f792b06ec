/*
 * Passes both calls on to the jvr_crash monitor; monitor_main reports success whenever the
 * forwarded call returns.
 */
#include "jvr_crash/monitor/serve.hpp"
#include "skerrydownloadmanager/crashui/monitor.hpp"

namespace skerrydownloadmanager::crashui {

std::expected<void, std::string> monitor_main(const jvr_crash::MonitorArgs& args) {
  jvr_crash::monitor::monitor_main(args);
  return {};
}

bool alive(std::uint32_t pid) {
  return jvr_crash::monitor::alive(pid);
}

}  // namespace skerrydownloadmanager::crashui
