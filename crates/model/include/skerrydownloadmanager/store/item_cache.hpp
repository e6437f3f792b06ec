#pragma once
// The encoded form of each download as the list file last held it, kept until the download
// changes: saving a long list while a few downloads run encodes only those few.

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>

#include "skerrydownloadmanager/model/item.hpp"

namespace skerrydownloadmanager::store {

class ItemCache {
 public:
  // The item as an element of the list's item array, led by ",\n" and its indentation; encoded
  // again only when its record differs from the one last encoded. The error is the writer's.
  std::expected<std::shared_ptr<const std::string>, std::string> element(const model::Item& item);
  // Forgets the items that the last pass over the list did not ask for, and starts a new pass.
  void next_pass();
  // Encodes the items it does not hold yet, going on from where the last call stopped, until
  // `budget` has passed: a list loaded at start is taken in a little each frame, so that the
  // first save does not encode it all at once.
  void prepare(std::span<const model::Item> items, std::chrono::steady_clock::duration budget);

  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    model::Item record;  // the kept members only
    std::shared_ptr<const std::string> bytes;
    std::uint64_t pass = 0;
  };
  std::unordered_map<std::uint64_t, Entry> entries_;
  std::uint64_t pass_ = 0;
  std::size_t asked_ = 0;
  // Where prepare goes on, and the length of the list it last found wholly held.
  std::size_t cursor_ = 0;
  std::size_t prepared_for_ = SIZE_MAX;
};

}  // namespace skerrydownloadmanager::store
