#pragma once
// The pieces of the main window's frame order that are not panes of their own: the caption
// mode, the menu bar's band, the splitter, the list's area, the pending popup and the
// window-wide shortcuts.

#include <optional>
#include <vector>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/app/cmd.hpp"
#include "skerrydownloadmanager/mainwindow/state.hpp"
#include "tree.hpp"

namespace skerrydownloadmanager::app {
class App;
}

namespace skerrydownloadmanager::mainwindow {

// Whether the title bar is drawn this frame (the theme's caption style asks for it and the
// window was made caption-less).
bool caption_mode(tk::Ui& ui, State& state);
void menu_band(tk::Ui& ui, float x0, float x1, float top);
// A newer request replaces the one pending.
void open_popup(State& state, Popup popup);
// Whether a popup menu is up and owns the keyboard.
bool popup_up(const State& state);
void tree_action(app::App& app, const TreeAction& action, const std::vector<TreeRow>& rows);
void splitter(tk::Ui& ui, app::App& app, float x0, float x1, float body, float y1, float w);
// The list's frame; the inner rectangle for the empty notice, when there is one.
std::optional<tk::Rect> paint_list_area(tk::Ui& ui, tk::Rect rect, std::size_t rows);
void drop_outline(tk::Ui& ui, tk::Rect rect);
std::optional<app::Cmd> shortcut(tk::Ui& ui);

}  // namespace skerrydownloadmanager::mainwindow
