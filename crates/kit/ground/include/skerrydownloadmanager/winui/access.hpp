#pragma once
// How the kit's controls describe themselves to the accessibility tree, and how a caption
// drawn just before a value control becomes its name.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_toolkit/access.hpp"
#include "jvr_toolkit/ui.hpp"

namespace skerrydownloadmanager::winui {

// The last short text drawn in a window (window key "last-caption").
struct LastCaption {
  std::string text;  // trimmed
  tk::Rect rect;     // screen rectangle as drawn
  std::uint64_t pass = 0;
};

inline constexpr std::size_t kMaxCaptionChars = 80;

// Keeps a drawn text as the window's last caption when, trimmed, it is not empty and has at
// most 80 characters; the text drawer calls it for every text it draws.
void remember_caption(tk::Ui& ui, std::string_view text, tk::Rect rect);

// "&&" becomes "&", every other "&" is dropped.
std::string clean_access_marks(std::string_view label);

// Hands the control's information to its node and announces the response's event, if any.
void expose(tk::Ui& ui, const tk::Response& r, tk::Role role, std::string_view label, bool enabled,
            std::optional<bool> selected = std::nullopt,
            std::optional<std::string> value = std::nullopt);
// The same for a value control: a combo box named by the caption before it.
void expose_value(tk::Ui& ui, const tk::Response& r, std::string_view value, bool enabled);
// The name the window's last caption gives a control at this screen rectangle; a caption
// that names one control is used up.
std::optional<std::string> caption_for(tk::Ui& ui, tk::Rect control);
// This frame's input asks to set the value of the node.
bool value_set_by_assistive(tk::Ui& ui, tk::Id node);

}  // namespace skerrydownloadmanager::winui
