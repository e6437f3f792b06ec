#pragma once
// The process-wide table of proxy auto-config scripts, by their address.

#include <memory>
#include <string>
#include <string_view>

namespace skerrydownloadmanager::pacfetch {

// Stores the script for the address (trimmed of white space), replacing an earlier one.
void store(std::string_view address, std::string script);

// The script last stored for the address (trimmed of white space); null when there is none.
std::shared_ptr<const std::string> script_for(std::string_view address);

}  // namespace skerrydownloadmanager::pacfetch
