#pragma once
// What the main window keeps from one frame to the next beside the settings: the caption mode,
// the tree's focus, the frame steps' own memory and the window log.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "skerrydownloadmanager/list/layout.hpp"
#include "skerrydownloadmanager/settings/view.hpp"

namespace tk {
class Images;
}
namespace skerrydownloadmanager::droptarget {
class DropTarget;
}

namespace skerrydownloadmanager::mainwindow {

struct State {
  bool drawn_caption_applied = false;
  bool drawn_caption_wanted = false;
  bool tree_focus = false;
  bool list_focus = false;
  std::optional<app::View> last_view_shown;
  bool splitter_dragging = false;
  std::optional<list::Layout> saved_layout;  // the column layout last saved

  // The frame steps' memory.
  std::optional<float> zoom;  // the zoom last applied
  bool fitted = false;
  std::optional<bool> maximized;
  std::string language;
  std::unique_ptr<droptarget::DropTarget> floating_drop;
  bool title_bar_coloured = false;
  // The drawn bar's Close, taken as the window manager's close request.
  bool close_asked = false;
  std::unique_ptr<tk::Images> images;

  State();
  ~State();
  State(State&&) noexcept;
  State& operator=(State&&) noexcept;
};

}  // namespace skerrydownloadmanager::mainwindow
