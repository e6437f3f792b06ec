/*
 * Rewrites the colours in SVG text without parsing it as XML. The scan copies the input byte by
 * byte and, after a known attribute or style prefix, lets colour_token decide whether the colour
 * there is replaced or kept. A last step gives the root element a fill if it has none.
 */
#include <algorithm>
#include <array>
#include <optional>

#include "kiln_text/hex.hpp"
#include "kiln_text/utf8.hpp"
#include "skerrydownloadmanager/themeicons/set.hpp"

namespace skerrydownloadmanager::themeicons {
namespace {

constexpr std::array<std::string_view, 7> kPrefixes{
    "fill=\"", "stroke=\"", "fill:", "stroke:", "stop-color=\"", "color=\"", "color:"};
constexpr std::array<std::string_view, 4> kNamed{"black", "white", "gray", "grey"};

struct Token {
  std::size_t length;
  bool replace;
};

// The colour at the start of `text`, if any.
std::optional<Token> colour_token(std::string_view text) {
  if (text.starts_with('#')) {
    std::size_t digits = 0;
    while (1 + digits < text.size() && kiln_text::hex_value(text[1 + digits]) >= 0)
      ++digits;
    // Other lengths are not taken as a colour, and the text is then copied as it stands.
    if (digits != 3 && digits != 6 && digits != 8) return std::nullopt;
    std::array<int, 3> c{};
    for (int i = 0; i < 3; ++i)
      c[i] = digits == 3 ? kiln_text::hex_value(text[1 + i]) * 17
                         : kiln_text::hex_value(text[1 + 2 * i]) * 16 +
                               kiln_text::hex_value(text[2 + 2 * i]);
    const auto [lo, hi] = std::minmax({c[0], c[1], c[2]});
    // "#e2e2f0" has channels 226, 226 and 240, a spread of 14, and is replaced; "#3daee9" spreads
    // from 61 to 233 and is kept. With eight digits the alpha plays no part in the choice, but it
    // is replaced along with the rest.
    return Token{1 + digits, hi - lo < 25};
  }
  for (const auto name : kNamed)
    if (text.starts_with(name)) return Token{name.size(), true};
  return std::nullopt;
}

}  // namespace

std::string recoloured(std::string_view svg, std::string_view colour) {
  if (!kiln_text::valid_utf8(svg)) return std::string(svg);
  std::string out;
  out.reserve(svg.size() + 32);
  for (std::size_t i = 0; i < svg.size();) {
    bool matched = false;
    for (const auto prefix : kPrefixes) {
      if (svg.substr(i).starts_with(prefix)) {
        const auto token = colour_token(svg.substr(i + prefix.size()));
        // Values such as "none" or "url(...)" give no token and stay, so outlines remain unfilled.
        if (!token) continue;
        out.append(prefix);
        if (token->replace)
          out.append(colour);
        else
          out.append(svg.substr(i + prefix.size(), token->length));
        i += prefix.size() + token->length;
        matched = true;
        break;
      }
    }
    if (!matched) out.push_back(svg[i++]);
  }
  const auto open = out.find("<svg");
  if (open == std::string::npos) return out;
  const auto close = out.find('>', open);
  if (close == std::string::npos) return out;
  // Shapes without a fill are black by default in SVG; they inherit this one instead. Only the
  // root tag is searched, up to its first '>'.
  if (std::string_view(out).substr(open, close - open).find(" fill=") == std::string_view::npos)
    out.insert(open + 4, " fill=\"" + std::string(colour) + "\"");
  return out;
}

}  // namespace skerrydownloadmanager::themeicons
