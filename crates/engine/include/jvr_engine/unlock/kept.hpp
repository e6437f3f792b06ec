#pragma once

#include <cstdint>

namespace jvr_engine::unlock {

// An item a service made in an account for one download, kept there until the program deletes
// it: the account's id and the service's id of the item.
struct Kept {
  std::uint64_t account = 0;
  std::uint64_t id = 0;
  bool operator==(const Kept&) const = default;
};

}  // namespace jvr_engine::unlock
