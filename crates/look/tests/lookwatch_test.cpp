// The watchers while they run: the look file and the themes folder change under them, and
// the following step makes the program follow.

#include "skerrydownloadmanager/lookwatch/lookwatch.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "environment.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/lookwatch/watched.hpp"
#include "skerrydownloadmanager/theme/apply.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/theme/update.hpp"

namespace {

namespace fs = std::filesystem;
namespace palette = skerrydownloadmanager::palette;
namespace theme = skerrydownloadmanager::theme;
namespace lookwatch = skerrydownloadmanager::lookwatch;
namespace native = skerrydownloadmanager::native;
using palette::Colour;
using palette::Role;

// Written whole and renamed over the old file, as an editor saves it.
void write_look(const std::string& json) {
  const fs::path& look = look_test::paths().look;
  jvr_test::write_file(look.string() + ".new", json);
  // Both names lie in one folder, so the rename replaces the old file in a single step and a
  // watcher reads either the old text or the new, never half of one.
  fs::rename(look.string() + ".new", look);
}

// Makes 64 hex digits: eight entries of four bytes. Red grows by one per entry, so a first colour
// of 10 60 c0 begins "1060c000", "1160c000", and the accent in entry 3 comes out as 13 60 c0.
// Tests must expect the red plus three.
std::string palette_hex(Colour first) {
  // Entries 0..7, each red, green, blue, unused; entry 3 is the accent.
  std::string out;
  // Two digits and the terminating zero that snprintf writes.
  char byte[3];
  for (int i = 0; i < 8; ++i)
    for (std::uint8_t v :
         {static_cast<std::uint8_t>(first.r + i), first.g, first.b, std::uint8_t{0}}) {
      std::snprintf(byte, sizeof byte, "%02x", v);
      out += byte;
    }
  return out;
}

// An empty slot with no time to wait gives nothing. The second wait must give 7 whether the
// publisher runs before it or during it; the five minutes are only a limit. The thread is declared
// after the slot, so it is joined before the slot goes.
TEST(Watched, TheFirstReaderWaitsForAReadingPublishedMeanwhile) {
  lookwatch::Watched<int> slot;
  EXPECT_EQ(slot.wait_first(std::chrono::milliseconds(0)), std::nullopt);
  std::jthread publisher([&] { slot.publish(7); });
  EXPECT_EQ(slot.wait_first(std::chrono::minutes(5)), 7);
}

// Publishing 1 twice leaves the generation at 1, and publishing 2 raises it to 2, which the
// snapshot returns along with the value.
TEST(Watched, OnlyADifferentReadingRaisesTheGenerationAndAClosedSlotTakesNone) {
  lookwatch::Watched<int> slot;
  EXPECT_EQ(slot.publish(1), lookwatch::Published::New);
  EXPECT_EQ(slot.publish(1), lookwatch::Published::Same);
  EXPECT_EQ(slot.generation(), 1u);
  EXPECT_EQ(slot.publish(2), lookwatch::Published::New);
  EXPECT_EQ(slot.snapshot(), std::make_pair(std::optional<int>(2), std::uint64_t{2}));
  std::jthread closer([&] { slot.close(); });
  // False means the sleep ended because the slot was closed, whether that happened before or
  // during it. It also orders the test: once it returns, the slot is closed, so the next publish
  // must be refused and the old value 2 stays readable.
  EXPECT_FALSE(slot.sleep(std::chrono::minutes(5)));
  EXPECT_EQ(slot.publish(3), lookwatch::Published::Closed);
  EXPECT_EQ(slot.get(), 2);
}

// Linux lists each thread of the process as a folder here, and its comm file holds the name
// followed by a newline. The kernel keeps at most 15 characters; the names looked for have 11, so
// they arrive uncut.
std::vector<std::string> thread_names() {
  std::vector<std::string> out;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::string name = jvr_test::read_file(task.path() / "comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    out.push_back(name);
  }
  return out;
}

TEST(Following, BothWatchersRunOnThreadsOfTheirOwnNames) {
  look_test::Window w;
  // With dark mode supported and not forced, the step reads the system look as well as the theme
  // files, so both watchers are needed.
  theme::update(w.context(), true, false);
  // A thread takes its name once it runs: the names are looked at until both are there.
  auto names = thread_names();
  // At most 1000 rounds of 10 ms, about ten seconds. Exactly one thread of each name is expected,
  // even if earlier tests used watchers with windows of their own.
  for (int tries = 0; tries < 1000 && (std::ranges::count(names, "system look") != 1 ||
                                       std::ranges::count(names, "theme files") != 1);
       ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    names = thread_names();
  }
  EXPECT_EQ(std::ranges::count(names, "system look"), 1);
  EXPECT_EQ(std::ranges::count(names, "theme files"), 1);
}

// The program reads the look on its frames: a reading that found nothing new must not ask for
// another frame, or a resting window draws twice each time it looks.
TEST(Following, ReadingAnUnchangedLookAsksTheWindowForNoFrame) {
  look_test::Window w;
  auto& ctx = w.context();
  auto step = [&] { theme::update(ctx, true, false); };
  // Each watcher asks once for its first reading.
  ASSERT_TRUE(w.until(step, [&] { return w.wakes() >= 2 && lookwatch::theme_files(ctx); }));
  // Taken only after both first readings have asked for their frame; an earlier count would blame
  // those on the loop below.
  const std::uint64_t before = w.wakes();
  for (int i = 0; i < 3; ++i) {
    step();
    (void)lookwatch::system(ctx);
    (void)lookwatch::theme_files(ctx);
  }
  EXPECT_EQ(w.wakes(), before);
}

TEST(LookOf, ValuesBecomeTheSystemLook) {
  jvr_platform::LookValues none;
  EXPECT_EQ(lookwatch::look_of(none), lookwatch::SystemLook{});

  // Only a stored 0 means dark. A missing value, 1 and an unexpected 2 all count as light.
  struct Case {
    std::optional<std::uint32_t> light;
    bool dark;
  } modes[] = {{std::nullopt, false}, {1, false}, {0, true}, {2, false}};
  for (const auto& c : modes) {
    jvr_platform::LookValues v;
    v.apps_use_light_theme = c.light;
    EXPECT_EQ(lookwatch::look_of(v).dark, c.dark);
  }

  jvr_platform::LookValues v;
  // One byte short of seven entries of four bytes, the least that gives an accent.
  v.accent_palette.assign(27, 0x40);
  EXPECT_FALSE(lookwatch::look_of(v).accent) << "a palette under 28 bytes gives no accent";
  v.accent_palette.clear();
  // Entry i is (i, 2i, 9), so each expected colour names its entry: the accent (3, 6, 9) is entry
  // 3, and the shades are entries 2, 1, 0 and then 4, 5, 6. Entry 7 goes unused.
  for (std::uint8_t i = 0; i < 8; ++i)
    v.accent_palette.insert(v.accent_palette.end(), {i, std::uint8_t(i * 2), 9, 0});
  const auto look = lookwatch::look_of(v);
  EXPECT_EQ(look.accent, Colour::rgb(3, 6, 9));
  EXPECT_EQ(look.shades, (std::array<Colour, 6>{Colour::rgb(2, 4, 9), Colour::rgb(1, 2, 9),
                                                Colour::rgb(0, 0, 9), Colour::rgb(4, 8, 9),
                                                Colour::rgb(5, 10, 9), Colour::rgb(6, 12, 9)}));
  EXPECT_FALSE(look.high_contrast);

  jvr_platform::LookValues alone;
  // Without a palette the accent is taken as it is and its six shades are computed from it.
  alone.accent = jvr_platform::Rgb{0, 120, 212};
  const auto a = lookwatch::look_of(alone);
  EXPECT_EQ(a.accent, Colour::rgb(0, 120, 212));
  EXPECT_EQ(a.shades, native::accent_shades(Colour::rgb(0, 120, 212)));

  jvr_platform::LookValues contrast;
  contrast.high_contrast = true;
  // The order matters: the third colour must come out as the highlight and the sixth as the grey
  // text.
  contrast.contrast_colours = std::array<jvr_platform::Rgb, 6>{
      {{0, 0, 0}, {255, 255, 255}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}};
  const auto hc = lookwatch::look_of(contrast).high_contrast;
  ASSERT_TRUE(hc);
  EXPECT_EQ(hc->highlight, Colour::rgb(1, 2, 3));
  EXPECT_EQ(hc->grey_text, Colour::rgb(10, 11, 12));
  contrast.contrast_colours.reset();
  EXPECT_TRUE(lookwatch::look_of(contrast).high_contrast) << "a switch without colours";
}

TEST(Following, TheLookFileTurnsTheDarkFlagWhenTheUserFollowsTheSystem) {
  // The look file is shared by the tests, so each one writes its own starting state instead of
  // relying on what the last one left.
  write_look(R"({"AppsUseLightTheme": 1})");
  look_test::Window w;
  auto& ctx = w.context();
  theme::select("classic", ctx);
  theme::apply(ctx);
  auto step = [&] { theme::update(ctx, true, false); };
  ASSERT_TRUE(w.until(step, [&] { return !lookwatch::system(ctx).dark; }));
  EXPECT_FALSE(theme::dark());

  write_look(R"({"AppsUseLightTheme": 0})");
  ASSERT_TRUE(w.until(step, [] { return theme::dark(); }));
  EXPECT_EQ(ctx.look().preference, tk::ThemePreference::Dark);
  // The fill shows that the toolkit draws with the dark set of visuals, not merely that the flag
  // turned.
  EXPECT_EQ(ctx.look().visuals().window_fill.r, palette::classic().dark[Role::toolkit_window].r);

  write_look(R"({"AppsUseLightTheme": 1})");
  ASSERT_TRUE(w.until(step, [] { return !theme::dark(); }));
}

TEST(Following, AlwaysDarkStaysDarkWhateverTheSystemSays) {
  write_look(R"({"AppsUseLightTheme": 0})");
  look_test::Window w;
  auto& ctx = w.context();
  // Forced dark makes update skip the system look when it works out the flag, so the checks below
  // read it themselves.
  auto step = [&] { theme::update(ctx, false, true); };
  ASSERT_TRUE(w.until(step, [&] { return lookwatch::system(ctx).dark; }));
  EXPECT_TRUE(theme::dark());
  write_look(R"({"AppsUseLightTheme": 1})");
  ASSERT_TRUE(w.until(step, [&] { return !lookwatch::system(ctx).dark; }));
  // The light reading may have arrived between the last step and its check; one more step gives
  // update the chance to react to it.
  step();
  EXPECT_TRUE(theme::dark());
}

TEST(Following, ANewAccentMakesANewNativeThemeOnlyWhileTheNativeThemeIsCurrent) {
  write_look(R"({"AccentPalette": ")" + palette_hex(Colour::rgb(0x10, 0x60, 0xc0)) + R"("})");
  look_test::Window w;
  auto& ctx = w.context();
  auto step = [&] { theme::update(ctx, true, false); };
  ASSERT_TRUE(w.until(step, [&] { return lookwatch::system(ctx).accent.has_value(); }));
  theme::select("native", ctx);
  // Addresses serve as identity here: themes made current are never freed, and each set of a theme
  // that is no built-in gets a block of its own. A changed address therefore means a new theme was
  // set.
  const palette::Theme* first = &theme::current();
  EXPECT_EQ(first->id, "native");
  const Colour first_accent = first->light[Role::accent];

  write_look(R"({"AccentPalette": ")" + palette_hex(Colour::rgb(0xc0, 0x20, 0x20)) + R"("})");
  ASSERT_TRUE(w.until(step, [&] { return &theme::current() != first; }));
  EXPECT_EQ(theme::current().id, "native");
  EXPECT_NE(theme::current().light[Role::accent], first_accent);
  // The red is 0xc0 plus 3, since the accent is the palette's entry 3.
  EXPECT_EQ(theme::native_look()->accent, Colour::rgb(0xc3, 0x20, 0x20));

  // A theme equal to a built-in is replaced by the built-in itself in set(), which is why the last
  // check can compare addresses. The third accent reaches the system look but must leave this
  // theme alone, as its id is not "native".
  theme::select("metro", ctx);
  write_look(R"({"AccentPalette": ")" + palette_hex(Colour::rgb(0x20, 0xc0, 0x20)) + R"("})");
  ASSERT_TRUE(w.until(
      step, [&] { return lookwatch::system(ctx).accent == Colour::rgb(0x23, 0xc0, 0x20); }));
  step();
  EXPECT_EQ(&theme::current(), palette::builtin("metro"));
}

bool lists(const std::optional<std::vector<skerrydownloadmanager::themefile::Entry>>& l,
           const std::string& id) {
  // A list that was never delivered counts as one without the id.
  return l && std::ranges::any_of(*l, [&](const auto& e) { return e.id == id; });
}

TEST(Following, AThemeFileCopiedIntoTheThemesFolderJoinsTheList) {
  look_test::Window w;
  auto& ctx = w.context();
  std::optional<std::vector<skerrydownloadmanager::themefile::Entry>> list;
  auto step = [&] {
    auto f = theme::update(ctx, false, false);
    // update hands over entries only in a step that took a new snapshot; the other steps return
    // none, so the last list is kept.
    if (f.themes) list = f.themes;
  };
  ASSERT_TRUE(w.until(step, [&] { return lookwatch::theme_files(ctx).has_value(); }));
  // Filled directly because the step's memory of the list generation lasts for the whole process:
  // if an earlier test already took this generation, no step here would deliver it.
  list = lookwatch::theme_files(ctx)->entries;
  EXPECT_FALSE(lists(list, "night"));
  // The test setup makes only the data folder, so the themes folder may first appear while the
  // watcher is already running.
  fs::create_directories(look_test::paths().themes);
  jvr_test::write_file(look_test::paths().themes / "night.toml", "name = \"Night\"\n");
  ASSERT_TRUE(w.until(step, [&] { return lists(list, "night"); }));
  fs::remove(look_test::paths().themes / "night.toml");
  ASSERT_TRUE(w.until(step, [&] { return !lists(list, "night"); }));
}

// Builds a pywal file with color0 to color15: color1 as given, the others below 8 dark grey, the
// rest light grey. Without color1 the key is left out entirely, which makes the file one that
// cannot become a theme.
std::string pywal(const std::string& background, const std::string& color1,
                  bool with_color1 = true) {
  std::string colors;
  for (int i = 0; i < 16; ++i) {
    if (i == 1 && !with_color1) continue;
    // Tests the text so far rather than the index, so a skipped color1 leaves no stray comma.
    if (!colors.empty()) colors += ", ";
    colors += "\"color" + std::to_string(i) + "\": \"" +
              (i == 1  ? color1
               : i < 8 ? "#303030"
                       : "#c0c0c0") +
              "\"";
  }
  return R"({"special": {"background": ")" + background +
         R"(", "foreground": "#e0e0e0"}, "colors": {)" + colors + "}}";
}

