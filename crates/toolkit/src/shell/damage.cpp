/*
 * Finds which parts of a window a new frame changes. next() has hash_tiles() fold each triangle
 * into the hashes of the tiles its clipped box meets; changed_parts() then compares these with the
 * last frame's and joins the differing tiles into a few rectangles. The two hash vectors swap at
 * the end of each call, so the new frame is the one compared against next time. A new size or
 * fill, or a callback in the lists, makes the whole window count as changed.
 */
#include "damage.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tk::shell {

namespace {

PixelRect join(const PixelRect& a, const PixelRect& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// The result depends on the order of calls, which a tile needs: two overlapping triangles drawn
// the other way round can give another picture.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h * 0xff51afd7ed558ccdULL;
}

std::uint64_t hash_bytes(std::uint64_t h, const void* p, std::size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (; n >= 8; n -= 8, b += 8) {
    std::uint64_t w;
    std::memcpy(&w, b, 8);
    h = mix(h, w);
  }
  std::uint64_t w = 0;
  std::memcpy(&w, b, n);
  return mix(h, w);
}

// Every triangle of the window is hashed on every frame: a vertex's 20 bytes take one wide
// multiply where a word-by-word mix took three.
__extension__ typedef unsigned __int128 WideProduct;

std::uint64_t fold(std::uint64_t a, std::uint64_t b) {
  const WideProduct r = WideProduct(a) * b;
  return std::uint64_t(r) ^ std::uint64_t(r >> 64);
}

std::uint64_t hash_vertex(const ImDrawVert& v) {
  static_assert(sizeof(ImDrawVert) == 20, "a vertex is read as two words and a colour");
  std::uint64_t pos, uv;
  std::memcpy(&pos, &v.pos, 8);
  std::memcpy(&uv, &v.uv, 8);
  return fold(pos ^ 0xa0761d6478bd642fULL,
              uv ^ (std::uint64_t(v.col) << 32 | v.col) ^ 0xe7037ed1a0b428dbULL);
}

}  // namespace

PixelRect Damage::box_of(const ImDrawVert* v[3]) {
  float x0 = v[0]->pos.x, x1 = x0, y0 = v[0]->pos.y, y1 = y0;
  for (int k = 1; k < 3; ++k) {
    x0 = std::min(x0, v[k]->pos.x), x1 = std::max(x1, v[k]->pos.x);
    y0 = std::min(y0, v[k]->pos.y), y1 = std::max(y1, v[k]->pos.y);
  }
  if (!(x0 <= x1 && y0 <= y1)) return {};
  // Clamped because converting a float outside int's range is undefined.
  auto px = [](float f) { return int(std::clamp(f, -1e6f, 1e6f)); };
  // Corners from 10.2 to 12.7 give the span [9, 14).
  return {px(std::floor(x0)) - 1, px(std::floor(y0)) - 1, px(std::ceil(x1)) + 1,
          px(std::ceil(y1)) + 1};
}

PixelRect Damage::scissor_of(const ImVec4& c, int height) {
  if (c.z <= c.x || c.w <= c.y) return {};
  // The renderer truncates the box's corner and its size, in bottom-up rows.
  const int x = int(c.x);
  const int w = int(c.z - c.x);
  // Truncating from the bottom differs from truncating from the top: height 100 with rows 10.5 to
  // 20.5 gives gl_y 79 and h 10, so rows 11 to 21, not 10 to 20.
  const int gl_y = int(float(height) - c.w);
  const int h = int(c.w - c.y);
  return {x, height - gl_y - h, x + w, height - gl_y};
}

