// Applying the options window's confirmed settings to the running program.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "jvr_test/ports.hpp"
#include "scripted_job.hpp"
#include "skerrydownloadmanager/app/apply_options.hpp"

namespace skerrydownloadmanager::app {
namespace {

TEST_F(AppTest, AppliedOptionsTakeEffectOnRunningDownloads) {
  struct Case {
    const char* what;
    bool cnl_on;
    bool limit_on;
    std::optional<std::uint64_t> limit;  // the running job's limit afterwards
    bool sites_kept;
  };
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
    a->list.settings.speed_limit_on = !c.limit_on;
    a->links.list_dirty = false;

    settings::Settings merged = a->list.settings;
    merged.speed_limit_on = c.limit_on;
    merged.speed_limit_kb = 30;
    merged.cnl_on = c.cnl_on;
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
  auto runtime = std::make_shared<jvr_engine::rt::Runtime>(2, 1);
  auto a = make({}, runtime);
  ASSERT_TRUE(a->work.remote);
  EXPECT_EQ(a->work.remote->generation(), 1u);
  EXPECT_TRUE(std::holds_alternative<jvr_remote::status::Off>(a->work.remote->status()));

  settings::Settings merged = a->list.settings;
  merged.speed_limit_kb = 77;
  apply_options(*a, merged);
  EXPECT_EQ(a->work.remote->generation(), 1u);

  merged.remote_on = true;
  merged.remote_listen = "127.0.0.1";
  merged.remote_port = jvr_test::free_loopback_port();
  apply_options(*a, merged);
  EXPECT_EQ(a->work.remote->generation(), 2u);
  EXPECT_EQ(
      a->work.remote->urls(),
      std::vector<std::string>{"https://127.0.0.1:" + std::to_string(merged.remote_port) + "/"});
  apply_options(*a, merged);
  EXPECT_EQ(a->work.remote->generation(), 2u);
  a.reset();
}

}  // namespace
}  // namespace skerrydownloadmanager::app
