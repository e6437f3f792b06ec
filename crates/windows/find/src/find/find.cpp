/*
 * Searches the shown rows for the next download that fits a query. next walks the ids in their
 * shown order and asks matches about each item, which prepares the wanted text once and tries the
 * ticked fields until one fits. No position is kept between calls: going on from the last hit
 * depends on the focused id the caller passes.
 */
#include "skerrydownloadmanager/find/find.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/list/filter.hpp"

namespace skerrydownloadmanager::find {
namespace {

// `wanted` is already trimmed and, without match case, lower-cased.
bool text_matches(std::string_view field, std::string_view wanted, const Query& query) {
  // Declared outside the condition because field may become a view into it and is still read in
  // the last line.
  std::string folded;
  if (!query.match_case) {
    folded = list::lower(field);
    field = folded;
  }
  // Whole compares the entire field, not a word in it: "report" finds "report.pdf" only with whole
  // off.
  return query.whole ? field == wanted : field.find(wanted) != std::string_view::npos;
}

}  // namespace

bool Query::matches(const model::Item& item) const {
  const std::string_view trimmed = kiln_text::trim_ascii(text);
  if (trimmed.empty()) return false;
  const std::string wanted = match_case ? std::string(trimmed) : list::lower(trimmed);
  const auto test = [&](std::string_view field) { return text_matches(field, wanted, *this); };
  if (in_name && test(item.file_name)) return true;
  if (in_description && test(item.description)) return true;
  if (in_address) {
    // The host is tried apart from the address so that a bare host name can match with whole on.
    if (test(item.url.str()) || test(item.url.host_name())) return true;
    if (item.page && test(*item.page)) return true;
  }
  return false;
}

std::optional<std::uint64_t> Query::next(std::span<const std::uint64_t> ids,
                                         std::span<const model::Item> items,
                                         std::optional<std::uint64_t> focused) const {
  if (ids.empty()) return std::nullopt;
  std::size_t start = 0;
  if (focused) {
    const auto at = std::ranges::find(ids, *focused);
    if (at != ids.end()) start = static_cast<std::size_t>(at - ids.begin()) + 1;
  }
  // One index of the rows, not a search of the list for each id shown.
  std::unordered_map<std::uint64_t, const model::Item*> by_id;
  // The map points into items and lives for this call only. If an id occurs twice, emplace keeps
  // the first item.
  by_id.reserve(items.size());
  for (const model::Item& item : items)
    by_id.emplace(item.id, &item);
  // Starts just past the focused row and wraps by the remainder. With ids 5, 7, 9 and 7 focused,
  // the order is 9, 5, 7, so the focused row comes last and is returned if nothing else fits. An
  // id without an item is skipped.
  for (std::size_t step = 0; step < ids.size(); ++step) {
    const auto id = ids[(start + step) % ids.size()];
    const auto item = by_id.find(id);
    if (item != by_id.end() && matches(*item->second)) return id;
  }
  return std::nullopt;
}

}  // namespace skerrydownloadmanager::find
