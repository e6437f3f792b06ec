#pragma once

#include <string>

namespace jvr_pacrunner {

// The first IPv4 address the system's resolver gives for the host, dotted; empty when it gives
// none or the look-up fails.
std::string first_ipv4(const std::string& host);

}  // namespace jvr_pacrunner
