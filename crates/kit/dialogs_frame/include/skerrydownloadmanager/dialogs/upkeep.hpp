#pragma once
// The care a dialog's native window needs beyond its drawing: its frame's look, becoming
// visible in its second frame, being lifted when it came up behind another program, being shown
// again when something hid it, and forgetting an opening's records when it ends.

#include <cstdint>
#include <string_view>

#include "jvr_toolkit/ui.hpp"

namespace skerrydownloadmanager::dialogs {

// True when the window using `key` was not handled in the previous pass (`pass` is the
// current pass of the window that shows it); records the pass.
bool window_was_gone(tk::Memory& memory, tk::Id key, std::uint64_t pass);
// Forgets an opening's records and counts the opening, which the text boxes fold into their
// identity.
void forget_window(tk::Context& ctx, tk::Id viewport, tk::Id key);
// How many times the window of the viewport was forgotten.
std::uint64_t openings(const tk::Memory& memory, tk::Id viewport);

// Each frame of an open dialog, in its own pass: the frame's theme, visibility in the second
// frame, up to 30 lift-to-front checks, the caption's look. `enabled` false (the dialog ends
// this frame) drops the records; `main_pass` is the pass of the window that shows the dialog.
void keep_theme(tk::Ui& window, tk::Id key, std::string_view title, bool dark, bool enabled,
                std::uint64_t main_pass);
// Each frame of a window that holds a new download: hidden (neither viewable nor minimized)
// for 1.5 s, it is shown again without the focus.
void keep_on_screen(tk::Ui& window, tk::Id key, std::string_view title);

// Whether the window of this name has been made visible; raises it once it has.
bool focus_when_shown(tk::Ui& ui, std::string_view name);
// Un-minimizes the window and, outside the off-screen test mode, gives it the focus.
void raise(tk::Ui& ui, tk::Id viewport);
// Whether the window system reports the named window focused in this frame.
bool notice_seen(tk::Context& ctx, std::string_view name);
// Whether the window system asked this frame to close the window of this pass.
bool close_requested(const tk::Ui& window);

}  // namespace skerrydownloadmanager::dialogs
