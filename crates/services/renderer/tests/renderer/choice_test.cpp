/*
 * Covers the decisions taken before any drawing starts: how an override is found and parsed, how
 * it combines with the setting and the known failures into a plan, and how failures are kept
 * between starts. The first tests are tables over functions that get all their input as arguments.
 * The marker tests work on files in a temporary folder and on failure state shared by the whole
 * process, which is why they use a fixture that resets it.
 */
#include "skerrydownloadmanager/renderer/choice.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "jvr_test/temp_dir.hpp"

namespace {

namespace r = skerrydownloadmanager::renderer;
using r::Api;
using r::Because;
using r::Known;
using r::Marked;
using r::Way;
using r::Why;

// The order of the ways matters as much as their choice, because run() tries them from front to
// back and stops at the first that makes the app.
TEST(RendererPlan, OrdersTheWaysByTheSettingAndTheKnownFailures) {
  struct Case {
    const char* what;
    std::optional<Api> setting;
    std::optional<std::string_view> override_text;
    // The flags say which ways have failed before; a flag left out of an initializer is false.
    Known known;
    bool test_mode;
    std::vector<Way> ways;
    // The ways that get a starting marker and a first-frame watch. In these cases the last way is
    // not among them, nor is one already known to have failed, nor the combined
    // hardware_else_warp.
    std::vector<Way> watched;
    Because because;
    // False in exactly the cases where an override is used. started() needs it to be true before
    // it remembers an old OpenGL version and starts again.
    bool from_settings;
  };
  using enum Way;
  // A known failure moves a way back rather than always dropping it. With only hardware failed,
  // OpenGL leads and hardware_else_warp follows; with OpenGL failed as well, warp leads and OpenGL
  // stays as the last resort. When all three have failed, the order is that of the hardware
  // failure again, but nothing is watched, so no watch can cause yet another start. An override
  // that cannot be used leaves the plan as if none had been given.
  const Case cases[] = {
      {"nothing known",
       std::nullopt,
       std::nullopt,
       {},
       false,
       {hardware, opengl, warp},
       {hardware, opengl},
       Because::usual,
       true},
      {"vulkan is the default order",
       Api::Vulkan,
       std::nullopt,
       {},
       false,
       {hardware, opengl, warp},
       {hardware, opengl},
       Because::usual,
       true},
      {"direct3d, OpenGL failed",
       Api::Direct3D,
       std::nullopt,
       {.opengl = true},
       false,
       {hardware, warp, opengl},
       {hardware, warp},
       Because::chosen,
       true},
      {"only hardware failed",
       std::nullopt,
       std::nullopt,
       {.hardware = true},
       false,
       {opengl, hardware_else_warp},
       {opengl},
       Because::gpu_failed_before,
       true},
      {"hardware and OpenGL failed",
       std::nullopt,
       std::nullopt,
       {.hardware = true, .opengl = true},
       false,
       {warp, opengl},
       {warp},
       Because::opengl_unfit,
       true},
      {"everything failed",
       std::nullopt,
       std::nullopt,
       {.hardware = true, .warp = true, .opengl = true},
       false,
       {opengl, hardware_else_warp},
       {},
       Because::gpu_failed_before,
       true},
      {"opengl chosen",
       Api::OpenGl,
       std::nullopt,
       {},
       false,
       {opengl, hardware_else_warp},
       {opengl},
       Because::chosen,
       true},
      {"opengl chosen, OpenGL and WARP failed",
       Api::OpenGl,
       std::nullopt,
       {.warp = true, .opengl = true},
       false,
       {opengl, hardware_else_warp},
       {},
       Because::chosen,
       true},
      {"opengl chosen, OpenGL and hardware failed",
       Api::OpenGl,
       std::nullopt,
       {.hardware = true, .opengl = true},
       false,
       {warp, opengl},
       {warp},
       Because::opengl_unfit,
       true},
      {"opengl chosen, only OpenGL failed",
       Api::OpenGl,
       std::nullopt,
       {.opengl = true},
       false,
       {hardware_else_warp, opengl},
       {},
       Because::opengl_unfit,
       true},
      {"override OpenGL in blanks",
       Api::Direct3D,
       "  OpenGL ",
       {.hardware = true},
       false,
       {opengl, hardware_else_warp},
       {},
       Because::override_,
       false},
      {"override warp",
       std::nullopt,
       "warp",
       {},
       false,
       {warp, opengl},
       {},
       Because::override_,
       false},
      {"override vulkan is not used",
       std::nullopt,
       "vulkan",
       {},
       false,
       {hardware, opengl, warp},
       {hardware, opengl},
       Because::usual,
       true},
      {"override d3d-none outside the test mode",
       std::nullopt,
       "d3d-none",
       {},
       false,
       {hardware, opengl, warp},
       {hardware, opengl},
       Because::usual,
       true},
      {"override d3d-none in the test mode",
       std::nullopt,
       "d3d-none",
       {},
       true,
       {no_adapter, opengl},
       {},
       Because::override_,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const r::Plan p = r::plan(c.setting, c.override_text, c.known, c.test_mode);
    EXPECT_EQ(p.ways, c.ways);
    EXPECT_EQ(p.watched, c.watched);
    EXPECT_EQ(p.because, c.because);
    EXPECT_EQ(p.from_settings, c.from_settings);
  }
}

// Blanks around a name and its letter case do not matter. The names ending in -none are read in
// the test mode only, and only after some prefixes: warp-none is taken there, gl-none is not.
TEST(RendererParse, NamesOfTheWays) {
  struct Case {
    std::string_view text;
    bool test_mode;
    // None means the text names no way, which plan() treats like a missing override.
    std::optional<Way> want;
  };
  const Case cases[] = {
      {"gl", false, Way::opengl},
      {" OpenGL\t", false, Way::opengl},
      {"DX12", false, Way::hardware},
      {"d3d12", false, Way::hardware},
      {"gpu", false, Way::hardware},
      {"direct3d", false, Way::hardware},
      {"Software", false, Way::warp},
      {"warp", false, Way::warp},
      {"warp-none", true, Way::no_adapter},
      {"d3d-none", false, std::nullopt},
      {"gl-none", true, std::nullopt},
      {"vulkan", false, std::nullopt},
      {"vk", true, std::nullopt},
      {"metal", false, std::nullopt},
      {"lavapipe", false, std::nullopt},
      {"vulkan-software", false, std::nullopt},
      {"", false, std::nullopt},
      {"-none", true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(r::parse(c.text, c.test_mode), c.want);
  }
}

// The command line comes before the environment, and the value comes back as it was written,
// blanks included; parse() does the trimming later.
TEST(RendererOverride, SwitchThenEnvironment) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::optional<std::string_view> env;
    std::optional<std::string> want;
  };
  // A switch with no argument after it falls through to the environment, but a switch with a blank
  // value ends the search with no override. That gives a user a way to cancel the variable for one
  // start. The switch may begin with a slash, one dash or two, and the first one wins.
  const Case cases[] = {
      {"slash switch", {"/renderer", "gl"}, "warp", "gl"},
      {"double dash, any case", {"x", "--Renderer", " warp "}, std::nullopt, " warp "},
      {"first switch counts", {"-renderer", "gl", "-renderer", "warp"}, std::nullopt, "gl"},
      {"switch last: environment", {"-renderer"}, "warp", "warp"},
      {"blank value: no override, environment unread", {"-renderer", "  "}, "warp", std::nullopt},
      {"no switch: environment", {"/updated"}, "d3d", "d3d"},
      {"blank environment", {}, " \t", std::nullopt},
      {"nothing", {}, std::nullopt, std::nullopt},
      {"a value that only looks like the switch", {"renderer-x", "gl"}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(r::overridden(c.args, c.env), c.want);
  }
}

// The first line is the reason word and the rest is the detail, trimmed at its ends but with inner
// line breaks kept.
TEST(RendererFailureFile, ReadsTheWhyWordAndTheDetail) {
  struct Case {
    Marked way;
    std::string_view text;
    r::Failure want;
  };
  // If the first line is no known word, the whole text becomes the detail and the way decides the
  // reason: TooOld for OpenGL, Other for hardware and warp. The words are case-sensitive, so
  // Lost-Twice is not recognised and stays part of the detail.
  const Case cases[] = {
      {Marked::hardware, "no-first-frame\ndrew nothing", {Why::NoFirstFrame, "drew nothing"}},
      {Marked::opengl, "  too-old \n OpenGL 2.1 \n", {Why::TooOld, "OpenGL 2.1"}},
      {Marked::opengl, "just one line", {Why::TooOld, "just one line"}},
      {Marked::hardware, "just one line", {Why::Other, "just one line"}},
      {Marked::warp, "lost-twice", {Why::LostTwice, ""}},
      {Marked::warp, "Lost-Twice\nx", {Why::Other, "Lost-Twice\nx"}},
      {Marked::hardware, "", {Why::Other, ""}},
      {Marked::opengl, "froze-in-driver\na\nb", {Why::FrozeInDriver, "a\nb"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(r::read_failure(c.way, c.text), c.want);
  }
  // What is written reads back the same.
  EXPECT_EQ(r::read_failure(Marked::hardware, r::failure_text(Why::NoAdapter, "none here")),
            (r::Failure{Why::NoAdapter, "none here"}));
}

// The remembered failures live in the process, not in the folder, so they are cleared on both
// sides of each test to keep the tests independent of their order. The folder is a member and
// therefore new for each test, as GoogleTest builds a fixture object per test.
class RendererMarkers : public testing::Test {
 protected:
  void SetUp() override { r::clear_failures_for_tests(); }
  void TearDown() override { r::clear_failures_for_tests(); }
  jvr_test::TempDir dir;
};

// A marker still present at the next start means that the earlier process never reached its first
// frame or a handled failure. failed_before() turns it into a lasting failure file, removes the
// marker and sets the failure in memory.
TEST_F(RendererMarkers, ALeftOverStartingMarkerBecomesEndedEarly) {
  jvr_test::write_file(dir / "direct3d-starting", "");
  const auto detail = r::failed_before(Marked::hardware, dir.path());
  ASSERT_TRUE(detail);
  EXPECT_EQ(*detail, "the last start with OpenGL (graphics card) ended before its first frame");
  EXPECT_FALSE(std::filesystem::exists(dir / "direct3d-starting"));
  // Only the first line is compared, since the detail follows it in the file.
  EXPECT_TRUE(jvr_test::read_file(dir / "direct3d-failed.txt").starts_with("ended-early\n"));
  EXPECT_EQ(r::gpu_failure(), Why::EndedEarly);
  // The marker counts for its own way only; warp stays without a failure.
  EXPECT_FALSE(r::failed_before(Marked::warp, dir.path()));
}

// suspect() gives the same kind of answer without converting the marker, so a later
// failed_before() can still find it.
TEST_F(RendererMarkers, TheReadOnlyFormLeavesTheFilesAlone) {
  jvr_test::write_file(dir / "opengl-starting", "");
  EXPECT_TRUE(r::suspect(Marked::opengl, dir.path()));
  EXPECT_FALSE(r::suspect(Marked::hardware, dir.path()));
  EXPECT_TRUE(std::filesystem::exists(dir / "opengl-starting"));
  EXPECT_FALSE(std::filesystem::exists(dir / "opengl-unfit.txt"));
}

// The two reasons follow opposite rules: the first graphics card reason is kept, while a later
// OpenGL reason replaces the earlier one.
TEST_F(RendererMarkers, FirstGpuFailureWinsTheLatestOpenGlOne) {
  r::set_failed(Marked::hardware, Why::NoAdapter, "a");
  r::set_failed(Marked::hardware, Why::Other, "b");
  EXPECT_EQ(r::gpu_failure(), Why::NoAdapter);
  // The detail does not follow the reason: after a and then b the reason is still NoAdapter, but
  // the detail is already b.
  EXPECT_EQ(r::failure_detail(Marked::hardware), "b");
  r::set_failed(Marked::opengl, Why::TooOld, std::nullopt);
  r::set_failed(Marked::opengl, Why::NoFirstFrame, "late");
  EXPECT_EQ(r::gl_failure(), Why::NoFirstFrame);

  r::remember_failure(Marked::opengl, Why::TooOld, "2.1", dir.path());
  EXPECT_EQ(jvr_test::read_file(dir / "opengl-unfit.txt"), "too-old\n2.1");
  // Forgetting removes the reason and the file, yet the detail stays readable in memory, as the
  // last check shows.
  r::forget_gl_failure(dir.path());
  EXPECT_EQ(r::gl_failure(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(dir / "opengl-unfit.txt"));
  EXPECT_EQ(r::failure_detail(Marked::opengl), "2.1");
}

}  // namespace
