/*
 * Draws single characters with FreeType from Windows font files and returns them as RGBA images
 * with their advance. A request is decoded to one character, checked by accepts(), matched to a
 * list of candidate files and rendered from the first file that has the glyph; an empty result
 * means this rasterizer supplies no image. Opened faces are cached per rasterizer, and one lock
 * covers both the cache and the drawing. Direction, smoothing and language are fixed when the
 * rasterizer is made.
 */
#include "skerrydownloadmanager/win32/text_rasterizer.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <unicode/utf8.h>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "jvr_toolkit/text/definitions.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"

namespace skerrydownloadmanager::win32 {
namespace {

namespace tt = tk::text;

// The gaps are deliberate limits: U+00AD, the soft hyphen, falls between two ranges, and so do the
// combining marks from U+0300 and the line separators U+2028 and U+2029.
bool in_accepted_ranges(char32_t c) {
  static constexpr std::pair<char32_t, char32_t> ranges[] = {
      {0x0020, 0x007E}, {0x00A0, 0x00AC}, {0x00AE, 0x02AF}, {0x0370, 0x03FF}, {0x0400, 0x052F},
      {0x1E00, 0x1EFF}, {0x2010, 0x2027}, {0x2030, 0x205E}, {0x20A0, 0x20BF}};
  for (auto [from, to] : ranges)
    if (c >= from && c <= to) return true;
  return false;
}

// Files in the order to try them. The script is tested before the family, so a CJK character in
// "tahoma-bold" uses the same files as in any other family. Han characters are shared between
// languages, so the interface language decides: U+4E00 tries YuGothM.ttc first for "ja" and
// msjh.ttc for "zh-hant". An unknown family gives an empty list, and so no image.
std::vector<std::string_view> candidates(char32_t c, std::string_view family,
                                         std::string_view code) {
  if (const auto script = theme::cjk_script(c)) {
    if (*script == "japanese") return {"YuGothM.ttc", "meiryo.ttc", "msgothic.ttc"};
    if (*script == "hangul") return {"malgun.ttf"};
    if (code == "ja") return {"YuGothM.ttc", "meiryo.ttc", "msgothic.ttc", "msyh.ttc", "msjh.ttc"};
    if (code == "ko") return {"malgun.ttf", "msyh.ttc", "msjh.ttc", "YuGothM.ttc", "msgothic.ttc"};
    if (code == "zh-hant") return {"msjh.ttc", "msyh.ttc", "YuGothM.ttc", "msgothic.ttc"};
    return {"msyh.ttc", "msjh.ttc", "YuGothM.ttc", "msgothic.ttc"};
  }
  if (family == "tahoma-bold") return {"tahomabd.ttf"};
  if (family == "arial-bold") return {"arialbd.ttf"};
  if (family == "tahoma") return {"tahoma.ttf"};
  if (family == tt::kProportional || family == tt::kMonospace) return {"segoeui.ttf"};
  return {};
}

class Rasterizer : public tt::GlyphRasterizer {
 public:
  Rasterizer(bool rtl, bool smooth, std::string_view code)
      : rtl_(rtl), smooth_(smooth), code_(code) {
    FT_Init_FreeType(&lib_);
  }
  // Faces go before the library, because FT_Done_FreeType destroys the faces still open and their
  // handles would then dangle.
  ~Rasterizer() override {
    for (auto& [name, face] : faces_)
      if (face) FT_Done_Face(face->ft);
    if (lib_) FT_Done_FreeType(lib_);
  }

  std::string_view name() const override { return kClassicTextName; }

  std::optional<tt::GlyphImage> rasterize(const tt::GlyphRequest& request) override {
    // Rendering changes the size, transform and glyph slot of a cached face, so two requests must
    // not overlap.
    std::lock_guard g(lock_);
    const auto c = one_char(request.text);
    if (!c || !accepts(*c, rtl_)) return std::nullopt;
    if (!(request.size >= 1)) return std::nullopt;  // also a size that is not a number
    for (std::string_view file : candidates(*c, request.family, code_)) {
      const Face* face = open(file);
      if (!face) continue;
      const FT_UInt index = FT_Get_Char_Index(face->ft, *c);
      // Index 0 is the missing-glyph box; the next file may have the character.
      if (index == 0) continue;
      return render(*face, index, request);
    }
    return std::nullopt;
  }

 private:
  struct Face {
    // FreeType reads a memory face from these bytes without copying them, so they must live as
    // long as `ft`.
    tt::FontData data;
    FT_Face ft = nullptr;
  };

  // Accepts exactly one well-formed code point. The bytes C3 A9 pass; a letter followed by a
  // combining mark leaves bytes over and is refused, as are empty and malformed text.
  static std::optional<char32_t> one_char(std::string_view text) {
    const auto* b = reinterpret_cast<const uint8_t*>(text.data());
    const auto n = static_cast<int32_t>(text.size());
    int32_t i = 0;
    UChar32 c = 0;
    if (n == 0) return std::nullopt;
    U8_NEXT(b, i, n, c);
    if (c < 0 || i != n) return std::nullopt;
    return static_cast<char32_t>(c);
  }

