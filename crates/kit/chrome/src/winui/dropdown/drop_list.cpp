/*
 * Shows a list of strings as a popup under a rectangle and returns the index picked. The open flag
 * is never read here: the popup is shown on every call, and the flag is only cleared on a pick or
 * a dismissal, so the caller must stop calling once it is false.
 */
#include <vector>

#include "skerrydownloadmanager/chrome/popup.hpp"
#include "skerrydownloadmanager/winui/dropdown.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace skerrydownloadmanager::winui {
namespace {

// Items beyond this count get no row and cannot be picked.
constexpr std::size_t kShown = 20;

// Over 72 characters: the first 36, "…" and the last 35; every "&" doubled.
std::string shortened(std::string_view s) {
  // Byte offsets where characters start. UTF-8 continuation bytes are skipped, so a cut at one of
  // these offsets never splits a character.
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xc0) != 0x80) starts.push_back(i);
  if (starts.size() <= 72) return chrome::escape_marks(s);
  // A text of 100 characters becomes 36 + 1 + 35 = 72. Doubling comes after the cut, so added
  // marks do not count towards the length.
  return chrome::escape_marks(std::string(s.substr(0, starts[36])) + "\u2026" +
                              std::string(s.substr(starts[starts.size() - 35])));
}

}  // namespace

std::optional<std::size_t> drop_list(tk::Ui& ui, std::string_view name, tk::Rect rect,
                                     std::span<const std::string> items, std::string_view empty,
                                     bool& open) {
  using E = chrome::MenuEntry<std::size_t>;
  std::vector<E> entries;
  if (items.empty())
    entries.emplace_back(E::Item{chrome::label(empty), static_cast<std::size_t>(-1), false});
  for (std::size_t i = 0; i < items.size() && i < kShown; ++i)
    entries.emplace_back(E::Item{chrome::label(shortened(items[i])), i});
  chrome::PopupOutcome<std::size_t> out;
  const bool mirrored = axis().has_value();
  chrome::popup(out, ui, "drop-" + std::string(name), mirrored ? rect.max.x : rect.min.x,
                rect.max.y, entries, chrome::ShortcutOf<std::size_t>{});
  if (out.code == chrome::PopupCode::chosen) {
    open = false;
    return out.payload;
  }
  if (out.code == chrome::PopupCode::closed) open = false;
  return std::nullopt;
}

}  // namespace skerrydownloadmanager::winui
