#pragma once
// The program's fonts: the font files it draws with, their families and fallback chains, the
// script fonts per interface language, the text rasterizer choice and the two providers for
// characters no loaded font has.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_toolkit/context.hpp"
#include "jvr_toolkit/text/font.hpp"
#include "jvr_toolkit/text/provider.hpp"
#include "skerrydownloadmanager/theme/palette.hpp"

namespace skerrydownloadmanager::theme {

enum class FontLogLevel : std::uint8_t { Info, Warning };
// Where the font lines go ("fonts: …"); standard error until the program sets its logger.
using FontLog = std::function<void(FontLogLevel, std::string_view)>;
void set_font_log(FontLog log);

// The theme whose sizes the fonts take: the current one.
const palette::Theme& font_theme();

// WINDIR joined with "Fonts" when WINDIR is set; none on a system without one, where each
// Windows font file stands for the installed fonts `font_files` finds.
std::optional<std::filesystem::path> font_dir();
// The faces that stand for a Windows font file name ("segoeui.ttf"), in order.
std::vector<tk::text::FontRef> font_files(std::string_view windows_name);
// The bytes of a font face when the file reads and is a usable font; a file that is not one
// is reported once per process: "fonts: {path} is not a TrueType or OpenType font, passed over".
std::optional<tk::text::FontData> read_font(const tk::text::FontRef& ref, bool fallback = false);
// Every face of a Windows font file that reads.
std::vector<tk::text::FontData> read_windows_font(std::string_view windows_name,
                                                  bool fallback = false);

// The script whose font draws an East Asian character: "japanese", "hangul", "han" or none.
std::optional<std::string_view> cjk_script(char32_t c);
// Chinese, Japanese and Korean interfaces raise a size to at least `font.cjk`.
float font_size(float size);
float font_size_for(std::string_view code, float size, const palette::Theme& theme);

struct ScriptRow {
  std::string_view family;
  std::vector<std::string_view> files;
  std::vector<std::string_view> languages;
};
std::span<const ScriptRow> script_fonts();
// The families of the rows a build for this language needs.
std::vector<std::string_view> needed_rows(std::string_view code, bool all);

// The readable symbol fonts ("seguisym.ttf"), in order.
std::vector<tk::text::FontData> symbol_fonts();

// What a build installed: the script families loaded; none when the fonts in place already
// served the language and nothing was read.
struct FontBuild {
  std::vector<std::string> script_families;
  bool segoe = false;
  bool tahoma = false;
};
std::optional<FontBuild> load_fonts(tk::Context& ctx, bool all_scripts);
std::optional<FontBuild> load_fonts_for(tk::Context& ctx, std::string_view code, bool all_scripts);
std::optional<FontBuild> language_fonts(tk::Context& ctx);

// The rasterizer signature of an interface (language class, smooth, right to left).
std::uint64_t text_signature(std::string_view code, bool smooth, bool rtl);
// Installs the text rasterizer when the signature changed; true when it did.
bool classic_text(tk::Context& ctx, bool smooth);
bool classic_text_for(tk::Context& ctx, std::string_view code, bool smooth, bool rtl);

// The two providers, script first, added once to a context's text layer.
void add_script_fallback(tk::Context& ctx);

class ScriptFallback : public tk::text::FontProvider {
 public:
  std::optional<tk::text::ProvidedFamily> font_for(std::string_view character) override;
};

// Answers nothing until the installed fonts are listed (on their own thread, started by the
// first request) and asks for a repaint when they are, so no frame waits for the listing.
class SystemFallback : public tk::text::FontProvider {
 public:
  SystemFallback();
  ~SystemFallback() override;
  std::optional<tk::text::ProvidedFamily> font_for(std::string_view character) override;
  bool settled() const override;
  // Asked for a repaint when the list is ready.
  void add_repaint(tk::RepaintHandle handle);
  // Blocks until the list is read; for tools and tests.
  bool wait(std::chrono::milliseconds limit);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace skerrydownloadmanager::theme