  // Each file is tried once per rasterizer; a file that does not open stays absent.
  const Face* open(std::string_view file) {
    auto it = faces_.find(file);
    if (it == faces_.end()) {
      std::optional<Face> face;
      const auto refs = theme::font_files(file);
      if (!refs.empty())
        if (auto data = theme::read_font(refs.front())) {
          Face f{std::move(*data), nullptr};
          if (FT_New_Memory_Face(lib_, f.data.bytes->data(),
                                 static_cast<FT_Long>(f.data.bytes->size()),
                                 static_cast<FT_Long>(f.data.ref.face), &f.ft) == 0) {
            // FT_Get_Char_Index is later given Unicode code points, so the Unicode map has to be
            // the active one.
            FT_Select_Charmap(f.ft, FT_ENCODING_UNICODE);
            face = std::move(f);
          }
        }
      it = faces_.emplace(std::string(file), std::move(face)).first;
    }
    // The pointer stays valid through later calls, since a std::map does not move its entries when
    // it grows.
    return it->second ? &*it->second : nullptr;
  }

  tt::GlyphImage render(const Face& face, FT_UInt index, const tt::GlyphRequest& request) {
    // Classic text uses whole pixel sizes: 12.4 is drawn as 12.
    const float size = smooth_ ? request.size : std::round(request.size);
    FT_Fixed design = 0;
    // Read in font units and scaled by hand, so hinting cannot alter it. For 1139 units in an em
    // of 2048 at size 12 the advance is about 6.67; classic mode rounds it to 7.
    FT_Get_Advance(face.ft, index, FT_LOAD_NO_SCALE, &design);
    const float upem = face.ft->units_per_EM > 0 ? float(face.ft->units_per_EM) : 1000.f;
    float advance = float(design) * size / upem;
    if (!smooth_) advance = std::round(advance);
    tt::GlyphImage out;
    out.advance = advance;
    // The size is in 64ths of a point, and at 72 dpi a point is a pixel: 12 becomes 768.
    FT_Set_Char_Size(face.ft, 0, static_cast<FT_F26Dot6>(std::lround(size * 64)), 72, 72);
    // The shift is also in 64ths of a pixel, so 0.25 becomes 16. Classic glyphs stay on whole
    // pixels.
    FT_Vector delta{smooth_ ? static_cast<FT_Pos>(std::lround(request.subpixel * 64)) : 0, 0};
    FT_Set_Transform(face.ft, nullptr, &delta);
    // Hinted in height only, so that each glyph keeps the width the shaper places it by.
    const bool ok = FT_Load_Glyph(face.ft, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) == 0 &&
                    FT_Render_Glyph(face.ft->glyph, FT_RENDER_MODE_NORMAL) == 0 &&
                    face.ft->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY &&
                    face.ft->glyph->bitmap.width > 0 && face.ft->glyph->bitmap.rows > 0;
    // The transform stays on the cached face until it is replaced, so it is cleared here, before
    // either way out.
    FT_Set_Transform(face.ft, nullptr, nullptr);
    if (!ok) {
      // Nothing to draw (a space): an empty image that keeps the advance.
      out.width = out.height = 1;
      // Four zero bytes are the one transparent pixel of this 1 by 1 image. A glyph that fails to
      // load or render ends here too.
      out.rgba.assign(4, 0);
      out.size_x = out.size_y = 1;
      return out;
    }
    const FT_Bitmap& bm = face.ft->glyph->bitmap;
    out.width = bm.width;
    out.height = bm.rows;
    out.rgba.resize(std::size_t(bm.width) * bm.rows * 4);
    const tt::Mode mode = smooth_ ? tt::Mode::Smooth : tt::Mode::Classic;
    for (unsigned y = 0; y < bm.rows; ++y)
      for (unsigned x = 0; x < bm.width; ++x) {
        // Rows are stepped by the bitmap's pitch, which may be larger than its width; the output
        // rows have no padding.
        const std::uint8_t v = tt::apply_mode(bm.buffer[std::ptrdiff_t(y) * bm.pitch + x], mode);
        std::uint8_t* px = &out.rgba[(std::size_t(y) * bm.width + x) * 4];
        // Equal channels give white premultiplied by its coverage.
        px[0] = px[1] = px[2] = px[3] = v;
      }
    out.size_x = float(bm.width);
    out.size_y = float(bm.rows);
    out.left = float(face.ft->glyph->bitmap_left);
    // FreeType measures the top upwards from the baseline while the image offset grows downwards:
    // a glyph rising 9 pixels gets -9.
    out.top = -float(face.ft->glyph->bitmap_top);
    return out;
  }

  std::mutex lock_;
  FT_Library lib_ = nullptr;
  std::map<std::string, std::optional<Face>, std::less<>> faces_;
  bool rtl_;
  bool smooth_;
  std::string code_;
};

}  // namespace

// Tells whether a character is drawn here at all; CJK characters are accepted besides the listed
// ranges.
bool accepts(char32_t c, bool rtl) {
  // Mirrored in a right-to-left interface: the layer draws them from the shaped glyph.
  static constexpr char32_t mirrored[] = {0x28, 0x29, 0x3C, 0x3E, 0x5B,   0x5D,
                                          0x7B, 0x7D, 0xAB, 0xBB, 0x2039, 0x203A};
  if (rtl && std::ranges::find(mirrored, c) != std::end(mirrored)) return false;
  return in_accepted_ranges(c) || theme::cjk_script(c).has_value();
}

std::shared_ptr<tt::GlyphRasterizer> text_rasterizer(bool rtl, bool smooth, std::string_view code) {
  return std::make_shared<Rasterizer>(rtl, smooth, code);
}

}  // namespace skerrydownloadmanager::win32
