// The downloads a command acts on, the activity summary and the queue runner's members.
#include <algorithm>
#include <ranges>

#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/model/job.hpp"
#include "skerrydownloadmanager/model/texts.hpp"

namespace skerrydownloadmanager::app {

// A click outside the selection acts on that row alone; a click inside it, or no click, acts on
// the whole selection. With 4 and 7 selected, clicking 9 gives {9} and clicking 7 gives {4, 7}.
std::vector<std::uint64_t> List::targets(std::optional<std::uint64_t> clicked) const {
  if (clicked && !selection.contains(*clicked)) return {*clicked};
  return selection.selected;
}

// Ids that item() no longer finds are dropped, so the result can be shorter than targets().
std::vector<const model::Item*> App::chosen(std::optional<std::uint64_t> clicked) const {
  std::vector<const model::Item*> out;
  for (auto id : list.targets(clicked)) {
    auto* it = item(id);
    if (it) out.push_back(it);
  }
  return out;
}

namespace {

// Takes any range of items, so a plain span and a lazy view share one sum. Two live items at 300
// and 200 give a count of 2 and a speed of 500; no live item gives nullopt, not a zero text.
template <class Items>
std::optional<std::string> activity_over(Items&& downloads) {
  std::uint64_t running = 0;
  double speed = 0;
  for (const model::Item& item : downloads) {
    if (!item.live) continue;
    ++running;
    speed += item.live->speed;
  }
  if (running == 0) return std::nullopt;
  return kiln_i18n::fill(i18n::t("{count}, {speed}"),
                         {{"count", i18n::tn(running, "{n} downloading", "{n} downloading")},
                          {"speed", model::rate(speed)}});
}

}  // namespace

std::optional<std::string> App::activity(std::span<const model::Item> downloads) {
  return activity_over(downloads);
}

std::optional<std::string> App::live_activity() {
  // live_rows() yields positions in list.items. The spelled-out reference return type matters:
  // without it the lambda would copy each Item.
  return activity_over(
      live_rows() |
      std::views::transform([&](std::size_t at) -> const model::Item& { return list.items[at]; }));
}

std::map<std::uint64_t, queue::Member> App::members(Clock::time_point now) const {
  std::map<std::uint64_t, queue::Member> out;
  for (const auto& item : list.items) {
    std::optional<queue::FailureRecord> failure;
    // The stored pair is in the opposite order to FailureRecord's fields, hence second before
    // first. An item without an entry passes an empty failure.
    if (const auto it = list.queue_members.find(item.id); it != list.queue_members.end()) {
      failure = queue::FailureRecord{it->second.second, it->second.first};
    }
    out[item.id] = queue::member_of(&item, frames.held.contains(item.id), failure, now);
  }
  return out;
}

// An id missing from the map gives a default Member instead of failing.
queue::Member member_in(const std::map<std::uint64_t, queue::Member>& members, std::uint64_t id) {
  const auto it = members.find(id);
  return it == members.end() ? queue::Member{} : it->second;
}

}  // namespace skerrydownloadmanager::app
