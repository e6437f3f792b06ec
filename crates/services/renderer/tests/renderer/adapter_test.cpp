/*
 * Checks the driver filter that run() applies before it makes the app, and the parsers behind the
 * test variables. The filter cases build made-up driver reports, so no OpenGL context is needed.
 * Expected refusals are compared as whole sentences, so a change of wording in the filter shows up
 * here as well.
 */
#include <gtest/gtest.h>

#include "skerrydownloadmanager/renderer/run.hpp"

namespace {

namespace r = skerrydownloadmanager::renderer;

// The version is the same for both drivers in the filter test, so only the renderer name can tell
// a card from a software rasterizer.
tk::GlReport driver(std::string renderer) {
  tk::GlReport gl;
  gl.renderer = std::move(renderer);
  gl.version = "4.5 (Compatibility Profile) Mesa 22.3.6";
  gl.major = 4;
  gl.minor = 5;
  return gl;
}

// A result of none means the driver is taken; otherwise the text says which kind was wanted and
// what was found instead.
TEST(AdapterFilter, EachWayTakesItsKindOfDriver) {
  const tk::GlReport cpu = driver("llvmpipe (LLVM 15.0.6, 256 bits)");
  const tk::GlReport card = driver("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)");
  // The software mark at the end belongs to the llvmpipe report only; the expected texts for the
  // card end after the driver version.
  const std::string cpu_text =
      "[OpenGL on llvmpipe (LLVM 15.0.6, 256 bits) (driver 4.5 (Compatibility Profile) Mesa "
      "22.3.6) [software]]";
  struct Case {
    const char* name;
    r::Way way;
    // A reference, which holds because both reports are declared before the table and outlive it.
    const tk::GlReport& gl;
    r::AdapterHooks hooks;
    std::optional<std::string> refusal;
  };
  // The hooks bend the filter both ways: software_card lets llvmpipe pass as a card, while
  // no_hardware refuses a real one. The combined way is refused here with both kinds forbidden,
  // and OpenGL passes even then.
  const Case cases[] = {
      {"card on a card", r::Way::hardware, card, {}, std::nullopt},
      {"card on llvmpipe",
       r::Way::hardware,
       cpu,
       {},
       "no hardware OpenGL adapter among " + cpu_text},
      {"llvmpipe counted as a card", r::Way::hardware, cpu, {.software_card = true}, std::nullopt},
      {"no card by the hook",
       r::Way::hardware,
       card,
       {.no_hardware = true},
       "no hardware OpenGL adapter among [OpenGL on AMD Radeon RX 6600 (radeonsi, navi23, LLVM "
       "15.0.6) (driver 4.5 (Compatibility Profile) Mesa 22.3.6)]"},
      {"software on llvmpipe", r::Way::warp, cpu, {}, std::nullopt},
      {"software on a card",
       r::Way::warp,
       card,
       {},
       "no software OpenGL adapter among [OpenGL on AMD Radeon RX 6600 (radeonsi, navi23, LLVM "
       "15.0.6) (driver 4.5 (Compatibility Profile) Mesa 22.3.6)]"},
      {"no software by the hook",
       r::Way::warp,
       cpu,
       {.no_software = true},
       "no software OpenGL adapter among " + cpu_text},
      {"either on llvmpipe", r::Way::hardware_else_warp, cpu, {}, std::nullopt},
      {"either, neither allowed",
       r::Way::hardware_else_warp,
       cpu,
       {.no_hardware = true, .no_software = true},
       "no usable OpenGL adapter among " + cpu_text},
      {"the test way never starts",
       r::Way::no_adapter,
       card,
       {},
       "no (none wanted) OpenGL adapter among [OpenGL on AMD Radeon RX 6600 (radeonsi, navi23, "
       "LLVM 15.0.6) (driver 4.5 (Compatibility Profile) Mesa 22.3.6)]"},
      {"OpenGL is unchecked",
       r::Way::opengl,
       cpu,
       {.no_hardware = true, .no_software = true},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(r::refused(c.way, c.gl, c.hooks), c.refusal);
  }
}

// The word Mesa alone is not enough, since Mesa also drives real cards such as the Intel one
// below. SWRast is found inside a longer name and in mixed case.
TEST(AdapterFilter, MesasSoftwareRasterizersByName) {
  EXPECT_TRUE(r::software_renderer("llvmpipe (LLVM 15.0.6, 256 bits)"));
  EXPECT_TRUE(r::software_renderer("softpipe"));
  EXPECT_TRUE(r::software_renderer("Mesa X11 SWRast"));
  EXPECT_FALSE(r::software_renderer("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"));
  EXPECT_FALSE(r::software_renderer(""));
}

// Both parsers take the whole text or nothing, so a trailing blank or a third part makes it
// unreadable.
TEST(TestTexts, VersionsAndMillisecondsAreUnsignedDecimals) {
  using Version = std::optional<std::pair<unsigned, unsigned>>;
  struct Case {
    const char* text;
    Version version;
  };
  // The parts are whole numbers, not a decimal fraction: 10.20 gives 20 as its minor part. Each
  // part may carry a plus sign but needs a digit, and 4294967296 is 2 to the power 32, one more
  // than a 32-bit unsigned holds.
  const Case cases[] = {
      {"2.1", std::pair{2u, 1u}}, {"+3.+0", std::pair{3u, 0u}},   {"10.20", std::pair{10u, 20u}},
      {"2", std::nullopt},        {"2.", std::nullopt},           {".1", std::nullopt},
      {"2.1.0", std::nullopt},    {"-2.1", std::nullopt},         {"2.1 ", std::nullopt},
      {"+.1", std::nullopt},      {"4294967296.0", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(r::gl_version_of(c.text), c.version);
  }
  EXPECT_EQ(r::unsigned_of("+2500"), 2500u);
  EXPECT_EQ(r::unsigned_of("0"), 0u);
  // The last text is 2 to the power 64, one past the largest 64-bit value, and must be refused
  // rather than wrap to 0. A single plus sign is allowed, a second is not.
  for (const char* bad : {"", "+", "++1", "-1", "1 ", "1e3", "18446744073709551616"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(r::unsigned_of(bad), std::nullopt);
  }
}

}  // namespace
