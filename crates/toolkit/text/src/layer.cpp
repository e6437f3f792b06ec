/*
 * Gives the rest of the toolkit its text drawing through one per-context plugin that hands nearly
 * all work to an Engine it owns. Text is first laid out into a galley, then painted into a draw
 * list, and the engine's upload runs when the pass ends. Galley also answers where its first
 * baseline lies and holds a small store of texts already fitted to a width.
 */
#include "jvr_toolkit/text/layer.hpp"

#include "engine.hpp"
#include "jvr_toolkit/ui.hpp"

namespace tk::text {

float Galley::first_baseline() const {
  // A galley without rows answers 0; an empty first row answers its top, as no glyph gives a
  // baseline.
  if (rows.empty()) return 0;
  const Row& r = rows.front();
  return r.glyphs.empty() ? r.y : r.y + r.glyphs.front().baseline;
}

namespace {
// A text is drawn at few widths; past these, a list being resized keeps the latest.
constexpr std::size_t kMostFitted = 8;
}  // namespace

// Widths are compared exactly. The pointer reaches into the store, so it must not be used after
// the next keep_fitted call, which may move or erase entries.
const std::string* Galley::fitted(float width, int how) const {
  for (const Fitted& f : fitted_)
    if (f.width == width && f.how == how) return &f.text;
  return nullptr;
}

void Galley::keep_fitted(float width, int how, std::string text) const {
  // The oldest entry goes first: with eight kept, a ninth pushes out the one at the front.
  if (fitted_.size() >= kMostFitted) fitted_.erase(fitted_.begin());
  fitted_.push_back({width, how, std::move(text)});
}

TextLayer::TextLayer(Context& ctx) : engine_(std::make_unique<Engine>(ctx)) {}
TextLayer::~TextLayer() = default;

TextLayer& TextLayer::of(Context& ctx) {
  return ctx.add_plugin<TextLayer>(ctx);
}

void TextLayer::on_end_pass(Ui&) {
  engine_->upload();
}

void TextLayer::set_definitions(Definitions d) {
  engine_->set_definitions(std::move(d));
}
const Definitions& TextLayer::definitions() const {
  return engine_->definitions();
}
void TextLayer::add_provider(std::shared_ptr<FontProvider> p) {
  engine_->add_provider(std::move(p));
}
void TextLayer::set_rasterizers(std::vector<std::shared_ptr<GlyphRasterizer>> r) {
  engine_->set_rasterizers(std::move(r));
}
bool TextLayer::settled() const {
  return engine_->settled();
}
std::size_t TextLayer::rasterizer_count() const {
  return engine_->rasterizer_count();
}
void TextLayer::set_mode(Mode m) {
  engine_->set_mode(m);
}
Mode TextLayer::mode() const {
  return engine_->mode();
}
void TextLayer::set_pixels_per_point(float ppp) {
  engine_->set_ppp(ppp);
}
float TextLayer::pixels_per_point() const {
  return engine_->ppp();
}
GalleyPtr TextLayer::layout(std::string_view family, float size, std::string_view text,
                            Direction direction) {
  return engine_->layout(family, size, text, direction, false);
}
GalleyPtr TextLayer::layout_typed(std::string_view family, float size, std::string_view text,
                                  Direction direction) {
  return engine_->layout(family, size, text, direction, true);
}
void TextLayer::paint(ImDrawList* list, Pos2 at, const Galley& galley, std::uint32_t color) {
  engine_->paint(list, at, galley, color);
}
std::size_t TextLayer::atlas_pages() const {
  return engine_->atlas().pages();
}

}  // namespace tk::text
