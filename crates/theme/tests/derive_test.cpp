/*
 * Checks the colour arithmetic first, then the palettes built on it. Hex texts become colours, a
 * few of them are gathered into seeds, and derive::derive turns the seeds into a palette whose
 * roles are compared with fixed values or with a contrast ratio. The later tests lean on helpers
 * covered by the earlier ones, such as contrast, mix and black_or_white, so a fault in a helper
 * can show up in several tests at once.
 */
#include "skerrydownloadmanager/theme/derive.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "hex_colour.hpp"

namespace {

using namespace skerrydownloadmanager;
using palette::Colour;
using palette::Role;

using theme_test::hex;

// Allows one step per channel, because a trip through floating-point Oklab and back to 8 bits may
// round differently. Alpha must match exactly.
bool near(Colour a, Colour b) {
  return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1 &&
         a.a == b.a;
}

// The header takes the surface colour and selection stays unset, so a test that needs a selection
// seed sets it afterwards. The three status colours are the same for every caller.
derive::Seeds seeds(const char* bg, const char* sf, const char* text, const char* accent) {
  return {.selection = std::nullopt,
          .background = hex(bg),
          .surface = hex(sf),
          .header = hex(sf),
          .text = hex(text),
          .accent = hex(accent),
          .error = hex("#c42b1c"),
          .warning = hex("#9d5d00"),
          .success = hex("#0f7b0f")};
}

TEST(Derive, OklabMatchesThePublishedValues) {
  struct Case {
    const char* colour;
    float l, a, b;
  } cases[] = {
      {"#ffffff", 1.0f, 0.0f, 0.0f},
      {"#000000", 0.0f, 0.0f, 0.0f},
      {"#ff0000", 0.627955f, 0.224863f, 0.125846f},
      {"#00ff00", 0.866440f, -0.233888f, 0.179498f},
      {"#0000ff", 0.452014f, -0.032457f, -0.311528f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour);
    const auto lab = derive::lab(hex(c.colour));
    EXPECT_NEAR(lab.l, c.l, 0.001f);
    EXPECT_NEAR(lab.a, c.a, 0.001f);
    EXPECT_NEAR(lab.b, c.b, 0.001f);
    // The way back is checked too: the computed Oklab value, not the table's, must give the
    // starting colour again.
    EXPECT_TRUE(near(derive::rgb_of(lab), hex(c.colour)));
  }
}

// Grey #777777 on white lies just under 4.5:1, so readable has to move it, and on a white ground
// that means darker.
TEST(Derive, ReadableStepsUntilTheRatio) {
  const Colour white = palette::kWhite;
  const Colour grey = hex("#777777");
  EXPECT_LT(derive::contrast(grey, white), 4.5f);
  const Colour darker = derive::readable(grey, white, 4.5f);
  EXPECT_GE(derive::contrast(darker, white), 4.5f);
  EXPECT_LT(darker.r, grey.r);
  // One step back still falls short: it stopped at the first step that reached the ratio.
  EXPECT_LT(derive::contrast(derive::shade(darker, 0.01f), white), 4.5f);

  // Black on white already has 21:1, so the colour comes back unchanged.
  EXPECT_EQ(derive::readable(palette::kBlack, white, 4.5f), palette::kBlack);
  struct Case {
    const char* fg;
    const char* bg;
    Colour want;
  } cases[] = {
      {"#777777", "#ffffff", palette::kBlack},
      {"#ff0000", "#f0f0f0", palette::kBlack},
      {"#777777", "#000000", palette::kWhite},
      {"#00ff00", "#202020", palette::kWhite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fg) + " on " + c.bg);
    // No pair of colours can reach 22:1, as 21:1 is the maximum, so the search runs to its end:
    // black on the light grounds and white on the dark ones, even for a strong red or green.
    EXPECT_EQ(derive::readable(hex(c.fg), hex(c.bg), 22), c.want);
  }
}

TEST(Derive, SmallHelpers) {
  // Channels are stored multiplied by alpha, so white at alpha 64 becomes 64 in all four places.
  EXPECT_EQ(derive::with_alpha(palette::kWhite, 64), (Colour{64, 64, 64, 64}));
  EXPECT_EQ(derive::with_alpha(hex("#808080"), 255), hex("#808080"));
  const Colour x = hex("#3daee9");
  const Colour y = hex("#da4453");
  // The third argument is the share of the second colour: 0 gives x and 1 gives y, within
  // rounding.
  EXPECT_TRUE(near(derive::mix(x, y, 0), x));
  EXPECT_TRUE(near(derive::mix(x, y, 1), y));
  // Lightness is clamped; a grey keeps no hue, so it ends at white or black.
  EXPECT_EQ(derive::shade(hex("#777777"), 5), palette::kWhite);
  EXPECT_EQ(derive::shade(hex("#777777"), -5), palette::kBlack);
  // The amount is added to Oklab lightness; the tolerance of 0.01 covers rounding to 8-bit
  // channels.
  EXPECT_NEAR(derive::lab(derive::shade(x, 0.1f)).l, derive::lab(x).l + 0.1f, 0.01f);
  // Input outside 0 to 1 is clamped rather than wrapped, so 2 gives 255 and -1 gives 0.
  EXPECT_EQ(derive::to_srgb(2), 255);
  EXPECT_EQ(derive::to_srgb(-1), 0);
  EXPECT_NEAR(derive::luminance(palette::kWhite), 1.0f, 1e-6f);
  EXPECT_NEAR(derive::contrast(palette::kWhite, palette::kBlack), 21.0f, 1e-4f);
  EXPECT_EQ(derive::black_or_white(palette::kWhite), palette::kBlack);
  EXPECT_EQ(derive::black_or_white(palette::kBlack), palette::kWhite);
  // Luminance 0.18: 4.64:1 with black against 4.52:1 with white.
  EXPECT_EQ(derive::black_or_white(hex("#0078d4")), palette::kBlack);
}

