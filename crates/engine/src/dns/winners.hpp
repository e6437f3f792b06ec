#pragma once
// The addresses that won a connect race, remembered for the whole process for five minutes.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "jvr_engine/net/ip.hpp"

namespace jvr_engine::dns {

class Winners {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kKeep{300};

  // The remembered winner of the host when it is younger than kKeep and among the addresses:
  // its position there.
  std::optional<std::size_t> recall(std::string_view host, const std::vector<net::IpAddr>& among,
                                    Clock::time_point now) const;
  // Stores (or renews) the winner and forgets every entry too old to be recalled.
  void remember(std::string host, net::IpAddr winner, Clock::time_point now);
  std::size_t size() const;

 private:
  struct Entry {
    net::IpAddr ip;
    Clock::time_point stored;
  };
  static bool fresh(const Entry& entry, Clock::time_point now) {
    return now - entry.stored < kKeep;
  }

  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

// The process's table.
Winners& winners();

}  // namespace jvr_engine::dns
