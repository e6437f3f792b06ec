/*
 * Checks how themes are found, read, inherited, followed and added as files. Most tests write
 * small files into a temporary folder through the ThemeFiles fixture, load one by id, and compare
 * the theme, its list of problems or the error text. A problem leaves the theme usable, while an
 * error means that there is no theme. ThemeIconFolders adds a recording reader to that fixture to
 * see when an icons folder is read. The embedded themes are checked against palette::builtin, and
 * the AddedThemes tests use folders of their own to check ids, copied bytes and what a refusal
 * leaves behind.
 */
#include "skerrydownloadmanager/theme/themefile.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "hex_colour.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/theme/derive.hpp"

namespace {

using namespace skerrydownloadmanager;
using jvr_test::TempDir;
using jvr_test::write_file;
using palette::Role;
using palette::Size;

using theme_test::hex;

class ThemeFiles : public ::testing::Test {
 protected:
  // Clears follow first, so that what a test finds there was set by this load and not by an
  // earlier one.
  themefile::LoadResult load(std::string_view id) {
    follow.reset();
    return themefile::load_in(dir.path(), id, 0, follow);
  }
  void put(const std::string& name, std::string_view text) { write_file(dir / name, text); }
  // Rewrites the same t.toml on each call, so one test can run through many texts. A failed load
  // is noted with EXPECT, because ASSERT can't be used in a function that returns a value, and the
  // empty list then stands in for the problems.
  std::vector<std::string> problems_of(std::string_view toml) {
    put("t.toml", toml);
    const auto loaded = load("t");
    EXPECT_TRUE(loaded) << loaded.error();
    return loaded ? loaded->problems : std::vector<std::string>{};
  }

  TempDir dir;
  // Set by a load that read pywal's colours, directly or through inheritance.
  std::optional<themefile::Followed> follow;
};

TEST_F(ThemeFiles, ProblemsAreListedInTheOrderMet) {
  // Both faults are soft: the misspelt role and the size out of range are listed, and the theme
  // loads without them. With no name given, the id serves as the name.
  put("night.toml", "[light]\nbuttn = \"#ff0000\"\n\n[sizes]\nradius = 400.5\n");
  const auto loaded = load("night");
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->problems, (std::vector<std::string>{"light.buttn: not a colour role",
                                                        "sizes.radius: 400.5 is not a size"}));
  EXPECT_EQ(loaded->theme.id, "night");
  EXPECT_EQ(loaded->theme.name, "night");
  EXPECT_EQ(loaded->theme.light, palette::classic().light);
}

