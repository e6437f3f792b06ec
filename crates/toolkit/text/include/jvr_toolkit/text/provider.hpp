#pragma once
// The font-provider hook: asked for a character that no font of a family has.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_toolkit/text/font.hpp"

namespace tk::text {

struct ProvidedFamily {
  std::string name;
  std::vector<FontData> fonts;  // tried in order
};

class FontProvider {
 public:
  virtual ~FontProvider() = default;
  // The request is the text of one character; none when this provider has nothing for it.
  virtual std::optional<ProvidedFamily> font_for(std::string_view character) = 0;
  virtual std::vector<ProvidedFamily> fonts_of(std::string_view /*family*/) { return {}; }
  // False while an answer of nothing may still become a font (a list still being read);
  // the layer then asks again in a later layout instead of remembering the miss.
  virtual bool settled() const { return true; }
};

}  // namespace tk::text
