// The crash report window's words and the OpenGL freeze attribution.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/crashui/report_window.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/renderer/choice.hpp"
#include "skerrydownloadmanager/renderer/gl_froze.hpp"

namespace {

namespace sdm = skerrydownloadmanager;
using jvr_crash::protocol::Kind;

// Each row fixes one mix of kind, `alive` and `answered`. In these rows `answered` changes the
// words for a live freeze, and `alive` separates a panic the program survived from one that ended
// it. A crash reads as closed even with `alive` true.
TEST(CrashReportWords, TheHeadingFollowsTheKindTheProgramsLifeAndItsAnswer) {
  struct Case {
    Kind kind;
    bool alive;
    bool answered;
    const char* heading;
  };
  const Case cases[] = {
      {Kind::Freeze, true, false, "Skerry Download Manager stopped responding"},
      {Kind::Freeze, true, true, "Skerry Download Manager stopped responding for a while"},
      {Kind::Freeze, false, false, "Skerry Download Manager stopped responding"},
      {Kind::Panic, true, false, "Skerry Download Manager hit an internal error"},
      {Kind::Panic, false, false, "Skerry Download Manager closed unexpectedly"},
      {Kind::Crash, true, false, "Skerry Download Manager closed unexpectedly"},
      {Kind::Crash, false, true, "Skerry Download Manager closed unexpectedly"},
  };
  // The streamed kind and flags identify the failing row, since several rows expect the same
  // heading.
  for (const Case& c : cases)
    EXPECT_EQ(sdm::crashui::heading(c.kind, c.alive, c.answered), c.heading)
        << int(c.kind) << c.alive << c.answered;
}

// full_text trims whitespace at both ends of the note, puts it under a line of its own and leaves
// a blank line before the report. A note of whitespace alone counts as empty, so the report comes
// back unchanged.
TEST(CrashReportWords, TheNoteGoesBeforeTheReportTrimmedAndOnlyWhenItSaysSomething) {
  EXPECT_EQ(sdm::crashui::full_text(" \n\t \n", "REPORT"), "REPORT");
  EXPECT_EQ(sdm::crashui::full_text("", "REPORT"), "REPORT");
  EXPECT_EQ(sdm::crashui::full_text("  tried a magnet  ", "REPORT"),
            "What I was doing:\ntried a magnet\n\nREPORT");
  // Trimming stops at the ends: the break between the two lines stays.
  EXPECT_EQ(sdm::crashui::full_text("\nline one\nline two\n", "R"),
            "What I was doing:\nline one\nline two\n\nR");
}

// One Shared gains its fields step by step and none is cleared, so each expectation shows the
// newest field outranking those set before it. From the strongest down: fetching, found,
// searching, symbols_error.
TEST(CrashReportWords, TheStatusShowsTheFirstOfProgressIssueLookUpAndSymbolError) {
  sdm::i18n::set_lang("en");
  using sdm::crashui::Shared;
  Shared none;
  EXPECT_EQ(sdm::crashui::status(none), std::nullopt);

  Shared all;
  // The sentence shown is a general one; this text does not appear in it.
  all.symbols_error = "this build publishes no symbols";
  EXPECT_EQ(sdm::crashui::status(all),
            "The symbols couldn't be fetched: some lines of the report show addresses instead of "
            "names (the developers can still read them).");
  all.searching = true;
  EXPECT_EQ(sdm::crashui::status(all), "Looking for this problem on GitHub…");
  all.found = jvr_crash::github::Found{1234, "A crash on start", "https://example.com/1234"};
  EXPECT_EQ(sdm::crashui::status(all), "Already reported as issue #1234: A crash on start");
  // 1572864 / 1048576 gives the 1.5 MB shown; a total that is not known is written as a question
  // mark.
  all.fetching = Shared::Fetching{1572864, std::nullopt};
  EXPECT_EQ(sdm::crashui::status(all),
            "Making the report readable: fetching the symbols (1.5 of ? "
            "MB)…");
  all.fetching = Shared::Fetching{0, 10485760};
  EXPECT_EQ(sdm::crashui::status(all),
            "Making the report readable: fetching the symbols (0.0 of 10.0 "
            "MB)…");
}

// The search runs from the innermost frame outwards and stops at the program's own module, so a
// driver further out is not blamed. The name comes back spelled as the frame gave it.
TEST(OpenGlFreeze, ADriverCountsOnlyAboveTheProgramsOwnCode) {
  struct Case {
    const char* name;
    std::vector<std::string> modules;  // innermost first
    // With the hook on, reaching the program's executable without meeting a driver yields
    // JVR_TEST_GL_STALL.
    bool test;
    std::optional<std::string> driver;
  };
  const std::string own = "skerrydownloadmanager";
  const Case cases[] = {
      {"nvidia above the program", {"ntdll.dll", "nvoglv64.dll", "jvr.exe"}, false, "nvoglv64.dll"},
      {"the same driver below it", {"ntdll.dll", "JVR.EXE", "nvoglv64.dll"}, false, std::nullopt},
      {"windows' own", {"OPENGL32.dll"}, false, "OPENGL32.dll"},
      {"intel", {"ig9icd64.dll"}, false, "ig9icd64.dll"},
      {"amd", {"atio6axx.dll"}, false, "atio6axx.dll"},
      {"mesa's glx", {"libc.so.6", "libGLX_mesa.so.0", own}, false, "libGLX_mesa.so.0"},
      {"a dri driver", {"iris_dri.so", own}, false, "iris_dri.so"},
      {"nvidia on linux", {"libnvidia-glcore.so.535.104"}, false, "libnvidia-glcore.so.535.104"},
      {"the program's own executable ends the search",
       {"libc.so.6", own, "libGLX_mesa.so.0"},
       false,
       std::nullopt},
      {"the test hook at the executable", {"libc.so.6", own}, true, "JVR_TEST_GL_STALL"},
      {"the test hook needs the executable", {"libc.so.6"}, true, std::nullopt},
      {"no driver at all", {"libc.so.6", "libSDL2-2.0.so.0"}, false, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sdm::renderer::gl_driver_frame(c.modules, c.test, own), c.driver) << c.name;
}

TEST(OpenGlFreeze, TheFreezeIsRecordedAsOpenGlsFailureForTheNextStart) {
  jvr_test::TempDir data;
  // gl_failure takes no folder, so its state lives outside the temporary one. Clearing here and at
  // the end keeps this test apart from others in the same process.
  sdm::renderer::clear_failures_for_tests();
  sdm::renderer::remember_gl_froze("nvoglv64.dll", 9, data.path());
  const auto failed = sdm::renderer::failed_before(sdm::renderer::Marked::opengl, data.path());
  EXPECT_EQ(failed, "the window froze for 9 s inside nvoglv64.dll as OpenGL drew");
  EXPECT_EQ(sdm::renderer::gl_failure(), sdm::renderer::Why::FrozeInDriver);
  sdm::renderer::clear_failures_for_tests();
}

}  // namespace
