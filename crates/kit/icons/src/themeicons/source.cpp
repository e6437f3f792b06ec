/*
 * Turns a set name, key, size and colour into picture bytes, an address and a tint for the drawing
 * code. The current theme's set goes through source to source_in, which looks in a per-thread
 * cache and calls make on a first request. The tint is worked out on each call, so the colour's
 * alpha and the enabled state need no cache entries of their own.
 */
#include "skerrydownloadmanager/themeicons/source.hpp"

#include <cmath>
#include <limits>
#include <map>
#include <tuple>

#include "skerrydownloadmanager/theme/current.hpp"

namespace skerrydownloadmanager::themeicons {
namespace {

enum class Tint : std::uint8_t { None, Alpha, Colour };

struct Cached {
  std::string uri;
  Bytes bytes;
  Tint rule = Tint::None;
};

using Key = std::tuple<std::string, std::string, std::uint32_t, std::array<std::uint8_t, 3>>;

// Undoes premultiplied alpha: blue 100 at alpha 128 gives floor(199.2 + 0.5) = 199. Alpha 0
// returns early because it cannot be divided by.
std::array<std::uint8_t, 3> unmultiplied(tk::Colour c) {
  if (c.a == 0 || c.a == 255) return {c.r, c.g, c.b};
  auto channel = [a = c.a](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::min(255.0, std::floor(v * 255.0 / a + 0.5)));
  };
  return {channel(c.r), channel(c.g), channel(c.b)};
}

// The negated test sends NaN to 0 as well; the clamp keeps the cast in range, as it would
// otherwise be undefined.
std::uint32_t rounded(float px) {
  if (!(px > 0)) return 0;
  const double r = std::round(double(px));
  return r >= double(std::numeric_limits<std::uint32_t>::max())
             ? std::numeric_limits<std::uint32_t>::max()
             : static_cast<std::uint32_t>(r);
}

std::optional<Cached> make(std::string_view set_name, std::string_view key, float px,
                           const std::array<std::uint8_t, 3>& rgb) {
  const auto set = find_set(set_name);
  if (!set) return std::nullopt;
  const auto chosen = choose(*set, key, px);
  if (!chosen) return std::nullopt;
  const File& file = *chosen->file;
  Cached out;
  std::string variant, ext = file.kind == File::Kind::Svg ? "svg" : "png";
  if (file.mono && file.kind == File::Kind::Png) {
    variant = "white";
    out.bytes = file.bytes;
    out.rule = Tint::Colour;
  } else if (file.mono) {
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
    // Skips the '#'. The digits in the address keep two recolourings of one file apart.
    variant = colour + 1;
    const std::string_view text(reinterpret_cast<const char*>(file.bytes->data()),
                                file.bytes->size());
    const std::string svg = recoloured(text, colour);
    out.bytes = std::make_shared<const std::vector<std::uint8_t>>(svg.begin(), svg.end());
    out.rule = Tint::Alpha;
  } else {
    variant = "color";
    out.bytes = file.bytes;
  }
  out.uri = "bytes://jvr/icon-set/" + std::string(set_name) + "/" + std::to_string(chosen->size) +
            "/" + variant + "/" + std::string(key) + "." + ext;
  return out;
}

}  // namespace

std::optional<Source> source_in(std::string_view set_name, std::string_view key, float px,
                                tk::Colour colour, bool enabled) {
  // Per thread, so the drawing thread never waits for a lock on a hit.
  thread_local std::map<Key, std::optional<Cached>> cache;
  const auto rgb = unmultiplied(colour);
  Key k{std::string(set_name), std::string(key), rounded(px), rgb};
  auto it = cache.find(k);
  // The key holds the rounded size but make chooses by the exact one, so the first request decides
  // for others that round alike. Misses are stored too.
  if (it == cache.end()) it = cache.emplace(std::move(k), make(set_name, key, px, rgb)).first;
  if (!it->second) return std::nullopt;
  const Cached& c = *it->second;
  tk::Colour tint{255, 255, 255, 255};
  switch (c.rule) {
    case Tint::None:
      // Premultiplied white at 115/255, which fades the picture to about 45%.
      if (!enabled) tint = {115, 115, 115, 115};
      break;
    case Tint::Alpha:
      // The SVG text already holds the opaque colour, so white at the colour's alpha adds just the
      // transparency.
      tint = {colour.a, colour.a, colour.a, colour.a};
      break;
    case Tint::Colour:
      tint = colour;
      break;
  }
  return Source{c.uri, c.bytes, tint};
}

std::optional<Source> source(std::string_view key, float px, tk::Colour colour, bool enabled) {
  const auto& set = theme::current().icon_set;
  if (!set) return std::nullopt;
  return source_in(*set, key, px, colour, enabled);
}

}  // namespace skerrydownloadmanager::themeicons
