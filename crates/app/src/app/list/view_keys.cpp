/*
 * Turns a download into a key for one list column and defines how two keys compare. sort_key gives
 * numeric columns a number and text columns a lowercased text; compare then orders them by rank,
 * number and text. share_ratio and torrent_figures also feed the drawn cells, so those columns
 * sort by the figures they show.
 */
#include "skerrydownloadmanager/app/view_keys.hpp"

#include <cmath>
#include <limits>

#include "skerrydownloadmanager/list/filter.hpp"
#include "skerrydownloadmanager/model/job.hpp"
#include "skerrydownloadmanager/model/texts.hpp"

namespace skerrydownloadmanager::app {
namespace {

SortKey number(double value) {
  return SortKey{0, value, {}};
}

// Ranks put running items first, then idle ones, then those of unknown size. With 1000 bytes in
// all and 400 done, a live item at 200 per second gets 3 seconds, while an idle one gets the 600
// bytes left. The speed is at least 1, so a stalled item does not divide by zero.
SortKey time_left(const model::Item& item) {
  if (!item.size) return SortKey{2, std::numeric_limits<double>::max(), {}};
  const double left =
      *item.size > item.downloaded ? static_cast<double>(*item.size - item.downloaded) : 0.0;
  if (item.live) return SortKey{0, left / std::max(item.live->speed, 1.0), {}};
  return SortKey{1, left, {}};
}

// A missing or unreadable stamp counts as 0.
double last_try_seconds(const model::Item& item) {
  if (!item.last_try) return 0;
  const auto at = model::stamp_time(*item.last_try);
  if (!at) return 0;
  return static_cast<double>(at->instant.time_since_epoch().count());
}

}  // namespace

std::strong_ordering compare(const SortKey& a, const SortKey& b) {
  if (auto c = a.rank <=> b.rank; c != 0) return c;
  // strong_order ranks every double, NaN included, which a plain comparison would leave unordered.
  if (auto c = std::strong_order(a.number, b.number); c != 0) return c;
  return a.text <=> b.text;
}

std::set<std::uint64_t> queued_ids(std::span<const queue::Queue> queues) {
  std::set<std::uint64_t> ids;
  for (const auto& q : queues)
    ids.insert(q.items.begin(), q.items.end());
  return ids;
}

// 1500 bytes uploaded against 1000 downloaded gives 1.5; with nothing downloaded it is 0, not a
// division by zero.
double share_ratio(const model::Item& item) {
  if (!item.torrent || item.downloaded == 0) return 0;
  return static_cast<double>(item.torrent->uploaded) / static_cast<double>(item.downloaded);
}

TorrentFigures torrent_figures(const model::Item& item) {
  if (!item.torrent) return {};
  return {item.torrent->peers, item.torrent->upload_rate};
}

SortKey sort_key(const model::Item& item, std::size_t column,
                 const std::set<std::uint64_t>& queued) {
  const bool torrent = item.torrent.has_value();
  switch (column) {
    case 0:
      return SortKey{0, 0, list::lower(item.file_name)};
    case 1:
      return number(queued.contains(item.id) ? 1 : 0);
    case 2:
      return number(item.size ? static_cast<double>(*item.size) : 0);
    case 3:
      // 2 lies above any fraction up to 1, so complete items sort past partly loaded ones.
      if (item.status == model::Status::Complete) return number(2);
      return number(item.fraction().value_or(0));
    case 4:
      return time_left(item);
    case 5:
      return number(item.live ? item.live->speed : 0);
    case 6:
      return number(last_try_seconds(item));
    case 8:
      return number(static_cast<double>(item.id));
    case 9:
      return number(torrent ? 1 : 0);
    case 10:
      return number(torrent ? static_cast<double>(torrent_figures(item).peers) : 0);
    case 11:
      return number(share_ratio(item));
    case 12:
      return number(torrent ? torrent_figures(item).upload_speed : 0);
    default:
      return SortKey{0, 0, list::lower(item.description)};
  }
}

}  // namespace skerrydownloadmanager::app