TEST_F(ThemeFiles, ProblemTexts) {
  // Keys are met in sorted order, not in the order written: radiu comes before radius and button
  // before check, though the files have them the other way round. A colour's value is checked
  // before its role, so "buttn" with the value "red" is reported as a bad colour. Sizes run from 0
  // or above up to a limit that admits 400 and, by the test above, refuses 400.5. Words are
  // matched by case, as "High" and "Aero" show.
  struct Case {
    const char* toml;
    std::vector<std::string> problems;
  } cases[] = {
      {"[sizes]\nradius = 400\n", {}},
      {"[sizes]\nradius = -1\n\"radius.part\" = \"3\"\nradiu = 2\n",
       {"sizes.radiu: not a size", "sizes.radius: -1 is not a size",
        "sizes.radius.part: \"3\" is not a size"}},
      {"sizes = 3\n", {"sizes: not a table"}},
      {"[light]\nbutton = \"red\"\n",
       {"light.button: \"red\" is not a colour (#rrggbb or #rrggbbaa)"}},
      {"[light]\nbuttn = \"red\"\n",
       {"light.buttn: \"red\" is not a colour (#rrggbb or #rrggbbaa)"}},
      {"[dark]\ndark = 1\n", {"dark.dark: true or false"}},
      {"[colors]\n\"segments.done\" = [\"#000000\", \"#111111\"]\n",
       {"colors.segments.done: one colour or a list of 13 colours"}},
      {"light = 3\n", {"light: not a table"}},
      {"contrast = \"High\"\n", {"contrast: \"normal\" or \"high\""}},
      {"contrast = \"normal\"\nicons = \"colour\"\n", {}},
      {"icons = \"grey\"\n", {"icons: \"grey\" is not color, mono or accent"}},
      {"icon-set = 4\n", {"icon-set: a set's name"}},
      {"icon-mono = true\nshape = 1\n", {"shape: not a theme key"}},
      {"controls = 1\n", {"controls: not a table"}},
      {"[controls]\ncheck = \"Aero\"\nbutton = 3\nfocus = \"ring\"\n",
       {"controls.button: 3 is not a style of it",
        "controls.check: \"Aero\" is not a style of it"}},
      {"seeds = 1\n", {"seeds: not a table"}},
      {"[seeds]\naccent = \"blue\"\nshine = \"#ffffff\"\n",
       {"seeds.accent: \"blue\" is not a colour", "seeds.shine: not a seed"}},
      {"[seeds.dark]\naccent = \"blue\"\n", {"seeds.dark.accent: \"blue\" is not a colour"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toml);
    EXPECT_EQ(problems_of(c.toml), c.problems);
  }
}

TEST_F(ThemeFiles, WhatEachTableChanges) {
  // [colors] applies to both variants and [dark] then overrides it, so button ends red in light
  // and green in dark. A single colour for segments.done fills every segment, where a list would
  // need exactly 13. The fractional 18.5 is a valid size.
  put("t.toml",
      "name = \"Night\"\nicons = \"colour\"\nicon-set = \"luna\"\n"
      "[colors]\nbutton = \"#ff0000\"\n\"segments.done\" = \"#123456\"\n"
      "[dark]\nbutton = \"#00ff00\"\ntree-chevrons = false\n"
      "[sizes]\nradius = 400\n\"list.row\" = 18.5\n"
      "[controls]\ncheck = \"aero\"\n");
  const auto loaded = load("t");
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_TRUE(loaded->problems.empty());
  const auto& t = loaded->theme;
  EXPECT_EQ(t.name, "Night");
  EXPECT_EQ(t.light[Role::button], hex("#ff0000"));
  EXPECT_EQ(t.dark[Role::button], hex("#00ff00"));
  // Both variants are looked at, since the one colour came from [colors] and [dark] says nothing
  // about segments.
  for (auto c : t.light.segments_done)
    EXPECT_EQ(c, hex("#123456"));
  for (auto c : t.dark.segments_done)
    EXPECT_EQ(c, hex("#123456"));
  EXPECT_FALSE(t.dark.tree_chevrons);
  EXPECT_EQ(t.sizes[Size::radius], 400.0f);
  EXPECT_EQ(t.sizes[Size::list_row], 18.5f);
  EXPECT_EQ(t.controls.check, palette::CheckStyle::aero);
  EXPECT_EQ(t.icon_style, palette::IconStyle::color);
  EXPECT_EQ(t.icon_set, "luna");
}

TEST_F(ThemeFiles, SeedsPerVariant) {
  // [seeds] serves both variants, and [seeds.dark] replaces its accent for dark alone.
  put("both.toml", "[seeds]\naccent = \"#ff0000\"\n[seeds.dark]\naccent = \"#00ff00\"\n");
  auto loaded = load("both");
  ASSERT_TRUE(loaded) << loaded.error();
  auto light = palette::classic().light;
  // Seeds that the file leaves out are read back from the inherited palette's roles: the
  // background from window, the surface from field, the rest from roles of the same name. Light
  // differs from classic here in the accent alone, yet the whole palette is derived again.
  derive::Seeds s{.selection = light[Role::selection],
                  .background = light[Role::window],
                  .surface = light[Role::field],
                  .header = light[Role::header],
                  .text = light[Role::text],
                  .accent = hex("#ff0000"),
                  .error = light[Role::error],
                  .warning = light[Role::warning],
                  .success = light[Role::success]};
  EXPECT_EQ(loaded->theme.light, derive::derive(s));
  // A seed accent isn't used raw: it is first made to read at 3:1 on the window colour.
  EXPECT_EQ(loaded->theme.dark[Role::accent],
            derive::readable(hex("#00ff00"), palette::classic().dark[Role::window], 3));

  // A seed for light alone must leave dark exactly as classic has it, not derived afresh from
  // classic's own colours.
  put("lightonly.toml", "[seeds.light]\nbackground = \"#fafafa\"\n");
  loaded = load("lightonly");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->theme.dark, palette::classic().dark);
  EXPECT_NE(loaded->theme.light, palette::classic().light);
}

