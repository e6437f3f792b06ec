#pragma once

#include <cstdint>
#include <string>

#include "skerrydownloadmanager/settings/neighbours.hpp"

namespace skerrydownloadmanager::settings {

// One of the user's debrid service accounts.
struct DebridAccount {
  std::uint64_t id = 0;
  jvr_debrid::ServiceKind service = jvr_debrid::ServiceKind::RealDebrid;
  bool enabled = true;
  std::string user;
  std::string state;  // status text shown in the account list
  // The credential JSON; plain in memory, sealed in the list file.
  std::string secret;

  bool operator==(const DebridAccount&) const = default;
};

}  // namespace skerrydownloadmanager::settings
