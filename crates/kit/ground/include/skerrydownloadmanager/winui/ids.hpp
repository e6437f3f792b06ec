#pragma once
// Control ids that stay the same from frame to frame, and two small interaction helpers.

#include <cstdint>
#include <string_view>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/winui/keys.hpp"

namespace skerrydownloadmanager::winui {

// A logical coordinate as an id part: truncated toward zero, saturated, NaN as 0.
std::int32_t id_coordinate(float v);

// (window, kind, name): lists, captions, combo boxes, title-bar buttons, read-only fields.
tk::Id widget_id(const tk::Ui& ui, std::string_view kind, std::string_view name);
// (window, kind, x, y) at the control's logical top-left corner: buttons, check boxes, radios.
tk::Id widget_id(const tk::Ui& ui, std::string_view kind, float x, float y);

// A clickable caption (never focused) under ("caption", caption) that flips the flag when
// clicked. `rect` is the caption's screen rectangle.
tk::Response caption_click(tk::Ui& ui, tk::Rect rect, std::string_view caption, bool& flag);

// A hover area that shows the whole of a cut text; its id is ("full-text", key...) under the
// window.
template <typename... Key>
tk::Response full_on_hover(tk::Ui& ui, tk::Rect rect, std::string_view text, const Key&... key) {
  tk::Response r = ui.interact(rect, tk::Id::with(ui.viewport_id(), keys::kFullText, key...),
                               tk::Sense::hover());
  ui.hover_text(r, text);
  return r;
}

}  // namespace skerrydownloadmanager::winui
