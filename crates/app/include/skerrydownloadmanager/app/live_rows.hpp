#pragma once
// The rows a frame's passes look at: those that run, are marked downloading or are torrents.
// The rest of a long list (finished, stopped, waiting for the user) is never read by a frame,
// so the frame's cost follows the downloads, not the list.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "skerrydownloadmanager/model/item.hpp"

namespace skerrydownloadmanager::app {

class LiveRows {
 public:
  // Whether a frame's passes need the row.
  static bool belongs(const model::Item& row);

  // Takes in a row of `items` that may have come to belong: a start, a status, a torrent.
  void note(const model::Item& row, std::span<const model::Item> items);
  // The positions in `items` of the rows that belong, in list order. The list is walked
  // whole only when its length or storage changed or a kept row moved since the last call;
  // a row that changed in place without a `note` stays unseen (a debug build stops on it).
  std::span<const std::size_t> rows(std::span<const model::Item> items);

 private:
  struct Kept {
    std::uint64_t id;
    std::size_t at;
  };
  void walk(std::span<const model::Item> items);

  std::vector<Kept> kept_;
  // Noted since the last call; kept apart so that a note inside a pass over `rows` leaves
  // the pass's span whole.
  std::vector<Kept> noted_;
  std::vector<std::size_t> at_;
  const model::Item* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace skerrydownloadmanager::app
