/*
 * Learns how many connections a host tolerates from the times it refused one. Callers report
 * refusals and working counts, and cap gives a limit once refusals repeat; entries lose their
 * effect after a fixed time without a new refusal. One mutex guards the table, and the clock is
 * passed in, so time can be controlled from outside.
 */
#include "jvr_engine/hosts/host_limits.hpp"

#include <algorithm>

namespace jvr_engine::hosts {
namespace {

// Two refusals make a pattern; one may be chance.
constexpr std::uint32_t kHitsForCap = 2;

bool stale(const Learned& entry, Clock::time_point now) {
  return now - entry.since >= kForgetAfter;
}

}  // namespace

HostLimits::HostLimits() : HostLimits(Now(&Clock::now)) {}

HostLimits::HostLimits(Now now) : now_(std::move(now)) {}

Refused HostLimits::refused(std::string_view host, std::uint32_t working) {
  // At least 1, so that a learned limit can never forbid a host altogether.
  const std::uint32_t n = std::max<std::uint32_t>(working, 1);
  const Clock::time_point now = now_();
  std::lock_guard lock(mutex_);
  auto it = table_.find(host);
  // A new entry starts with no hits, as the common path below adds the first. Refusals at 4 and
  // then 6 working connections give limit 6 with 2 hits.
  if (it == table_.end()) it = table_.emplace(std::string(host), Learned{now, n, 0}).first;
  Learned& entry = it->second;
  if (stale(entry, now)) {
    entry.limit = n;
    entry.hits = 1;
  } else {
    entry.limit = std::max(entry.limit, n);
    entry.hits += 1;
  }
  entry.since = now;
  return Refused{entry.limit, entry.hits};
}

void HostLimits::working(std::string_view host, std::uint32_t n) {
  std::lock_guard lock(mutex_);
  auto it = table_.find(host);
  // Only raises the limit of a known host; its hits and its age stay as they are.
  if (it != table_.end() && it->second.limit < n) it->second.limit = n;
}

std::optional<std::uint32_t> HostLimits::cap(std::string_view host) {
  const Clock::time_point now = now_();
  std::lock_guard lock(mutex_);
  auto it = table_.find(host);
  if (it == table_.end()) return std::nullopt;
  if (stale(it->second, now)) {
    table_.erase(it);
    return std::nullopt;
  }
  if (it->second.hits < kHitsForCap) return std::nullopt;
  return it->second.limit;
}

std::vector<std::pair<std::string, std::uint32_t>> HostLimits::learned() const {
  const Clock::time_point now = now_();
  std::vector<std::pair<std::string, std::uint32_t>> out;
  std::lock_guard lock(mutex_);
  for (const auto& [host, entry] : table_) {
    if (!stale(entry, now) && entry.hits >= kHitsForCap) out.emplace_back(host, entry.limit);
  }
  // The map keeps hosts in name order already.
  return out;
}

}  // namespace jvr_engine::hosts
