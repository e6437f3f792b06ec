// Finding a row and the marks that tell the list's save which rows to encode again.
#include <algorithm>

#include "skerrydownloadmanager/app/app.hpp"

namespace skerrydownloadmanager::app {

const model::Item* App::find_item(std::uint64_t id) const {
  const auto hint = item_at_.find(id);
  if (hint != item_at_.end() && hint->second < list.items.size() &&
      list.items[hint->second].id == id)
    return &list.items[hint->second];
  const auto it = std::ranges::find(list.items, id, &model::Item::id);
  if (it == list.items.end()) {
    if (hint != item_at_.end()) item_at_.erase(hint);
    return nullptr;
  }
  item_at_[id] = static_cast<std::size_t>(it - list.items.begin());
  return &*it;
}

model::Item* App::item(std::uint64_t id) {
  const model::Item* row = find_item(id);
  if (!row) return nullptr;
  links.list_pieces.changed(id);
  return &list.items[static_cast<std::size_t>(row - list.items.data())];
}

const model::Item* App::item(std::uint64_t id) const {
  return find_item(id);
}

void App::set_status(model::Item& row, model::Status status) {
  row.status = status;
  links.list_pieces.changed(row.id);
  if (LiveRows::belongs(row)) live_rows_.note(row, list.items);
}

}  // namespace skerrydownloadmanager::app