TEST(Following, ARewrittenPywalFileRecoloursOnceAndABadOneIsReportedOnce) {
  const fs::path& file = look_test::paths().pywal;
  jvr_test::write_file(file, pywal("#101010", "#aa3030"));
  look_test::Window w;
  auto& ctx = w.context();
  auto step = [&] { theme::update(ctx, false, false); };
  theme::select("pywal", ctx);
  ASSERT_EQ(theme::current().id, "pywal");
  const palette::Theme* first = &theme::current();
  // Once the watcher runs, the rewrite below is a change it sees.
  ASSERT_TRUE(w.until(step, [] { return lookwatch::theme_files_generation() > 0; }));

  jvr_test::write_file(file, pywal("#102040", "#30aa30"));
  ASSERT_TRUE(w.until(step, [&] { return &theme::current() != first; }));
  // After a good reload the new file state is recorded as the followed one, so the same reload no
  // longer matches in later steps and is announced once.
  EXPECT_EQ(w.count_logged("theme pywal: pywal's colours changed, read again"), 1u);
  EXPECT_NE(theme::current().light[Role::field], first->light[Role::field]);
  const palette::Theme* second = &theme::current();

  // A failed reload keeps the current theme but marks the file's state as seen, so the warning is
  // not repeated until the file is written again.
  jvr_test::write_file(file, pywal("#102040", "", false));
  const std::string warning = "theme pywal: " + file.string() +
                              ": pywal's colours lack colors.color1; the theme kept until "
                              "pywal's file is written again";
  ASSERT_TRUE(w.until(step, [&] { return w.count_logged(warning) > 0; }));
  // Another change goes by; the bad file is not reported again.
  write_look(R"({"AppsUseLightTheme": 0})");
  ASSERT_TRUE(w.until(step, [&] { return lookwatch::system(ctx).dark; }));
  for (int i = 0; i < 3; ++i)
    step();
  EXPECT_EQ(w.count_logged(warning), 1u);
  // The same address shows that neither the bad file nor the later look change set another theme.
  EXPECT_EQ(&theme::current(), second);
}

}  // namespace
