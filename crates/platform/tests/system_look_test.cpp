// The sources of the system look: the look file's values, its wake-ups, and the desktop
// portal on a private session bus.

#include "jvr_platform/system_look.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "jvr_test/child.hpp"
#include "jvr_test/temp_dir.hpp"

namespace {

using jvr_platform::LookValues;
using jvr_platform::Rgb;
using jvr_platform::SystemLook;

// A bad value costs only itself: in the last row the three malformed colours stay absent while
// Window and WindowText are read. Two hex digits make one palette byte, so 64 letters a give 32
// bytes of 0xaa, anything longer is cut there, and an odd count such as 0a0 gives no palette.
TEST(LookFile, ValuesAreReadOneByOneAndUnreadableOnesLeftAbsent) {
  const std::string palette64(64, 'a');
  struct Case {
    const char* name;
    std::string json;
    LookValues want;
  } cases[] = {
      {"not json", "{", {}},
      {"not an object", "[0]", {}},
      {"light", R"({"AppsUseLightTheme": 1})", {1}},
      {"dark", R"({"AppsUseLightTheme": 0})", {0}},
      {"negative mode", R"({"AppsUseLightTheme": -1})", {}},
      {"text mode", R"({"AppsUseLightTheme": "0"})", {}},
      {"palette",
       R"({"AccentPalette": ")" + palette64 + R"("})",
       {std::nullopt, std::vector<std::uint8_t>(32, 0xaa)}},
      {"long palette kept to 32 bytes",
       R"({"AccentPalette": ")" + palette64 + R"(0102"})",
       {std::nullopt, std::vector<std::uint8_t>(32, 0xaa)}},
      {"short palette", R"({"AccentPalette": "0a0B0c"})", {std::nullopt, {0x0a, 0x0b, 0x0c}}},
      {"odd digits", R"({"AccentPalette": "0a0"})", {}},
      {"not hex", R"({"AccentPalette": "zz"})", {}},
      {"contrast off", R"({"HighContrast": {"On": false, "Window": "1 2 3"}})", {}},
      {"contrast on",
       R"({"HighContrast": {"On": true, "Window": "1 2 3", "WindowText": "255 255 255",
           "Hilight": "x", "HilightText": "256 0 0", "HotTrackingColor": "4 5 6 7"}})",
       {std::nullopt,
        {},
        std::nullopt,
        true,
        std::array<Rgb, 6>{{{1, 2, 3}, {255, 255, 255}, {}, {}, {}, {}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(jvr_platform::look_values_from_json(c.json), c.want);
  }
}

TEST(LookFile, ARewriteARenameOverItAndARemovalWakeTheWait) {
  jvr_test::TempDir dir;
  const auto path = dir / "look.json";
  jvr_test::write_file(path, R"({"AppsUseLightTheme": 1})");
  auto source = SystemLook::file(path);
  EXPECT_EQ(source->read().apps_use_light_theme, 1u);

  // Reads before it waits, so a change already made is seen, and reads again after each wake,
  // since a wake does not promise the wanted value. The deadline is looked at only between waits,
  // so a failing call can take about two minutes.
  auto until = [&](auto done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done(source->read())) {
      if (std::chrono::steady_clock::now() > end) return false;
      source->wait(std::chrono::minutes(1));
    }
    return true;
  };
  std::jthread writer([&] { jvr_test::write_file(path, R"({"AppsUseLightTheme": 0})"); });
  EXPECT_TRUE(until([](const LookValues& v) { return v.apps_use_light_theme == 0u; }));
  // The new value can be seen before the writer has finished with the file; joining here keeps its
  // last steps from mixing with the rename below.
  writer.join();

  // After the rename the path names a different file, so a watch on the old file alone would not
  // notice later changes. The palette has 3 bytes, which tells this content from the one before.
  jvr_test::write_file(dir / "next.json", R"({"AccentPalette": "00ff00"})");
  std::filesystem::rename(dir / "next.json", path);
  EXPECT_TRUE(until([](const LookValues& v) { return v.accent_palette.size() == 3; }));
  // A removed file must read as no values, not as the last ones seen.
  std::filesystem::remove(path);
  EXPECT_TRUE(until([](const LookValues& v) { return v == LookValues{}; }));
}

// An interrupt lasts: the first wait ends whether it comes before or during it, and the second
// wait, begun after it, must return as well. With limits of an hour, a lost interrupt shows as a
// test that hangs.
TEST(LookFile, InterruptEndsTheWaitNowAndLater) {
  jvr_test::TempDir dir;
  // No look.json is ever written here, so the file source has to wait, and be woken, without its
  // file.
  std::unique_ptr<SystemLook> sources[] = {SystemLook::file(dir / "look.json"),
                                           SystemLook::nothing()};
  for (auto& source : sources) {
    std::jthread stopper([&] { source->interrupt(); });
    source->wait(std::chrono::hours(1));
    stopper.join();
    source->wait(std::chrono::hours(1));
  }
}

// A value of spaces and tabs alone counts as unset and is not taken for a path.
TEST(PersonalizeKey, BlankMeansUnset) {
  struct Case {
    const char* value;
    std::optional<std::string> want;
  } cases[] = {{nullptr, std::nullopt},
               {"", std::nullopt},
               {" \t", std::nullopt},
               {"/tmp/look.json", "/tmp/look.json"}};
  for (const auto& c : cases) {
    jvr_test::ScopedEnv env("JVR_PERSONALIZE_KEY", c.value);
    EXPECT_EQ(jvr_platform::personalize_key(), c.want);
  }
}

// A private session bus with the stand-in portal on it.
class Portal : public ::testing::Test {
 protected:
  // The order matters: the bus must give its address, and the address must be in the environment,
  // before the portal starts and looks for its bus. The ready line keeps a test from asking the
  // portal too early.
  void SetUp() override {
    // With --nofork the daemon stays the process started here, and --print-address puts the
    // address on its output for read_line.
    bus_.emplace("/usr/bin/dbus-daemon",
                 std::vector<std::string>{"--session", "--nofork", "--print-address"});
    const auto address = bus_->read_line(std::chrono::seconds(30));
    ASSERT_TRUE(address) << "dbus-daemon gave no address";
    env_.emplace("DBUS_SESSION_BUS_ADDRESS", address->c_str());
    portal_.emplace("/usr/bin/python3", std::vector<std::string>{JVR_STAND_IN_PORTAL});
    ASSERT_EQ(portal_->read_line(std::chrono::seconds(60)), "ready");
  }