TEST_F(ThemeFiles, InheritanceChains) {
  // Builds a chain in which t0 names t1, and so on up to t8, which names t9. From t1 there are
  // nine files before the built-in luna, and that still loads. From t0, t9 is the tenth file and
  // is refused.
  for (int i = 0; i < 9; ++i) {
    put("t" + std::to_string(i) + ".toml", "inherits = \"t" + std::to_string(i + 1) + "\"\n");
  }
  put("t9.toml", "inherits = \"luna\"\n");
  auto loaded = load("t1");
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->theme.light, palette::builtin("luna")->light);
  // The id stays that of the theme asked for, whatever it inherits.
  EXPECT_EQ(loaded->theme.id, "t1");
  loaded = load("t0");
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), "t9: too many themes inherit one another");

  // Two themes naming each other are stopped by the same depth limit. Which of them reaches it is
  // left open, so only the end of the message is compared.
  put("a.toml", "inherits = \"b\"\n");
  put("b.toml", "inherits = \"a\"\n");
  loaded = load("a");
  ASSERT_FALSE(loaded);
  EXPECT_TRUE(loaded.error().ends_with(": too many themes inherit one another"));

  put("p.toml", "[light]\nbuttn = \"#000000\"\n[seeds]\nshine = \"#000000\"\n");
  // Problems of the inherited theme come first, then those of the theme itself. Within each file
  // the seeds are handled before the light table, whatever their order in the text. The same
  // problem met in both files is listed twice.
  put("c.toml", "inherits = \"p\"\n[light]\nwindw = \"#000000\"\n[seeds]\nshine = \"#000000\"\n");
  loaded = load("c");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->problems, (std::vector<std::string>{
                                  "seeds.shine: not a seed", "light.buttn: not a colour role",
                                  "seeds.shine: not a seed", "light.windw: not a colour role"}));
}

TEST_F(ThemeFiles, Refusals) {
  std::filesystem::create_directories(dir / "sub");
  // Both files exist, so "sub/x" is refused for the slash in it and not for want of a file.
  put("sub/x.toml", "name = \"outside\"\n");
  put("x.toml", "name = \"inside\"\n");
  // An empty error marks a fault found while parsing. Its wording is the parser's, so just the
  // file's path in front of it is compared. Other refusals start with the theme's id instead. In
  // back.toml the four backslashes of the C++ literal are two in the file, which TOML reads as
  // one.
  struct Case {
    const char* file;
    const char* text;
    std::string error;
  } cases[] = {
      {"up.toml", "inherits = \"../x\"\n", "../x: no such theme"},
      {"down.toml", "inherits = \"sub/x\"\n", "sub/x: no such theme"},
      {"back.toml", "inherits = \"sub\\\\x\"\n", "sub\\x: no such theme"},
      {"dot.toml", "inherits = \".\"\n", ".: no such theme"},
      {"empty.toml", "inherits = \"\"\n", ": no such theme"},
      {"gone.toml", "inherits = \"nothing\"\n", "nothing: no such theme"},
      {"self.toml", "inherits = \"self\"\n", "self: a theme can't inherit itself"},
      {"num.toml", "inherits = 3\n", "num: inherits names a theme"},
      {"list.json", "[1, 2]", "list: a theme is a table of keys"},
      {"bad.toml", "name = \n", ""},
      {"badj.json", "{\"name\": }", ""},
      // A number past a double's range is a fault of the file, like a syntax error.
      {"huge.json", "{\"size\": 4242e4242}", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    put(c.file, c.text);
    // The id is the file name without its extension, so "up.toml" is loaded as "up".
    const std::string id = std::filesystem::path(c.file).stem().string();
    const auto loaded = load(id);
    ASSERT_FALSE(loaded);
    if (c.error.empty()) {
      EXPECT_TRUE(loaded.error().starts_with((dir / c.file).string() + ": ")) << loaded.error();
    } else {
      EXPECT_EQ(loaded.error(), c.error);
    }
  }
  // An id passed in directly is held to the same rule as one named by inherits. The empty id gives
  // a message that starts with the colon.
  for (const char* id : {"../x", "sub/x", "..", ""}) {
    SCOPED_TRACE(id);
    const auto loaded = load(id);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), std::string(id) + ": no such theme");
  }
}

