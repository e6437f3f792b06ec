#pragma once
// The program's own pictures: line drawings on a 24-unit grid, stroked with a diagonal
// gradient in the theme's colours. The toolbar's come from the theme's icon set when it has
// them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "jvr_toolkit/geometry.hpp"
#include "jvr_toolkit/images.hpp"
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/themeicons/source.hpp"

namespace skerrydownloadmanager::icons {

enum class Icon : std::uint8_t {
  add_url,
  add_torrent,
  resume,
  stop,
  stop_all,
  delete_,
  delete_completed,
  options,
  scheduler,
  start_queue,
  stop_queue,
  drag_out,
  page_general,
  page_file_types,
  page_save_to,
  page_downloads,
  page_connection,
  page_proxy,
  page_logins,
  page_sounds,
  page_regional,
  page_archives,
  page_remote,
  helper_video,
  helper_merge,
  helper_checked,
};
inline constexpr std::size_t kIconCount = 26;

// Every picture, in order.
extern const std::array<Icon, kIconCount> ALL;

// The name its address carries ("add-url").
std::string_view name(Icon icon);
// The icon-set key a toolbar picture is taken from ("tb-add-url"); none for the others.
std::optional<std::string_view> set_key(Icon icon);
// The drawing's own colours: the gradient's start (top left) and end (bottom right).
std::pair<std::string_view, std::string_view> default_colours(Icon icon);
// The SVG text of the drawing, stroked from `start` to `end` ("#rrggbb" or "#rrggbbaa").
std::string svg(Icon icon, std::string_view start, std::string_view end);

// The picture as the toolkit's image loaders take it: the theme set's toolbar icon with its
// tint, else the drawing in the theme's colours (untinted). Kept per thread.
themeicons::Source image(Icon icon, bool enabled = true);

// Paints `image` stretched over `rect` (points).
void paint(tk::Ui& ui, tk::Images& images, Icon icon, bool enabled, tk::Rect rect);

}  // namespace skerrydownloadmanager::icons