bool Damage::hash_tiles(const ImDrawData& data) {
  next_.assign(std::size_t(columns_) * rows_, 0);
  const PixelRect window{0, 0, width_, height_};
  for (int l = 0; l < data.CmdListsCount; ++l) {
    const ImDrawList& list = *data.CmdLists[l];
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      // A callback draws what no triangle tells.
      if (cmd.UserCallback) return false;
      // Meeting the window also keeps the tile indices below in range.
      const PixelRect clip = scissor_of(cmd.ClipRect, height_).meet(window);
      if (clip.empty()) continue;
      // Clip and texture go into each triangle's hash, so a change of either alone changes the
      // hashes of its tiles.
      std::uint64_t base = hash_bytes(0, &clip, sizeof clip);
      base = hash_bytes(base, &cmd.TextureId, sizeof cmd.TextureId);
      const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
      const ImDrawVert* vtx = list.VtxBuffer.Data + cmd.VtxOffset;
      for (unsigned int i = 0; i + 2 < cmd.ElemCount; i += 3) {
        const ImDrawVert* v[3] = {&vtx[idx[i]], &vtx[idx[i + 1]], &vtx[idx[i + 2]]};
        const PixelRect box = box_of(v).meet(clip);
        if (box.empty()) continue;
        // In order: the same three corners in another order are another triangle.
        std::uint64_t h =
            fold(base ^ hash_vertex(*v[0]), hash_vertex(*v[1]) ^ 0x8ebc6af09c88c6e3ULL);
        h = fold(h ^ hash_vertex(*v[2]), 0x589965cc75374cc3ULL);
        // Ends are exclusive, hence the - 1: rows 10 to 16 stay in tile row 0, while 10 to 17
        // reach row 1.
        for (int r = box.y0 / kTileHeight; r <= (box.y1 - 1) / kTileHeight; ++r)
          for (int c = box.x0 / kTileWidth; c <= (box.x1 - 1) / kTileWidth; ++c) {
            std::uint64_t& tile = next_[std::size_t(r) * columns_ + c];
            tile = mix(tile, h);
          }
      }
    }
  }
  return true;
}

std::vector<PixelRect> Damage::changed_parts() const {
  // Runs of changed tiles along each row of tiles, a run joined to the part above it when it
  // spans the same columns.
  std::vector<PixelRect> parts;
  std::vector<PixelRect> above;
  for (int r = 0; r < rows_; ++r) {
    std::vector<PixelRect> here;
    for (int c = 0; c < columns_;) {
      const std::size_t at = std::size_t(r) * columns_;
      if (last_[at + c] == next_[at + c]) {
        ++c;
        continue;
      }
      int end = c;
      while (end < columns_ && last_[at + end] != next_[at + end])
        ++end;
      // Tiles 2 and 3 of row 3 give x 128 to 256 and y 48 to 64; the same run in row 4 stretches
      // that to y 48 to 80.
      here.push_back({c * kTileWidth, r * kTileHeight, end * kTileWidth, (r + 1) * kTileHeight});
      c = end;
    }
    for (PixelRect& run : here) {
      auto same_columns = [&](const PixelRect& p) {
        return p.x0 == run.x0 && p.x1 == run.x1 && p.y1 == run.y0;
      };
      if (auto it = std::ranges::find_if(above, same_columns); it != above.end()) {
        run.y0 = it->y0;
        above.erase(it);
      }
    }
    // What is left in above was not continued by this row and is finished.
    parts.insert(parts.end(), above.begin(), above.end());
    above = std::move(here);
  }
  parts.insert(parts.end(), above.begin(), above.end());
  // Each part costs a pass over the lists: past a few, the nearest two become their box.
  while (parts.size() > kMostParts) {
    std::size_t best_a = 0, best_b = 1;
    long long best = -1;
    for (std::size_t a = 0; a < parts.size(); ++a)
      for (std::size_t b = a + 1; b < parts.size(); ++b) {
        const PixelRect j = join(parts[a], parts[b]);
        // This is the whole area of the joined box, not just the excess over the two; the smallest
        // wins, and the first pair keeps a tie.
        const long long waste = (long long)(j.x1 - j.x0) * (j.y1 - j.y0);
        if (best < 0 || waste < best) best = waste, best_a = a, best_b = b;
      }
    parts[best_a] = join(parts[best_a], parts[best_b]);
    parts.erase(parts.begin() + std::ptrdiff_t(best_b));
  }
  // Edge tiles can reach past the window: at width 130 the third column ends at 192 and is cut to
  // 130.
  const PixelRect window{0, 0, width_, height_};
  for (PixelRect& p : parts)
    p = p.meet(window);
  return parts;
}

Damage::Change Damage::next(const ImDrawData& data, std::uint32_t fill, int width, int height) {
  const bool was_known = known_ && fill == fill_ && width == width_ && height == height_;
  fill_ = fill, width_ = width, height_ = height;
  columns_ = std::max(1, (width + kTileWidth - 1) / kTileWidth);
  rows_ = std::max(1, (height + kTileHeight - 1) / kTileHeight);
  known_ = hash_tiles(data);
  Change change;
  // Otherwise change keeps its default, all, with no parts.
  if (was_known && known_ && last_.size() == next_.size()) {
    change.parts = changed_parts();
    change.kind = change.parts.empty() ? Kind::none : Kind::part;
  }
  // Done even after a callback cut the hashing short: known_ is then false, so the next call
  // doesn't compare against partial hashes.
  std::swap(last_, next_);
  return change;
}

}  // namespace tk::shell
