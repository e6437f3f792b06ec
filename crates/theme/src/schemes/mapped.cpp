// Scheme colours, readable text and the key table a mapped scheme becomes.

#include <array>

#include "cat.hpp"
#include "palette/colour_text.hpp"
#include "skerrydownloadmanager/theme/derive.hpp"
#include "skerrydownloadmanager/theme/schemes.hpp"

namespace skerrydownloadmanager::schemes {

namespace {

// A colour has to reach the ratio on every back, so the worst one decides.
bool reaches(Colour c, const std::array<Colour, 3>& backs, float ratio) {
  for (auto b : backs) {
    if (derive::contrast(c, b) < ratio) return false;
  }
  return true;
}

}  // namespace

// Takes three or six digits and has no form with alpha. Any other length or a character that isn't
// a hex digit gives none.
std::optional<Colour> hex(std::string_view text) {
  text = palette::detail::strip_colour_text(text);
  std::array<int, 6> d{};
  if (text.size() != 3 && text.size() != 6) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int v = kiln_text::hex_value(text[i]);
    if (v < 0) return std::nullopt;
    if (text.size() == 3) {
      // Short form doubles each digit: 1af becomes 11 aa ff, which is 17, 170, 255.
      d[2 * i] = d[2 * i + 1] = v;
    } else {
      d[i] = v;
    }
  }
  return Colour::rgb(static_cast<std::uint8_t>(d[0] * 16 + d[1]),
                     static_cast<std::uint8_t>(d[2] * 16 + d[3]),
                     static_cast<std::uint8_t>(d[4] * 16 + d[5]));
}

// Adjusts text, muted and accent in place and returns one message for each that changed. Error,
// warning and success aren't checked.
std::vector<std::string> Mapped::fix_contrast() {
  const std::array<Colour, 3> backs{background, surface, header};
  struct Fix {
    Colour* colour;
    const char* name;
    float ratio;
    const char* ratio_text;
  };
  std::vector<std::string> problems;
  for (const Fix& f : {Fix{&text, "text", 4.5f, "4.5"}, Fix{&muted, "text.muted", 4.5f, "4.5"},
                       Fix{&accent, "accent", 3.0f, "3"}}) {
    const Colour before = *f.colour;
    Colour c = before;
    // Making a colour readable on one back can spoil it on another, so the three are gone through
    // again until all pass. Four rounds at most keep the loop from running on when no colour suits
    // all three.
    for (int round = 0; round < 4 && !reaches(c, backs, f.ratio); ++round) {
      for (auto b : backs)
        c = derive::readable(c, b, f.ratio);
    }
    // A colour that already reaches its ratio never enters the loop, so it is kept exactly and
    // causes no message.
    if (c != before) {
      *f.colour = c;
      problems.push_back(cat("contrast: ", f.name, " ", palette::to_hex(before), " made ",
                             palette::to_hex(c), " to read at ", f.ratio_text, ":1"));
    }
  }
  return problems;
}

nlohmann::json Mapped::theme_value(std::string_view name) const {
  using palette::to_hex;
  // These keys are the ones seed_slot in apply.cpp knows. The selection has no colour of its own
  // in Mapped and takes the accent.
  nlohmann::json seeds = {{"background", to_hex(background)}, {"surface", to_hex(surface)},
                          {"header", to_hex(header)},         {"text", to_hex(text)},
                          {"accent", to_hex(accent)},         {"selection", to_hex(accent)},
                          {"error", to_hex(error)},           {"warning", to_hex(warning)},
                          {"success", to_hex(success)}};
  // The muted text isn't a seed, so it goes under colors, which apply handles after the seeds and
  // so over the derived value.
  return nlohmann::json{{"name", std::string(name)},
                        {"inherits", "classic"},
                        {"seeds", std::move(seeds)},
                        {"colors", {{"text.muted", to_hex(muted)}}}};
}

}  // namespace skerrydownloadmanager::schemes
