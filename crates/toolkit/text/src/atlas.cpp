/*
 * Packs glyph images into square pages, left to right on shelves that stack downwards. When a page
 * is full a new one follows, and earlier pages are not tried again.
 */
#include "atlas.hpp"

namespace tk::text {

std::optional<AtlasSpot> Atlas::add(std::uint16_t width, std::uint16_t height,
                                    const std::uint8_t* coverage) {
  // One pixel of space around each image keeps linear filtering from bleeding.
  const int w = width + 1, h = height + 1;
  if (w >= kSide || h >= kSide) return std::nullopt;
  if (pages_.empty()) pages_.push_back({});
  Page* p = &pages_.back();
  if (p->cursor_x + w >= kSide) {
    p->shelf_y = static_cast<std::uint16_t>(p->shelf_y + p->shelf_height);
    p->shelf_height = 0;
    p->cursor_x = 0;
  }
  if (p->shelf_y + h >= kSide) {
    pages_.push_back({});
    p = &pages_.back();
  }
  if (p->rgba.empty()) p->rgba.assign(std::size_t(kSide) * kSide * 4, 0);
  // The empty column and row come before the image: a 10 by 12 image on a fresh page lands at (1,
  // 1), moves the cursor to 11 and makes the shelf 13 high, so its neighbour starts at x 12.
  const AtlasSpot spot{static_cast<std::uint16_t>(pages_.size() - 1),
                       static_cast<std::uint16_t>(p->cursor_x + 1),
                       static_cast<std::uint16_t>(p->shelf_y + 1), width, height};
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      std::uint8_t* px = &p->rgba[(std::size_t(spot.y + row) * kSide + spot.x + col) * 4];
      px[0] = px[1] = px[2] = 255;
      px[3] = coverage[std::size_t(row) * width + col];
    }
  p->cursor_x = static_cast<std::uint16_t>(p->cursor_x + w);
  if (h > p->shelf_height) p->shelf_height = static_cast<std::uint16_t>(h);
  p->dirty = true;
  return spot;
}

void Atlas::clear() {
  pages_.clear();
}

}  // namespace tk::text
