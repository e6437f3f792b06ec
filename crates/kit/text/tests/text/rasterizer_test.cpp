/*
 * Checks when the Win32 text rasterizer returns a drawn glyph and when it declines with an empty
 * optional, how classic and smooth output differ, and how a character missing from the named font
 * is taken from a list of font files. The rasterizer tests set WINDIR through a scoped guard
 * before they build a rasterizer, so the guard also outlives it. The last test needs no font: it
 * feeds single coverage values to the mode curve.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "jvr_test/temp_dir.hpp"
#include "jvr_toolkit/text/definitions.hpp"
#include "skerrydownloadmanager/win32/text_rasterizer.hpp"

namespace skerrydownloadmanager::win32 {
namespace {

namespace tt = tk::text;

// Several rows form pairs around a boundary: U+00AD is declined but U+00AC is drawn, "(" is
// declined right to left but drawn left to right, 0.5 is too small but 1.0 is enough, and the
// family "code" is declined for "A" but not for a han character.
TEST(TextRasterizer, accepts_and_declines_by_character_size_and_family) {
  jvr_test::ScopedEnv no_windir("WINDIR", nullptr);
  auto ltr = text_rasterizer(false, false, "en");
  auto rtl = text_rasterizer(true, false, "ar");
  // Ordered comparisons with NaN are false, so a plain `size < 1` test would let it through; the
  // table expects it to be declined.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    // Borrowed from ltr or rtl above, which own the rasterizers and outlive the table.
    tt::GlyphRasterizer* r;
    std::string text;
    std::string family;
    float size;
    bool rendered;
  } cases[] = {
      {"letter and combining mark", ltr.get(), "e\xcc\x81", "tahoma", 12, false},
      {"soft hyphen", ltr.get(), "\xc2\xad", "tahoma", 12, false},
      {"not sign", ltr.get(), "\xc2\xac", "tahoma", 12, true},
      {"registered sign", ltr.get(), "\xc2\xae", "tahoma", 12, true},
      {"parenthesis right to left", rtl.get(), "(", "tahoma", 12, false},
      {"guillemet right to left", rtl.get(), "\xc2\xab", "tahoma", 12, false},
      {"letter right to left", rtl.get(), "a", "tahoma", 12, true},
      {"parenthesis left to right", ltr.get(), "(", "tahoma", 12, true},
      {"half a pixel", ltr.get(), "a", "tahoma", 0.5f, false},
      {"one pixel", ltr.get(), "a", "tahoma", 1.0f, true},
      {"not a number", ltr.get(), "a", "tahoma", nan, false},
      {"arabic letter", ltr.get(), "\xd8\xa7", "tahoma", 12, false},
      {"unknown family", ltr.get(), "A", "code", 12, false},
      {"proportional family", ltr.get(), "A", std::string(tt::kProportional), 12, true},
      {"bold family", ltr.get(), "A", "tahoma-bold", 12, true},
      {"arial bold", ltr.get(), "A", "arial-bold", 12, true},
      {"han in any family", ltr.get(), "\xe4\xb8\xad", "code", 12, true},
      {"two letters", ltr.get(), "ab", "tahoma", 12, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.r->rasterize({c.text, c.family, c.size, 0}).has_value(), c.rendered);
  }
}

TEST(TextRasterizer, classic_rounds_size_and_advance_smooth_keeps_fractions) {
  jvr_test::ScopedEnv no_windir("WINDIR", nullptr);
  auto classic = text_rasterizer(false, false, "en");
  auto smooth = text_rasterizer(false, true, "en");
  // Classic rounds 12.4 to 12, so its advance and width must equal those of the 12.0 glyph below,
  // while smooth keeps a fractional advance.
  const auto c = classic->rasterize({"a", "tahoma", 12.4f, 0});
  const auto s = smooth->rasterize({"a", "tahoma", 12.4f, 0});
  // Stops the test before an empty result is dereferenced.
  ASSERT_TRUE(c && s);
  EXPECT_EQ(c->advance, std::round(c->advance));
  EXPECT_NE(s->advance, std::round(s->advance));
  const auto c12 = classic->rasterize({"a", "tahoma", 12.0f, 0});
  EXPECT_EQ(c->advance, c12->advance);
  EXPECT_EQ(c->width, c12->width);
  // Every pixel holds its coverage in all four bytes.
  for (std::size_t i = 0; i < c->rgba.size(); i += 4) {
    EXPECT_EQ(c->rgba[i], c->rgba[i + 3]);
    EXPECT_EQ(c->rgba[i + 1], c->rgba[i + 3]);
  }
  EXPECT_LT(c->top, 0);  // above the baseline
  EXPECT_FALSE(c->flag);
}

TEST(TextRasterizer, a_space_is_an_empty_pixel_that_keeps_its_advance) {
  jvr_test::ScopedEnv no_windir("WINDIR", nullptr);
  auto r = text_rasterizer(false, false, "en");
  const auto space = r->rasterize({" ", "tahoma", 12, 0});
  ASSERT_TRUE(space);
  EXPECT_EQ(space->width, 1u);
  EXPECT_EQ(space->height, 1u);
  EXPECT_EQ(space->rgba, std::vector<std::uint8_t>(4, 0));
  EXPECT_GT(space->advance, 0);
}

TEST(TextRasterizer, han_in_japanese_falls_back_along_the_file_list) {
  // Only meiryo.ttc is there: YuGothM.ttc is missing, and the glyph comes from the next file.
  jvr_test::TempDir dir;
  std::filesystem::create_directories(dir / "Fonts");
  std::filesystem::copy_file(JVR_WINE_FONTS "/tahoma.ttf", dir / "Fonts" / "tahoma.ttf");
  std::filesystem::create_symlink("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                                  dir / "Fonts" / "meiryo.ttc");
  // Declared after dir, so WINDIR is restored before the directory it points to is removed.
  jvr_test::ScopedEnv windir("WINDIR", dir.path().c_str());
  auto r = text_rasterizer(false, false, "ja");
  EXPECT_TRUE(r->rasterize({"\xe4\xb8\xad", "tahoma", 12, 0}));
  std::filesystem::remove(dir / "Fonts" / "meiryo.ttc");
  // Another character than before, so a remembered glyph could not answer in place of the font.
  EXPECT_TRUE(r->rasterize({"\xe6\x97\xa5", "tahoma", 12, 0}));  // the open face is kept
  // A new rasterizer has to look for the files itself: with meiryo.ttc gone it declines han but
  // still draws Latin from tahoma.ttf.
  auto fresh = text_rasterizer(false, false, "ja");
  EXPECT_FALSE(fresh->rasterize({"\xe6\x97\xa5", "tahoma", 12, 0}));
  EXPECT_TRUE(fresh->rasterize({"a", "tahoma", 12, 0}));
}

// A power curve leaves 0 and 255 in place and lowers what lies between: 128 is about 0.502 of full
// coverage, and 74 is about 0.290, which fits an exponent near 1.8.
TEST(ApplyMode, smooth_darkens_partial_coverage_by_gamma) {
  struct Case {
    std::uint8_t in;
    std::uint8_t classic, smooth;
  } cases[] = {{0, 0, 0}, {128, 128, 74}, {255, 255, 255}};
  for (const Case& c : cases) {
    EXPECT_EQ(tt::apply_mode(c.in, tt::Mode::Classic), c.classic);
    EXPECT_EQ(tt::apply_mode(c.in, tt::Mode::Smooth), c.smooth);
  }
}

}  // namespace
}  // namespace skerrydownloadmanager::win32
