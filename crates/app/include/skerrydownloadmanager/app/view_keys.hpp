#pragma once
// The sort keys of the download list's columns.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>

#include "skerrydownloadmanager/model/item.hpp"
#include "skerrydownloadmanager/queue/queue.hpp"

namespace skerrydownloadmanager::app {

struct SortKey {
  // Sorts before the number: Time left puts running downloads (by seconds) before the others
  // (by remaining bytes), and unknown sizes after both.
  std::uint8_t rank = 0;
  double number = 0;
  std::string text;  // text columns: lower-cased
};

// Ranks, then numbers by their total order, then texts by their bytes.
std::strong_ordering compare(const SortKey& a, const SortKey& b);

// The ids listed in any of the queues.
std::set<std::uint64_t> queued_ids(std::span<const queue::Queue> queues);

// `queued` holds the ids listed in any queue.
SortKey sort_key(const model::Item& item, std::size_t column,
                 const std::set<std::uint64_t>& queued);

// A torrent's uploaded bytes over its downloaded bytes; 0 before anything is downloaded.
double share_ratio(const model::Item& item);

// The torrent service's live figures of a download.
struct TorrentFigures {
  std::uint64_t peers = 0;
  double upload_speed = 0;  // bytes per second
};
TorrentFigures torrent_figures(const model::Item& item);

}  // namespace skerrydownloadmanager::app
