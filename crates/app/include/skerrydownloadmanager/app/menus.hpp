#pragma once
// The main window's menus as plain data: the menu bar's five menus, a download row's menu and
// the popup menus the window's parts ask for. Every list is built afresh each frame from the
// state of that frame.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "skerrydownloadmanager/app/cmd.hpp"
#include "skerrydownloadmanager/chrome/menu.hpp"
#include "skerrydownloadmanager/renderer/choice.hpp"
#include "skerrydownloadmanager/settings/view.hpp"

namespace skerrydownloadmanager::app {

using MenuEntry = chrome::MenuEntry<Cmd>;
using Entries = std::vector<MenuEntry>;

enum class PopupKind : std::uint8_t { column, list, queue, torrent, drop_target, node };

// A popup menu asked for; at most one is kept, and a newer one replaces it.
struct PendingPopup {
  PopupKind kind = PopupKind::list;
  bool start = false;                // queue: the Start Queue arrow
  bool on_row = false;               // list: opened on a row
  std::optional<std::uint64_t> row;  // list: that row's download
  std::optional<View> node;          // node: the tree row's view; none for the Queues row
  float x = 0;                       // in the main window's logical pixels
  float y = 0;
  std::uint64_t serial = 0;

  bool operator==(const PendingPopup&) const = default;
};

// "popup-" and the serial number: a newer request opens a fresh window.
std::string popup_name(const PendingPopup& popup);

// What the "Draw with" sub-menu tells about the drawing ways.
struct DrawState {
  bool opengl_chosen = false;            // the setting names OpenGL
  std::optional<renderer::Api> running;  // unknown before the way is settled
  bool software = false;                 // the graphics-card way draws on the software adapter
  std::optional<renderer::Why> gpu_failure;
  std::optional<renderer::Why> gl_failure;
};
// The process's drawing state and the chosen way.
DrawState draw_state(std::optional<renderer::Api> setting);
Entries draw_with_entries(const DrawState& state);

}  // namespace skerrydownloadmanager::app
