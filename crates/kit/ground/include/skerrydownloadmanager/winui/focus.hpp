#pragma once
// Classic dialog focus on the toolkit's focus model: marks only after keyboard navigation,
// Enter for the default action, Escape to cancel, focus handed on from a disabled control.

#include <string_view>

#include "jvr_toolkit/ui.hpp"

namespace skerrydownloadmanager::winui {

// The keys that switch focus marks on.
bool is_navigation_key(tk::Key key);

// Whether focus marks show in this window this frame; the same answer all frame.
bool keyboard_in_use(tk::Ui& ui);
// The theme's focus mark round a screen rectangle, when keyboard_in_use.
void focus_ring_round(tk::Ui& ui, tk::Rect rect, float radius);
// The focus mark over `rect` while the response's control has the focus.
void show_focus(tk::Ui& ui, const tk::Response& r, tk::Rect rect);
// Focus moves at the press, before the click completes.
void focus_on_press(tk::Ui& ui, const tk::Response& r, bool senses_clicks = true);
// A control that lost the focus by being disabled hands it to the next focusable control.
void pass_focus_on(tk::Ui& ui, tk::Id id, bool enabled);
// Removes every press of the key made without Ctrl; true when one was removed.
bool take_key(tk::Ui& ui, tk::Key key);
// While focused, the control keeps these keys instead of letting them move or drop the focus.
void keep_keys(tk::Ui& ui, const tk::Response& r, bool horizontal, bool vertical, bool escape);
// Enter pressed this frame with none of Alt, Ctrl and Shift; the press stays.
bool enter_pressed(tk::Ui& ui);
// Escape pressed this frame with any modifiers; the press stays.
bool escape_pressed(tk::Ui& ui);
// Withdraws the keyboard click Enter made on the focused control; Space still clicks.
tk::Response enter_is_not_a_click(tk::Ui& ui, tk::Response r);
// The translated reason as hover text of a control drawn disabled.
tk::Response why_disabled(tk::Ui& ui, tk::Response r, bool disabled, std::string_view reason);

}  // namespace skerrydownloadmanager::winui
