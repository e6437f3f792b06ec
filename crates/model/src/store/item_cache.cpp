#include "skerrydownloadmanager/store/item_cache.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "kiln_json/writer.hpp"
#include "model/item_json.hpp"

namespace skerrydownloadmanager::store {

namespace json = kiln_json;

namespace {

// The top object, then its item array.
constexpr std::size_t kItemDepth = 2;
constexpr std::string_view kElementLead = ",\n    ";

constexpr std::size_t kBlock = std::size_t{1} << 20;

// The item's bytes as an element of the item array, in place of what `bytes` held.
std::expected<void, std::string> element_bytes(const model::Item& item, std::string& bytes) {
  bytes.assign(kElementLead);
  json::Writer w(bytes, kItemDepth);
  model::write_item(w, item);
  if (!w.ok()) return std::unexpected(w.error());
  return {};
}

#ifndef NDEBUG
// A kept item whose bytes went stale was changed by a path that did not mark it: the list file
// would lose that change.
void check_unchanged(const model::Item& item, std::string_view kept) {
  std::string bytes;
  const auto now = element_bytes(item, bytes);
  if (now && bytes == kept) return;
  std::fprintf(stderr, "item %llu changed without a mark; kept:%.*s\nnow:%s\n",
               static_cast<unsigned long long>(item.id), static_cast<int>(kept.size()), kept.data(),
               now ? bytes.c_str() : now.error().c_str());
  std::abort();
}
#endif

}  // namespace

void ItemCache::keep(Entry& entry, std::string_view bytes) {
  if (!open_block_ || open_block_->capacity() - open_block_->size() < bytes.size()) {
    open_block_ = std::make_shared<std::string>();
    open_block_->reserve(std::max(kBlock, bytes.size()));
  }
  const std::size_t at = open_block_->size();
  open_block_->append(bytes);
  entry.block = open_block_;
  entry.bytes = std::string_view(*open_block_).substr(at, bytes.size());
}

std::expected<bool, std::string> ItemCache::element(const model::Item& item, bool first,
                                                    Encoded& into) {
  // The kept form leads with the comma that every element but the first needs.
  const auto add = [&](const std::shared_ptr<const std::string>& owner, std::string_view bytes,
                       bool made) {
    const auto element = first ? bytes.substr(1) : bytes;
    if (made) {
      into.add_made(owner, element);
    } else {
      into.add(owner, element);
    }
  };
  ++asked_;
  auto [it, fresh] = entries_.try_emplace(item.id);
  Entry& entry = it->second;
  // Two items with one id share no bytes: the second is encoded each time.
  const bool repeated = !fresh && entry.pass == pass_;
  entry.pass = pass_;
  if (!fresh && !repeated && !changed_.contains(item.id)) {
#ifndef NDEBUG
    check_unchanged(item, entry.bytes);
#endif
    add(entry.block, entry.bytes, false);
    return false;
  }
  if (auto encoded = element_bytes(item, scratch_); !encoded) {
    entries_.erase(it);
    return std::unexpected(std::move(encoded.error()));
  }
  if (repeated) {
    const auto own = std::make_shared<const std::string>(scratch_);
    add(own, *own, true);
    return true;
  }
  keep(entry, scratch_);
  add(entry.block, entry.bytes, true);
  return true;
}

void ItemCache::prepare(std::span<const model::Item> items,
                        std::chrono::steady_clock::duration budget) {
  if (items.size() == prepared_for_ || items.empty()) return;
  if (items.size() != sweeping_) {
    sweeping_ = items.size();
    swept_ = 0;
  }
  const auto until = std::chrono::steady_clock::now() + budget;
  // The look over the whole list goes on across calls: a list too long for one budget is
  // still found wholly held, and then no longer walked each frame.
  for (std::size_t seen = 0; swept_ < items.size(); ++seen, ++swept_) {
    // Checking the time costs about what a short item does; the items held already count too,
    // as a pass over a long list of them is no shorter.
    if ((seen & 15) == 15 && std::chrono::steady_clock::now() >= until) return;
    if (cursor_ >= items.size()) cursor_ = 0;
    const auto& item = items[cursor_++];
    // What encode never keeps; an item that fails to encode fails the save instead.
    if (item.request->is_private || item.login || entries_.contains(item.id)) continue;
    if (element_bytes(item, scratch_)) keep(entries_[item.id], scratch_);
  }
  swept_ = 0;
  prepared_for_ = items.size();
}

void ItemCache::next_pass() {
  if (entries_.size() > asked_) {
    std::erase_if(entries_, [&](const auto& entry) { return entry.second.pass != pass_; });
  }
  changed_.clear();
  ++pass_;
  asked_ = 0;
}

}  // namespace skerrydownloadmanager::store
