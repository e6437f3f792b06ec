#pragma once
// What the options pages and their small windows are drawn with: positions from the content's
// top-left corner, mirrored for right-to-left languages, in the look of a property sheet.

#include <optional>
#include <string>
#include <string_view>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/dialogs/outcome.hpp"
#include "skerrydownloadmanager/icons/icon.hpp"
#include "skerrydownloadmanager/theme/palette.hpp"
#include "skerrydownloadmanager/winui/painter.hpp"

namespace skerrydownloadmanager::options::draw {

// A rectangle (x0, y0)–(x1, y1) from the corner, mirrored across the content.
tk::Rect box(tk::Pos2 o, float width, float x0, float y0, float x1, float y1);
palette::Colour colour(palette::Role role);

// The page's 32 x 32 picture at the head, for a page that sets its own title.
void header_icon(tk::Ui& ui, tk::Pos2 o, float width, icons::Icon icon);
// The page's picture, its title ending where the English one would, and its etched rule.
void header(tk::Ui& ui, tk::Pos2 o, float width, icons::Icon icon, std::string_view title,
            float title_x, float rule_x0, float rule_x1);
// A group frame from (left, top), its caption cut to the frame's width.
void group(tk::Ui& ui, tk::Pos2 o, float width, float left, float top, float w, float h,
           std::string_view caption);
// A field that shows a text it cannot change; `ltr` keeps a path or address left to right.
void readonly(tk::Ui& ui, tk::Rect rect, std::string_view text, bool ltr);
// A translated line at (x, y), in the disabled colour when not enabled.
void label(tk::Ui& ui, tk::Pos2 o, float width, float x, float y, std::string_view text,
           bool enabled = true);
// "OK" at (left, top) and "Cancel" 81 to its right: the outcome of a small window's frame.
dialogs::Code ok_cancel(tk::Ui& ui, tk::Pos2 o, float width, float left, float top,
                        bool ok_enabled);
// A button `label` wide enough for its label (at least 73, at most `most`) ending at x `right`.
tk::Response button_right(tk::Ui& ui, tk::Pos2 o, float width, std::string_view label, float right,
                          float y, float most, bool enabled = true);

}  // namespace skerrydownloadmanager::options::draw
