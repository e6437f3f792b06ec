#pragma once
// The glyph rasterizer that draws Latin, Greek, Cyrillic, common punctuation and CJK text from
// the interface font files (Segoe UI, Tahoma, Arial and the CJK fonts by interface language),
// Classic (hinted, whole-pixel sizes and advances, gamma 1.0) or Smooth (light hinting,
// fractional sizes and advances, gamma 1.8).

#include <memory>
#include <string_view>

#include "jvr_toolkit/text/rasterizer.hpp"

namespace skerrydownloadmanager::win32 {

inline constexpr std::string_view kClassicTextName = "jvr::win32::classic_text";

// Whether a one-character request is one the rasterizer takes (before any font is looked at).
bool accepts(char32_t c, bool rtl);

std::shared_ptr<tk::text::GlyphRasterizer> text_rasterizer(bool rtl, bool smooth,
                                                           std::string_view code);

}  // namespace skerrydownloadmanager::win32
