#pragma once
// The check-box and radio input that draws no text: the caption-less box of list rows and
// the arrow keys of a radio group.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/winui/check_look.hpp"
#include "skerrydownloadmanager/winui/painter.hpp"

namespace skerrydownloadmanager::winui {

// Disabled, else pressed while the primary button is held over the area, else hot or normal.
CheckState check_state(const tk::Ui& ui, const tk::Response& r, bool enabled);

// A box at logical (x, y) that flips `ticked` when clicked; `label` names it to screen
// readers. True when the flag was flipped this frame.
bool row_check(tk::Ui& ui, Painter& p, float x, float y, bool& ticked, std::string_view label,
               std::pair<std::string_view, std::uint64_t> key);

// The arrow keys on the focused member of a radio group (responses in group order): the
// index of the member that takes the focus, skipping members that sense no clicks.
std::optional<std::size_t> radio_keys(tk::Ui& ui, std::span<const tk::Response> responses);

}  // namespace skerrydownloadmanager::winui