// The third set is deliberately garish, with a black accent on magenta, so a role that wrongly
// followed a seed would stand out.
TEST(Derive, FixedRolesWhateverTheSeeds) {
  const derive::Seeds cases[] = {
      seeds("#f0f0f0", "#ffffff", "#000000", "#0078d4"),
      seeds("#1c1c1c", "#202020", "#ffffff", "#3ecf8e"),
      seeds("#ff00ff", "#00ffff", "#ffff00", "#000000"),
  };
  for (const auto& s : cases) {
    SCOPED_TRACE(palette::to_hex(s.background));
    const auto p = derive::derive(s);
    EXPECT_EQ(palette::to_hex(p[Role::chip_torrent]), "#7e4fd0");
    EXPECT_EQ(palette::to_hex(p[Role::caption_close]), "#c42b1c");
    EXPECT_EQ(p[Role::gloss], palette::kWhite);
    EXPECT_EQ(p[Role::button_glow], palette::kTransparent);
    EXPECT_EQ(p[Role::flag_edge], (Colour{0, 0, 0, 0x28}));
    // Window, field and text take their seeds unchanged, whereas accent and muted text may be
    // moved until they reach 3:1 and 4.5:1 against the background.
    EXPECT_EQ(p[Role::window], s.background);
    EXPECT_EQ(p[Role::field], s.surface);
    EXPECT_EQ(p[Role::text], s.text);
    EXPECT_GE(derive::contrast(p[Role::accent], s.background), 3.0f);
    EXPECT_GE(derive::contrast(p[Role::text_muted], s.background), 4.5f);
  }
}

// The selection is compared with the derived accent role and not with the accent seed, because the
// role may have been adjusted for contrast.
TEST(Derive, SelectionWithoutASeedFollowsTheAccent) {
  auto s = seeds("#f0f0f0", "#ffffff", "#000000", "#0078d4");
  auto p = derive::derive(s);
  EXPECT_EQ(p[Role::selection], p[Role::accent]);
  EXPECT_EQ(p[Role::selection_text], derive::black_or_white(p[Role::accent]));
  s.accent = hex("#ffd700");
  p = derive::derive(s);
  EXPECT_EQ(p[Role::selection], p[Role::accent]);
  EXPECT_EQ(p[Role::selection_text], derive::black_or_white(p[Role::accent]));
  // Once a seed is set it is used as it stands, and its text colour follows from it: #cce8ff is
  // light, so the text is black.
  s.selection = hex("#cce8ff");
  p = derive::derive(s);
  EXPECT_EQ(p[Role::selection], hex("#cce8ff"));
  EXPECT_EQ(p[Role::selection_text], palette::kBlack);
}

TEST(Derive, DarkByBackgroundLuminance) {
  // #767676 lies just above 0.18, #757575 just below.
  ASSERT_GE(derive::luminance(hex("#767676")), 0.18f);
  ASSERT_LT(derive::luminance(hex("#757575")), 0.18f);
  const auto light = derive::derive(seeds("#767676", "#767676", "#000000", "#0078d4"));
  EXPECT_FALSE(light.dark);
  EXPECT_FALSE(light.tree_chevrons);
  // Tree chevrons go with the dark flag, while the other two flags stay off in a dark palette as
  // well.
  const auto dark = derive::derive(seeds("#757575", "#757575", "#ffffff", "#0078d4"));
  EXPECT_TRUE(dark.dark);
  EXPECT_TRUE(dark.tree_chevrons);
  EXPECT_FALSE(dark.focus_line_straight);
  EXPECT_FALSE(dark.access_keys_always);
}

TEST(Derive, StrengthenDrawsEdgesInTextAndKeepsGreyedTextReadable) {
  auto p = derive::derive(seeds("#ffffff", "#ffffff", "#000000", "#00009f"));
  // strengthen changes the palette in place, so the colours from before are kept for the
  // comparisons below.
  const auto before = p;
  derive::strengthen(p);
  for (Role r : {Role::field_border, Role::button_border, Role::menu_sep, Role::scroll_thumb,
                 Role::toolkit_window_border}) {
    EXPECT_EQ(p[r], p[Role::text]) << palette::role_key(r);
  }
  for (Role r : {Role::focus_ring, Role::button_default_border, Role::scroll_thumb_pressed}) {
    EXPECT_EQ(p[r], p[Role::accent]) << palette::role_key(r);
  }
  EXPECT_GE(derive::contrast(p[Role::text_muted], p[Role::window]), 7.0f);
  EXPECT_GE(derive::contrast(p[Role::text_disabled], p[Role::window]), 4.5f);
  EXPECT_EQ(p[Role::icon_disabled], p[Role::text_disabled]);
  // The hot button is mixed from the old button and accent colours, one fifth of the way towards
  // the accent.
  EXPECT_EQ(p[Role::button_hot], derive::mix(before[Role::button], before[Role::accent], 0.2f));
  // The window colour must stay put, because the ratios above are measured against it.
  EXPECT_EQ(p[Role::window], before[Role::window]);
}

}  // namespace
