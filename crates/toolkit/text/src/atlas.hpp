#pragma once
// Glyph images packed into RGBA pages: white, alpha the coverage.

#include <cstdint>
#include <optional>
#include <vector>

namespace tk::text {

struct AtlasSpot {
  std::uint16_t page = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

class Atlas {
 public:
  static constexpr std::uint16_t kSide = 1024;

  // Copies a coverage image in; none when it is larger than a page.
  std::optional<AtlasSpot> add(std::uint16_t width, std::uint16_t height,
                               const std::uint8_t* coverage);
  void clear();
  std::size_t pages() const { return pages_.size(); }
  const std::vector<std::uint8_t>& page(std::size_t i) const { return pages_[i].rgba; }
  bool dirty(std::size_t i) const { return pages_[i].dirty; }
  void mark_clean(std::size_t i) { pages_[i].dirty = false; }

 private:
  struct Page {
    std::vector<std::uint8_t> rgba;
    std::uint16_t shelf_y = 0;
    std::uint16_t shelf_height = 0;
    std::uint16_t cursor_x = 0;
    bool dirty = true;
  };
  std::vector<Page> pages_;
};

}  // namespace tk::text
