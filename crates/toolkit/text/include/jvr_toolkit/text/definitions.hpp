#pragma once
// The font definitions a text layer draws with: named fonts and families of names.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_toolkit/text/font.hpp"

namespace tk::text {

// The two families every layer has; other families go by their own names.
inline constexpr std::string_view kProportional = "@proportional";
inline constexpr std::string_view kMonospace = "@monospace";

struct Definitions {
  std::map<std::string, FontData, std::less<>> fonts;
  // Ordered names: the first font that has a character draws it.
  std::map<std::string, std::vector<std::string>, std::less<>> families;

  const std::vector<std::string>* family(std::string_view name) const;
  const FontData* font(std::string_view name) const;
  // Appends the name unless the family holds it already.
  void append(std::string_view family, std::string_view name);
};

// The toolkit's own defaults: the system's "sans-serif" and "monospace" fonts, as
// "default-sans" and "default-mono", each the only font of its family.
Definitions default_definitions();

}  // namespace tk::text