  // Sends one setting and waits for the answer, so the portal has handled it on return: "contrast
  // 1" is answered by "changed contrast".
  void change(const std::string& line) {
    portal_->write_input(line + "\n");
    ASSERT_EQ(portal_->read_line(std::chrono::seconds(60)),
              "changed " + line.substr(0, line.find(' ')));
  }

  // Members are destroyed in reverse order, so the portal ends first, then the address variable is
  // put back, and the bus goes last.
  std::optional<jvr_test::Child> bus_;
  std::optional<jvr_test::ScopedEnv> env_;
  std::optional<jvr_test::Child> portal_;
};

TEST_F(Portal, ItsAppearanceSettingsAreReadAndTheirChangeSignalWakesTheWait) {
  auto source = SystemLook::portal();
  ASSERT_TRUE(source);
  LookValues light;
  light.apps_use_light_theme = 1;
  EXPECT_EQ(source->read(), light) << "no accent chosen, no contrast";

  auto until = [&](auto done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done(source->read())) {
      if (std::chrono::steady_clock::now() > end) return false;
      source->wait(std::chrono::minutes(1));
    }
    return true;
  };
  // The signal arrives while nobody waits; the next wait still sees it.
  change("color-scheme 1");
  EXPECT_TRUE(until([](const LookValues& v) { return v.apps_use_light_theme == 0u; }));
  // The portal gives each part from 0 to 1, scaled here to 255: 0.5 becomes 127.5 and is rounded
  // up to 128.
  change("accent-color 0,0.5,1");
  EXPECT_TRUE(until([](const LookValues& v) { return v.accent == Rgb{0, 128, 255}; }));
  change("contrast 1");
  EXPECT_TRUE(until([](const LookValues& v) { return v.high_contrast; }));
  EXPECT_FALSE(source->read().contrast_colours) << "the portal gives no colours of its own";
  // Scheme 1 was read as mode 0 above and scheme 2 is read as mode 1, so the portal's number
  // cannot be passed on as it is.
  change("color-scheme 2");
  EXPECT_TRUE(until([](const LookValues& v) { return v.apps_use_light_theme == 1u; }));
}

// Both variables are set because a D-Bus client without a usable address may try the bus in
// XDG_RUNTIME_DIR, and a real session could then answer. A null source is how the absence is told,
// so callers have to test for it.
TEST(PortalAbsent, NoSessionBusMeansNoPortalSource) {
  jvr_test::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  jvr_test::ScopedEnv runtime("XDG_RUNTIME_DIR", "/nonexistent");
  EXPECT_EQ(SystemLook::portal(), nullptr);
}

}  // namespace
