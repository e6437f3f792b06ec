/*
 * Checks how pywal's colour files and Base16 schemes are turned into theme tables. The pywal tests
 * build a JSON value and hand it to pywal_theme, which gives a table or an error text. The Base16
 * tests start from text: the base16 helper splits it with scheme_lines and passes the lines to
 * base16_theme, so an error from either step comes out the same way. The Mapped test works below
 * both and checks how unreadable colours are changed and reported.
 */
#include "skerrydownloadmanager/theme/schemes.hpp"

#include <gtest/gtest.h>

#include "hex_colour.hpp"
#include "skerrydownloadmanager/theme/derive.hpp"

namespace {

using namespace skerrydownloadmanager;
using nlohmann::json;
using palette::Colour;

using theme_test::hex;

// Leaves out the wallpaper key, so a test that needs one adds it to the value afterwards.
json pywal(json special, json colors) {
  return json{{"special", std::move(special)}, {"colors", std::move(colors)}};
}

// Holds color0 to color4 and color8 but not color5 to color7, which a theme can do without. The
// tests below take keys out of a copy to see which ones are required.
json good_colors() {
  return json{{"color0", "#1d1f21"}, {"color1", "#cc6666"}, {"color2", "#b5bd68"},
              {"color3", "#f0c674"}, {"color4", "#81a2be"}, {"color8", "#969896"}};
}

json dark_special() {
  return json{{"background", "#1d1f21"}, {"foreground", "#c5c8c6"}};
}

TEST(Pywal, NamedAfterTheWallpaperFile) {
  // The name is the part after the last slash or backslash. "pics/" has nothing after its slash,
  // and "None" and 42 name no file, so these fall back to plain "pywal".
  struct Case {
    json wallpaper;
    const char* name;
  } cases[] = {
      {"pics/mountain.jpg", "pywal: mountain.jpg"},
      {"C:\\Users\\me\\sea.png", "pywal: sea.png"},
      {"None", "pywal"},
      {"pics/", "pywal"},
      {42, "pywal"},
      {nullptr, "pywal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wallpaper.dump());
    json value = pywal(dark_special(), good_colors());
    // A null row stands for an absent key: the value is left without a wallpaper rather than given
    // a JSON null.
    if (!c.wallpaper.is_null()) value["wallpaper"] = c.wallpaper;
    std::vector<std::string> problems;
    const auto table = schemes::pywal_theme(value, problems);
    ASSERT_TRUE(table) << table.error();
    EXPECT_EQ((*table)["name"], c.name);
    EXPECT_EQ((*table)["inherits"], "classic");
    // The selection seed isn't taken from a colour of its own: it repeats the accent.
    EXPECT_EQ((*table)["seeds"]["selection"], (*table)["seeds"]["accent"]);
  }
}

TEST(Pywal, RefusalsNameWhatIsWrong) {
  // A bad value is reported ahead of absent keys: the last row lacks color2 to color4 as well, yet
  // its error speaks of color1 alone. The first row has no color0 and isn't blamed for it, so
  // color0 is optional. Absent keys are listed together in one error, special before colors.
  struct Case {
    json value;
    const char* error;
  } cases[] = {
      {pywal(dark_special(),
             json{{"color1", "#cc6666"}, {"color3", "#f0c674"}, {"color4", "#81a2be"}}),
       "pywal's colours lack colors.color2"},
      {pywal(json{{"background", "#000000"}},
             json{{"color0", "#000"}, {"color1", "#111"}, {"color3", "#333"}, {"color4", "#444"}}),
       "pywal's colours lack special.foreground, colors.color2"},
      {json{{"colors", json{{"color0", "#000"}}}},
       "pywal's colours lack special.background, special.foreground, colors.color1, "
       "colors.color2, colors.color3, colors.color4"},
      {pywal(json{{"background", "#12345"}, {"foreground", "#fff"}}, good_colors()),
       "special.background: \"#12345\" is not a colour"},
      {pywal(dark_special(), json{{"color1", 7}}), "colors.color1: 7 is not a colour"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // Each row must still be recognised as pywal's, so that its faults are told in pywal's terms.
    EXPECT_TRUE(schemes::is_pywal(c.value));
    std::vector<std::string> problems;
    const auto table = schemes::pywal_theme(c.value, problems);
    ASSERT_FALSE(table);
    EXPECT_EQ(table.error(), c.error);
  }
  // Either a special object, even an empty one, or a color0 among the colours marks the value as
  // pywal's. The third row above has no special and still counts, while color1 by itself does not.
  EXPECT_FALSE(schemes::is_pywal(json{{"colors", json{{"color1", "#000"}}}}));
  EXPECT_FALSE(schemes::is_pywal(json{{"special", "x"}}));
  EXPECT_TRUE(schemes::is_pywal(json{{"special", json::object()}}));
}

// color8 normally gives the muted text. Without it the foreground and background are mixed, and
// the result may then be moved to reach 4.5:1.
TEST(Pywal, MutedTextWithoutColor8IsMixedAndMadeReadable) {
  json colors = good_colors();
  colors.erase("color8");
  std::vector<std::string> problems;
  const auto table = schemes::pywal_theme(pywal(dark_special(), colors), problems);
  ASSERT_TRUE(table);
  const Colour bg = hex("#1d1f21");
  const Colour fg = hex("#c5c8c6");
  const Colour mixed = derive::mix(fg, bg, 0.35f);
  const Colour muted = hex((*table)["colors"]["text.muted"].get<std::string>().c_str());
  EXPECT_GE(derive::contrast(muted, bg), 4.5f);
  // The exact mix can be expected only if it already reads on the plain background and on the
  // slightly tinted one. Otherwise it has been adjusted, and the 4.5 floor above is what remains
  // to check.
  if (derive::contrast(mixed, derive::mix(bg, fg, 0.06f)) >= 4.5f &&
      derive::contrast(mixed, bg) >= 4.5f) {
    EXPECT_EQ(muted, mixed);
  }
}

TEST(Mapped, FixContrastReportsEachChangedColourOnce) {
  // The text colour is the one fault here: light grey falls below 4.5:1 on all three near-white
  // backs. It must still give one problem, not three.
  schemes::Mapped m{.background = hex("#fafafa"),
                    .surface = hex("#ffffff"),
                    .header = hex("#f0f0f0"),
                    .text = hex("#dddddd"),
                    .muted = hex("#333333"),
                    .accent = hex("#0050a0"),
                    .error = hex("#cc0000"),
                    .warning = hex("#aa6600"),
                    .success = hex("#008800")};
  const auto problems = m.fix_contrast();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_TRUE(problems[0].starts_with("contrast: text #dddddd made #")) << problems[0];
  EXPECT_TRUE(problems[0].ends_with(" to read at 4.5:1")) << problems[0];
  for (auto back : {m.background, m.surface, m.header}) {
    EXPECT_GE(derive::contrast(m.text, back), 4.5f);
  }
  EXPECT_EQ(m.muted, hex("#333333"));

  // The text was repaired in place by the first call, so the second reports the accent alone. An
  // accent has to reach 3:1, less than the 4.5:1 asked of text.
  m.accent = hex("#eeeeff");
  const auto again = m.fix_contrast();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_TRUE(again[0].starts_with("contrast: accent #eeeeff made #")) << again[0];
  EXPECT_TRUE(again[0].ends_with(" to read at 3:1")) << again[0];
}

// "ocean-file" is the name used when the scheme gives none. The problems are dropped, since these
// tests look at the table or the error.
std::expected<json, std::string> base16(std::string_view text) {
  auto lines = schemes::scheme_lines(text);
  if (!lines) return std::unexpected(lines.error());
  std::vector<std::string> problems;
  return schemes::base16_theme(*lines, "ocean-file", problems);
}

constexpr const char* kOcean =
    "scheme: \"Ocean\"\n"
    "author: \"someone\"\n"
    "base00: \"2b303b\"\n"
    "base01: \"343d46\"\n"
    "base04: \"a7adba\"\n"
    "base05: \"c0c5ce\"\n"
    "base08: \"bf616a\"\n"
    "base0A: \"ebcb8b\"\n"
    "base0B: \"a3be8c\"\n"
    "base0D: \"8fa1b3\"\n";

TEST(Base16, ReadsSchemesAndNamesThem) {
  // A name line beats a scheme line whether it stands before or after it. The fourth row cuts off
  // the first line, leaving no name at all, so the fallback is used. A byte order mark, document
  // markers, comments and blank lines are skipped, and an invalid value under the unneeded base10
  // does no harm.
  struct Case {
    std::string text;
    const char* name;
  } cases[] = {
      {kOcean, "Ocean"},
      {std::string(kOcean) + "name: Deep\n", "Deep"},
      {std::string("name: Deep\n") + kOcean, "Deep"},
      {std::string(kOcean).substr(std::string(kOcean).find('\n') + 1), "ocean-file"},
      {std::string("\xEF\xBB\xBF---\n# a comment\n\n") + kOcean + "...\n", "Ocean"},
      {std::string(kOcean) + "base10: \"zzzzzz\"\n", "Ocean"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto table = base16(c.text);
    ASSERT_TRUE(table) << table.error();
    EXPECT_EQ((*table)["name"], c.name);
    EXPECT_EQ((*table)["inherits"], "classic");
  }
}

TEST(Base16, ValuesQuotesAndComments) {
  const std::string rest =
      "base01: 343d46\nbase04: a7adba\nbase05: c0c5ce\nbase08: bf616a\nbase0A: ebcb8b\n"
      "base0B: a3be8c\nbase0D: 8fa1b3\n";
  // A # opens a comment when a space follows it, but in "#2b303b" it belongs to the value.
  struct Case {
    std::string first;
    std::optional<std::string> error;
  } cases[] = {
      {"base00: #2b303b # the background", std::nullopt},
      {"base00: 2b303b # the background", std::nullopt},
      {"'base00': '2b303b'  # quoted both", std::nullopt},
      {"base00: \"2b303b\" trailing", "line 1: text after a quoted value"},
      {"base00: \"2b303b", "line 1: a quote isn't closed"},
      {"base00 2b303b", "line 1: not a key: value line"},
      {"base00: 2b303", "line 1: base00: 2b303 is not a colour"},
      {"  indented: not counted", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    // An indented line is ignored, so that row needs a real base00 after it or the scheme would be
    // refused as incomplete.
    const std::string text =
        c.first + "\n" + (c.first.starts_with(" ") ? "base00: 2b303b\n" : "") + rest;
    const auto table = base16(text);
    if (c.error) {
      ASSERT_FALSE(table);
      EXPECT_EQ(table.error(), *c.error);
    } else {
      ASSERT_TRUE(table) << table.error();
      EXPECT_EQ((*table)["seeds"]["surface"], "#2b303b");
    }
  }
}

TEST(Base16, MissingColours) {
  // Cuts out the whole line of a key, its newline included. The key has to be in kOcean, since
  // erase throws when given npos.
  auto without = [](std::string_view key) {
    std::string text = kOcean;
    const auto at = text.find(std::string(key) + ":");
    text.erase(at, text.find('\n', at) - at + 1);
    return text;
  };
  auto table = base16(without("base0D"));
  ASSERT_FALSE(table);
  EXPECT_EQ(table.error(), "the scheme lacks base0D");
  // The lower-case base0b is accepted as base0B, so it isn't among the colours listed as lacking.
  table = base16("scheme: x\nbase00: 000000\nbase0b: 00ff00\n");
  ASSERT_FALSE(table);
  EXPECT_EQ(table.error(), "the scheme lacks base01, base04, base05, base08, base0A, base0D");
  table = base16("scheme: nothing\nauthor: me\n");
  ASSERT_FALSE(table);
  EXPECT_EQ(table.error(), "not a Base16 scheme: no base00 to base0F");
  // base0C is not needed.
  EXPECT_TRUE(base16(kOcean));
}

TEST(Base16, Base24PaletteBlock) {
  // Indented lines count once they stand under "palette:", unlike the stray indented line in the
  // test above.
  const std::string block =
      "system: base24\nname: Block\npalette:\n"
      "  base00: '2b303b'\n  base01: '343d46'\n  base04: 'a7adba'\n  base05: 'c0c5ce'\n"
      "  base08: 'bf616a'\n  base0A: 'ebcb8b'\n  base0B: 'a3be8c'\n  base0D: '8fa1b3'\n"
      "  base12: 'ff0000'\n";
  const auto table = base16(block);
  ASSERT_TRUE(table) << table.error();
  EXPECT_EQ((*table)["name"], "Block");
  EXPECT_EQ((*table)["seeds"]["surface"], "#2b303b");

  std::string loose = block;
  // The 8 is the length of "palette:". Under another heading the same lines are ignored, and with
  // no colour found the error is the one for a text that is no scheme.
  loose.replace(loose.find("palette:"), 8, "colours:");
  const auto ignored = base16(loose);
  ASSERT_FALSE(ignored);
  EXPECT_EQ(ignored.error(), "not a Base16 scheme: no base00 to base0F");
}

}  // namespace
