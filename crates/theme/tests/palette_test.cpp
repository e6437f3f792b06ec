/*
 * Pins down the palette data and the text forms around it. The classic theme is written out line
 * by line and compared with a golden file, so a changed colour, flag or role order fails there.
 * The other tests cover parsing and printing of colours, the lookup of sizes and control styles by
 * key, and the built-in list. Keys and values are matched exactly, including letter case and
 * hyphens.
 */
#include "skerrydownloadmanager/theme/palette.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "skerrydownloadmanager/theme/schemes.hpp"

namespace {

using namespace skerrydownloadmanager::palette;

// The text is compared as a whole with a golden line, so spacing and flag order are part of the
// format.
std::string flags_line(const char* variant, const Palette& p) {
  auto b = [](bool v) { return v ? "true" : "false"; };
  return std::string(variant) + " dark=" + b(p.dark) +
         " focus-line-straight=" + b(p.focus_line_straight) +
         " access-keys-always=" + b(p.access_keys_always) + " tree-chevrons=" + b(p.tree_chevrons);
}

std::string ramp_line(const char* variant, const char* key, const Ramp& r) {
  std::string out = std::string(variant) + " " + key;
  for (auto c : r)
    out += " " + to_hex(c);
  return out;
}

TEST(Palette, ClassicPalettesEqualTheGoldenFile) {
  std::ifstream in(SKERRY_THEME_TEST_DATA "/classic.golden");
  // Stops the test at once if the file cannot be opened, instead of comparing against an empty
  // list.
  ASSERT_TRUE(in);
  std::vector<std::string> golden;
  for (std::string line; std::getline(in, line);) {
    // Blank lines and lines starting with '#' are dropped, so the golden file may carry notes
    // without shifting the comparison.
    if (!line.empty() && line[0] != '#') golden.push_back(line);
  }
  const Theme& t = classic();
  // The order is fixed by the golden file: both flag lines, then the ramps in light and dark
  // pairs, then one line per role in enum order. A role inserted in the middle shifts all the
  // lines after it.
  std::vector<std::string> ours{flags_line("light", t.light),
                                flags_line("dark", t.dark),
                                ramp_line("light", "segments.missing", t.light.segments_missing),
                                ramp_line("dark", "segments.missing", t.dark.segments_missing),
                                ramp_line("light", "segments.done", t.light.segments_done),
                                ramp_line("dark", "segments.done", t.dark.segments_done),
                                ramp_line("light", "segments.start", t.light.segments_start),
                                ramp_line("dark", "segments.start", t.dark.segments_start)};
  for (std::size_t i = 0; i < kRoleCount; ++i) {
    const auto r = static_cast<Role>(i);
    ours.push_back(std::string(role_key(r)) + " " + to_hex(t.light[r]) + " " + to_hex(t.dark[r]));
  }
  // Must be fatal, because the loop below indexes both lists by the same i. The line number it
  // reports counts from 0 and leaves out the dropped lines.
  ASSERT_EQ(ours.size(), golden.size());
  for (std::size_t i = 0; i < ours.size(); ++i)
    EXPECT_EQ(ours[i], golden[i]) << "line " << i;
  // The one colour without a text form is stored as it is: additive 5, 5, 5, 0.
  EXPECT_EQ(t.light[Role::toolkit_faint], (Colour{5, 5, 5, 0}));
}

TEST(Palette, ClassicHeadAndSizes) {
  const Theme& t = classic();
  EXPECT_EQ(t.id, "classic");
  EXPECT_EQ(t.name, "Classic");
  EXPECT_EQ(t.icon_style, IconStyle::color);
  EXPECT_FALSE(t.icon_set);
  EXPECT_EQ(t.controls, Controls{});
  struct Case {
    const char* key;
    float value;
  } cases[] = {
      {"radius", 3},       {"radius.toolkit", 2},  {"chevron.width", 1.2f},     {"font.code", 22},
      {"list.header", 24}, {"tooltip.width", 320}, {"tooltip.margin-bottom", 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const auto size = find_size(c.key);
    ASSERT_TRUE(size);
    EXPECT_EQ(t.sizes[*size], c.value);
    // The key has to survive the round trip from text to size and back.
    EXPECT_EQ(size_key(*size), c.key);
  }
  // An underscore does not stand in for a hyphen, and an unknown key gives an empty result.
  EXPECT_FALSE(find_size("radius.menu_item"));
}

TEST(Palette, ColourTextForms) {
  EXPECT_EQ(to_hex(Colour::rgb(0, 120, 212)), "#0078d4");
  // Channels are stored premultiplied and printed divided by alpha: 60 × 255 / 160 is 95.6,
  // rounded to 96, which is 60 in hex. Alpha 160 is a0.
  EXPECT_EQ(to_hex(Colour{60, 60, 60, 160}), "#606060a0");
  EXPECT_EQ(to_hex(Colour{}), "#00000000");
  // With alpha 0 there is nothing to divide by, so the channels are printed as stored.
  EXPECT_EQ(to_hex(Colour{5, 5, 5, 0}), "#05050500");

  struct Case {
    const char* text;
    std::optional<Colour> want;
  } cases[] = {
      {"  ##0078D4\t", Colour::rgb(0, 120, 212)},
      {"#0078d4ff", Colour::rgb(0, 120, 212)},
      {"#ffffff00", Colour{}},
      {"#ffffff80", Colour{128, 128, 128, 128}},
      {"#fff", std::nullopt},
      {"#0078d", std::nullopt},
      {"#0078d4f", std::nullopt},
      {"#0078d\xc3\xa9", std::nullopt},
      {"#00 78d4", std::nullopt},
      {"", std::nullopt},
  };
  // Spaces around the text and a doubled '#' are accepted, but only six or eight digits are.
  // Reading multiplies by alpha, so "#ffffff80" becomes 128 in each channel and "#ffffff00" equals
  // the empty colour.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_hex(c.text), c.want);
  }
  for (const char* text : {"#0078d4", "#000000", "#ffffff", "#7e4fd0"}) {
    EXPECT_EQ(to_hex(*parse_hex(text)), text);
  }
}

TEST(Palette, SchemeColourText) {
  namespace schemes = skerrydownloadmanager::schemes;
  // Scheme colours follow other rules than parse_hex: three digits are allowed and each is
  // doubled, so "abc" means aabbcc, while eight digits are refused.
  EXPECT_EQ(schemes::hex("#abc"), Colour::rgb(0xaa, 0xbb, 0xcc));
  EXPECT_EQ(schemes::hex(" ##1E1e1e "), Colour::rgb(0x1e, 0x1e, 0x1e));
  EXPECT_EQ(schemes::hex("aabbccdd"), std::nullopt);
  EXPECT_EQ(schemes::hex("#abcd"), std::nullopt);
  EXPECT_EQ(schemes::hex("#ggg"), std::nullopt);
}

TEST(Palette, ControlStylesByName) {
  struct Case {
    const char* key;
    const char* value;
    bool ok;
  } cases[] = {
      {"check", "aero", true},       {"check", "Aero", false},       {"Check", "aero", false},
      {"field-focus", "ring", true}, {"field_focus", "ring", false}, {"button", "square", false},
      {"progress", "gloss", true},   {"scroll", "classic", true},    {"focus", "frame", true},
      {"caption", "aqua", true},     {"caption", "", false},         {"colour", "mono", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    Controls controls;
    EXPECT_EQ(controls.set(c.key, c.value), c.ok);
    // A refused key or value must leave the whole set at its defaults, not half changed.
    if (!c.ok) {
      EXPECT_EQ(controls, Controls{});
    }
  }
  Controls c;
  ASSERT_TRUE(c.set("check", "aero"));
  // The numeric values are pinned as well as the names, so reordering these enums fails here.
  EXPECT_EQ(static_cast<int>(c.check), 5);
  ASSERT_TRUE(c.set("caption", "luna"));
  EXPECT_EQ(static_cast<int>(c.caption), 4);
  ASSERT_TRUE(c.set("field-focus", "border"));
  EXPECT_EQ(static_cast<int>(c.field_focus), 1);
}

TEST(Palette, BuiltinsInOrderAndStable) {
  const auto first = builtins();
  std::vector<std::string> ids;
  for (const auto& t : first)
    ids.push_back(t.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"classic", "high-contrast", "metro", "adwaita", "breeze",
                                           "luna", "aero", "aqua", "emerald"}));
  std::vector<std::string> names;
  for (const auto& t : first)
    names.push_back(t.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Classic", "High contrast", "Metro", "Adwaita",
                                             "Breeze", "Luna", "Aero", "Aqua", "Emerald"}));
  EXPECT_EQ(first[0], classic());
  const auto again = builtins();
  ASSERT_EQ(again.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i)
    EXPECT_EQ(again[i], first[i]);
  // Compares addresses, not contents: builtins gives a view of the same stored themes that builtin
  // points into. The lookup is case-sensitive, so "Luna" finds nothing.
  EXPECT_EQ(builtin("luna"), &first[5]);
  EXPECT_EQ(builtin("Luna"), nullptr);
}

TEST(Palette, ANotANumberSizeMakesThemesUnequal) {
  Theme a = classic();
  Theme b = classic();
  EXPECT_EQ(a, b);
  // NaN differs from itself, so two themes with the same NaN radius compare unequal. Code that
  // waits for two themes to become equal would never see it happen with such a size.
  a.sizes[Size::radius] = b.sizes[Size::radius] = std::nanf("");
  EXPECT_NE(a, b);
}

}  // namespace
