#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "jvr_debrid/account.hpp"
#include "jvr_debrid/service_kind.hpp"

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

  // The account the registry takes: the credential the opened secret holds, with this id and
  // service; none when the secret is no credential.
  std::optional<jvr_debrid::Account> account() const;

  bool operator==(const DebridAccount&) const = default;
};

}  // namespace skerrydownloadmanager::settings
