#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jvr_engine/pac/routes.hpp"

namespace jvr_engine::pac {

// Successful answers per script (by its hash) and address as given to the script. It never
// holds more than kCapacity entries: it starts again from empty instead.
class AnswerCache {
 public:
  static constexpr std::size_t kCapacity = 4096;

  std::optional<std::vector<Route>> find(std::uint64_t script, std::string_view address) const;
  void store(std::uint64_t script, std::string address, std::vector<Route> routes);
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::uint64_t, std::string>, std::vector<Route>> entries_;
};

// The one table of the process.
AnswerCache& answer_cache();

// FNV-1a, 64 bits.
std::uint64_t script_hash(std::string_view script);

}  // namespace jvr_engine::pac
