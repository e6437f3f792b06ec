#pragma once
// The push button: a face in the theme's style, a centred caption with an access key that
// Alt presses, a focus mark, a screen-reader node and the whole caption as hover text when
// it had to be cut. Rectangles are in screen coordinates; callers mirror them.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/winui/button_look.hpp"

namespace skerrydownloadmanager::winui {

// The caption with its first "&" taken out, and the character it marked.
struct AccessLabel {
  std::string shown;
  std::size_t index = 0;  // in characters, of the access character in `shown`
  bool has_key = false;
};
AccessLabel split_access(std::string_view label);
// The pixel row the caption stands on.
float button_text_row(std::string_view shown, float top, float height);

// `label` is translated already and may hold one "&".
tk::Response button_face(tk::Ui& ui, tk::Rect rect, std::string_view label, ButtonKind kind,
                         bool focus_when_none);
// `label` is the English source; when it has no translation an "&" goes before the character
// at `access_index` (in characters).
tk::Response button(tk::Ui& ui, tk::Rect rect, std::string_view label, ButtonKind kind,
                    bool focus_when_none, bool has_access_key, std::size_t access_index);

// A button that cannot act now: drawn disabled, its reason as hover text, never clicked.
// Without a reason it is `button`.
tk::Response button_or_reason(tk::Ui& ui, tk::Rect rect, std::string_view label, ButtonKind kind,
                              std::optional<std::string_view> reason, bool focus_when_none = false);

struct RowButton {
  std::string_view label;  // English
  ButtonKind kind = ButtonKind::normal;
};
// A right-aligned row of buttons 21 points high and 8 apart, ending at origin_x + row_right
// with its top at origin_y + row_y; the responses come back in button order.
std::vector<tk::Response> buttons_light_right(tk::Ui& ui, float origin_x, float origin_y,
                                              float row_right, float row_y,
                                              std::span<const RowButton> buttons);

}  // namespace skerrydownloadmanager::winui
