// Applying the options window's confirmed settings to the running program.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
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