TEST_F(ThemeFiles, FindsEachFormAndNeverShadowsABuiltin) {
  // The file is ignored altogether: a built-in id is looked up before the folder.
  put("aero.toml", "name = \"Not aero\"\n");
  auto loaded = load("aero");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->theme, *palette::builtin("aero"));

  put("j.json", R"({"name": "From JSON", "light": {"button": "#ff0000"}})");
  put("y.yml",
      "scheme: Yaml\nbase00: 000000\nbase01: 111111\nbase04: 999999\nbase05: ffffff\n"
      "base08: ff0000\nbase0A: ffff00\nbase0B: 00ff00\nbase0D: 3399ff\n");
  // A theme may also be a folder, whose theme.json then takes its id from the folder's name.
  std::filesystem::create_directories(dir / "f");
  put("f/theme.json", R"({"name": "Folder"})");
  // With two files for one id, the .toml is taken before the .json.
  put("both.toml", "name = \"toml first\"\n");
  put("both.json", R"({"name": "json second"})");
  struct Case {
    const char* id;
    const char* name;
  } cases[] = {{"j", "From JSON"}, {"y", "Yaml"}, {"f", "Folder"}, {"both", "toml first"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    loaded = load(c.id);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->theme.name, c.name);
  }
}

TEST_F(ThemeFiles, ReadByPath) {
  // The extension is matched whatever its case, while the id keeps the file's own case: "Night",
  // not "night".
  put("Night.TOML", "name = \"Upper\"\n[light]\nbutton = \"#ff0000\"\n");
  auto read = themefile::read((dir / "Night.TOML").string());
  ASSERT_TRUE(read.loaded) << read.loaded.error();
  EXPECT_EQ(read.loaded->theme.id, "Night");
  EXPECT_EQ(read.loaded->theme.name, "Upper");

  // The picked file itself, even with another form of its id beside it.
  put("pick.toml", "name = \"toml\"\n");
  put("pick.json", R"({"name": "json", "inherits": "base"})");
  // The picked file's base is looked for beside it, in the same folder.
  put("base.toml", "[light]\nbutton = \"#00ff00\"\n");
  read = themefile::read((dir / "pick.json").string());
  ASSERT_TRUE(read.loaded) << read.loaded.error();
  EXPECT_EQ(read.loaded->theme.name, "json");
  EXPECT_EQ(read.loaded->theme.light[Role::button], hex("#00ff00"));

  // The text would be valid TOML, so the refusal rests on the extension alone.
  put("notes.txt", "name = \"x\"\n");
  read = themefile::read((dir / "notes.txt").string());
  ASSERT_FALSE(read.loaded);
  EXPECT_EQ(read.loaded.error(), (dir / "notes.txt").string() + ": not a .toml or .json file");

  read = themefile::read((dir / "missing.toml").string());
  ASSERT_FALSE(read.loaded);
  EXPECT_EQ(read.loaded.error(), (dir / "missing.toml").string() + ": no such theme");
}

