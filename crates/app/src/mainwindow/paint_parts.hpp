#pragma once
// The pieces of the main window's frame order that are not panes of their own: the caption
// mode, the splitter, the download list, the popup state and the window-wide shortcuts.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/app/cmd.hpp"
#include "skerrydownloadmanager/list/view.hpp"
#include "skerrydownloadmanager/mainwindow/state.hpp"
#include "tree.hpp"

namespace skerrydownloadmanager::app {
class App;
}

namespace skerrydownloadmanager::mainwindow {

// Whether the title bar is drawn this frame (the theme's caption style asks for it and the
// window was made caption-less).
bool caption_mode(tk::Ui& ui, State& state);
// Whether a popup or a menu-bar menu is up and owns the keyboard.
bool popup_up(const app::App& app);
void tree_action(app::App& app, const TreeAction& action, const std::vector<TreeRow>& rows);
void splitter(tk::Ui& ui, app::App& app, float x0, float x1, float body, float y1, float w);
// The download list over the shown rows, with the selection's flags and focus.
list::Result show_list(tk::Ui& ui, app::App& app, tk::Rect rect, std::span<const std::uint64_t> ids,
                       list::Rows rows);
void drop_outline(tk::Ui& ui, tk::Rect rect);
std::optional<app::Cmd> shortcut(tk::Ui& ui);

}  // namespace skerrydownloadmanager::mainwindow
