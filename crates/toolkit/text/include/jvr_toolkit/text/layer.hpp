#pragma once
// The toolkit's text layer: font definitions with their fallback, shaping, glyph atlas and
// painting of laid-out text as draw-list quads. One per toolkit context, UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_toolkit/context.hpp"
#include "jvr_toolkit/plugin.hpp"
#include "jvr_toolkit/text/definitions.hpp"
#include "jvr_toolkit/text/galley.hpp"
#include "jvr_toolkit/text/provider.hpp"
#include "jvr_toolkit/text/rasterizer.hpp"

struct ImDrawList;

namespace tk::text {

class Engine;

class TextLayer : public Plugin {
 public:
  explicit TextLayer(Context& ctx);
  ~TextLayer() override;

  // The layer of a context, made with the toolkit's default fonts on first use.
  static TextLayer& of(Context& ctx);

  // New definitions take effect for the next layout; cached layouts are dropped.
  void set_definitions(Definitions definitions);
  const Definitions& definitions() const;
  // Asked in order for characters no font of the family has.
  void add_provider(std::shared_ptr<FontProvider> provider);
  void set_rasterizers(std::vector<std::shared_ptr<GlyphRasterizer>> rasterizers);
  std::size_t rasterizer_count() const;
  // Whether every provider's answers are final (no font list still being read).
  bool settled() const;
  // A change clears the glyph atlas and the layouts.
  void set_mode(Mode mode);
  Mode mode() const;
  // Pixels per point of the window being drawn (its scale times the zoom).
  void set_pixels_per_point(float ppp);
  float pixels_per_point() const;

  // Lays a text out without wrapping; "\n" starts a new row. Controls, broken bytes, C1 and
  // bidirectional embeddings and overrides are laid out as visible escapes (the galley's text
  // is that visible form). Cached by family, size, text and direction.
  GalleyPtr layout(std::string_view family, float size, std::string_view text, Direction direction);
  // The text the user is typing, laid out as it is: an escape would move the caret away from
  // the characters it stands between.
  GalleyPtr layout_typed(std::string_view family, float size, std::string_view text,
                         Direction direction);
  // Paints with the galley's top left at `at` (points); glyphs are white coverage tinted by
  // `color` (ImGui's packed ABGR).
  void paint(ImDrawList* list, Pos2 at, const Galley& galley, std::uint32_t color);

  std::size_t atlas_pages() const;
  // Hands the atlas pages changed in this pass to the host as textures.
  void on_end_pass(Ui& ui) override;

 private:
  std::unique_ptr<Engine> engine_;
};

}  // namespace tk::text