TEST_F(ThemeFiles, PywalIdFollowsTheColoursFile) {
  std::filesystem::create_directories(dir / "wal");
  put("wal/colors.json",
      R"({"wallpaper": "pics/mountain.jpg",
          "special": {"background": "#1d1f21", "foreground": "#c5c8c6"},
          "colors": {"color0": "#1d1f21", "color1": "#cc6666", "color2": "#b5bd68",
                     "color3": "#f0c674", "color4": "#81a2be", "color8": "#969896"}})");
  // Makes the id "pywal" read wal/colors.json in this test's folder. It has to stay in force for
  // all the loads below.
  jvr_test::ScopedEnv env("PYWAL_CACHE_DIR", (dir / "wal").c_str());
  // The themes folder doesn't exist yet, and "pywal" loads all the same, since its colours come
  // from elsewhere.
  auto loaded = themefile::load_in(dir / "themes", "pywal", 0, follow);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->theme.name, "pywal: mountain.jpg");
  EXPECT_EQ(loaded->theme.id, "pywal");
  ASSERT_TRUE(follow);
  EXPECT_EQ(follow->path, dir / "wal/colors.json");
  EXPECT_EQ(follow->stamp, themefile::stamp(dir / "wal/colors.json"));
  // Two empty stamps would also compare equal, so the stamp is checked to hold a value as well.
  EXPECT_TRUE(follow->stamp);

  // Through inheritance too.
  std::filesystem::create_directories(dir / "themes");
  put("themes/mine.toml", "inherits = \"pywal\"\nname = \"Mine\"\n");
  // The load before left follow set. Without clearing it, the check below would pass even if
  // inheritance didn't report the file.
  follow.reset();
  loaded = themefile::load_in(dir / "themes", "mine", 0, follow);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_TRUE(follow);

  put("wal/colors.json", R"({"special": {"background": "#000000", "foreground": "#ffffff"},
                             "colors": {"color0": "#000", "color1": "#111", "color3": "#333", "color4": "#444"}})");
  // The file now lacks color2. The error carries the path in front, so the user can tell which
  // file is at fault.
  loaded = themefile::load_in(dir / "themes", "pywal", 0, follow);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(),
            (dir / "wal/colors.json").string() + ": pywal's colours lack colors.color2");
}

TEST_F(ThemeFiles, SchemeFilesGetNamesAndRefusals) {
  put("ocean.yaml",
      "scheme: \"Ocean\"\nbase00: 2b303b\nbase01: 343d46\nbase04: a7adba\n"
      "base05: c0c5ce\nbase08: bf616a\nbase0A: ebcb8b\nbase0B: a3be8c\nbase0D: 8fa1b3\n");
  auto loaded = load("ocean");
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->theme.name, "Ocean");
  // A scheme has one set of colours, which serves both variants. It says nothing about sizes, so
  // these stay classic's.
  EXPECT_EQ(loaded->theme.light, loaded->theme.dark);
  EXPECT_EQ(loaded->theme.sizes, palette::classic().sizes);

  // The same scheme without base0D: the file layer puts the path in front of the scheme reader's
  // own message.
  put("nod.yaml",
      "scheme: \"Ocean\"\nbase00: 2b303b\nbase01: 343d46\nbase04: a7adba\n"
      "base05: c0c5ce\nbase08: bf616a\nbase0A: ebcb8b\nbase0B: a3be8c\n");
  loaded = load("nod");
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), (dir / "nod.yaml").string() + ": the scheme lacks base0D");
}

TEST(EmbeddedThemes, LoadWithoutAnyProblem) {
  // The count is fixed here, so adding or removing an embedded theme means changing it. Each text
  // must load without a single problem and equal what palette::builtin gives for its id.
  ASSERT_EQ(themefile::embedded().size(), 8u);
  for (const auto& file : themefile::embedded()) {
    SCOPED_TRACE(file.id);
    const auto loaded = themefile::builtin_loaded(file.id, file.text);
    ASSERT_TRUE(loaded) << loaded.error();
    // front() is reached only when the check fails, and then the list isn't empty, because gtest
    // evaluates the streamed message on failure alone.
    EXPECT_TRUE(loaded->problems.empty()) << loaded->problems.front();
    EXPECT_EQ(loaded->theme, *palette::builtin(file.id));
  }
}

