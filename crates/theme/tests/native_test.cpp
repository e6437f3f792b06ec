/*
 * Checks how a reading of the system's look becomes the "native" theme. A native::System is filled
 * by hand, or by with_overrides from a look and two environment variables, and native::theme turns
 * it into light and dark palettes. Those are compared with the classic or high-contrast built-in,
 * or with colours worked out through derive. The last test also calls with_accent directly on one
 * palette.
 */
#include "skerrydownloadmanager/theme/native.hpp"

#include <gtest/gtest.h>

#include "hex_colour.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/theme/derive.hpp"

namespace {

using namespace skerrydownloadmanager;
using jvr_test::ScopedEnv;
using palette::Colour;
using palette::Role;

using theme_test::hex;

// The lookup returns a pointer and it is dereferenced unchecked, so this id has to remain among
// the built-ins.
const palette::Theme& high_contrast() {
  return *palette::builtin("high-contrast");
}

TEST(Native, WithoutAReadingItIsClassicWithReadableMutedText) {
  const auto t = native::theme(native::System{});
  EXPECT_EQ(t.id, "native");
  EXPECT_EQ(t.name, "Native");
  // Takes a copy, so that raising the muted text to 4.5:1 does not touch the shared theme. Every
  // other role has to equal classic exactly.
  auto classic = palette::classic();
  for (auto* p : {&classic.light, &classic.dark}) {
    (*p)[Role::text_muted] = derive::readable((*p)[Role::text_muted], (*p)[Role::window], 4.5f);
  }
  EXPECT_EQ(t.light, classic.light);
  EXPECT_EQ(t.dark, classic.dark);
  EXPECT_EQ(t.controls, classic.controls);
}

// An accent with only five digits is ignored and the accent from the look stays. The contrast
// variable counts only when it is exactly "1", so neither "true" nor "11" switches it on.
TEST(Native, EnvironmentOverrides) {
  lookwatch::SystemLook look;
  look.accent = hex("#e81123");
  struct Case {
    const char* accent;
    const char* contrast;
    std::optional<Colour> want_accent;
    bool want_contrast;
  } cases[] = {
      {"#0078d4", nullptr, hex("#0078d4"), false}, {"#0078d", nullptr, hex("#e81123"), false},
      {nullptr, "1", hex("#e81123"), true},        {nullptr, "true", hex("#e81123"), false},
      {nullptr, "11", hex("#e81123"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.accent ? c.accent : "-") + " " + (c.contrast ? c.contrast : "-"));
    ScopedEnv a("JVR_NATIVE_ACCENT", c.accent);
    ScopedEnv k("JVR_NATIVE_CONTRAST", c.contrast);
    const auto s = native::with_overrides(look);
    EXPECT_EQ(s.accent, c.want_accent);
    EXPECT_EQ(s.contrast, c.want_contrast);
  }
  ScopedEnv a("JVR_NATIVE_ACCENT", "#0078d4");
  const auto s = native::with_overrides(lookwatch::SystemLook{});
  // An accent from the environment brings its own shades: three lighter ones in steps of 0.08 of
  // Oklab lightness, then three darker ones.
  const float steps[] = {0.08f, 0.16f, 0.24f, -0.08f, -0.16f, -0.24f};
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_EQ(s.shades[i], derive::shade(hex("#0078d4"), steps[i]));
}

TEST(Native, ContrastFlagGivesTheHighContrastColours) {
  native::System s;
  s.contrast = true;
  // An accent is set as well, to show that the contrast flag outranks it: both palettes still
  // equal the built-in's.
  s.accent = hex("#e81123");
  const auto t = native::theme(s);
  EXPECT_EQ(t.id, "native");
  EXPECT_EQ(t.light, high_contrast().light);
  EXPECT_EQ(t.dark, high_contrast().dark);
  EXPECT_EQ(t.sizes, high_contrast().sizes);
}

TEST(Native, HighContrastColoursMakeOnePalette) {
  // There is one set of six system colours and no light or dark choice, so both variants must come
  // out the same. Sizes still come from the high-contrast built-in.
  native::System s;
  s.high_contrast = lookwatch::HighContrast{hex("#000000"), hex("#ffffff"), hex("#1aebff"),
                                            hex("#000000"), hex("#ffff00"), hex("#3ff23f")};
  const auto t = native::theme(s);
  EXPECT_EQ(t.light, t.dark);
  EXPECT_EQ(t.light[Role::window], hex("#000000"));
  EXPECT_EQ(t.light[Role::selection], hex("#1aebff"));
  EXPECT_EQ(t.light[Role::field_border], hex("#ffffff"));
  EXPECT_EQ(t.sizes, high_contrast().sizes);
}

TEST(Native, AccentRoles) {
  native::System s;
  s.accent = hex("#ffff00");
  // The dark variant takes its accent from this shade, while the light one starts from the accent
  // itself.
  s.shades[1] = hex("#ffff66");
  const auto t = native::theme(s);
  // Yellow on the light window falls short of 3:1, so the theme must use the adjusted colour in
  // all the accent roles below.
  const Colour c = derive::readable(hex("#ffff00"), t.light[Role::window], 3);
  EXPECT_NE(c, hex("#ffff00"));
  EXPECT_EQ(t.light[Role::accent], c);
  EXPECT_EQ(t.light[Role::progress_bar], c);
  EXPECT_EQ(t.light[Role::check_on], c);
  EXPECT_EQ(t.light[Role::button_default_border], c);
  EXPECT_EQ(t.light[Role::list_marquee_border], c);
  EXPECT_EQ(t.light[Role::list_marquee].a, 64);
  EXPECT_EQ(t.light[Role::toolbar_hot_border], t.light[Role::toolbar_hot_edge]);
  EXPECT_GE(derive::contrast(t.light[Role::link], t.light[Role::window]), 4.5f);
  // The dark variant's transparent hot border stays as classic has it.
  EXPECT_EQ(t.dark[Role::toolbar_hot_border], palette::classic().dark[Role::toolbar_hot_border]);
  EXPECT_EQ(t.dark[Role::toolbar_hot_border], palette::kTransparent);
  EXPECT_EQ(t.dark[Role::accent], derive::readable(hex("#ffff66"), t.dark[Role::window], 3));

  palette::Palette p = palette::classic().light;
  // Changes the palette passed in, so a local copy of the light classic palette is used.
  native::with_accent(p, hex("#0078d4"), false);
  EXPECT_EQ(p[Role::button_accent_hot], Colour::rgb(26, 134, 216));  // x + (255 - x) × 0.1
  // Nine tenths of each channel: 120 gives 108, and 212 gives 190.8, rounded to 191.
  EXPECT_EQ(p[Role::button_accent_pressed], Colour::rgb(0, 108, 191));
  // Three quarters of each channel: 120 gives 90 and 212 gives 159.
  EXPECT_EQ(p[Role::button_accent_bottom], Colour::rgb(0, 90, 159));
  // Premultiplied at alpha 64: 120 × 64 / 255 is about 30 and 212 × 64 / 255 about 53.
  EXPECT_EQ(p[Role::list_marquee], (Colour{0, 30, 53, 64}));
}

}  // namespace
