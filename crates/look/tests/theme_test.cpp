// The current theme: selection, reuse of the built-ins, the per-thread cache and what the
// toolkit is handed.

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "environment.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/theme/apply.hpp"
#include "skerrydownloadmanager/theme/current.hpp"

namespace {

namespace palette = skerrydownloadmanager::palette;
namespace theme = skerrydownloadmanager::theme;
using palette::Role;
using palette::Size;

// Hands out a reference into the table instead of a copy, so the tests can compare addresses and
// tell reuse of a built-in from a copy with equal contents.
const palette::Theme& builtin(std::size_t i) {
  return palette::builtins()[i];
}

// The system's wish counts only with support: {false, false, true} stays light and {true, false,
// true} turns dark. The always flag needs no support, so {false, true, false} is dark as well.
TEST(Theme, WantedDarkFollowsTheSystemOnlyWhenAskedAndAlwaysDarkWins) {
  struct Case {
    bool support, always, system, dark;
  } cases[] = {
      {false, false, false, false}, {false, false, true, false}, {true, false, false, false},
      {true, false, true, true},    {false, true, false, true},  {true, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.support << c.always << c.system);
    EXPECT_EQ(theme::wanted(c.support, c.always, c.system), c.dark);
  }
}

// Holds in a fresh process, as ctest runs every test.
TEST(Theme, BeforeAnySelectionTheClassicLookIsCurrentAndNothingIsSelected) {
  // Compares addresses, so a copy of the classic theme would fail here even with equal contents.
  EXPECT_EQ(&theme::current(), &builtin(0));
  EXPECT_EQ(theme::selected(), "");
  EXPECT_FALSE(theme::dark());
  EXPECT_EQ(&theme::colors(), &theme::current().light);
}

// An empty id shows the classic look, yet selected() still reports the empty id. The ids that come
// twice in a row check that selecting the current theme again leads to the same record.
TEST(Theme, SelectingABuiltInUsesItsStaticRecordEveryTime) {
  look_test::Window w;
  for (const std::string id : {"", "classic", "classic", "metro", "metro", "aqua"}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(theme::select(id, w.context()).empty());
    const std::string want = id.empty() ? "classic" : id;
    EXPECT_EQ(&theme::current(), palette::builtin(want)) << theme::current().id;
    EXPECT_EQ(theme::selected(), id);
  }
  EXPECT_TRUE(w.logged().empty());
}

TEST(Theme, SetReusesAnEqualBuiltInAndKeepsAnyOtherThemeInABlockOfItsOwn) {
  for (std::size_t i = 0; i < palette::builtins().size(); ++i) {
    SCOPED_TRACE(builtin(i).id);
    // The argument is a copy with an address of its own, so current() can only point into the
    // table if set() finds the built-in by its contents.
    theme::set(palette::Theme(builtin(i)));
    EXPECT_EQ(&theme::current(), &builtin(i));

    palette::Theme changed = builtin(i);
    // One size that is off by one is enough to make the theme unequal to its built-in, so the
    // address must differ while the contents match what was set.
    changed.sizes[Size::radius] += 1;
    theme::set(changed);
    EXPECT_NE(&theme::current(), &builtin(i));
    EXPECT_EQ(theme::current(), changed);
  }
  // A size that is no number equals nothing, so it is never taken for a built-in.
  palette::Theme odd = builtin(0);
  odd.sizes[Size::border] = std::numeric_limits<float>::quiet_NaN();
  theme::set(odd);
  // Only the address is checked. Comparing contents as above would fail, since the NaN makes the
  // theme unequal even to itself.
  EXPECT_NE(&theme::current(), &builtin(0));
}

TEST(Theme, AnUnknownThemeGivesTheClassicLookOneProblemAndOneLogLine) {
  look_test::Window w;
  // Starting from metro shows that the failed selection really moves to the classic look and
  // doesn't just leave the previous theme in place.
  theme::select("metro", w.context());
  const auto problems = theme::select("nope", w.context());
  EXPECT_EQ(problems, std::vector<std::string>{"nope: no such theme"});
  EXPECT_EQ(&theme::current(), &builtin(0));
  // The id that was asked for is kept, although the theme shown is the classic one.
  EXPECT_EQ(theme::selected(), "nope");
  EXPECT_EQ(w.logged(),
            std::vector<std::string>{"theme nope: nope: no such theme; the classic look instead"});
}

TEST(Theme, AThemeFileIsReadFromTheThemesFolderWithItsProblemsLogged) {
  look_test::Window w;
  std::filesystem::create_directories(look_test::paths().themes);
  // One bad entry and one good one: the radius is text and gets reported, while the window colour
  // after it must still be taken over.
  jvr_test::write_file(
      look_test::paths().themes / "dusk.toml",
      "name = \"Dusk\"\n[sizes]\nradius = \"big\"\n[light]\nwindow = \"#203040\"\n");
  const auto problems = theme::select("dusk", w.context());
  // Stops the test on a mismatch, because problems[0] is read further down.
  ASSERT_EQ(problems, std::vector<std::string>{"sizes.radius: \"big\" is not a size"});
  // The id is the file name without its extension; the name inside the file is "Dusk" with a
  // capital.
  EXPECT_EQ(theme::current().id, "dusk");
  EXPECT_EQ(theme::current().light[Role::window], palette::Colour::rgb(0x20, 0x30, 0x40));
  EXPECT_EQ(w.logged(), std::vector<std::string>{"theme dusk: " + problems[0]});
}

// Unset, empty and undecodable values all fall back to the id passed in. The bytes 0xff and 0xfe
// never occur in UTF-8, so the last case is not text.
TEST(Theme, StartupIdTakesJvrThemeOnlyWhenItIsUsableText) {
  struct Case {
    const char* env;
    const char* want;
  } cases[] = {
      {nullptr, "metro"},
      {"", "metro"},
      {"night", "night"},
      {"\xff\xfe", "metro"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env ? c.env : "(unset)");
    jvr_test::ScopedEnv env("JVR_THEME", c.env);
    EXPECT_EQ(theme::startup_id("metro"), c.want);
  }
}

TEST(Theme, AnotherThreadSeesTheNewThemeOnItsNextCall) {
  theme::set(palette::Theme(builtin(1)));
  // The two latches fix the order: the reader's first call, then the change, then its second call.
  // Without read_once the change could come first, and seen_before would already be the second
  // theme.
  std::latch read_once(1), changed(1);
  const palette::Theme* seen_before = nullptr;
  const palette::Theme* seen_after = nullptr;
  std::jthread reader([&] {
    // This first call gives the thread something to cache, so the second one shows whether a stale
    // entry is noticed.
    seen_before = &theme::current();
    read_once.count_down();
    changed.wait();
    seen_after = &theme::current();
  });
  read_once.wait();
  theme::set(palette::Theme(builtin(2)));
  changed.count_down();
  // Joining comes before the checks because both pointers are plain variables written by the
  // reader; the join makes those writes visible here.
  reader.join();
  EXPECT_EQ(seen_before, &builtin(1));
  EXPECT_EQ(seen_after, &builtin(2));
}

// Four readers call current() while the main thread switches themes 2000 times. As only built-ins
// are set, the record found by the id must be the very object returned; any other address counts
// as a stranger.
TEST(Theme, ReadersOnManyThreadsOnlyEverSeeThemesThatWereMadeCurrent) {
  std::atomic<bool> stop = false;
  std::atomic<int> strangers = 0;
  std::vector<std::jthread> readers;
  for (int i = 0; i < 4; ++i)
    readers.emplace_back([&] {
      while (!stop) {
        const auto& t = theme::current();
        if (palette::builtin(t.id) != &t) ++strangers;
      }
    });
  for (int round = 0; round < 2000; ++round)
    theme::set(palette::Theme(builtin(round % palette::builtins().size())));
  theme::set(palette::Theme(builtin(5)));
  // Has to come before clear(), which joins the readers: their loops watch this flag and not the
  // threads' own stop tokens, so the join would otherwise never return.
  stop = true;
  readers.clear();
  EXPECT_EQ(strangers, 0);
  // This thread starts after the last change and has cached nothing, so its first call must
  // already give that theme.
  std::jthread late([&] { EXPECT_EQ(&theme::current(), &builtin(5)); });
}

TEST(Theme, TheToolkitGetsTheThemesRolesRadiiAndTooltipSizes) {
  palette::Theme t = palette::classic();
  t.light[Role::toolkit_window] = palette::Colour::rgb(1, 2, 3);
  t.light[Role::toolkit_widget] = palette::Colour::rgb(4, 5, 6);
  t.light[Role::toolkit_widget_border] = palette::Colour::rgb(7, 8, 9);
  t.light[Role::selection] = palette::Colour::rgb(10, 11, 12);
  t.dark[Role::toolkit_widget_border] = palette::kTransparent;
  // Sizes are floats, but the toolkit takes small whole numbers. 2.6 rounds to 3 on the widget
  // corners, and 900 is cut to 255 on the window corners, while popup_radius stays 0.
  t.sizes[Size::radius_toolkit] = 2.6f;
  t.sizes[Size::radius_popup] = 900;
  t.sizes[Size::tooltip_width] = 280;
  // Margins are held to the range -128 to 127: 200 becomes 127 on both sides, -300 becomes -128
  // and 4.4 rounds to 4.
  t.sizes[Size::tooltip_margin_x] = 200;
  t.sizes[Size::tooltip_margin_top] = -300;
  t.sizes[Size::tooltip_margin_bottom] = 4.4f;
  // Must come before apply(), which is given only the context and takes its values from the
  // current theme.
  theme::set(t);
  tk::Context ctx;
  theme::apply(ctx);
  const tk::Look& look = ctx.look();

  const tk::Visuals& light = look.light_visuals;
  EXPECT_EQ(light.window_fill, (tk::Colour{1, 2, 3, 255}));
  EXPECT_EQ(light.selection_fill, (tk::Colour{10, 11, 12, 255}));
  EXPECT_EQ(light.inactive.fill, (tk::Colour{4, 5, 6, 255}));
  EXPECT_EQ(light.inactive.edge, (tk::Stroke{1, {7, 8, 9, 255}}));
  EXPECT_EQ(light.hovered.radius, (tk::Corners{3, 3, 3, 3}));
  EXPECT_EQ(light.popup_radius, (tk::Corners{0, 0, 0, 0}));
  EXPECT_EQ(light.window_radius, (tk::Corners{255, 255, 255, 255}));
  // An all-zero edge role leaves the toolkit's own edge.
  EXPECT_EQ(look.dark_visuals.inactive.edge, tk::Visuals::dark_default().inactive.edge);
  // Sizes belong to the theme and not to its light or dark variant, so both styles must carry the
  // same tooltip values.
  for (const tk::Style* s : {&look.light_style, &look.dark_style}) {
    EXPECT_EQ(s->tooltip_width, 280);
    EXPECT_EQ(s->popup_margin, (tk::Margin{127, 127, -128, 4}));
  }
}

// The second case separates the two inputs: the flag is off, so the preference stays Light, but
// the light variant has dark colours, so the curve is Fuller and the window frame dark.
TEST(Theme, ModeFollowsTheFlagWhileTheCurveAndFrameFollowTheVariantsColours) {
  struct Case {
    bool light_is_dark_coloured;
    bool flag;
    tk::ThemePreference preference;
    tk::CoverageCurve curve;
    bool dark_frame;
  } cases[] = {
      {false, false, tk::ThemePreference::Light, tk::CoverageCurve::Linear, false},
      {true, false, tk::ThemePreference::Light, tk::CoverageCurve::Fuller, true},
      {false, true, tk::ThemePreference::Dark, tk::CoverageCurve::Fuller, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.light_is_dark_coloured << c.flag);
    palette::Theme t = palette::classic();
    t.light.dark = c.light_is_dark_coloured;
    t.dark.dark = true;
    theme::set(t);
    theme::DARK = c.flag;
    tk::Context ctx;
    theme::apply_mode(ctx);
    EXPECT_EQ(ctx.look().preference, c.preference);
    EXPECT_EQ(ctx.look().light_style.coverage, c.curve);
    // Both styles get the curve of the variant in use. In the first case even the dark style is
    // Linear, although the dark variant is marked dark.
    EXPECT_EQ(ctx.look().dark_style.coverage, c.curve);
    auto commands = ctx.viewport(tk::Context::root_id()).take_commands();
    // These two checks stop the test because the next line indexes the list and std::get throws on
    // another command type.
    ASSERT_EQ(commands.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<tk::cmd::WindowTheme>(commands[0]));
    EXPECT_EQ(std::get<tk::cmd::WindowTheme>(commands[0]).dark, c.dark_frame);
  }
  // The flag is global and outlives the test, so it goes back to light for tests that run later in
  // the same process.
  theme::DARK = false;
}

}  // namespace
