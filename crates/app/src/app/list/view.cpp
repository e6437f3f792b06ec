// Which downloads the current view holds, and in which order the list shows them.
#include <algorithm>
#include <iterator>
#include <ranges>
#include <unordered_set>

#include <fmt/format.h>

#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/clock/clock.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/regional/regional.hpp"

namespace skerrydownloadmanager::app {
namespace {

// No category means no restriction, so every item passes.
bool of_category(const std::optional<model::Category>& category, const model::Item& item) {
  return !category || item.category == *category;
}

}  // namespace

// The last branch is the queue view: its id is an index into queues, and one past the end holds
// nothing. That branch scans the queue's items for each call, which is why view_items handles
// queues on its own.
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

// Joins the language, the regional formats and the time zone generation into one string, so a
// change in any of them hands kept_rows a different one.
void List::renew_texts() const {
  const regional::Formats f = regional::current();
  kept_rows.speak(fmt::format("{} {} {} {} {} {}", i18n::code(), f.custom,
                              static_cast<int>(f.order), f.clock24, f.week_start,
                              clock::zone_generation()));
}

// The pointers lead into items and must not be used after that list changes. renew_texts comes
// first, before any kept key is asked for.
std::vector<const model::Item*> List::view_items() const {
  renew_texts();
  std::vector<const model::Item*> out;
  if (const auto* queue = std::get_if<View::Queue>(&view.value)) {
    // A queue of thousands: its members looked up in a set, not searched for each row.
    if (queue->id >= queues.size()) return out;
    const auto& members = queues[queue->id].items;
    const std::unordered_set<std::uint64_t> in(members.begin(), members.end());
    for (const auto& item : items)
      if (in.contains(item.id)) out.push_back(&item);
  } else {
    for (const auto& item : items)
      if (in_view(view, item)) out.push_back(&item);
  }
  // Without a sort column the rows stay in list order, also in a queue view: the queue's own order
  // is not used.
  if (!list_state.sort) return out;
  const auto [column, ascending] = *list_state.sort;
  const auto queued = queued_ids(queues);
  // The keys are kept between frames: only those of changed and running rows are made again.
  std::vector<std::pair<const SortKey*, const model::Item*>> keyed;
  // keyed holds pointers to keys inside kept_rows, so earlier keys must stay in place while later
  // ones are added.
  keyed.reserve(out.size());
  for (const auto* item : out) {
    // The queue column's key is a mark no row's change tells of.
    const bool busy = column == 1 || item->live || item->torrent;
    keyed.emplace_back(
        &kept_rows.key(item->id, column, busy, [&] { return sort_key(*item, column, queued); }),
        item);
  }
  // Rows with equal keys keep their list order in both directions, because descending flips the
  // comparison and does not reverse the result. Keys 5, 5, 3 for A, B, C give C, A, B ascending
  // and A, B, C descending.
  std::ranges::stable_sort(keyed, [ascending](const auto& a, const auto& b) {
    const auto order = compare(*a.first, *b.first);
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

// Without filters the ids come straight from the view and no row texts are built. A filter on a
// hidden column still takes the longer way, though list_rows then ignores it.
std::vector<std::uint64_t> App::shown_ids() const {
  const bool filtered =
      std::ranges::any_of(list.list_state.filters, [](const auto& f) { return f.has_value(); });
  if (!filtered) return list.view_ids();
  return list_rows().first;
}

// Counts every view in one pass over the items, so of() needs no further scan. The counts are a
// snapshot and do not follow later changes to the list.
ViewCounts::ViewCounts(const List& list) {
  std::vector<std::unordered_set<std::uint64_t>> members;
  for (const auto& q : list.queues)
    members.emplace_back(q.items.begin(), q.items.end());
  queues_.assign(list.queues.size(), 0);
  for (const model::Item& item : list.items) {
    const bool complete = item.status == model::Status::Complete;
    ++all_;
    complete_ += complete ? 1 : 0;
    auto it = std::ranges::find(categories_, item.category, &PerCategory::category);
    if (it == categories_.end()) {
      categories_.push_back(PerCategory{item.category});
      it = std::prev(categories_.end());
    }
    ++it->all;
    it->complete += complete ? 1 : 0;
    // An item in two queues counts in both. Ids in a queue that no longer match an item are not
    // counted, so a figure can be below the queue's length.
    for (std::size_t q = 0; q < members.size(); ++q)
      queues_[q] += members[q].contains(item.id) ? 1 : 0;
  }
}

// Follows the same rules as List::in_view, and the two must change together. With 10 items of
// which 4 are complete, Unfinished without a category gives 6. An unseen category or a queue index
// out of range gives no items.
std::uint64_t ViewCounts::of(const View& v) const {
  const auto in = [&](const model::Category& c) {
    const auto it = std::ranges::find(categories_, c, &PerCategory::category);
    return it == categories_.end() ? PerCategory{c} : *it;
  };
  return std::visit(
      [&](const auto& shown) -> std::uint64_t {
        using V = std::decay_t<decltype(shown)>;
        if constexpr (std::is_same_v<V, View::All>) {
          return all_;
        } else if constexpr (std::is_same_v<V, View::Cat>) {
          return in(shown.category).all;
        } else if constexpr (std::is_same_v<V, View::Unfinished>) {
          if (!shown.category) return all_ - complete_;
          const PerCategory c = in(*shown.category);
          return c.all - c.complete;
        } else if constexpr (std::is_same_v<V, View::Finished>) {
          return shown.category ? in(*shown.category).complete : complete_;
        } else {
          return shown.id < queues_.size() ? queues_[shown.id] : 0;
        }
      },
      v.value);
}

// Branches are numbered from 1 here but stored from 0; branch 0 and numbers past the end do
// nothing.
void MainWindow::toggle(std::size_t branch) {
  if (branch >= 1 && branch <= branches.size()) branches[branch - 1] = !branches[branch - 1];
}

// Marks the items with the first id as their group: {7, 3, 9} puts all three in group 7. Fewer
// than two ids make no group.
void App::group(std::span<const std::uint64_t> ids) {
  if (ids.size() < 2) return;
  // A batch groups up to 100,000 rows: looked up sorted, never scanned once a row.
  std::vector<std::uint64_t> members(ids.begin(), ids.end());
  // Sorts a copy, so ids.front() below is still the first id the caller gave.
  std::ranges::sort(members);
  for (auto& item : list.items) {
    if (!std::ranges::binary_search(members, item.id)) continue;
    item.group = ids.front();
    mark_changed(item);
  }
  links.list_dirty = true;
}

}  // namespace skerrydownloadmanager::app
