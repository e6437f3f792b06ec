/*
 * Applies list events to a set of selected ids, a cursor and an anchor. Events name rows by index,
 * and apply() translates them through the `rows` it is given, while the state holds ids and so
 * does not depend on row positions. Ids that are not among the current rows may therefore stay
 * selected. During a marquee drag, `drag_base` holds the selection each step starts from, until
 * MarqueeEnd drops it.
 */
#include "skerrydownloadmanager/selection/selection.hpp"

#include <algorithm>

namespace skerrydownloadmanager::selection {
namespace {

// Appends ids not yet in `list`; `seen` mirrors it, so a long range costs one look-up an id.
class Adder {
 public:
  // Copies the ids already in `list`, so anything that clears or replaces the list has to happen
  // before the Adder is made.
  explicit Adder(std::vector<std::uint64_t>& list) : list_(list), seen_(list.begin(), list.end()) {}
  void add(std::uint64_t id) {
    if (seen_.insert(id).second) list_.push_back(id);
  }

 private:
  std::vector<std::uint64_t>& list_;
  std::unordered_set<std::uint64_t> seen_;
};

std::optional<std::size_t> index_of(std::span<const std::uint64_t> rows,
                                    std::optional<std::uint64_t> id) {
  if (!id) return std::nullopt;
  const auto it = std::ranges::find(rows, *id);
  if (it == rows.end()) return std::nullopt;
  return static_cast<std::size_t>(it - rows.begin());
}

}  // namespace

void Selection::set(std::uint64_t id) {
  selected = {id};
  cursor = id;
  anchor = id;
}

// The first of repeated ids keeps its place. `ids` must not view `selected`, which is emptied
// before `ids` is read.
void Selection::set_many(std::span<const std::uint64_t> ids) {
  selected.clear();
  Adder adder(selected);
  for (auto id : ids)
    adder.add(id);
  cursor = ids.empty() ? std::nullopt : std::optional(ids.front());
  anchor = cursor;
}

bool Selection::contains(std::uint64_t id) const {
  return std::ranges::find(selected, id) != selected.end();
}

void Selection::forget(std::uint64_t id) {
  std::erase(selected, id);
  // Without this, the next marquee step would bring the id back from the base.
  if (drag_base) std::erase(*drag_base, id);
  if (cursor == id) cursor.reset();
  if (anchor == id) anchor.reset();
}

void Selection::forget(const std::unordered_set<std::uint64_t>& ids) {
  const auto gone = [&](std::uint64_t id) { return ids.contains(id); };
  std::erase_if(selected, gone);
  if (drag_base) std::erase_if(*drag_base, gone);
  if (cursor && gone(*cursor)) cursor.reset();
  if (anchor && gone(*anchor)) anchor.reset();
}

void Selection::apply(const Event& event, std::span<const std::uint64_t> rows) {
  const auto shown = [&](std::size_t row) { return row < rows.size(); };
  if (const auto* click = std::get_if<Click>(&event)) {
    if (shown(click->row)) set(rows[click->row]);
  } else if (const auto* toggle = std::get_if<Toggle>(&event)) {
    if (!shown(toggle->row)) return;
    const auto id = rows[toggle->row];
    if (contains(id)) {
      std::erase(selected, id);
    } else {
      selected.push_back(id);
    }
    // The cursor and anchor go to the toggled row even when it was just deselected.
    cursor = id;
    anchor = id;
  } else if (const auto* extend = std::get_if<Extend>(&event)) {
    if (!shown(extend->row)) return;
    // An anchor that is unset or not among the rows counts as the target row, so the range is that
    // one row.
    const auto from = index_of(rows, anchor).value_or(extend->row);
    if (!extend->keep) selected.clear();
    Adder adder(selected);
    for (auto i = std::min(from, extend->row); i <= std::max(from, extend->row); ++i)
      adder.add(rows[i]);
    cursor = rows[extend->row];
    // An existing anchor stays put, so repeated extends pivot on the same row.
    if (!anchor) anchor = cursor;
  } else if (const auto* focus = std::get_if<Focus>(&event)) {
    if (shown(focus->row)) cursor = rows[focus->row];
  } else if (const auto* marquee = std::get_if<Marquee>(&event)) {
    // Only the first step of a drag sets the base; later ones rebuild from it, which lets rows
    // drop out as the marquee shrinks.
    if (!drag_base) drag_base = marquee->additive ? selected : std::vector<std::uint64_t>{};
    selected = *drag_base;
    Adder adder(selected);
    for (auto row : marquee->rows) {
      if (shown(row)) adder.add(rows[row]);
    }
    // With nothing selected, the cursor and anchor keep their former places.
    if (!selected.empty()) {
      cursor = selected.back();
      anchor = selected.back();
    }
  } else if (std::holds_alternative<MarqueeEnd>(event)) {
    drag_base.reset();
  } else if (std::holds_alternative<All>(event)) {
    selected.assign(rows.begin(), rows.end());
    // A cursor still among the rows stays; otherwise it goes to the first row. The anchor is not
    // touched.
    if (!index_of(rows, cursor)) {
      cursor = rows.empty() ? std::nullopt : std::optional(rows.front());
    }
  } else if (std::holds_alternative<Clear>(event)) {
    selected.clear();
  }
}

}  // namespace skerrydownloadmanager::selection
