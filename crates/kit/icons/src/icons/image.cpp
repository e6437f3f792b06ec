/*
 * Picks the picture for an icon and paints it. The theme's icon set is asked first; when it has no
 * answer, the built-in drawing is made in the theme's colours and kept in a cache per thread. The
 * address of a drawing spells out its name, state and colours, because paint_image hands over the
 * bytes of an address only once per loader.
 */
#include <map>
#include <tuple>

#include "skerrydownloadmanager/icons/icon.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/themeicons/paint.hpp"

namespace skerrydownloadmanager::icons {
namespace {

// Toolbar pictures are asked of the icon set at this edge.
constexpr float kSetPixels = 32;

using Key = std::tuple<bool, palette::IconStyle, Icon, std::array<std::uint8_t, 4>,
                       std::array<std::uint8_t, 4>>;

// An array has the ordering that the map's key needs.
std::array<std::uint8_t, 4> channels(palette::Colour c) {
  return {c.r, c.g, c.b, c.a};
}

// A '#' would start the fragment part of an address.
std::string without_hash(std::string_view colour) {
  return std::string(colour.starts_with('#') ? colour.substr(1) : colour);
}

}  // namespace

themeicons::Source image(Icon icon, bool enabled) {
  const palette::Theme& theme = theme::current();
  const palette::Palette& colours = theme::dark() ? theme.dark : theme.light;
  const palette::Colour mono =
      enabled ? colours[palette::Role::text] : colours[palette::Role::icon_disabled];
  if (const auto key = set_key(icon)) {
    if (auto found =
            themeicons::source(*key, kSetPixels, {mono.r, mono.g, mono.b, mono.a}, enabled))
      return std::move(*found);
  }

  // These stay zero for an enabled icon in the color style. Its key is still distinct, as it also
  // holds the state, the style and the icon, and the icon alone decides the colours there.
  palette::Colour start{}, end{};
  if (!enabled) {
    start = colours[palette::Role::icon_disabled];
    end = colours[palette::Role::icon_disabled_end];
  } else if (theme.icon_style == palette::IconStyle::mono) {
    start = end = colours[palette::Role::text];
  } else if (theme.icon_style == palette::IconStyle::accent) {
    start = end = colours[palette::Role::accent];
  }
  const Key key{enabled, theme.icon_style, icon, channels(start), channels(end)};
  // Per thread: the drawing thread never waits; the key holds the colours, so a theme
  // change asks for new entries and nothing needs clearing.
  thread_local std::map<Key, themeicons::Source> cache;
  if (const auto it = cache.find(key); it != cache.end()) return it->second;

  std::string from, to;
  if (enabled && theme.icon_style == palette::IconStyle::color) {
    const auto [a, b] = default_colours(icon);
    from = a, to = b;
  } else {
    from = palette::to_hex(start), to = palette::to_hex(end);
  }
  const std::string text = svg(icon, from, to);
  // An enabled add_url in its own colours gets an address ending in "add-url-on-9ad9b07fb4c0.svg".
  themeicons::Source made{
      "bytes://jvr/toolbar/" + std::string(name(icon)) + "-" + (enabled ? "on" : "off") + "-" +
          without_hash(from) + without_hash(to) + ".svg",
      std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end()),
      {255, 255, 255, 255}};
  return cache.emplace(key, std::move(made)).first->second;
}

void paint(tk::Ui& ui, tk::Images& images, Icon icon, bool enabled, tk::Rect rect) {
  // The local copy keeps the address and the bytes alive while paint_image uses views of them.
  const themeicons::Source source = image(icon, enabled);
  themeicons::paint_image(ui, images, source.uri, *source.bytes, rect, source.tint);
}

}  // namespace skerrydownloadmanager::icons