TEST(EmbeddedThemes, TheirLooks) {
  const auto& metro = *palette::builtin("metro");
  EXPECT_EQ(metro.controls.button, palette::ButtonStyle::fluent);
  EXPECT_EQ(metro.controls.check, palette::CheckStyle::square);
  // High contrast keeps the default style of every control and names no icon set. It stands out by
  // its thick focus line and mono icons instead.
  const auto& hc = *palette::builtin("high-contrast");
  EXPECT_EQ(hc.controls, palette::Controls{});
  EXPECT_EQ(hc.sizes[Size::focus_line], 3.0f);
  EXPECT_FALSE(hc.icon_set);
  EXPECT_EQ(hc.icon_style, palette::IconStyle::mono);
  EXPECT_EQ(palette::builtin("emerald")->icon_set, "metro");
  EXPECT_EQ(palette::builtin("luna")->light[Role::caption], hex("#0a54e0"));
  // The last two digits are the alpha: 8c is 140 of 255, so the ring is a little over half opaque.
  EXPECT_EQ(palette::builtin("adwaita")->dark[Role::focus_ring], hex("#78aeed8c"));

  // Emerald's toolbar comes from its seeds.
  const auto& emerald = *palette::builtin("emerald");
  // These must change together with emerald's own light seeds, or the roles compared below drift
  // apart.
  const derive::Seeds seeds{.selection = hex("#3ecf8e"),
                            .background = hex("#ffffff"),
                            .surface = hex("#ffffff"),
                            .header = hex("#fafafa"),
                            .text = hex("#171717"),
                            .accent = hex("#17a673"),
                            .error = hex("#d1004f"),
                            .warning = hex("#8a6100"),
                            .success = hex("#0e7a55")};
  const auto derived = derive::derive(seeds);
  // Just these four roles are compared. A difference in another light role of emerald would not be
  // noticed here.
  for (Role r :
       {Role::toolbar_hot, Role::toolbar_pressed, Role::toolbar_line, Role::toolbar_hot_edge}) {
    EXPECT_EQ(emerald.light[r], derived[r]) << palette::role_key(r);
  }
}

TEST(EmbeddedThemes, ABrokenTextFallsBackToClassic) {
  // The text breaks off before its value and can't be parsed.
  EXPECT_EQ(themefile::builtin("x", "name = "), palette::classic());
  // Inheriting luna works for a file in the themes folder, but a text given to builtin ends up as
  // plain classic. Inheriting classic works, as the next case shows, and there the name and id are
  // kept.
  EXPECT_EQ(themefile::builtin("x", "inherits = \"luna\""), palette::classic());
  const auto t = themefile::builtin("x", "name = \"X\"\ninherits = \"classic\"\n");
  EXPECT_EQ(t.name, "X");
  EXPECT_EQ(t.id, "x");
}

}  // namespace

namespace {

class ThemeIconFolders : public ThemeFiles {
 protected:
  struct Call {
    std::string id;
    std::filesystem::path folder;
    bool mono;
  };
  // The reader is shared by the whole program, not owned by the fixture, and the lambda holds
  // this. It is set before each test and has to be cleared after it.
  void SetUp() override {
    themefile::set_icon_folder_reader(
        [this](const std::string& id, const std::filesystem::path& folder, bool mono) {
          calls.push_back({id, folder, mono});
          return answer;
        });
  }
  // Without this, a later theme load could call the lambda after its fixture is gone and write
  // into a dead calls list.
  void TearDown() override { themefile::set_icon_folder_reader({}); }

  // Grows over the whole test, so a count after several loads covers all of them.
  std::vector<Call> calls;
  // What the reader returns: true when the folder gave usable icons, false when it held none that
  // are known.
  bool answer = true;
};

TEST_F(ThemeIconFolders, AThemesIconsFolderBecomesItsSet) {
  put("mine.toml", "icon-mono = true\n");
  // The reader is handed the icons folder itself and not the 16 inside it. The set it fills goes
  // by the theme's id, and icon-mono in the file arrives as the mono flag.
  std::filesystem::create_directories(dir / "mine/icons/16");
  const auto loaded = load("mine");
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->theme.icon_set, "mine");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].id, "mine");
  EXPECT_EQ(calls[0].folder, dir / "mine/icons");
  EXPECT_TRUE(calls[0].mono);
  EXPECT_TRUE(loaded->problems.empty());
}

