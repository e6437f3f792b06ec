/*
 * Turns text into positioned glyphs and draws them through ImGui. layout picks a face for each
 * character, splits lines into bidi runs, shapes them with HarfBuzz and gives a galley measured in
 * points. paint then takes the image of each glyph near the clip rectangle, rendered on first use
 * into the atlas, and adds a textured rectangle for it. Changed atlas pages reach the texture
 * queue only through upload, under ids made from the epoch and the page number.
 */
#include "engine.hpp"

#include <hb.h>
#include <imgui.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>

#include "kiln_text/visible.hpp"
#include "utf.hpp"

namespace tk::text {
namespace {

constexpr std::size_t kMaxGalleys = 4096;

bool joins_previous(char32_t c) {
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK ||
         type == U_ENCLOSING_MARK || c == 0x200d || (c >= 0xfe00 && c <= 0xfe0f);
}

// Controls and default ignorable characters have no visible image, so a face that lacks them is no
// reason to ask the providers.
bool worth_asking(char32_t c) {
  return c >= 0x20 &&
         !u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

std::size_t combine_hash(std::size_t h, std::size_t v) {
  return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

// Serves both the owned key and the view key: a transparent lookup finds an entry only if both
// forms give the same hash, so the strings are hashed as views.
template <class Key>
std::size_t hash_galley_key(const Key& k) {
  std::size_t h = std::hash<std::string_view>{}(std::get<2>(k));
  h = combine_hash(h, std::hash<std::string_view>{}(std::get<0>(k)));
  h = combine_hash(h, std::hash<float>{}(std::get<1>(k)));
  h = combine_hash(h, std::hash<float>{}(std::get<4>(k)));
  return combine_hash(h, std::size_t(std::get<3>(k)) << 1 | std::size_t(std::get<5>(k)));
}

}  // namespace

std::size_t Engine::GlyphKeyHash::operator()(const GlyphKey& k) const {
  const auto& [face, index, family, ch, size, sub] = k;
  std::size_t h = std::size_t(face) << 48 ^ std::size_t(family) << 32 ^ index;
  h = combine_hash(h, std::size_t(ch) << 32 ^ std::uint32_t(size));
  return combine_hash(h, std::size_t(sub));
}

std::size_t Engine::GalleyKeyHash::operator()(const GalleyView& k) const {
  return hash_galley_key(k);
}
std::size_t Engine::GalleyKeyHash::operator()(const GalleyKey& k) const {
  return hash_galley_key(k);
}

// The new epoch gives the next atlas fresh texture ids, so a page 0 filled after the clear is not
// taken for the old page 0. Galleys go too, as their positions depend on the mode.
void Engine::clear_caches() {
  galleys_.clear();
  glyphs_.clear();
  atlas_.clear();
  ++epoch_;
}

void Engine::set_definitions(Definitions d) {
  defs_ = std::move(d);
  chains_.clear();
  provided_for_.clear();
  clear_caches();
}

void Engine::add_provider(std::shared_ptr<FontProvider> p) {
  providers_.push_back(std::move(p));
  // A miss remembered earlier may have an answer now, and galleys made with that miss must be laid
  // out again. Glyph images stay: their keys use face indexes, which a new provider does not
  // change.
  provided_for_.clear();
  galleys_.clear();
}

void Engine::set_rasterizers(std::vector<std::shared_ptr<GlyphRasterizer>> r) {
  rasterizers_ = std::move(r);
  clear_caches();
}

void Engine::set_mode(Mode m) {
  if (m == mode_) return;
  mode_ = m;
  clear_caches();
}

// Zero, negative, infinite and NaN ratios become 1, as layout divides by the ratio. No cache is
// cleared: the ratio is part of a galley's key, and a glyph's key has the pixel size.
void Engine::set_ppp(float ppp) {
  ppp_ = ppp > 0 && std::isfinite(ppp) ? ppp : 1.f;
}

// Finds the family's chain or builds it on first use, leaving out fonts that do not open. Adding a
// chain may move the others in memory, so a Chain reference must be taken after this call, as
// layout does.
std::uint16_t Engine::chain_index(std::string_view family) {
  for (std::size_t i = 0; i < chains_.size(); ++i)
    if (chains_[i].name == family) return static_cast<std::uint16_t>(i);
  Chain chain{std::string(family), {}};
  const auto* names = defs_.family(family);
  if (!names) names = defs_.family(kProportional);
  for (const auto& name : names ? *names : std::vector<std::string>{})
    if (const FontData* data = defs_.font(name))
      if (auto face = faces_.open(*data)) chain.faces.push_back(*face);
  chains_.push_back(std::move(chain));
  return static_cast<std::uint16_t>(chains_.size() - 1);
}

// Tries the family's own faces, then faces that providers gave earlier, then remembered answers,
// and asks the providers last. *settled is only ever cleared here, when a miss may still turn into
// a hit.
std::optional<std::uint16_t> Engine::face_for(const Chain& chain, char32_t c, bool* settled) {
  for (auto f : chain.faces)
    if (faces_.at(f).has(c)) return f;
  if (!worth_asking(c)) return std::nullopt;
  for (auto f : provided_)
    if (faces_.at(f).has(c)) return f;
  if (auto it = provided_for_.find(c); it != provided_for_.end()) return it->second;
  std::string request;
  append_utf8(request, c);
  bool all_settled = true;
  for (const auto& p : providers_) {
    // Settled before the question, or a listing that ends meanwhile turns a miss into a
    // lasting one.
    all_settled = all_settled && p->settled();
    auto answer = p->font_for(request);
    if (!answer) continue;
    std::optional<std::uint16_t> first;
    for (const FontData& data : answer->fonts) {
      auto face = faces_.open(data);
      if (!face) continue;
      if (std::ranges::find(provided_, *face) == provided_.end()) provided_.push_back(*face);
      // The first face that opens is taken unless it lacks the character and a later one has it.
      // If none has it, the first still stands and is remembered as the answer.
      if (!first || (!faces_.at(*first).has(c) && faces_.at(*face).has(c))) first = face;
    }
    if (first) {
      provided_for_[c] = first;
      return first;
    }
  }
  // A miss is final only when every provider was settled; otherwise layout leaves the galley out
  // of its cache, and the next layout asks again.
  if (all_settled)
    provided_for_[c] = std::nullopt;
  else
    *settled = false;
  return std::nullopt;
}

// Shapes one line into glyphs in visual order. Positions and widths come out in pixels, with
// baseline as an offset from the line's own; layout turns them into points.
void Engine::lay_line(const Chain& chain, float px, std::u32string_view text, Direction dir,
                      Row& row, bool* settled) {
  std::u32string line(text);
  for (char32_t& c : line)
    if (c < 0x20) c = U' ';
  const std::size_t n = line.size();
  // The face of each character; marks stay with the face of what they sit on.
  std::vector<int> face(n, -1);
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && face[i - 1] >= 0 && joins_previous(line[i]) &&
        faces_.at(static_cast<std::uint16_t>(face[i - 1])).has(line[i])) {
      face[i] = face[i - 1];
      continue;
    }
    auto f = face_for(chain, line[i], settled);
    // Without a face of its own, a character goes with the one before it or else with the family's
    // first face. -1 is left only when there is neither, and such pieces are skipped below.
    face[i] = f                             ? *f
              : (i > 0 && face[i - 1] >= 0) ? face[i - 1]
              : chain.faces.empty()         ? -1
                                            : chain.faces[0];
  }
  std::u16string u16;
  std::vector<std::size_t> index_of;  // UTF-16 unit -> character
  for (std::size_t i = 0; i < n; ++i) {
    UChar units[2];
    int32_t k = 0;
    U16_APPEND_UNSAFE(units, k, static_cast<UChar32>(line[i]));
    for (int32_t j = 0; j < k; ++j) {
      u16.push_back(static_cast<char16_t>(units[j]));
      index_of.push_back(i);
    }
  }
  // ICU counts UTF-16 units, the shaping below counts characters. For a, an emoji and b the map is
  // 0, 1, 1, 2 and this closing 3, which lets a run's end be looked up like its start.
  index_of.push_back(n);
  UErrorCode err = U_ZERO_ERROR;
  // ICU keeps a pointer to the text, so u16 must stay unchanged until ubidi_close. For an empty
  // line, or an error before the runs are counted, there are no runs and the row has no glyphs.
  UBiDi* bidi = ubidi_openSized(static_cast<int32_t>(u16.size()), 0, &err);
  ubidi_setPara(bidi, reinterpret_cast<const UChar*>(u16.data()), static_cast<int32_t>(u16.size()),
                dir == Direction::Rtl ? 1 : 0, nullptr, &err);
  const int32_t runs = U_SUCCESS(err) && n > 0 ? ubidi_countRuns(bidi, &err) : 0;
  double pen = 0;
  hb_buffer_t* buf = hb_buffer_create();
  // Makes HarfBuzz answer in 1/64 pixel: at 16 px the scale is 1024, and an advance of 576 means 9
  // px.
  const auto scale = static_cast<int>(std::lround(px * 64));
  const bool classic = mode_ == Mode::Classic;
  for (int32_t r = 0; r < runs && U_SUCCESS(err); ++r) {
    int32_t start = 0, length = 0;
    const bool rtl = ubidi_getVisualRun(bidi, r, &start, &length) == UBIDI_RTL;
    const std::size_t a = index_of[start], b = index_of[start + length];
    std::vector<std::pair<std::size_t, std::size_t>> pieces;  // same-face runs, logical order
    for (std::size_t i = a; i < b;) {
      std::size_t j = i + 1;
      while (j < b && face[j] == face[i])
        ++j;
      pieces.emplace_back(i, j);
      i = j;
    }
    // The pen moves left to right, so in a right-to-left run the piece that comes last in the text
    // is placed first.
    if (rtl) std::ranges::reverse(pieces);
    for (auto [p, q] : pieces) {
      if (face[p] < 0) continue;
      Face& f = faces_.at(static_cast<std::uint16_t>(face[p]));
      hb_buffer_clear_contents(buf);
      // The whole line is passed with the piece as a window in it: Arabic letters, for one, join
      // according to neighbours that may be in another piece, and clusters come back as indexes
      // into line.
      hb_buffer_add_utf32(buf, reinterpret_cast<const std::uint32_t*>(line.data()),
                          static_cast<int>(n), static_cast<unsigned>(p), static_cast<int>(q - p));
      hb_buffer_set_direction(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
      hb_buffer_guess_segment_properties(buf);
      hb_font_set_scale(f.hb, scale, scale);
      hb_shape(f.hb, buf, nullptr, 0);
      unsigned count = 0;
      const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
      const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
      std::vector<std::uint32_t> clusters;
      for (unsigned g = 0; g < count; ++g)
        clusters.push_back(info[g].cluster);
      std::ranges::sort(clusters);
      for (unsigned g = 0; g < count; ++g) {
        const std::uint32_t c = info[g].cluster;
        // The sorted list answers both by halving: a count over it per glyph made a line of
        // tens of thousands of characters (a magnet link of a thousand trackers) take seconds.
        const auto [first, next] = std::ranges::equal_range(clusters, c);
        const std::size_t end = next == clusters.end() ? q : *next;
        const auto same = next - first;
        const double x = pen + pos[g].x_offset / 64.0;
        Glyph gl;
        gl.ch = line[c];
        // Only the drawn position is rounded, not the pen, so errors do not add up: advances of
        // 7.4 px put glyphs at 0, 7, 15 and 22.
        gl.x = static_cast<float>(classic ? std::round(x) : x);
        gl.baseline = -static_cast<float>(pos[g].y_offset / 64.0);
        gl.advance = static_cast<float>(pos[g].x_advance / 64.0);
        gl.index = info[g].codepoint;
        gl.face = static_cast<std::uint16_t>(face[p]);
        // True when one character made exactly one glyph; only such glyphs are offered to the
        // rasterizers. If f and i at 0 and 1 form a ligature and the next cluster is 2, end - c is
        // 2; a letter and its mark kept as two glyphs of one cluster make same 2.
        gl.single = end - c == 1 && same == 1;
        row.glyphs.push_back(gl);
        pen += pos[g].x_advance / 64.0;
      }
    }
  }
  hb_buffer_destroy(buf);
  ubidi_close(bidi);
  row.width = static_cast<float>(classic ? std::round(pen) : pen);
}

GalleyPtr Engine::layout(std::string_view family, float size, std::string_view asked, Direction dir,
                         bool typed) {
  // Looked up by views: a cached layout costs no copy of its text.
  if (auto it = galleys_.find(GalleyView(family, size, asked, dir, ppp_, typed));
      it != galleys_.end())
    return it->second;
  GalleyKey key(std::string(family), size, std::string(asked), dir, ppp_, typed);
  // Whatever a window draws may have come from a server, a peer or a file: its controls and
  // broken bytes are drawn as escapes, and an override cannot turn the text around it. The
  // isolates stay, the kit wraps names in them; line breaks stay, they start rows here.
  std::string visible;
  if (!typed && kiln_text::may_need_escape(asked))
    visible = kiln_text::visible_keeping_isolates(asked, kiln_text::Breaks::Kept);
  const std::string_view text = visible.empty() ? asked : std::string_view(visible);
  const std::uint16_t ci = chain_index(family);
  const Chain& chain = chains_[ci];
  const bool classic = mode_ == Mode::Classic;
  // The size in device pixels, at least 1: 13 points at a ratio of 1.25 give 16.25, which classic
  // mode rounds to 16.
  float px = std::max(size * ppp_, 1.f);
  if (classic) px = std::max(std::round(px), 1.f);
  float ascent = 0.8f * px, height = 1.2f * px;
  if (!chain.faces.empty()) {
    const Face& f = faces_.at(chain.faces[0]);
    ascent = f.ascender * px / f.units_per_em;
    height = f.line_height * px / f.units_per_em;
  }
  if (classic) ascent = std::round(ascent), height = std::round(height);
  auto g = std::make_shared<Galley>();
  g->text = std::string(text);
  g->pixel_size = px;
  g->pixels_per_point = ppp_;
  const std::u32string all = decode_utf8(text);
  bool settled = true;
  std::size_t start = 0;
  // Runs once more than there are newlines: empty text gives one row, and text ending in a newline
  // gets an empty last row that still counts in the height.
  while (true) {
    std::size_t end = all.find(U'\n', start);
    std::u32string_view line = std::u32string_view(all).substr(
        start, end == std::u32string::npos ? std::u32string::npos : end - start);
    if (!line.empty() && line.back() == U'\r') line.remove_suffix(1);
    Row row;
    row.y = static_cast<float>(g->rows.size()) * height / ppp_;
    row.height = height / ppp_;
    lay_line(chain, px, line, dir, row, &settled);
    for (Glyph& gl : row.glyphs) {
      gl.x /= ppp_;
      gl.advance /= ppp_;
      gl.baseline = (ascent + gl.baseline) / ppp_;
      gl.family = ci;
    }
    row.width /= ppp_;
    g->size.x = std::max(g->size.x, row.width);
    g->rows.push_back(std::move(row));
    if (end == std::u32string::npos) break;
    start = end + 1;
  }
  g->size.y = static_cast<float>(g->rows.size()) * height / ppp_;
  if (settled) {
    // A full cache is emptied whole; galleys that callers still hold live on through their shared
    // pointers.
    if (galleys_.size() >= kMaxGalleys) galleys_.clear();
    galleys_.emplace(std::move(key), g);
  }
  return g;
}

// The first rasterizer with an image wins. The size is in device pixels and the shift a fraction
// of one: sub 2 asks for 0.5.
std::optional<GlyphImage> Engine::ask_rasterizers(const Galley& g, const Glyph& gl, int sub) {
  GlyphRequest request;
  append_utf8(request.text, gl.ch);
  request.family = chains_[gl.family].name;
  request.size = g.pixel_size;
  request.subpixel = static_cast<float>(sub) / 4.f;
  for (const auto& r : rasterizers_)
    if (auto image = r->rasterize(request)) return image;
  return std::nullopt;
}

const Engine::Placed& Engine::glyph(const Galley& g, const Glyph& gl, int sub) {
  const bool asks = gl.single && !rasterizers_.empty();
  // When no rasterizer is asked, the image depends only on face, glyph index, size and shift, so
  // family and character get fixed values and characters that share a glyph share its entry.
  const GlyphKey key{gl.face,
                     gl.index,
                     asks ? gl.family : std::uint16_t(0xffff),
                     asks ? gl.ch : 0,
                     static_cast<int>(std::lround(g.pixel_size * 64)),
                     sub};
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
  Placed placed;
  std::vector<std::uint8_t> coverage;
  int w = 0, h = 0;
  if (auto image = asks ? ask_rasterizers(g, gl, sub) : std::nullopt) {
    w = static_cast<int>(image->width), h = static_cast<int>(image->height);
    if (image->rgba.size() == std::size_t(w) * h * 4) {
      coverage.resize(std::size_t(w) * h);
      for (std::size_t i = 0; i < coverage.size(); ++i)
        coverage[i] = image->rgba[i * 4 + 3];
    }
    placed.left = image->left;
    placed.top = image->top;
  } else {
    Face& f = faces_.at(gl.face);
    // At 72 dpi a point is a pixel, so the size goes in as 1/64 pixels. The shift uses the same
    // unit: sub 3 is 48/64, three quarters of a pixel.
    FT_Set_Char_Size(f.ft, 0, static_cast<FT_F26Dot6>(std::lround(g.pixel_size * 64)), 72, 72);
    FT_Vector delta{sub * 16, 0};
    FT_Set_Transform(f.ft, nullptr, &delta);
    // Hinted in height only: a glyph hinted across would take a width of its own, and the
    // shaper's positions would leave it crowded or gapped beside its neighbours.
    if (FT_Load_Glyph(f.ft, gl.index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) == 0 &&
        FT_Render_Glyph(f.ft->glyph, FT_RENDER_MODE_NORMAL) == 0) {
      const FT_Bitmap& bm = f.ft->glyph->bitmap;
      if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
        w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
        coverage.resize(std::size_t(w) * h);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            coverage[std::size_t(y) * w + x] =
                apply_mode(bm.buffer[std::ptrdiff_t(y) * bm.pitch + x], mode_);
      }
      placed.left = static_cast<float>(f.ft->glyph->bitmap_left);
      placed.top = -static_cast<float>(f.ft->glyph->bitmap_top);
    }
    FT_Set_Transform(f.ft, nullptr, nullptr);
  }
  if (w > 0 && h > 0 && coverage.size() == std::size_t(w) * h)
    placed.spot =
        atlas_.add(static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), coverage.data());
  // Glyphs without a spot, such as spaces, are stored too, so they are not rendered again on each
  // paint.
  return glyphs_.emplace(key, placed).first->second;
}

