#pragma once

#include <cstdint>

#include "jvr_debrid/credential.hpp"
#include "jvr_debrid/service_kind.hpp"

namespace jvr_debrid {

// One configured account, as the registry takes it.
struct Account {
  Credential credential;
  std::uint64_t id = 0;  // the saved account's id
  ServiceKind service = ServiceKind::RealDebrid;

  bool operator==(const Account&) const = default;
};

}  // namespace jvr_debrid
