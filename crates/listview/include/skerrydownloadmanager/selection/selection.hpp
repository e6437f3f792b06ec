#pragma once
// The download list's one selection: the selected ids with a cursor and an anchor, and the
// events the list's mouse and keyboard handling turn into.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_set>
#include <variant>
#include <vector>

namespace skerrydownloadmanager::selection {

struct Click {
  std::size_t row = 0;
};
// Ctrl+click.
struct Toggle {
  std::size_t row = 0;
};
// Shift+click; `keep` adds the range to what is selected.
struct Extend {
  std::size_t row = 0;
  bool keep = false;
};
struct Focus {
  std::size_t row = 0;
};
// A drag on blank space: the rows under the marquee now.
struct Marquee {
  std::vector<std::size_t> rows;
  bool additive = false;
};
struct MarqueeEnd {};
// Ctrl+A.
struct All {};
struct Clear {};

using Event = std::variant<Click, Toggle, Extend, Focus, Marquee, MarqueeEnd, All, Clear>;

struct Selection {
  std::optional<std::uint64_t> cursor;
  std::optional<std::uint64_t> anchor;
  std::vector<std::uint64_t> selected;  // in the order selected, no duplicates
  std::optional<std::vector<std::uint64_t>> drag_base;

  // That id alone, focused and the anchor.
  void set(std::uint64_t id);
  // Exactly those ids (duplicates dropped); cursor and anchor the first.
  void set_many(std::span<const std::uint64_t> ids);
  // `rows` are the shown ids in display order.
  void apply(const Event& event, std::span<const std::uint64_t> rows);

  bool contains(std::uint64_t id) const;
  // Takes ids that left the list out of every field.
  void forget(std::uint64_t id);
  // The same for many ids in one pass over the selection.
  void forget(const std::unordered_set<std::uint64_t>& ids);

  bool operator==(const Selection&) const = default;
};

}  // namespace skerrydownloadmanager::selection
