// theme-probe run as a real program.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "jvr_test/child.hpp"
#include "jvr_test/temp_dir.hpp"

namespace {

using jvr_test::Child;
using jvr_test::TempDir;
namespace fs = std::filesystem;

struct Run {
  std::optional<int> code;
  std::vector<std::string> lines;
};

// Output is read to its end before the wait, so a probe that prints a lot cannot block on a full
// pipe while the test waits for it to exit.
Run probe(const std::vector<std::string>& args, const Child::Options& options = {}) {
  Child child(SKERRY_THEME_PROBE, args, options);
  Run run;
  std::istringstream out(child.read_all());
  for (std::string line; std::getline(out, line);)
    run.lines.push_back(line);
  run.code = child.wait();
  return run;
}

// The machine's own look stays out: a look file that does not exist reads as nothing.
Child::Options in_data(const TempDir& dir) {
  // The two overrides are removed so that values set in the calling shell cannot alter the native
  // look.
  return {.env = {{"JVR_DATA_DIR", dir.path().string()},
                  {"JVR_PERSONALIZE_KEY", (dir.path() / "no-look.json").string()}},
          .unset_env = {"JVR_NATIVE_ACCENT", "JVR_NATIVE_CONTRAST"}};
}

// The first two cases select nothing and so check the default theme in its light and dark
// variants. The last expects eight digits: a colour that is not opaque is printed with its alpha,
// here 40.
TEST(Probe, Roles) {
  struct Case {
    std::vector<std::string> args;
    const char* colour;
  } cases[] = {
      {{"--role", "focus.ring"}, "#0d0d0d"},
      {{"--role", "focus.ring", "--dark"}, "#cccccc"},
      {{"--select", "luna", "--role", "caption"}, "#0a54e0"},
      {{"--select", "luna", "--role", "caption", "--dark"}, "#0b3fa8"},
      {{"--select", "classic", "--role", "list.marquee"}, "#3497ff40"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const auto run = probe(c.args, in_data(dir));
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.lines, std::vector<std::string>{c.colour});
  }
}

TEST(Probe, BuiltinsLoadWithoutProblems) {
  const auto run = probe({"--builtins"});
  EXPECT_EQ(run.code, 0);
  // Comparing the whole output checks the order too, and leaves no room for a problem line.
  EXPECT_EQ(run.lines, (std::vector<std::string>{"high-contrast\tHigh contrast", "metro\tMetro",
                                                 "adwaita\tAdwaita", "breeze\tBreeze", "luna\tLuna",
                                                 "aero\tAero", "aqua\tAqua", "emerald\tEmerald"}));
}

TEST(Probe, NativeUnderContrastIsHighContrastUnderItsOwnId) {
  TempDir dir;
  auto options = in_data(dir);
  const auto reference = probe({"--select", "high-contrast"}, options);
  options.env["JVR_NATIVE_CONTRAST"] = "1";
  const auto native = probe({"--select", "native"}, options);
  ASSERT_EQ(native.code, 0);
  ASSERT_EQ(reference.code, 0);
  // Makes sure there is a real dump to compare; two nearly empty outputs would otherwise agree.
  ASSERT_GT(native.lines.size(), 150u);
  EXPECT_EQ(native.lines[0], "id\tnative");
  EXPECT_EQ(native.lines[1], "name\tNative");
  EXPECT_EQ(reference.lines[0], "id\thigh-contrast");
  // The first two lines, id and name, differ by design; everything after them must be identical.
  EXPECT_EQ(std::vector<std::string>(native.lines.begin() + 2, native.lines.end()),
            std::vector<std::string>(reference.lines.begin() + 2, reference.lines.end()));

  // "true" does not switch contrast on as "1" does, so the ordinary dark window colour is
  // expected.
  options.env["JVR_NATIVE_CONTRAST"] = "true";
  const auto ignored = probe({"--select", "native", "--role", "window", "--dark"}, options);
  EXPECT_EQ(ignored.lines, std::vector<std::string>{"#393939"});
}

TEST(Probe, ThemesFolderListAndProblems) {
  TempDir dir;
  fs::create_directories(dir / "themes");
  auto run = probe({"--list"}, in_data(dir));
  EXPECT_EQ(run.code, 0);
  // The classic theme and the eight built-ins. Their third column, the file path, is empty.
  ASSERT_EQ(run.lines.size(), 9u);
  EXPECT_EQ(run.lines.front(), "classic\tClassic\t");
  EXPECT_EQ(run.lines.back(), "emerald\tEmerald\t");

  jvr_test::write_file(dir / "themes/classic.toml", "name = \"Fake\"\n");
  jvr_test::write_file(dir / "themes/night.toml",
                       "[light]\nbuttn = \"#ff0000\"\n\n[sizes]\nradius = 400.5\n");
  run = probe({"--list"}, in_data(dir));
  // Two files were added but only one line: a file called classic does not join the list or rename
  // the built-in. The night file gives no name, so its id is shown instead.
  ASSERT_EQ(run.lines.size(), 10u);
  EXPECT_EQ(run.lines.back(), "night\tnight\t" + (dir / "themes/night.toml").string());

  run = probe({"--select", "night", "--role", "button"}, in_data(dir));
  // Bad entries do not refuse a theme. Both are reported, and the button keeps its fallback colour
  // because the misspelt key never reached it.
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.lines,
            (std::vector<std::string>{"problem\tlight.buttn: not a colour role",
                                      "problem\tsizes.radius: 400.5 is not a size", "#fdfdfd"}));

  // A parent must be a theme id, not a path: x.toml does exist one folder up, yet it is refused
  // and the probe exits with 1.
  jvr_test::write_file(dir / "themes/up.toml", "inherits = \"../x\"\n");
  jvr_test::write_file(dir / "x.toml", "name = \"outside\"\n");
  run = probe({"--select", "up"}, in_data(dir));
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.lines, std::vector<std::string>{"refused\t../x: no such theme"});
  auto beside = in_data(dir);
  beside.cwd = dir / "themes";  // "../x" names no file from there, only x.toml lies above
  run = probe({"--select", "../x"}, beside);
  EXPECT_EQ(run.lines, std::vector<std::string>{"refused\t../x: no such theme"});
}

}  // namespace
