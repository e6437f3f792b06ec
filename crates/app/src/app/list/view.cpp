// Which downloads the current view holds, and in which order the list shows them.
#include <algorithm>
#include <ranges>

#include "skerrydownloadmanager/app/app.hpp"

namespace skerrydownloadmanager::app {
namespace {

bool of_category(const std::optional<model::Category>& category, const model::Item& item) {
  return !category || item.category == *category;
}

}  // namespace

bool List::in_view(const View& v, const model::Item& item) const {
  const bool complete = item.status == model::Status::Complete;
  return std::visit(
      [&](const auto& shown) {
        using V = std::decay_t<decltype(shown)>;
        if constexpr (std::is_same_v<V, View::All>) {
          return true;
        } else if constexpr (std::is_same_v<V, View::Cat>) {
          return item.category == shown.category;
        } else if constexpr (std::is_same_v<V, View::Unfinished>) {
          return !complete && of_category(shown.category, item);
        } else if constexpr (std::is_same_v<V, View::Finished>) {
          return complete && of_category(shown.category, item);
        } else {
          if (shown.id >= queues.size()) return false;
          return std::ranges::find(queues[shown.id].items, item.id) != queues[shown.id].items.end();
        }
      },
      v.value);
}

std::vector<const model::Item*> List::view_items() const {
  std::vector<const model::Item*> out;
  for (const auto& item : items) {
    if (in_view(view, item)) out.push_back(&item);
  }
  if (!list_state.sort) return out;
  const auto [column, ascending] = *list_state.sort;
  const auto queued = queued_ids(queues);
  std::vector<std::pair<SortKey, const model::Item*>> keyed;
  keyed.reserve(out.size());
  for (const auto* item : out)
    keyed.emplace_back(sort_key(*item, column, queued), item);
  std::ranges::stable_sort(keyed, [ascending](const auto& a, const auto& b) {
    const auto order = compare(a.first, b.first);
    return ascending ? order < 0 : order > 0;
  });
  for (std::size_t i = 0; i < keyed.size(); ++i)
    out[i] = keyed[i].second;
  return out;
}

std::vector<std::uint64_t> List::view_ids() const {
  std::vector<std::uint64_t> ids;
  for (const auto* item : view_items())
    ids.push_back(item->id);
  return ids;
}

std::vector<std::uint64_t> App::shown_ids() const {
  const bool filtered =
      std::ranges::any_of(list.list_state.filters, [](const auto& f) { return f.has_value(); });
  if (!filtered) return list.view_ids();
  return list_rows().first;
}

void MainWindow::toggle(std::size_t branch) {
  if (branch >= 1 && branch <= branches.size()) branches[branch - 1] = !branches[branch - 1];
}

void App::group(std::span<const std::uint64_t> ids) {
  if (ids.size() < 2) return;
  // A batch groups up to 100,000 rows: looked up sorted, never scanned once a row.
  std::vector<std::uint64_t> members(ids.begin(), ids.end());
  std::ranges::sort(members);
  for (auto& item : list.items) {
    if (!std::ranges::binary_search(members, item.id)) continue;
    item.group = ids.front();
    mark_changed(item);
  }
  links.list_dirty = true;
}

}  // namespace skerrydownloadmanager::app
