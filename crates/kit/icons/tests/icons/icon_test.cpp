/*
 * Checks which picture image() returns for a toolbar icon under a given theme: a drawn SVG with a
 * gradient stroke, or a file from the theme's icon set. The theme is shared state, so each test
 * installs its own with theme::set before it asks for a picture. Most expectations are on the
 * address, which spells out the colours or the set file behind the bytes, and on the tint the
 * caller has to apply.
 */
#include "skerrydownloadmanager/icons/icon.hpp"

#include <gtest/gtest.h>

#include "../themeicons/bytes_text.hpp"
#include "jvr_toolkit/images.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/themeicons/set.hpp"

namespace {

namespace palette = skerrydownloadmanager::palette;
namespace theme = skerrydownloadmanager::theme;
namespace themeicons = skerrydownloadmanager::themeicons;
using namespace skerrydownloadmanager::icons;

using themeicons_test::text_of;

// Starts from the classic palette so that a test depends on few settings. Without a set argument
// the theme names no icon set, and the icons come out as drawn SVGs.
palette::Theme plain(palette::IconStyle style, std::optional<std::string> set = std::nullopt) {
  palette::Theme t = palette::classic();
  t.id = "icon-test";
  t.icon_style = style;
  t.icon_set = std::move(set);
  return t;
}

// The opaque pixels of the drawing at 32 pixels; none when it does not decode.
std::optional<std::size_t> inked(const themeicons::Bytes& bytes) {
  const auto image = tk::decode_image(*bytes, tk::ImageSize{32, 32});
  if (!image) return std::nullopt;
  // Starts at 3 and steps by 4 to read just the alpha byte of each RGBA pixel.
  std::size_t n = 0;
  for (std::size_t i = 3; i < image->rgba.size(); i += 4)
    n += image->rgba[i] > 128;
  return n;
}

TEST(ProgramPictures, EveryDrawingIsAStrokedPictureOnTheGrid) {
  theme::set(plain(palette::IconStyle::color));
  for (const Icon icon : ALL) {
    SCOPED_TRACE(std::string(name(icon)));
    const auto picture = image(icon);
    const std::string svg = text_of(picture.bytes);
    EXPECT_TRUE(svg.starts_with(R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" )"
                                R"svg(viewBox="0 0 24 24" fill="none" stroke="url(#g)")svg"));
    // The search starts after the gradient's definitions, which skips the root element's own
    // fill="none".
    EXPECT_EQ(svg.find(" fill=", svg.find("</defs>")), std::string::npos)
        << "drawings have no fills of their own";
    const auto ink = inked(picture.bytes);
    // Stops the test here, since the next line dereferences the result.
    ASSERT_TRUE(ink) << "the SVG does not decode";
    EXPECT_GT(*ink, 20u) << "nothing is drawn";
  }
}

TEST(ProgramPictures, ColoursAndAddressesByStyleAndState) {
  palette::Theme base = plain(palette::IconStyle::color);
  base.light[palette::Role::text] = palette::Colour::rgb(0x10, 0x20, 0x30);
  base.light[palette::Role::accent] = palette::Colour::rgb(0x00, 0x78, 0xd4);
  base.light[palette::Role::icon_disabled] = palette::Colour::rgb(0xa0, 0xa0, 0xa0);
  // Premultiplied: 0x40 is 64, and 64 * 255 / 128 = 127.5 rounds up to 128. The colour is
  // therefore written as 808080 with alpha 80, the "#80808080" expected below.
  base.light[palette::Role::icon_disabled_end] = {0x40, 0x40, 0x40, 0x80};  // half transparent
  struct Case {
    palette::IconStyle style;
    Icon icon;
    bool enabled;
    // The address ends in the start and end colours without '#'. In the greyed cases a0a0a0 is the
    // opaque start with six digits and 80808080 the end with eight. Mono uses the text colour for
    // both ends and accent the accent colour.
    std::string_view uri;
    std::string_view start, end;
  } cases[] = {
      {palette::IconStyle::color, Icon::add_url, true,
       "bytes://jvr/toolbar/add-url-on-9ad9b07fb4c0.svg", "#9ad9b0", "#7fb4c0"},
      {palette::IconStyle::mono, Icon::page_proxy, true,
       "bytes://jvr/toolbar/page-proxy-on-102030102030.svg", "#102030", "#102030"},
      {palette::IconStyle::accent, Icon::drag_out, true,
       "bytes://jvr/toolbar/drag-out-on-0078d40078d4.svg", "#0078d4", "#0078d4"},
      // Disabled takes the greyed pair whatever the style; the end's alpha keeps eight digits.
      {palette::IconStyle::color, Icon::add_url, false,
       "bytes://jvr/toolbar/add-url-off-a0a0a080808080.svg", "#a0a0a0", "#80808080"},
      {palette::IconStyle::accent, Icon::stop, false,
       "bytes://jvr/toolbar/stop-off-a0a0a080808080.svg", "#a0a0a0", "#80808080"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.uri);
    palette::Theme t = base;
    t.icon_style = c.style;
    theme::set(t);
    const auto picture = image(c.icon, c.enabled);
    EXPECT_EQ(picture.uri, c.uri);
    // Drawn pictures carry their colours and their disabled look in the SVG itself, so the tint
    // must leave them unchanged.
    EXPECT_EQ(picture.tint, (tk::Colour{255, 255, 255, 255}));
    const std::string svg = text_of(picture.bytes);
    // The closing quote is part of the search text, so an opaque colour cannot match one that goes
    // on with two alpha digits.
    EXPECT_NE(svg.find(R"(<stop offset="0" stop-color=")" + std::string(c.start) + "\""),
              std::string::npos);
    EXPECT_NE(svg.find(R"(<stop offset="1" stop-color=")" + std::string(c.end) + "\""),
              std::string::npos);
  }
}

TEST(ProgramPictures, TheSetsToolbarIconWinsOnlyForTheToolbar) {
  const auto bytes = [](std::string_view s) {
    return std::make_shared<const std::vector<std::uint8_t>>(s.begin(), s.end());
  };
  // The PNG entries hold plain text because this test looks at addresses and tints and never
  // decodes a picture.
  const std::vector<themeicons::Set::Input> files{
      {32, "tb-stop.png", bytes("png")},
      {32, "tb-resume-symbolic.svg", bytes(R"(<svg><path fill="#000"/></svg>)")},
      {32, "cat-all.png", bytes("png")},
  };
  // With false, an SVG without "-symbolic" in its name is not taken as mono. The set is registered
  // before the theme that names it is used.
  themeicons::register_set("pictures-test", std::make_shared<const themeicons::Set>(
                                                themeicons::Set::from_files(files, false)));
  palette::Theme t = plain(palette::IconStyle::color, "pictures-test");
  t.light[palette::Role::text] = palette::Colour::rgb(0x10, 0x20, 0x30);
  t.light[palette::Role::icon_disabled] = palette::Colour::rgb(0xa0, 0xa0, 0xa0);
  theme::set(t);
  struct Case {
    Icon icon;
    bool enabled;
    // Just the start is compared, because a drawn picture's address goes on with colours that this
    // test does not fix.
    std::string_view uri_start;
    tk::Colour tint;
  } cases[] = {
      {Icon::stop,
       true,
       "bytes://jvr/icon-set/pictures-test/32/color/tb-stop.png",
       {255, 255, 255, 255}},
      {Icon::stop,
       false,
       "bytes://jvr/icon-set/pictures-test/32/color/tb-stop.png",
       {115, 115, 115, 115}},
      {Icon::resume,
       false,
       "bytes://jvr/icon-set/pictures-test/32/a0a0a0/tb-resume.svg",
       {255, 255, 255, 255}},
      {Icon::add_url, false, "bytes://jvr/toolbar/add-url-off-", {255, 255, 255, 255}},
      {Icon::drag_out, true, "bytes://jvr/toolbar/drag-out-on-", {255, 255, 255, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << name(c.icon) << " " << c.enabled);
    const auto picture = image(c.icon, c.enabled);
    EXPECT_TRUE(picture.uri.starts_with(c.uri_start)) << picture.uri;
    EXPECT_EQ(picture.tint, c.tint);
  }
}

// Goes from mono to accent and back with no reset in between. The accent colour 4, 5, 6 must show
// up as 040506 at both ends, and the return to mono must give the first address again.
TEST(ProgramPictures, AStyleSwitchTakesEffectWithoutClearing) {
  palette::Theme t = plain(palette::IconStyle::mono);
  t.light[palette::Role::text] = palette::Colour::rgb(1, 2, 3);
  t.light[palette::Role::accent] = palette::Colour::rgb(4, 5, 6);
  theme::set(t);
  const std::string mono = image(Icon::options).uri;
  t.icon_style = palette::IconStyle::accent;
  theme::set(t);
  EXPECT_EQ(image(Icon::options).uri, "bytes://jvr/toolbar/options-on-040506040506.svg");
  t.icon_style = palette::IconStyle::mono;
  theme::set(t);
  EXPECT_EQ(image(Icon::options).uri, mono);
}

}  // namespace

namespace {

TEST(ProgramPictures, LunasToolbarPicturesComeFromItsSet) {
  theme::set(*palette::builtin("luna"));
  // The stop button comes from the set's 32-pixel files, while the two icons below stay drawn
  // although the same set is active.
  EXPECT_EQ(image(Icon::stop).uri, "bytes://jvr/icon-set/luna/32/color/tb-stop.png");
  EXPECT_TRUE(image(Icon::drag_out).uri.starts_with("bytes://jvr/toolbar/drag-out-on-"));
  EXPECT_TRUE(image(Icon::page_general).uri.starts_with("bytes://jvr/toolbar/page-general-on-"));
}

}  // namespace
