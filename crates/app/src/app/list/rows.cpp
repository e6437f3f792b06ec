// The rows the download list draws: the display texts of every column.
#include <algorithm>
#include <ranges>

#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/i18n/numbers.hpp"
#include "skerrydownloadmanager/model/job.hpp"
#include "skerrydownloadmanager/model/texts.hpp"

namespace skerrydownloadmanager::app {
namespace {

std::string_view status_kind(model::Status status) {
  switch (status) {
    case model::Status::Queued:
      return "Waiting";
    case model::Status::Downloading:
      return "Downloading";
    case model::Status::Stopped:
      return "Stopped";
    case model::Status::Complete:
      return "Complete";
    case model::Status::Error:
      return "Error";
  }
  // Reached only when status holds a value outside the enumerators; it then reads the same as
  // Queued.
  return "Waiting";
}

std::string date_cell(const std::optional<std::string>& stamp) {
  return stamp ? model::date_text(*stamp) : std::string();
}

// Blank unless the item is live. A live web item also goes blank once its last snapshot passes
// every_byte_in, while a torrent skips that test and keeps its rate.
std::string rate_cell(const model::Item& item) {
  if (!item.live) return {};
  if (!item.torrent && item.last_snapshot && model::every_byte_in(*item.last_snapshot)) return {};
  return model::rate(item.live->speed);
}

}  // namespace

// Cells sit at their column's index, the same numbers that sort_key switches on. c[1] is left
// empty: the queue column's state travels in r.queued instead of as text.
list::Row App::row(const model::Item& item, const std::set<std::uint64_t>& queued) const {
  list::Row r;
  r.icon_key = list::icon_key(item.file_name);
  r.status_kind = status_kind(item.status);
  r.status_detail = item.finishing(false);
  r.queued = queued.contains(item.id);
  std::array<std::string, list::kColumns> c;
  c[0] = item.file_name;
  c[2] = item.size ? model::size_list(*item.size) : std::string();
  c[3] = item.status_text();
  // Has to come after c[3] is first set, since extraction overrides the item's own status text and
  // drops the detail that went with it.
  if (work.extracts.extracting(item.id)) {
    c[3] = i18n::t("Extracting...");
    r.status_detail.reset();
  }
  c[4] = item.time_left();
  c[5] = rate_cell(item);
  c[6] = date_cell(item.last_try);
  c[7] = item.description.empty() ? item.url.str() : item.description;
  c[8] = date_cell(item.added);
  c[9] = item.torrent || item.remote ? "Torrent" : "Web";
  // Rows without a torrent leave columns 10 to 12 empty instead of showing zeros.
  if (item.torrent) {
    const auto figures = torrent_figures(item);
    c[10] = i18n::integer(figures.peers);
    c[11] = i18n::decimal(share_ratio(item), 2);
    c[12] = model::rate(figures.upload_speed);
  }
  r.cells = list::Cells(c);
  return r;
}

// Handed to kept_rows with each lookup in list_rows. Extraction is looked up in work by id, so a
// finished item can still count as busy.
bool App::row_busy(const model::Item& item) const {
  return item.live || item.torrent || item.torrent_check || work.extracts.extracting(item.id);
}

App::ShownRows App::list_rows() const {
  const auto queued = queued_ids(list.queues);
  const std::vector<const model::Item*> items = list.view_items();
  ShownRows out;
  out.first.reserve(items.size());
  out.second.reserve(items.size());
  const list::ListState& state = list.list_state;
  // With no filter on a shown column every row passes: a long list is not asked row by row.
  const bool filtered =
      std::ranges::any_of(std::views::iota(std::size_t(0), list::kColumns),
                          [&](std::size_t c) { return state.visible[c] && state.filters[c]; });
  for (const auto* item : items) {
    // The texts are made in a callback, so row() runs only if kept_rows calls it.
    const list::Row& r = list.kept_rows.row(item->id, row_busy(*item), queued.contains(item->id),
                                            [&] { return row(*item, queued); });
    if (filtered && !list::passes(r, state.filters, state.visible)) continue;
    out.first.push_back(item->id);
    // Points into kept_rows rather than copying the row. Both halves of out grow together, so
    // index i means the same download in each.
    out.second.push_back(&r);
  }
  // Names the ids of the whole list, not of the view, so rows that are filtered out or belong to
  // another view are included.
  list.kept_rows.keep_only(list.items.size(), list.items | std::views::transform(&model::Item::id));
  return out;
}

}  // namespace skerrydownloadmanager::app
