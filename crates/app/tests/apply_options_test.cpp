// Applying the options window's confirmed settings to the running program.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "jvr_platform/desktop_entry.hpp"
#include "jvr_platform/run_captured.hpp"
#include "jvr_test/ports.hpp"
#include "jvr_test/temp_dir.hpp"
#include "scripted_job.hpp"
#include "skerrydownloadmanager/app/apply_options.hpp"

namespace skerrydownloadmanager::app {
namespace {

// Applies a full set of options to an App with one scripted job running, once with the limiter and
// Click'n'Load going on and once with both going off.
TEST_F(AppTest, AppliedOptionsTakeEffectOnRunningDownloads) {
  struct Case {
    const char* what;
    bool cnl_on;
    bool limit_on;
    std::optional<std::uint64_t> limit;  // the running job's limit afterwards
    bool sites_kept;
  };
  // The limit is set in KB but reaches the job in bytes: 30 becomes 30 * 1024 = 30720. With the
  // limiter off the job has no limit at all, though the 30 stays in the settings.
  const Case cases[] = {
      {"limit on, Click'n'Load on", true, true, 30 * 1024, true},
      {"limit off, Click'n'Load off", false, false, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store::Loaded loaded;
    loaded.items.push_back(item(1, "https://a.example/v"));
    auto a = make(std::move(loaded));
    auto job = run_scripted(*a, 1);
    job->helper = false;  // limited in place, not restarted
    // Starting from the opposite state makes each case a real change of the switch.
    a->list.settings.speed_limit_on = !c.limit_on;
    // Cleared so that finding it set afterwards proves that applying the options marked the list
    // for saving.
    a->links.list_dirty = false;

    settings::Settings merged = a->list.settings;
    merged.speed_limit_on = c.limit_on;
    merged.speed_limit_kb = 30;
    merged.cnl_on = c.cnl_on;
    // Both cases hand over a site; with Click'n'Load off the list comes out empty.
    merged.cnl_sites = {{"https://links.example", true}};
    apply_options(*a, merged);

    EXPECT_EQ(a->list.settings.speed_limit_kb, 30u);
    EXPECT_EQ(job->limit, c.limit);
    EXPECT_FALSE(job->cancelled);
    EXPECT_EQ(a->list.settings.cnl_sites.empty(), !c.sites_kept);
    EXPECT_TRUE(a->links.list_dirty);
  }
}

}  // namespace
}  // namespace skerrydownloadmanager::app

namespace skerrydownloadmanager::app {
namespace {

// The remote control restarts on a changed configuration only: the Options window merges its
// settings on every OK.
TEST_F(AppTest, AppliedOptionsRestartTheRemoteControlOnlyWhenItsSettingsChange) {
  // The fixture passes no runtime unless given one; the remote control checked below is built on
  // this one.
  auto runtime = std::make_shared<jvr_engine::rt::Runtime>(2, 1);
  auto a = make({}, runtime);
  ASSERT_TRUE(a->work.remote);
  // The generation tells restarts apart: it is 1 after the start and goes up when a new
  // configuration is taken.
  EXPECT_EQ(a->work.remote->generation(), 1u);
  EXPECT_TRUE(std::holds_alternative<jvr_remote::status::Off>(a->work.remote->status()));

  settings::Settings merged = a->list.settings;
  // A speed limit has no part in the remote control's configuration, so the generation must stay
  // at 1.
  merged.speed_limit_kb = 77;
  apply_options(*a, merged);
  EXPECT_EQ(a->work.remote->generation(), 1u);

  merged.remote_on = true;
  merged.remote_listen = "127.0.0.1";
  // A port found free at run time avoids a clash with whatever else listens on the machine; the
  // expected address below is built from the same number.
  merged.remote_port = jvr_test::free_loopback_port();
  apply_options(*a, merged);
  EXPECT_EQ(a->work.remote->generation(), 2u);
  EXPECT_EQ(
      a->work.remote->urls(),
      std::vector<std::string>{"https://127.0.0.1:" + std::to_string(merged.remote_port) + "/"});
  // The very same settings again, like pressing OK without a change: the generation stays at 2.
  apply_options(*a, merged);
  EXPECT_EQ(a->work.remote->generation(), 2u);
  a.reset();
}

}  // namespace
}  // namespace skerrydownloadmanager::app

namespace skerrydownloadmanager::app {
namespace {

// The Options window's start-with-the-system and handler choices reach the desktop in a
// fresh home, and turning them off takes back only what names this program.
TEST_F(AppTest, AppliedOptionsRegisterAndUnregisterWithTheDesktop) {
  using namespace std::chrono_literals;
  // The home and the XDG folders, the system-wide ones included, all point into this temporary
  // folder. Entries and defaults of the real desktop can neither sway the answers nor be changed
  // by the test.
  jvr_test::TempDir home;
  jvr_test::ScopedEnv home_env("HOME", home.path().c_str());
  jvr_test::ScopedEnv config("XDG_CONFIG_HOME", (home / ".config").c_str());
  jvr_test::ScopedEnv data("XDG_DATA_HOME", (home / ".local/share").c_str());
  jvr_test::ScopedEnv system("XDG_DATA_DIRS", (home / "system").c_str());
  jvr_test::ScopedEnv config_dirs("XDG_CONFIG_DIRS", (home / "system-config").c_str());
  // xdg-mime picks its way of working by the desktop it detects, so the session's own names must
  // not show through.
  jvr_test::ScopedEnv desktop("XDG_CURRENT_DESKTOP", nullptr);
  jvr_test::ScopedEnv session("DESKTOP_SESSION", nullptr);
  const fs::path autostart = home / ".config/autostart/SkerryDownloadManager.desktop";
  const fs::path handler = home / ".local/share/applications/skerrydownloadmanager.desktop";
  // Asks the desktop's own tool instead of reading the program's files. Its line end is kept,
  // hence the \n in the expected answers.
  auto query = [](const char* type) {
    auto out =
        jvr_platform::run_captured("/usr/bin/xdg-mime", {"query", "default", type}, 60s, 4096);
    return out ? out->out : std::string();
  };
  // The validator can print warnings and still exit with 0, so its output has to be empty as well.
  auto valid = [](const fs::path& file) {
    auto out =
        jvr_platform::run_captured("/usr/bin/desktop-file-validate", {file.string()}, 60s, 4096);
    return out && out->exit_code == 0 && out->out.empty();
  };

  auto a = make();
  settings::Settings merged = a->list.settings;
  merged.launch_on_startup = true;
  merged.torrent_handler = true;
  apply_options(*a, merged);
  ASSERT_TRUE(fs::exists(autostart));
  const auto entry = jvr_platform::desktop::read_entry(autostart);
  ASSERT_TRUE(entry);
  // The entry passes /startup as its last argument, which a start by hand needn't have.
  EXPECT_TRUE(entry->exec.ends_with(" /startup")) << entry->exec;
  EXPECT_TRUE(valid(autostart));
  EXPECT_TRUE(valid(handler));
  // One setting claims two types, magnet links and .torrent files; both are asked for because they
  // part ways below.
  EXPECT_EQ(query("x-scheme-handler/magnet"), "skerrydownloadmanager.desktop\n");
  EXPECT_EQ(query("application/x-bittorrent"), "skerrydownloadmanager.desktop\n");

  // Another program's .torrent choice stays when ours goes.
  fs::create_directories(home / ".local/share/applications");
  // The other program needs a real entry that names the type before it can be made the default for
  // it.
  jvr_test::write_file(home / ".local/share/applications/other.desktop",
                       "[Desktop Entry]\nType=Application\nName=Other\nExec=other %f\n"
                       "MimeType=application/x-bittorrent;\n");
  ASSERT_TRUE(jvr_platform::run_captured(
      "/usr/bin/xdg-mime", {"default", "other.desktop", "application/x-bittorrent"}, 60s, 4096));
  merged.launch_on_startup = false;
  merged.torrent_handler = false;
  apply_options(*a, merged);
  EXPECT_FALSE(fs::exists(autostart));
  EXPECT_FALSE(fs::exists(handler));
  // Nobody else claimed magnet links, so no default is left, while the .torrent default below
  // still names the other program.
  EXPECT_EQ(query("x-scheme-handler/magnet"), "");
  EXPECT_EQ(query("application/x-bittorrent"), "other.desktop\n");
  EXPECT_TRUE(fs::exists(home / ".local/share/applications/other.desktop"));
}

}  // namespace
}  // namespace skerrydownloadmanager::app
