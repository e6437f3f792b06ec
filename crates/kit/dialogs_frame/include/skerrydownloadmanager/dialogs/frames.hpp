#pragma once
// Native frames of the program's windows on X11: the drawn-caption frame with its hit regions
// and resize edges, the fixed dialog frame with the system caption, the dark or light caption,
// lifting a window that came up behind another program, the window menu and the main window's
// minimize to the notification area. Every call reaches its window through its own viewport
// (its pass or its handle), never by a title: two open windows may share a title.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "jvr_toolkit/host.hpp"
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/winui/caption.hpp"
#include "skerrydownloadmanager/winui/caption_hits.hpp"

namespace skerrydownloadmanager::win32 {

enum class FrameKind : std::uint8_t { popup = 0, thin_border = 1, sizable = 2 };

// The hits of a drawn bar: its rectangles in whole pixels from the bar's top-left corner and
// the 32-point caption height.
CaptionHits hits_of(const winui::caption::BarResult& bar, float pixels_per_point,
                    std::optional<std::size_t> maximize = std::nullopt);
// The drawn bar's icon, the box of the system menu: a click opens the window menu under it.
// True on a double click, which closes the window.
bool system_box(tk::Ui& window, tk::Rect icon);

// Stores the bar's hits of the window whose pass this is and hands them to its hit test; only
// a change is handed on. `kind` says whether the edges resize.
void set_caption_hits(tk::Ui& window, const CaptionHits& hits, FrameKind kind);

// Makes the window of this pass caption-less: no system frame, the stored hits in force.
void caption_less(tk::Ui& window, FrameKind kind);
// The frame of a dialog whose caption the theme draws; false while its window does not exist.
bool thin_frame(tk::Ui& window);
// The fixed-size frame of a dialog that keeps the system caption: belonging to the main
// window (no taskbar entry of its own), the frame's light or dark variant. False while its
// window does not exist.
bool dialog_frame(tk::Ui& window, bool light);
// The dark or light system caption; only a change is sent. False while there is no window.
bool caption_dark(tk::Ui& window, bool dark);
// 2 while the window is not found or not shown yet; 0 when nothing is needed (it is the active
// window, minimized, or kept above the others); 1 when it was lifted without the focus.
int come_forward(std::uintptr_t window);

// The window menu's entries, in order; the extra entry ends the menu when given.
enum class WindowCommand : std::uint16_t {
  restore,
  move,
  size,
  minimize,
  maximize,
  close,
  extra = 3600,
};
struct WindowMenuEntry {
  WindowCommand command;
  std::string_view label;  // English, with its access-key mark
  bool enabled = true;
  bool operator==(const WindowMenuEntry&) const = default;
};
struct WindowState {
  bool zoomed = false;
  bool iconic = false;
  bool sizable = false;
  bool minimize_box = true;
  bool maximize_box = false;
};
std::vector<WindowMenuEntry> window_menu_entries(const WindowState& s,
                                                 std::optional<std::string_view> extra);
// Opens the window menu of the window of this pass at (x, y) in its own coordinates.
void open_window_menu(tk::Ui& window, tk::Pos2 at);
// Each frame of the window: shows its window menu while it is open and carries out the command
// chosen from it, which it also returns (the extra entry is the owner's to act on).
std::optional<WindowCommand> window_menu(tk::Ui& window, const WindowState& state,
                                         std::optional<std::string_view> extra = std::nullopt);
// Carries a chosen command out on the window of this pass; `root` is the pointer on the
// screen in pixels, where a keyboard move or size starts.
void window_command(tk::Ui& window, WindowCommand command, tk::Pos2 root);

// The main window's minimize to the notification area: the owner sets `to_tray` every frame
// and takes `asked` (reads it and sets it false).
struct MainMinimize {
  bool to_tray = false;
  bool asked = false;
};
// Each frame of the main window: a minimize while `to_tray` holds becomes a hide at once and is
// noted in `asked`.
void main_minimize(tk::Ui& main, MainMinimize& state);

}  // namespace skerrydownloadmanager::win32
