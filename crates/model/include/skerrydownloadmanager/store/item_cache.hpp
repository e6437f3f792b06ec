#pragma once
// The encoded form of each download as the list file last held it, kept until the download
// is marked changed: saving a long list while a few downloads run encodes only those few, and
// never looks at the others.

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "skerrydownloadmanager/model/item.hpp"
#include "skerrydownloadmanager/store/encoded.hpp"

namespace skerrydownloadmanager::store {

class ItemCache {
 public:
  // Adds the item to `into` as an element of the list's item array, led by ",\n" and its
  // indentation (`first`: without the comma); encoded again only when it was marked changed
  // since the last pass, or is new to the cache. The error is the writer's. A debug build
  // encodes every item anyway and stops the program when kept bytes differ from the item's: a
  // change that was not marked. True when the item was encoded anew.
  std::expected<bool, std::string> element(const model::Item& item, bool first, Encoded& into);
  // Every change of a kept member of an item marks it before the next pass; the order of the
  // items, their presence and their privacy need no mark.
  void changed(std::uint64_t id) { changed_.insert(id); }
  // Forgets the items that the last pass over the list did not ask for and the marks, and
  // starts a new pass.
  void next_pass();
  // Encodes the items it does not hold yet, going on from where the last call stopped, until
  // `budget` has passed: a list loaded at start is taken in a little each frame, so that the
  // first save does not encode it all at once.
  void prepare(std::span<const model::Item> items, std::chrono::steady_clock::duration budget);

  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::shared_ptr<const std::string> block;
    std::string_view bytes;  // in `block`
    std::uint64_t pass = 0;  // the last pass that asked for it; 0: none yet
  };
  // Copies the bytes to the end of the open block, so that items kept one after another are
  // one piece of a save.
  void keep(Entry& entry, std::string_view bytes);

  std::unordered_map<std::uint64_t, Entry> entries_;
  // Filled up to its capacity and never beyond: the saves' pieces point into it.
  std::shared_ptr<std::string> open_block_;
  std::unordered_set<std::uint64_t> changed_;
  // Each item is encoded here first, into room that earlier items left.
  std::string scratch_;
  std::uint64_t pass_ = 1;
  std::size_t asked_ = 0;
  // Where prepare goes on, how many items of a list of `sweeping_` it has looked at since it
  // last found the list wholly held, and the length of that list.
  std::size_t cursor_ = 0;
  std::size_t swept_ = 0;
  std::size_t sweeping_ = 0;
  std::size_t prepared_for_ = SIZE_MAX;
};

}  // namespace skerrydownloadmanager::store
