/*
 * Looks up families and fonts by name, and builds the starting set from the faces fontconfig gives
 * for the generic sans and monospace patterns.
 */
#include "jvr_toolkit/text/definitions.hpp"

#include <algorithm>

#include "jvr_toolkit/text/system_fonts.hpp"

namespace tk::text {

const std::vector<std::string>* Definitions::family(std::string_view name) const {
  auto it = families.find(name);
  return it == families.end() ? nullptr : &it->second;
}

const FontData* Definitions::font(std::string_view name) const {
  auto it = fonts.find(name);
  return it == fonts.end() ? nullptr : &it->second;
}

// The order is the order of preference: a new name goes last, and one already listed keeps its
// place.
void Definitions::append(std::string_view family, std::string_view name) {
  auto& names = families[std::string(family)];
  if (std::ranges::find(names, name) == names.end()) names.emplace_back(name);
}

Definitions default_definitions() {
  Definitions d;
  // Both families exist even when no font is found below, so family() gives an empty list for
  // them, not null.
  d.families[std::string(kProportional)];
  d.families[std::string(kMonospace)];
  const std::pair<const char*, std::string_view> defaults[] = {{"sans-serif", kProportional},
                                                               {"monospace", kMonospace}};
  for (const auto& [pattern, family] : defaults) {
    const auto ref = find_system_font({pattern, "", ""});
    if (!ref) continue;
    auto bytes = read_bytes(ref->file);
    if (!bytes || !is_usable_font(**bytes, ref->face)) continue;
    const std::string name = family == kProportional ? "default-sans" : "default-mono";
    d.fonts[name] = FontData{*ref, std::move(*bytes), false};
    d.families[std::string(family)].push_back(name);
  }
  return d;
}

}  // namespace tk::text
