#pragma once
// Press-and-hold repeat of arrow buttons, and the mouse wheel in rows with the system's
// lines per notch.

#include "jvr_toolkit/ui.hpp"

namespace skerrydownloadmanager::winui {

// Seconds from the press to the second action, and between the later ones.
inline constexpr double kRepeatDelay = 0.4;
inline constexpr double kRepeatEvery = 0.05;

// True in the frames in which a held control acts: at the press, after the delay, then at
// the repeat rate (at most once a frame).
bool auto_repeat(tk::Ui& ui, tk::Id id, const tk::Response& r);

// The rows this frame's wheel turns ask for, positive towards the end. Turns with Ctrl,
// Shift or Command held belong to zooming and sideways scrolling and count nothing.
float wheel_rows(tk::Ui& ui, float row_height, float page_rows);
// A control of this window used the wheel in this pass.
bool wheel_taken(tk::Ui& ui);

}  // namespace skerrydownloadmanager::winui
