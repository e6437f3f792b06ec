#pragma once
// Dial-up (point-to-point) connections of the computer, and hanging them up.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace jvr_platform {

class DialUp {
 public:
  virtual ~DialUp() = default;
  // The names of the dial-up links that are up now; empty when there are none.
  virtual std::vector<std::string> connections() const = 0;
  // Hangs up every dial-up link; returns at once and ignores failures.
  virtual void hang_up() = 0;
};

// Linux: the PPP interfaces in /sys/class/net, hung up with the ppp package's `poff -a`.
std::unique_ptr<DialUp> system_dial_up();

// The PPP interfaces among the network interfaces in `net_class` (a /sys/class/net folder).
std::vector<std::string> ppp_links_in(const std::filesystem::path& net_class);

}  // namespace jvr_platform
