// Control styles by their theme-file names.

#include <array>
#include <cstdint>
#include <span>

#include "skerrydownloadmanager/theme/palette.hpp"

namespace skerrydownloadmanager::palette {

namespace {

// Names in code order: the index is the stored value.
template <typename E, std::size_t N>
bool pick(E& field, std::string_view value, const std::array<std::string_view, N>& names) {
  // The match is exact and case-sensitive. When no name equals the value, the field keeps what it
  // held.
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == value) {
      // For the field-focus key, "ring" sits at index 2, so the field becomes the enumerator whose
      // value is 2.
      field = static_cast<E>(i);
      return true;
    }
  }
  return false;
}

// Position carries meaning in each of these arrays, so inserting or reordering names changes what
// existing theme files select. A new name has to line up with its enumerator's value.
constexpr std::array<std::string_view, 3> kFieldFocus{"line", "border", "ring"};
constexpr std::array<std::string_view, 7> kCheck{"fluent", "square", "adwaita", "breeze",
                                                 "luna",   "aero",   "aqua"};
constexpr std::array<std::string_view, 5> kButton{"fluent", "breeze", "luna", "aero", "aqua"};
constexpr std::array<std::string_view, 4> kProgress{"line", "bar", "blocks", "gloss"};
constexpr std::array<std::string_view, 2> kScroll{"overlay", "classic"};
constexpr std::array<std::string_view, 3> kFocus{"dotted", "ring", "frame"};
constexpr std::array<std::string_view, 7> kCaption{"system", "metro", "adwaita", "breeze",
                                                   "luna",   "aero",  "aqua"};

}  // namespace

// An unknown key and an unknown style name both give false, and neither changes a field. The
// caller in apply.cpp therefore reports both with one message.
bool Controls::set(std::string_view key, std::string_view value) {
  if (key == "field-focus") return pick(field_focus, value, kFieldFocus);
  if (key == "check") return pick(check, value, kCheck);
  if (key == "button") return pick(button, value, kButton);
  if (key == "progress") return pick(progress, value, kProgress);
  if (key == "scroll") return pick(scroll, value, kScroll);
  if (key == "focus") return pick(focus, value, kFocus);
  if (key == "caption") return pick(caption, value, kCaption);
  return false;
}

}  // namespace skerrydownloadmanager::palette
