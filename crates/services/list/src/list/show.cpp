/*
 * Passes the rows on to view() with a callback that finds a row's download by id and builds its
 * log text when view() asks for it.
 */
#include "skerrydownloadmanager/list/show.hpp"

#include <algorithm>

#include "skerrydownloadmanager/clock/clock.hpp"
#include "skerrydownloadmanager/model/texts.hpp"

namespace skerrydownloadmanager::list {
namespace {

constexpr std::size_t kLogLines = 12;

std::string recent_log(const model::Item& item) {
  std::string out;
  // Only the last 12 entries: 15 entries start at index 3. With 12 or fewer the start is 0, since
  // the unsigned subtraction would wrap below zero.
  const std::size_t from = item.log.size() > kLogLines ? item.log.size() - kLogLines : 0;
  for (std::size_t i = from; i < item.log.size(); ++i) {
    if (!out.empty()) out += '\n';
    if (const auto at = clock::local_at(item.log[i].at)) out += model::when_text(*at);
    out += "  ";
    out += item.log[i].text;
  }
  return out;
}

}  // namespace

Result show(tk::Ui& ui, tk::Rect rect, ListState& state, Rows rows, std::span<const bool> selected,
            std::optional<std::size_t> focus, std::span<const std::uint64_t> ids,
            std::span<const model::Item> items) {
  return view(ui, rect, state, rows, selected, focus, [&](std::size_t row) -> std::string {
    // A row without an id gives an empty text, as does an id that no item has.
    if (row >= ids.size()) return {};
    const auto it = std::ranges::find(items, ids[row], &model::Item::id);
    return it == items.end() ? std::string() : recent_log(*it);
  });
}

}  // namespace skerrydownloadmanager::list