TEST_F(ThemeIconFolders, UnknownIconsNamedSetOrNoFolder) {
  // With the reader finding nothing, the theme must load without a set and say so in its problems.
  // An icons folder alone must not be enough.
  answer = false;
  put("mine.toml", "name = \"Mine\"\n");
  std::filesystem::create_directories(dir / "mine/icons");
  auto loaded = load("mine");
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_FALSE(loaded->theme.icon_set);
  EXPECT_EQ(loaded->problems, std::vector<std::string>{"icons: no icon JVR knows in the folder"});
  ASSERT_EQ(calls.size(), 1u);
  // Mono is off when the file doesn't mention icon-mono.
  EXPECT_FALSE(calls[0].mono);

  // A theme naming its set keeps it and its folder is not read; a theme without a folder
  // is not read either.
  put("named.toml", "icon-set = \"luna\"\n");
  std::filesystem::create_directories(dir / "named/icons");
  put("plain.toml", "name = \"Plain\"\n");
  // With the reader now answering true, a folder read by mistake would show in icon_set as well as
  // in the count. The single call left at the end is the one made for "mine".
  answer = true;
  EXPECT_EQ(load("named")->theme.icon_set, "luna");
  EXPECT_FALSE(load("plain")->theme.icon_set);
  EXPECT_EQ(calls.size(), 1u);
}

namespace fs = std::filesystem;

constexpr std::string_view kOceanScheme =
    "scheme: Ocean\nbase00: 2b303b\nbase01: 343d46\nbase04: a7adba\nbase05: c0c5ce\n"
    "base08: bf616a\nbase0A: ebcb8b\nbase0B: a3be8c\nbase0D: 8fa1b3\n";
constexpr std::string_view kPywalColours =
    R"({"special": {"background": "#1d1f21", "foreground": "#c5c8c6"},
        "colors": {"color0": "#1d1f21", "color1": "#cc6666", "color2": "#b5bd68",
                   "color3": "#f0c674", "color4": "#81a2be", "color8": "#969896"}})";

// Puts a member straight after the opening brace at index 0. The text passed has to end in a
// comma, as "name": 3, does, or the JSON would break.
std::string pywal_named(std::string_view name_member) {
  std::string text(kPywalColours);
  text.insert(1, std::string(name_member));
  return text;
}

// The error_code keeps a folder that doesn't exist from throwing: the result is then an empty
// list, which the refusal tests rely on. The names are sorted because a directory is listed in no
// fixed order.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    names.push_back(e.path().filename().string());
  std::ranges::sort(names);
  return names;
}

TEST(AddedThemes, TakeAFreeIdAndKeepTheBytes) {
  // The id comes from the file's stem in lower case, with anything but letters and digits turned
  // into or cut at a dash: "My Theme!" gives "my-theme". A taken or reserved id gets the first
  // free number from 2 up, so with dark.toml and dark-2.yml present the next is dark-3. For
  // pywal's JSON the stem is passed over: the name member is used, or "theme" without a usable
  // one. An empty text is a valid theme.
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, std::string>> there;  // in the themes folder before
    const char* file;
    std::string text;
    const char* id;
  } cases[] = {
      {"the extension and stem are lower-cased", {}, "Dark.TOML", "name = \"Dark\"\n", "dark"},
      {"a built-in id is passed over", {}, "classic.toml", "name = \"Mine\"\n", "classic-2"},
      {"so are native and pywal", {}, "native.json", R"({"name": "N"})", "native-2"},
      {"", {}, "pywal.toml", "", "pywal-2"},
      {"an id counts as taken whatever its extension",
       {{"dark.json", R"({"name": "Other"})"}},
       "dark.toml",
       "",
       "dark-2"},
      {"a folder takes its name too", {{"dark/theme.toml", ""}}, "dark.toml", "", "dark-2"},
      {"the next free number",
       {{"dark.toml", "a = 1\n"}, {"dark-2.yml", ""}},
       "dark.toml",
       "",
       "dark-3"},
      {"a pywal file is named by its name member",
       {},
       "colors.json",
       pywal_named(R"("name": "My Scheme", )"),
       "my-scheme"},
      {"a pywal file without a name is a theme",
       {},
       "colors.json",
       std::string(kPywalColours),
       "theme"},
      {"or with a name that is not text",
       {},
       "colors.json",
       pywal_named(R"("name": 3, )"),
       "theme"},
      {"a base16 scheme, its stem's letters and digits",
       {},
       "My Theme!.yaml",
       std::string(kOceanScheme),
       "my-theme"},
      {"a stem with nothing usable", {}, "!!!.toml", "", "theme"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path folder = dir / "themes";
    for (const auto& [name, text] : c.there) {
      // An entry such as dark/theme.toml needs its own folder made first. When a row has no
      // entries, the themes folder is left for add_in to create.
      fs::create_directories((folder / name).parent_path());
      write_file(folder / name, text);
    }
    write_file(dir / c.file, c.text);
    const auto added = themefile::add_in(folder, dir / c.file);
    ASSERT_TRUE(added) << added.error();
    EXPECT_EQ(*added, c.id);
    std::string ext = fs::path(c.file).extension().string();
    // Goes through unsigned char because tolower is undefined for negative values. The copy's
    // extension is expected in lower case, as with Dark.TOML, which becomes dark.toml.
    std::ranges::transform(ext, ext.begin(), [](unsigned char ch) { return std::tolower(ch); });
    // The copy must match the picked file byte for byte, not be written out again from the parsed
    // theme.
    EXPECT_EQ(jvr_test::read_file(folder / (std::string(c.id) + ext)), c.text);
    // One new entry and nothing else, so no temporary file may be left in the folder.
    EXPECT_EQ(names_in(folder).size(), c.there.size() + 1);
  }
}

