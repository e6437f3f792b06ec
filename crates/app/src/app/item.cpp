// Finding a row and the marks that tell the list's save which rows to encode again.
#include <algorithm>

#include "skerrydownloadmanager/app/app.hpp"

namespace skerrydownloadmanager::app {

model::Item* App::item(std::uint64_t id) {
  const auto it = std::ranges::find(items, id, &model::Item::id);
  if (it == items.end()) return nullptr;
  list_pieces.changed(id);
  return &*it;
}

const model::Item* App::item(std::uint64_t id) const {
  const auto it = std::ranges::find(items, id, &model::Item::id);
  return it == items.end() ? nullptr : &*it;
}

void App::set_status(model::Item& row, model::Status status) {
  row.status = status;
  list_pieces.changed(row.id);
}

}  // namespace skerrydownloadmanager::app
