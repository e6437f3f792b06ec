#pragma once

#include <imgui.h>

#include <memory>
#include <vector>

#include "damage.hpp"

namespace tk::shell {

// A frame's lists as drawn into one part of the window: only the triangles that can touch it,
// in their order, each command's clip cut to the part. Drawing a few changed rows again then
// hands the renderer those rows, where it was given every vertex of the window once per part.
class PartLists {
 public:
  // `data` as drawn into `part` (top-down pixels of a framebuffer `height` high). What it gives
  // lasts until the next call.
  ImDrawData& cut(const ImDrawData& data, const PixelRect& part, int height);

 private:
  ImDrawList& next_list();

  std::vector<std::unique_ptr<ImDrawList>> kept_;
  std::vector<ImDrawList*> used_;
  ImDrawData out_;
};

}  // namespace tk::shell
