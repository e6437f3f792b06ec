#pragma once
// Drop-down lists: a closed face with the chosen item and a chevron, and the list that opens
// under it in a popup menu; the simpler popup list of the editable combo boxes; and the rule
// that the press which closed a popup does not reopen it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/winui/painter.hpp"

namespace skerrydownloadmanager::winui {

// 0 normal, 1 hot, 2 pressed, 3 open, 4 disabled.
enum class FaceState : std::uint8_t { normal = 0, hot = 1, pressed = 2, open = 3, disabled = 4 };

// The name of a list's popup: all 64 bits of its control id.
std::string combo_popup_name(tk::Id id);

// `items` are English sources; a new index comes back only when the user chose another one.
std::optional<std::size_t> combo_light(tk::Ui& ui, tk::Rect rect,
                                       std::span<const std::string_view> items,
                                       std::size_t selected, bool enabled, std::string_view name);
// Takes Alt+Down, or else a plain F4, from the input while the response's control has focus.
bool combo_keys(tk::Ui& ui, const tk::Response& r);
// The popup list under `rect` for a caller that keeps its own open flag.
std::optional<std::size_t> drop_list(tk::Ui& ui, std::string_view name, tk::Rect rect,
                                     std::span<const std::string> items, std::string_view empty,
                                     bool& open);
void dropdown_frame_light(Painter& p, tk::Rect rect, FaceState state);
void chevron_light(Painter& p, float x, float y, bool enabled);
// The response without the click of the press that just closed a popup over it.
tk::Response opener_click(tk::Ui& ui, tk::Response r);

// The type-ahead search: the candidate for the typed text, and the record that follows.
struct Typed {
  std::string text;
  double time = 0;
  bool operator==(const Typed&) const = default;
};
struct TypeAhead {
  std::optional<std::size_t> candidate;
  Typed record;
};
// `labels` are the shown (translated) items; `typed` is this frame's text.
TypeAhead type_ahead(std::span<const std::string> labels, std::size_t selected,
                     std::string_view typed, const Typed& before, double now);

}  // namespace skerrydownloadmanager::winui
