#pragma once
// The download list's texts and sort keys kept from frame to frame: a frame makes them again
// only for the rows marked changed since, for the rows that run (their figures move on their
// own), and for all of them when the language, the date formats or the time zone changed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "skerrydownloadmanager/app/view_keys.hpp"
#include "skerrydownloadmanager/list/row.hpp"

namespace skerrydownloadmanager::app {

class RowCache {
 public:
  // Every change of a row's record marks it.
  void changed(std::uint64_t id) {
    if (!entries_.empty()) stale_.insert(id);
  }
  // What the texts are written in; a new one makes every row again. The kept rows stay where
  // they are: a frame may still hold them.
  void speak(std::string epoch) {
    if (epoch == epoch_) return;
    epoch_ = std::move(epoch);
    for (auto& [id, e] : entries_) {
      e.row_ok = false;
      e.key_ok = false;
    }
    stale_.clear();
  }
  // The row's texts: kept ones, unless `busy` (it runs now, or ran when they were made), it was
  // marked changed, or its queue mark differs.
  template <class Make>
  const list::Row& row(std::uint64_t id, bool busy, bool queued, Make&& make) {
    Entry& e = entry(id);
    if (!e.row_ok || busy || e.row_busy || e.row.queued != queued) {
      e.row = make();
      e.row_ok = true;
      e.row_busy = busy;
    }
    return e.row;
  }
  // The row's sort key for the column, kept on the same terms.
  template <class Make>
  const SortKey& key(std::uint64_t id, std::size_t column, bool busy, Make&& make) {
    Entry& e = entry(id);
    if (!e.key_ok || e.key_column != column || busy || e.key_busy) {
      e.key = make();
      e.key_ok = true;
      e.key_busy = busy;
      e.key_column = column;
    }
    return e.key;
  }
  // Forgets the rows that left the list once the cache holds many more than it shows.
  template <class Ids>
  void keep_only(std::size_t rows, const Ids& ids) {
    if (entries_.size() <= rows + rows / 4 + 64) return;
    std::unordered_set<std::uint64_t> present;
    present.reserve(rows);
    for (const std::uint64_t id : ids)
      present.insert(id);
    std::erase_if(entries_, [&](const auto& e) { return !present.contains(e.first); });
    std::erase_if(stale_, [&](std::uint64_t id) { return !present.contains(id); });
  }
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    list::Row row;
    SortKey key;
    std::size_t key_column = 0;
    bool row_ok = false;
    bool row_busy = false;
    bool key_ok = false;
    bool key_busy = false;
  };
  Entry& entry(std::uint64_t id) {
    Entry& e = entries_[id];
    if (!stale_.empty() && stale_.erase(id) != 0) {
      e.row_ok = false;
      e.key_ok = false;
    }
    return e;
  }

  std::unordered_map<std::uint64_t, Entry> entries_;
  std::unordered_set<std::uint64_t> stale_;
  std::string epoch_;
};

}  // namespace skerrydownloadmanager::app
