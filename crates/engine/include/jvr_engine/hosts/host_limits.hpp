#pragma once
// What the process has learned about servers that refuse more than a certain number of parallel
// connections. Kept in memory only; a host is forgotten 600 s after its last refusal.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace jvr_engine::hosts {

using Clock = std::chrono::steady_clock;

// How long a host's limit is remembered after its last refusal.
inline constexpr std::chrono::seconds kForgetAfter{600};

struct Learned {
  // The last refusal.
  Clock::time_point since{};
  // The most connections seen working at this host.
  std::uint32_t limit = 0;
  // Refusals counted since the entry was (re)started.
  std::uint32_t hits = 0;

  bool operator==(const Learned&) const = default;
};

// The host's entry after a refusal was recorded.
struct Refused {
  std::uint32_t limit = 0;
  std::uint32_t hits = 0;

  bool operator==(const Refused&) const = default;
};

// Shared by every run of the process; all members are safe to call concurrently.
class HostLimits {
 public:
  using Now = std::function<Clock::time_point()>;

  HostLimits();
  // With another clock, for tests.
  explicit HostLimits(Now now);

  // Records that the host refused a connection while `working` others ran.
  Refused refused(std::string_view host, std::uint32_t working);
  // Raises a known host's limit to n connections that work at once; learns no new host.
  void working(std::string_view host, std::uint32_t n);
  // The connections to open at most, once the host has refused twice.
  std::optional<std::uint32_t> cap(std::string_view host);
  // Every host with a cap, as (host, limit), by host name.
  std::vector<std::pair<std::string, std::uint32_t>> learned() const;

 private:
  Now now_;
  mutable std::mutex mutex_;
  std::map<std::string, Learned, std::less<>> table_;
};

}  // namespace jvr_engine::hosts
