/*
 * Remembers the routes found for a script and an address in one table for the process. Each
 * operation holds the mutex, and find returns a copy, so a result stays valid when another thread
 * clears the table.
 */
#include "cache.hpp"
#include "kiln_text/fnv.hpp"

namespace jvr_engine::pac {

std::optional<std::vector<Route>> AnswerCache::find(std::uint64_t script,
                                                    std::string_view address) const {
  const std::lock_guard lock(mutex_);
  const auto found = entries_.find({script, std::string(address)});
  if (found == entries_.end()) return std::nullopt;
  return found->second;
}

void AnswerCache::store(std::uint64_t script, std::string address, std::vector<Route> routes) {
  const std::lock_guard lock(mutex_);
  // Runs before the insertion, so a store into a table of 4096 entries leaves one entry, even if
  // its key was there already.
  if (entries_.size() >= kCapacity) entries_.clear();
  entries_.insert_or_assign({script, std::move(address)}, std::move(routes));
}

std::size_t AnswerCache::size() const {
  const std::lock_guard lock(mutex_);
  return entries_.size();
}

AnswerCache& answer_cache() {
  // Built on the first call, which the language makes thread-safe.
  static AnswerCache cache;
  return cache;
}

std::uint64_t script_hash(std::string_view script) {
  return kiln_text::fnv1a(script);
}

}  // namespace jvr_engine::pac
