/*
 * Keeps the last winning address of each host in one table behind a mutex. Callers pass in the
 * time, against which recall ignores old entries and remember erases them.
 */
#include "winners.hpp"

#include <algorithm>

namespace jvr_engine::dns {

std::optional<std::size_t> Winners::recall(std::string_view host,
                                           const std::vector<net::IpAddr>& among,
                                           Clock::time_point now) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(std::string(host));
  if (it == entries_.end() || !fresh(it->second, now)) return std::nullopt;
  // The position is looked up in the caller's list each time, because that list may have changed
  // order or lost the winner since.
  auto found = std::find(among.begin(), among.end(), it->second.ip);
  if (found == among.end()) return std::nullopt;
  return static_cast<std::size_t>(found - among.begin());
}

void Winners::remember(std::string host, net::IpAddr winner, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  // Sweeping the whole table on each store keeps it from growing with hosts no longer used.
  std::erase_if(entries_, [&](const auto& entry) { return !fresh(entry.second, now); });
  entries_.insert_or_assign(std::move(host), Entry{winner, now});
}

std::size_t Winners::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

Winners& winners() {
  static Winners table;
  return table;
}

}  // namespace jvr_engine::dns
