#pragma once
// What a menu is made of: entries over the command a chosen entry yields, interned labels,
// access keys, shortcut hints and the keyboard step. Labels are English sources; they are
// translated where they are drawn and measured.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "jvr_toolkit/event.hpp"

namespace skerrydownloadmanager::chrome {

template <typename T>
struct MenuEntry {
  struct Item {
    std::string_view label;  // process lifetime, with access-key marks
    T cmd{};
    bool enabled = true;
    bool checked = false;
    // Shown on hover while disabled; process lifetime, an English source.
    std::string_view why_disabled{};
  };
  struct Radio {
    std::string_view label;
    T cmd{};
    bool enabled = true;
    bool selected = false;
  };
  struct Sub {
    std::string_view label;
    std::vector<MenuEntry> entries;
    bool enabled = true;
  };
  struct Separator {};

  std::variant<Item, Radio, Sub, Separator> kind;

  MenuEntry(Item i) : kind(std::move(i)) {}
  MenuEntry(Radio r) : kind(std::move(r)) {}
  MenuEntry(Sub s) : kind(std::move(s)) {}
  MenuEntry(Separator s) : kind(s) {}

  bool is_separator() const { return std::holds_alternative<Separator>(kind); }
};

// The caller's look-up from a command to its shortcut's key name ("Ctrl+O").
template <typename T>
using ShortcutOf = std::function<std::optional<std::string>(const T&)>;

// The interned copy of the text; it lives as long as the process.
std::string_view label(std::string_view text);

struct Plain {
  std::string text;
  bool has_key = false;
  std::size_t key_index = 0;  // in characters of `text`
  bool operator==(const Plain&) const = default;
};
// The label without its marks: "&&" is one "&", the last single "&" marks the access key, a
// final "&" stays.
Plain plain(std::string_view label);
// Every "&" doubled, so that the text shows as it is and marks no access key.
std::string escape_marks(std::string_view text);
// The marked character, lower-cased; none when the label marks none.
std::optional<std::string> access_key(std::string_view label);
// The translation of a key name with the context "key".
std::string key_label(std::string_view name);
// Trailing white space and a trailing shortcut hint ("Open (Ctrl+O)") removed.
std::string without_shortcut(std::string_view text);
// "(" + the count in the language's digits + ")".
std::string count_text(std::uint64_t n);

// The next non-separator entry from `current` in `direction` (+1 or -1), wrapping round;
// none in a list without one.
std::optional<std::size_t> step_over(const std::vector<bool>& separators,
                                     std::optional<std::size_t> current, int direction);
template <typename T>
std::optional<std::size_t> step(const std::vector<MenuEntry<T>>& entries,
                                std::optional<std::size_t> current, int direction) {
  std::vector<bool> separators;
  separators.reserve(entries.size());
  for (const auto& e : entries)
    separators.push_back(e.is_separator());
  return step_over(separators, current, direction);
}

// This frame's key presses without Ctrl or the command modifier, auto-repeats included.
std::vector<tk::Key> menu_keys(const std::vector<tk::Event>& events);

}  // namespace skerrydownloadmanager::chrome
