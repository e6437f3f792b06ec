// Finding a row and the marks that tell the list's save which rows to encode again.
#include <algorithm>
#include <iterator>
#include <ranges>

#include "skerrydownloadmanager/app/app.hpp"

namespace skerrydownloadmanager::app {

const model::Item* App::find_item(std::uint64_t id) const {
  const auto hint = item_at_.find(id);
  if (hint != item_at_.end() && hint->second < list.items.size() &&
      list.items[hint->second].id == id)
    return &list.items[hint->second];
  if (hint != item_at_.end()) {
    // Rows moved (a removal, a new order): every other hint is stale too, so one pass renews
    // them all instead of a search for each row asked for next.
    item_at_ = positions();
    const auto renewed = item_at_.find(id);
    return renewed == item_at_.end() ? nullptr : &list.items[renewed->second];
  }
  if (item_at_.size() * 2 < list.items.size()) {
    // Most rows were never asked for (a list just read): index them all at once.
    item_at_ = positions();
    const auto indexed = item_at_.find(id);
    return indexed == item_at_.end() ? nullptr : &list.items[indexed->second];
  }
  // A row the index does not know yet is most likely one just added, at the end.
  const auto it = std::ranges::find(std::views::reverse(list.items), id, &model::Item::id);
  if (it == std::views::reverse(list.items).end()) return nullptr;
  const auto at = static_cast<std::size_t>(std::prev(it.base()) - list.items.begin());
  item_at_[id] = at;
  return &list.items[at];
}

std::unordered_map<std::uint64_t, std::size_t> App::positions() const {
  std::unordered_map<std::uint64_t, std::size_t> out;
  out.reserve(list.items.size());
  for (std::size_t i = 0; i < list.items.size(); ++i)
    out.emplace(list.items[i].id, i);
  return out;
}

model::Item* App::item(std::uint64_t id) {
  const model::Item* row = find_item(id);
  if (!row) return nullptr;
  links.list_pieces.changed(id);
  list.kept_rows.changed(id);
  return &list.items[static_cast<std::size_t>(row - list.items.data())];
}

const model::Item* App::item(std::uint64_t id) const {
  return find_item(id);
}

void App::set_status(model::Item& row, model::Status status) {
  row.status = status;
  links.list_pieces.changed(row.id);
  list.kept_rows.changed(row.id);
  if (LiveRows::belongs(row)) live_rows_.note(row, list.items);
}

}  // namespace skerrydownloadmanager::app
