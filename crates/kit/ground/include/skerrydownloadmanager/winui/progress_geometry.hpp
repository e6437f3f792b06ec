#pragma once
// Where the blocks of a "blocks" progress bar lie along its inner span.

#include <vector>

namespace skerrydownloadmanager::winui {

struct BlockSpan {
  float left = 0;
  float right = 0;
  bool operator==(const BlockSpan&) const = default;
};

// The width of one block for blocks `height` points high.
float block_width(float height);
// The blocks that show the whole points s..e of an inner span `width` wide, b wide each and
// 2 apart, aligned to the inner left; the last block is whole even when e ends inside it.
std::vector<BlockSpan> progress_blocks(float s, float e, float width, float b);

}  // namespace skerrydownloadmanager::winui