TEST(AddedThemes, TheSameFileAgainIsTheSameTheme) {
  TempDir dir;
  const fs::path folder = dir / "themes";
  write_file(dir / "Dark.TOML", "name = \"Dark\"\n");
  ASSERT_EQ(themefile::add_in(folder, dir / "Dark.TOML"), "dark");
  // The bytes match the copy already in the folder, so its id is handed back and no dark-2 is
  // made.
  ASSERT_EQ(themefile::add_in(folder, dir / "Dark.TOML"), "dark");
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"dark.toml"});
  // Other bytes under the same name are another theme.
  write_file(dir / "Dark.TOML", "name = \"Darker\"\n");
  EXPECT_EQ(themefile::add_in(folder, dir / "Dark.TOML"), "dark-2");
}

TEST(AddedThemes, RefusedFilesLeaveNothingBehind) {
  struct Case {
    const char* what;
    const char* file;
    const char* text;
    // Compared as the end of the message, since the folder's path differs from run to run.
    std::string error;  // after the temporary folder's path and "/"
  } cases[] = {
      {"not a theme's extension", "scheme.txt", "a = 1\n",
       "scheme.txt: not a theme file (.toml, .json, .yaml, .yml)"},
      {"no extension", "scheme", "a = 1\n", "scheme: not a theme file (.toml, .json, .yaml, .yml)"},
      {"a copy that does not load is taken away again", "odd.toml", "inherits = 3\n",
       "odd: inherits names a theme"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path folder = dir / "themes";
    write_file(dir / c.file, c.text);
    const auto added = themefile::add_in(folder, dir / c.file);
    ASSERT_FALSE(added);
    EXPECT_TRUE(added.error().ends_with(c.error)) << added.error();
    // For the two rows refused by extension the folder was never made, and names_in gives an empty
    // list for it.
    EXPECT_TRUE(names_in(folder).empty());
    // Only a file that reads as a theme makes the folder.
    EXPECT_EQ(fs::exists(folder), std::string_view(c.file).ends_with(".toml"));
  }
  TempDir dir;
  // The system's reason for the failure is left open, and just the path in front is checked.
  const auto missing = themefile::add_in(dir / "themes", dir / "gone.toml");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with((dir / "gone.toml").string() + ": ")) << missing.error();
  // Picked in place of a theme, a FIFO, a device or a folder is refused as what it is.
  ASSERT_EQ(::mkfifo((dir / "fifo.toml").c_str(), 0600), 0);
  // The link is judged by what it points to, so the message speaks of a device.
  fs::create_symlink("/dev/zero", dir / "zeros.toml");
  fs::create_directory(dir / "folder.toml");
  for (const auto& [name, says] : {std::pair{"fifo.toml", "a FIFO, not a file"},
                                   {"zeros.toml", "a device, not a file"},
                                   {"folder.toml", "a folder, not a file"}}) {
    const auto refused = themefile::add_in(dir / "themes", dir / name);
    ASSERT_FALSE(refused) << name;
    EXPECT_EQ(refused.error(), (dir / name).string() + ": " + says);
  }
  // Covers all four refusals above: none of them may create the themes folder.
  EXPECT_FALSE(fs::exists(dir / "themes"));
}

}  // namespace
