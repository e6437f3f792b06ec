#pragma once
// A page's long link list, which the browser sends in numbered parts, joined back into one
// command once every part is in. Open lists are few and short-lived, so a sender that never
// finishes cannot make them grow.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "jvr_ipc/command.hpp"

namespace skerrydownloadmanager::linkparts {

using Clock = std::chrono::steady_clock;

// One list whose parts are still coming; `templ` is its first part without links.
struct List {
  jvr_ipc::Command templ;
  std::string batch;
  std::vector<std::optional<std::vector<std::string>>> parts;
  Clock::time_point updated;
};

struct Joined {
  jvr_ipc::Command command;
};
struct Waiting {
  std::uint64_t got = 0;
  std::uint64_t of = 0;
  bool operator==(const Waiting&) const = default;
};
struct Ignored {};
using Outcome = std::variant<Joined, Waiting, Ignored>;

class LinkParts {
 public:
  Outcome add(jvr_ipc::Command command, Clock::time_point now);
  // Drops the lists that went a minute without a new part.
  void expire(Clock::time_point now);

  std::vector<List> lists;
};

}  // namespace skerrydownloadmanager::linkparts
