#pragma once
// A menu's entries as the popup code sees them whatever their command type: kind, label,
// state, the shortcut text, and the sub-menu's own rows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skerrydownloadmanager/chrome/menu.hpp"

namespace skerrydownloadmanager::chrome {

struct Row {
  enum class Kind : std::uint8_t { item, radio, sub, separator };
  Kind kind = Kind::item;
  std::string_view label;
  bool enabled = true;
  bool marked = false;                  // checked item, selected radio
  std::optional<std::string> shortcut;  // the key name of an item's or radio's command
  std::vector<Row> sub;
  std::string_view why_disabled;  // an item's, told on hover while it is disabled
};

template <typename T>
std::vector<Row> rows_of(const std::vector<MenuEntry<T>>& entries,
                         const ShortcutOf<T>& shortcut_of) {
  std::vector<Row> out;
  out.reserve(entries.size());
  for (const MenuEntry<T>& e : entries) {
    Row r;
    if (const auto* i = std::get_if<typename MenuEntry<T>::Item>(&e.kind)) {
      r = {Row::Kind::item,
           i->label,
           i->enabled,
           i->checked,
           shortcut_of ? shortcut_of(i->cmd) : std::nullopt,
           {},
           i->why_disabled};
    } else if (const auto* o = std::get_if<typename MenuEntry<T>::Radio>(&e.kind)) {
      r = {Row::Kind::radio,
           o->label,
           o->enabled,
           o->selected,
           shortcut_of ? shortcut_of(o->cmd) : std::nullopt,
           {}};
    } else if (const auto* s = std::get_if<typename MenuEntry<T>::Sub>(&e.kind)) {
      r = {Row::Kind::sub, s->label,     s->enabled,
           false,          std::nullopt, rows_of(s->entries, shortcut_of)};
    } else {
      r.kind = Row::Kind::separator;
    }
    out.push_back(std::move(r));
  }
  return out;
}

// The command of the entry at `index` of level 0, or of `sub_index` inside that sub-menu.
template <typename T>
std::optional<T> command_at(const std::vector<MenuEntry<T>>& entries, std::size_t index,
                            std::optional<std::size_t> sub_index) {
  if (index >= entries.size()) return std::nullopt;
  const MenuEntry<T>& e = entries[index];
  if (sub_index) {
    const auto* s = std::get_if<typename MenuEntry<T>::Sub>(&e.kind);
    if (!s) return std::nullopt;
    return command_at(s->entries, *sub_index, std::nullopt);
  }
  if (const auto* i = std::get_if<typename MenuEntry<T>::Item>(&e.kind)) return i->cmd;
  if (const auto* o = std::get_if<typename MenuEntry<T>::Radio>(&e.kind)) return o->cmd;
  return std::nullopt;
}

// The step of `step` over rows.
std::optional<std::size_t> step_rows(const std::vector<Row>& rows,
                                     std::optional<std::size_t> current, int direction);

}  // namespace skerrydownloadmanager::chrome
