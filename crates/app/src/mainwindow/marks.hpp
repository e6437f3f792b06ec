#pragma once
// Small helpers the main window's painters share: logical rectangles to screen ones on a
// mirrored surface, and a key press taken with its modifiers.

#include "jvr_toolkit/ui.hpp"

namespace skerrydownloadmanager::mainwindow {

// The screen rectangle of the logical one (x0, y0)-(x1, y1), mirrored on a mirrored surface.
tk::Rect screen_rect(float x0, float y0, float x1, float y1);
// A screen x as the logical x (the same when nothing is mirrored).
float logical_x(float x);
// Removes every press of the key with exactly these Ctrl and Shift states (Alt not held);
// true when one was removed.
bool take_press(tk::Ui& ui, tk::Key key, tk::Modifiers modifiers);
// A text that screen readers read as a label over its screen rectangle.
void label_node(tk::Ui& ui, tk::Rect rect, std::string_view key, std::string_view text);

}  // namespace skerrydownloadmanager::mainwindow
