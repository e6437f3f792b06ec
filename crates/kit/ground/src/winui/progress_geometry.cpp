/*
 * Computes the blocks of a segmented progress bar.
 */
#include "skerrydownloadmanager/winui/progress_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace skerrydownloadmanager::winui {

float block_width(float height) {
  return std::max(4.0f, std::round(height * 0.6f));
}

// Blocks sit on a grid counted from 0. With b 8, s 12, e 25 and width 100 they are 12..18 and
// 20..28: the last runs past e, limited only by width.
std::vector<BlockSpan> progress_blocks(float s, float e, float width, float b) {
  std::vector<BlockSpan> out;
  if (!(width > 0) || !(s < e) || !(b > 0)) return out;
  const float pitch = b + 2;
  for (float g = std::floor(s / pitch) * pitch; g < e; g += pitch) {
    const BlockSpan span{std::max(g, s), std::min(g + b, width)};
    if (span.right > span.left) out.push_back(span);
  }
  return out;
}

}  // namespace skerrydownloadmanager::winui
