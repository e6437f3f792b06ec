// The status lines of the browser integration over a fixture home folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/extension/host_runs.hpp"
#include "skerrydownloadmanager/extension/state.hpp"

namespace skerrydownloadmanager::extension {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> texts(const std::vector<Check>& lines) {
  std::vector<std::string> out;
  for (const Check& c : lines)
    out.push_back(c.text + (c.ok ? " [ok]" : " [not ok]") + (c.help ? " #" + *c.help : ""));
  return out;
}

TEST(ExtensionChecks, TheLinesFollowTheRegistrationsAndTheConnectedBrowsers) {
  const fs::path data = app::data_folder();
  jvr_test::TempDir home;
  jvr_test::ScopedEnv home_env("HOME", home.path().c_str());
  // The test program counts as installed wherever the checkout lies: its temporary folders are
  // the test's own.
  fs::create_directories(home / "tmp");
  const std::string tmp = (home / "tmp").string();
  jvr_test::ScopedEnv tmpdir("TMPDIR", tmp.c_str());
  jvr_test::ScopedEnv tmp_env("TMP", tmp.c_str());
  jvr_test::ScopedEnv temp("TEMP", tmp.c_str());
  registered_as(std::unexpected(std::string("no browser found")));
  fs::remove(data / "extension-seen");

  EXPECT_EQ(texts(checks(false)),
            (std::vector<std::string>{
                "Advanced browser integration is on [not ok] #options",
                "This is the installed copy, not a portable one [ok]",
                "The browsers can find Skerry Download Manager [not ok] #not-installed",
                "Setting it up failed: no browser found [not ok] #not-installed",
                "No browser's extension has connected yet [not ok]",
            }));

  // A manifest whose copy went away; the extension seen in two browsers, one unnamed.
  const fs::path hosts = home / ".config/chromium/NativeMessagingHosts";
  fs::create_directories(hosts);
  jvr_test::write_file(hosts / "com.skerrydownloadmanager.nmhost.json", "{}");
  jvr_test::write_file(data / "extension-seen", "Google Chrome\t1.2.3\n\t0.9\nFirefox\n");
  const auto lines = checks(true);
  EXPECT_EQ(texts(lines), (std::vector<std::string>{
                              "Advanced browser integration is on [ok]",
                              "This is the installed copy, not a portable one [ok]",
                              "The browsers are set up for a copy that is gone: [not ok] "
                              "#not-installed",
                              "Setting it up failed: no browser found [not ok] #not-installed",
                              "Google Chrome: the extension 1.2.3 connected [ok]",
                              "Your browser: the extension 0.9 connected [ok]",
                              "Firefox: the extension connected [ok]",
                          }));
  EXPECT_EQ(lines[2].detail, hosts.string());

  // A working registration never shows the failed set-up.
  const fs::path host = home / "nmhost";
  jvr_test::write_file(host, "");
  jvr_test::write_file(hosts / "com.skerrydownloadmanager.nmhost.json",
                       "{\"path\": \"" + host.string() + "\"}");
  EXPECT_EQ(texts(checks(true))[2], "The browsers can find Skerry Download Manager [ok]");
  EXPECT_EQ(texts(checks(true))[3], "Google Chrome: the extension 1.2.3 connected [ok]");
  registered_as(std::string("fine"));
  fs::remove(data / "extension-seen");
}

}  // namespace
}  // namespace skerrydownloadmanager::extension
