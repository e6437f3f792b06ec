// Applying a theme's key table: seeds, contrast, colours, sizes, controls and icons. A bad key
// adds one problem and changes nothing; the rest still applies.

#include <algorithm>

#include "cat.hpp"
#include "skerrydownloadmanager/theme/derive.hpp"
#include "skerrydownloadmanager/theme/themefile.hpp"

namespace skerrydownloadmanager::themefile {

namespace {

using Json = nlohmann::json;
using palette::Palette;
using palette::Role;

// Values that aren't strings and strings that don't parse both give none, so callers need one
// check for the two.
std::optional<palette::Colour> colour_text(const Json& v) {
  if (!v.is_string()) return std::nullopt;
  return palette::parse_hex(v.get_ref<const std::string&>());
}

// seeds reads the shared keys once for light and once for dark, so the same mistake turns up twice
// with the same text.
void add_once(std::vector<std::string>& problems, std::string text) {
  if (std::ranges::find(problems, text) == problems.end()) problems.push_back(std::move(text));
}

// Starting from the palette's present colours lets a theme set a single seed: with just accent
// given, the others stay as inherited.
derive::Seeds seeds_of(const Palette& p) {
  return {.selection = p[Role::selection],
          .background = p[Role::window],
          .surface = p[Role::field],
          .header = p[Role::header],
          .text = p[Role::text],
          .accent = p[Role::accent],
          .error = p[Role::error],
          .warning = p[Role::warning],
          .success = p[Role::success]};
}

palette::Colour* seed_slot(derive::Seeds& s, std::string_view key) {
  if (key == "background") return &s.background;
  if (key == "surface") return &s.surface;
  if (key == "header") return &s.header;
  if (key == "text") return &s.text;
  if (key == "accent") return &s.accent;
  // selection is optional in Seeds, and this dereference needs it filled. seeds_of always does
  // that.
  if (key == "selection") return &*s.selection;
  if (key == "error") return &s.error;
  if (key == "warning") return &s.warning;
  if (key == "success") return &s.success;
  return nullptr;
}

// Reads one table of seed keys; true when any seed was set.
bool read_seeds(const Json& table, std::string_view prefix, bool skip_variants, derive::Seeds& s,
                std::vector<std::string>& problems) {
  bool set = false;
  for (const auto& [key, value] : table.items()) {
    // At the top level these two names hold tables of their own, which seeds reads afterwards.
    // Inside such a table they are treated like any other key.
    if (skip_variants && (key == "light" || key == "dark")) continue;
    const auto c = colour_text(value);
    // The value is checked before the key, so an unknown key with a bad value is reported for its
    // value.
    if (!c) {
      add_once(problems, cat("seeds.", prefix, key, ": ", value.dump(), " is not a colour"));
      continue;
    }
    palette::Colour* slot = seed_slot(s, key);
    if (slot == nullptr) {
      add_once(problems, cat("seeds.", prefix, key, ": not a seed"));
      continue;
    }
    *slot = *c;
    // Reached only for a known key with a readable colour, so a table of nothing but mistakes
    // doesn't cause a new derivation.
    set = true;
  }
  return set;
}

void controls(const Json& value, palette::Controls& c, std::vector<std::string>& problems) {
  if (!value.is_object()) {
    problems.push_back("controls: not a table");
    return;
  }
  for (const auto& [key, v] : value.items()) {
    // set returns false for an unknown control as well as an unknown style. The string check must
    // come first, because get_ref throws on another type.
    if (!v.is_string() || !c.set(key, v.get_ref<const std::string&>())) {
      problems.push_back(cat("controls.", key, ": ", v.dump(), " is not a style of it"));
    }
  }
}

void icons(const Json& value, palette::Theme& t, std::vector<std::string>& problems) {
  // A value that isn't a string turns into empty text, which matches no style and ends in the
  // problem below.
  const std::string s = value.is_string() ? value.get<std::string>() : std::string();
  if (s == "color" || s == "colour") {
    t.icon_style = palette::IconStyle::color;
  } else if (s == "mono") {
    t.icon_style = palette::IconStyle::mono;
  } else if (s == "accent") {
    t.icon_style = palette::IconStyle::accent;
  } else {
    problems.push_back(cat("icons: ", value.dump(), " is not color, mono or accent"));
  }
}

}  // namespace

void seeds(const Json& value, palette::Theme& theme, std::vector<std::string>& problems) {
  if (!value.is_object()) {
    problems.push_back("seeds: not a table");
    return;
  }
  for (auto [palette, variant] :
       {std::pair{&theme.light, "light"}, std::pair{&theme.dark, "dark"}}) {
    // Each palette gets its own seeds: shared keys first, then those of its variant on top. With
    // accent #0066cc and dark.accent #66aaff, light derives from the first and dark from the
    // second.
    derive::Seeds s = seeds_of(*palette);
    bool set = read_seeds(value, "", true, s, problems);
    const auto sub = value.find(variant);
    if (sub != value.end() && sub->is_object()) {
      // The call stands left of || so that it runs even when set is already true. The other way
      // round, the variant's seeds would be skipped.
      set = read_seeds(*sub, std::string(variant) + ".", false, s, problems) || set;
    }
    // The result replaces the whole palette, so without a seed it is left alone and keeps the
    // inherited colours of single roles.
    if (set) *palette = derive::derive(s);
  }
}

void sizes(const Json& value, palette::Theme& theme, std::vector<std::string>& problems) {
  if (!value.is_object()) {
    problems.push_back("sizes: not a table");
    return;
  }
  for (const auto& [key, v] : value.items()) {
    // Both ends are allowed, so 0 and 400 pass. is_number comes first because get would throw on a
    // string.
    const bool number = v.is_number() && v.get<double>() >= 0 && v.get<double>() <= 400;
    if (!number) {
      problems.push_back(cat("sizes.", key, ": ", v.dump(), " is not a size"));
      continue;
    }
    const auto size = palette::find_size(key);
    if (!size) {
      problems.push_back(cat("sizes.", key, ": not a size"));
      continue;
    }
    theme.sizes[*size] = static_cast<float>(v.get<double>());
  }
}

void colors(std::string_view section, const Json& value, Palette& p,
            std::vector<std::string>& problems) {
  if (!value.is_object()) {
    problems.push_back(cat(section, ": not a table"));
    return;
  }
  for (const auto& [key, v] : value.items()) {
    // Flags and ramps are looked up before colours, because their values may be a boolean or a
    // list, which the colour check below would reject.
    if (bool* flag = palette::flag_of(p, key)) {
      if (v.is_boolean()) {
        *flag = v.get<bool>();
      } else {
        problems.push_back(cat(section, ".", key, ": true or false"));
      }
      continue;
    }
    if (palette::Ramp* ramp = palette::ramp_of(p, key)) {
      // Read into a local first, so a list with a bad entry changes nothing: if the fifth of 13
      // fails, the loop stops at i = 4 and the palette's ramp stays whole.
      palette::Ramp read{};
      bool ok = false;
      if (const auto c = colour_text(v)) {
        // A single colour fills every step of the ramp.
        read.fill(*c);
        ok = true;
      } else if (v.is_array() && v.size() == palette::kRampSize) {
        ok = true;
        for (std::size_t i = 0; i < read.size() && ok; ++i) {
          const auto e = colour_text(v[i]);
          ok = e.has_value();
          if (ok) read[i] = *e;
        }
      }
      if (ok) {
        *ramp = read;
      } else {
        problems.push_back(cat(section, ".", key, ": one colour or a list of 13 colours"));
      }
      continue;
    }
    const auto c = colour_text(v);
    if (!c) {
      problems.push_back(
          cat(section, ".", key, ": ", v.dump(), " is not a colour (#rrggbb or #rrggbbaa)"));
      continue;
    }
    const auto role = palette::find_role(key);
    if (!role) {
      problems.push_back(cat(section, ".", key, ": not a colour role"));
      continue;
    }
    p[*role] = *c;
  }
}

void apply(const Json& table, palette::Theme& theme, std::vector<std::string>& problems) {
  // Seeds come first wherever they stand in the file, because deriving replaces a palette and
  // would wipe out colours set before it.
  if (const auto s = table.find("seeds"); s != table.end()) seeds(*s, theme, problems);
  if (const auto c = table.find("contrast"); c != table.end()) {
    // Strengthening runs ahead of the colour tables, so colours the theme names itself are kept as
    // written.
    if (*c == "high") {
      derive::strengthen(theme.light);
      derive::strengthen(theme.dark);
    } else if (*c != "normal") {
      problems.push_back(R"(contrast: "normal" or "high")");
    }
  }
  // nlohmann's default object iterates its keys in sorted order, not file order. colors and
  // colours therefore come before dark and light, and a variant's colour wins over the shared one.
  for (const auto& [key, value] : table.items()) {
    if (key == "colors" || key == "colours") {
      colors(key, value, theme.light, problems);
      std::vector<std::string> same;  // the dark pass finds the very same problems
      colors(key, value, theme.dark, same);
    } else if (key == "controls") {
      controls(value, theme.controls, problems);
    } else if (key == "dark") {
      colors(key, value, theme.dark, problems);
    } else if (key == "light") {
      colors(key, value, theme.light, problems);
    } else if (key == "icon-set") {
      if (value.is_string()) {
        theme.icon_set = value.get<std::string>();
      } else {
        problems.push_back("icon-set: a set's name");
      }
    } else if (key == "icons") {
      icons(value, theme, problems);
    } else if (key == "sizes") {
      sizes(value, theme, problems);
    } else if (key != "name" && key != "inherits" && key != "seeds" && key != "contrast" &&
               key != "icon-mono") {
      // The keys excepted above are known but have no work left in this loop: seeds and contrast
      // were handled before it, and name, inherits and icon-mono are read in load.cpp.
      problems.push_back(cat(key, ": not a theme key"));
    }
  }
}

}  // namespace skerrydownloadmanager::themefile
