#pragma once
// The text layer's insides: definitions opened into faces, per-character font choice with
// the providers, shaping into galleys, and the glyph atlas.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "atlas.hpp"
#include "faces.hpp"
#include "jvr_toolkit/context.hpp"
#include "jvr_toolkit/geometry.hpp"
#include "jvr_toolkit/text/definitions.hpp"
#include "jvr_toolkit/text/galley.hpp"
#include "jvr_toolkit/text/provider.hpp"
#include "jvr_toolkit/text/rasterizer.hpp"

struct ImDrawList;

namespace tk::text {

class Engine {
 public:
  explicit Engine(Context& ctx) : ctx_(ctx) {}

  void set_definitions(Definitions d);
  const Definitions& definitions() const { return defs_; }
  void add_provider(std::shared_ptr<FontProvider> p);
  void set_rasterizers(std::vector<std::shared_ptr<GlyphRasterizer>> r);
  std::size_t rasterizer_count() const { return rasterizers_.size(); }
  bool settled() const {
    return std::ranges::all_of(providers_, [](const auto& p) { return p->settled(); });
  }
  void set_mode(Mode m);
  Mode mode() const { return mode_; }
  void set_ppp(float ppp);
  float ppp() const { return ppp_; }

  // `typed`: laid out as it is; otherwise in the visible form of outside text.
  GalleyPtr layout(std::string_view family, float size, std::string_view text, Direction dir,
                   bool typed);
  void paint(ImDrawList* list, Pos2 at, const Galley& galley, std::uint32_t color);
  void upload();
  const Atlas& atlas() const { return atlas_; }

 private:
  struct Chain {
    std::string name;
    std::vector<std::uint16_t> faces;
  };
  struct Placed {  // an atlas entry of one glyph image
    std::optional<AtlasSpot> spot;
    float left = 0;
    float top = 0;
  };
  using GlyphKey = std::tuple<std::uint16_t, std::uint32_t, std::uint16_t, char32_t, int, int>;
  struct GlyphKeyHash {
    std::size_t operator()(const GlyphKey& k) const;
  };
  // A layout's key: family, size, text, direction, pixels per point, typed. Looked up by views,
  // so a kept layout costs neither a copy of its text nor a walk of ordered texts.
  using GalleyKey = std::tuple<std::string, float, std::string, Direction, float, bool>;
  using GalleyView = std::tuple<std::string_view, float, std::string_view, Direction, float, bool>;
  struct GalleyKeyHash {
    using is_transparent = void;
    std::size_t operator()(const GalleyView& k) const;
    std::size_t operator()(const GalleyKey& k) const;
  };
  struct GalleyKeyEqual {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return std::get<1>(a) == std::get<1>(b) && std::get<3>(a) == std::get<3>(b) &&
             std::get<4>(a) == std::get<4>(b) && std::get<5>(a) == std::get<5>(b) &&
             std::string_view(std::get<0>(a)) == std::string_view(std::get<0>(b)) &&
             std::string_view(std::get<2>(a)) == std::string_view(std::get<2>(b));
    }
  };

  std::uint16_t chain_index(std::string_view family);
  std::optional<std::uint16_t> face_for(const Chain& chain, char32_t c, bool* settled);
  void lay_line(const Chain& chain, float px, std::u32string_view line, Direction dir, Row& row,
                bool* settled);
  const Placed& glyph(const Galley& g, const Glyph& gl, int subpixel);
  std::optional<GlyphImage> ask_rasterizers(const Galley& g, const Glyph& gl, int subpixel);
  void clear_caches();

  Context& ctx_;
  Definitions defs_ = default_definitions();
  FaceSet faces_;
  std::vector<Chain> chains_;
  std::vector<std::shared_ptr<FontProvider>> providers_;
  std::vector<std::uint16_t> provided_;  // faces providers gave, in order of arrival
  std::unordered_map<char32_t, std::optional<std::uint16_t>> provided_for_;
  std::vector<std::shared_ptr<GlyphRasterizer>> rasterizers_;
  Mode mode_ = Mode::Classic;
  float ppp_ = 1;
  // Keyed by the caller's text: a cached layout costs no escaping.
  std::unordered_map<GalleyKey, GalleyPtr, GalleyKeyHash, GalleyKeyEqual> galleys_;
  // Node-based: a glyph's entry stays where it is while others are added.
  std::unordered_map<GlyphKey, Placed, GlyphKeyHash> glyphs_;
  Atlas atlas_;
  std::uint64_t epoch_ = 0;  // names the atlas textures; a cleared atlas gets new ones
};

}  // namespace tk::text