void Engine::paint(ImDrawList* list, Pos2 at, const Galley& g, std::uint32_t color) {
  if (!list) return;
  const bool classic = mode_ == Mode::Classic;
  const float ppp = g.pixels_per_point;
  std::optional<std::uint16_t> bound;
  // The page's texture, looked up when the page changes rather than for every glyph.
  std::optional<std::uint16_t> looked;
  std::optional<std::uintptr_t> tex;
  // Only what the clip rectangle can show is drawn: a line of tens of thousands of characters
  // in a narrow box would look every glyph up in the atlas each frame. A glyph's image reaches
  // at most about its size past its advance.
  ImVec4 clip(-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX);
  // An empty rectangle (a list not set up for a frame) keeps everything.
  if (!list->_ClipRectStack.empty()) {
    const ImVec4& r = list->_ClipRectStack.back();
    if (r.z > r.x && r.w > r.y) clip = r;
  }
  const float reach = g.pixel_size / ppp + 1;
  for (const Row& row : g.rows) {
    if (at.y + row.y + row.height + reach < clip.y || at.y + row.y - reach > clip.w) continue;
    for (const Glyph& gl : row.glyphs) {
      if (at.x + gl.x + gl.advance + reach < clip.x || at.x + gl.x - reach > clip.z) continue;
      const float x = (at.x + gl.x) * ppp;
      // Outside classic mode the fraction picks one of four shifted images: x 10.6 gives origin 10
      // and sub 2, the image rendered half a pixel to the right.
      const float origin = classic ? std::round(x) : std::floor(x);
      const int sub = classic ? 0 : std::clamp(static_cast<int>((x - origin) * 4), 0, 3);
      const float baseline = std::round((at.y + row.y + gl.baseline) * ppp);
      const Placed& p = glyph(g, gl, sub);
      if (!p.spot) continue;
      if (looked != p.spot->page) {
        tex = ctx_.texture(Id::of("tk-text-atlas", epoch_, p.spot->page));
        looked = p.spot->page;
      }
      // The image is already in the atlas by now, so upload can send its page and a later paint
      // can draw it.
      if (!tex) continue;
      // At most one atlas texture is pushed at a time: the earlier one is popped here and the last
      // after the loop, which leaves the list's texture stack as it was.
      if (bound != p.spot->page) {
        if (bound) list->PopTextureID();
        list->PushTextureID(reinterpret_cast<ImTextureID>(*tex));
        bound = p.spot->page;
      }
      const float x0 = (origin + p.left) / ppp, y0 = (baseline + p.top) / ppp;
      const float side = Atlas::kSide;
      // Two triangles take six indexes and four corners. Texture coordinates are fractions of the
      // page side, so 10 pixels from x 1 span 1/1024 to 11/1024.
      list->PrimReserve(6, 4);
      list->PrimRectUV(
          ImVec2(x0, y0), ImVec2(x0 + p.spot->width / ppp, y0 + p.spot->height / ppp),
          ImVec2(p.spot->x / side, p.spot->y / side),
          ImVec2((p.spot->x + p.spot->width) / side, (p.spot->y + p.spot->height) / side), color);
    }
  }
  if (bound) list->PopTextureID();
}

// Sends whole pages, and only those marked dirty since they were last sent. The ids must be built
// as in paint, which looks the textures up by them.
void Engine::upload() {
  for (std::size_t i = 0; i < atlas_.pages(); ++i) {
    if (!atlas_.dirty(i)) continue;
    ctx_.texture_queue()->upload(Id::of("tk-text-atlas", epoch_, static_cast<std::uint64_t>(i)),
                                 Image{Atlas::kSide, Atlas::kSide, atlas_.page(i)});
    atlas_.mark_clean(i);
  }
}

}  // namespace tk::text
