// The rows a frame's passes look at, kept as the list changes.
#include "skerrydownloadmanager/app/live_rows.hpp"

#include <algorithm>
#include <functional>

#ifndef NDEBUG
#include <cstdio>
#include <cstdlib>
#endif

namespace skerrydownloadmanager::app {
namespace {

#ifndef NDEBUG
// A row that belongs but is not kept came to belong by a path that did not note it: the
// frame's passes would leave it out.
void check_kept(std::span<const model::Item> items, std::span<const std::size_t> kept) {
  // Both lists come out in ascending order, which the equality test and the binary searches below
  // rely on.
  std::vector<std::size_t> all;
  for (std::size_t at = 0; at < items.size(); ++at)
    if (LiveRows::belongs(items[at])) all.push_back(at);
  if (std::ranges::equal(all, kept)) return;
  for (const std::size_t at : all) {
    if (std::ranges::binary_search(kept, at)) continue;
    std::fprintf(stderr, "row %llu (at %zu) runs, downloads or is a torrent without a note\n",
                 static_cast<unsigned long long>(items[at].id), at);
  }
  for (const std::size_t at : kept) {
    if (std::ranges::binary_search(all, at)) continue;
    std::fprintf(stderr, "row at %zu is kept as live but is not\n", at);
  }
  std::abort();
}
#endif

}  // namespace

// A torrent row belongs even when it is finished or stopped; other rows need a live run or the
// Downloading status.
bool LiveRows::belongs(const model::Item& row) {
  return row.live != nullptr || row.status == model::Status::Downloading ||
         row.torrent.has_value() || row.torrent_check.has_value();
}

// Remembers a row by id and index, without testing whether it belongs; rows() does that later. A
// row outside the span, such as one not yet in the list, is dropped.
void LiveRows::note(const model::Item& row, std::span<const model::Item> items) {
  // std::less orders pointers into different arrays too, where the built-in comparison gives no
  // dependable result.
  const std::less<const model::Item*> before;
  if (items.empty() || before(&row, items.data()) || !before(&row, items.data() + items.size()))
    return;
  noted_.push_back({row.id, static_cast<std::size_t>(&row - items.data())});
}

// Merges the notes and returns ascending indices. The span views a member, so the next call
// invalidates it.
std::span<const std::size_t> LiveRows::rows(std::span<const model::Item> items) {
  kept_.insert(kept_.end(), noted_.begin(), noted_.end());
  noted_.clear();
  // Kept indices hold only while the list has the same storage and length and each still finds its
  // id; otherwise everything is walked again.
  const bool moved =
      items.data() != data_ || items.size() != size_ || std::ranges::any_of(kept_, [&](Kept k) {
        return k.at >= items.size() || items[k.at].id != k.id;
      });
  if (moved) {
    walk(items);
  } else {
    std::erase_if(kept_, [&](Kept k) { return !belongs(items[k.at]); });
    // Sorting puts repeats side by side for unique: indices 5, 2, 5 become 2, 5, 5 and then 2, 5.
    std::ranges::sort(kept_, {}, &Kept::at);
    const auto repeated = std::ranges::unique(kept_, {}, &Kept::at);
    kept_.erase(repeated.begin(), repeated.end());
  }
  at_.clear();
  for (const Kept k : kept_)
    at_.push_back(k.at);
#ifndef NDEBUG
  check_kept(items, at_);
#endif
  return at_;
}

void LiveRows::walk(std::span<const model::Item> items) {
  kept_.clear();
  for (std::size_t at = 0; at < items.size(); ++at)
    if (belongs(items[at])) kept_.push_back({items[at].id, at});
  data_ = items.data();
  size_ = items.size();
}

}  // namespace skerrydownloadmanager::app
