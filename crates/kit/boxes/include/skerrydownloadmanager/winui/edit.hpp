#pragma once
// Text boxes: the single-line core on the toolkit's editor, its framed variants, the
// multi-line box and the field frames every field of the program is drawn with. Rectangles
// are screen rectangles; in a mirrored window the caller mirrors them first.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_toolkit/edit/state.hpp"
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/theme/palette.hpp"
#include "skerrydownloadmanager/winui/painter.hpp"
#include "skerrydownloadmanager/winui/window_painter.hpp"

namespace skerrydownloadmanager::winui {

using tk::edit::CharRange;

enum class TextAlign : std::uint8_t { start = 0, end = 2 };

// How many times the window was forgotten as a dialog; 0 when it never was.
std::uint64_t reopening_count(tk::Ui& ui);
// The id of the box at this rectangle: window, left, top and reopening count.
tk::Id edit_box_id(tk::Ui& ui, tk::Rect rect);

// Trailing line breaks dropped, CR LF and lone CR, LF and tab as one space each, other
// control characters dropped.
std::string single_line(std::string_view text);
// The focused box's input: pastes made one line; in a password box Ctrl word keys become
// Home, End and deletions to either end.
std::vector<tk::Event> rewrite_box_input(std::vector<tk::Event> events, bool password);

tk::Response edit_text_with(tk::Ui& ui, tk::Rect rect, std::string& text, bool enabled,
                            bool password, float inset, palette::Colour text_colour,
                            TextAlign align);
tk::Response edit_text(tk::Ui& ui, tk::Rect rect, std::string& text, bool enabled, bool password,
                       float inset);

std::optional<CharRange> selection_now(const tk::Context& ctx, tk::Id editor);
void select_all_text(tk::Context& ctx, tk::Id editor, std::string_view text);
// Undoes the caret move the editor made for a right-click where the selection should stay.
void keep_selection_on_right_click(tk::Ui& ui, const tk::Response& editor, bool rim_pressed,
                                   std::optional<CharRange> before);

// Field states: 0 enabled, 1 disabled, anything else read-only.
inline constexpr int kFieldEnabled = 0;
inline constexpr int kFieldDisabled = 1;
inline constexpr int kFieldReadOnly = 2;

void field_frame(Painter& p, tk::Rect rect, int state);
void error_frame(Painter& p, tk::Rect rect);
void focus_bottom(Painter& p, tk::Rect rect);

tk::Response edit(tk::Ui& ui, tk::Rect rect, std::string& text, bool enabled, bool password);
tk::Response edit_light_with(tk::Ui& ui, tk::Rect rect, std::string& text, bool enabled,
                             bool password);
tk::Response edit_right(tk::Ui& ui, tk::Rect rect, std::string& text, bool enabled);
tk::Response field_text(tk::Ui& ui, tk::Rect rect, std::string& text, bool enabled);
tk::Response multiline_light(tk::Ui& ui, tk::Rect rect, std::string& text, std::string_view key,
                             bool enabled);

}  // namespace skerrydownloadmanager::winui
