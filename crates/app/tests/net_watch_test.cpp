// The network settings watch: downloads follow a changed DNS choice, proxy or adapter route.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "app_fixture.hpp"
#include "item_log.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_tools/commands.hpp"
#include "skerrydownloadmanager/model/job.hpp"
#include "skerrydownloadmanager/settings/network.hpp"

namespace skerrydownloadmanager::app {
namespace {

using namespace std::chrono_literals;

// Runs real downloads from a local server and changes the network settings under them, then checks
// which ones the app stops, keeps or starts again. The server sends slowly, so that a download is
// still under way when a setting changes. The app acts on a change only in tick, so each test
// alters the settings, ticks, and then looks at the rows, their logs and the list of waiting ids.
// Tests that leave a download running cancel it and tick until its live handle is gone.
constexpr std::uint64_t kSize = 3 * 1024 * 1024;

// A file served slowly until the test lets it go at full speed.
struct SlowFile {
  jvr_test::HttpServer server;
  std::atomic<bool> slow{true};
  // Atomic, like slow, because the server's handler and the test may use them on different
  // threads.
  std::atomic<int> requests{0};

  SlowFile() {
    // The handler keeps a pointer to this object, so a SlowFile has to stay where it was built for
    // as long as its server runs.
    server.on("/f.bin", [this](const jvr_test::HttpRequest& request) {
      ++requests;
      jvr_test::FileResource file;
      file.body = jvr_test::Body::pattern(kSize);
      // The same tag on each answer tells a client that resumes that the file has not changed, so
      // it may go on from the bytes it has.
      file.etag = "\"v1\"";
      // At 32 KiB a second the 3 MiB take 96 seconds over one connection, far longer than the
      // steps of a test. The flag is read for each request, so clearing it speeds up later
      // requests, not an answer already under way.
      if (slow) file.delivery.bytes_per_second = 32 * 1024;
      return jvr_test::file_response(file, request);
    });
  }
};

class NetWatchTest : public AppTest {
 protected:
  // Ticks until `done` holds, within a generous time.
  bool tick_until(App& app, const std::function<bool()>& done) {
    const auto deadline = Clock::now() + 120s;
    while (Clock::now() < deadline) {
      // The app moves on only when ticked, so the tick comes before each look at the condition. A
      // timeout returns false, and the callers assert on the result.
      app.tick(*context_);
      if (done()) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  // Returns an app whose rows are all downloading, one for each path, with ids counting from 1.
  // Every row fetches the same address, and origin must outlive the app's downloads.
  std::unique_ptr<App> running(SlowFile& origin, const std::vector<fs::path>& dests) {
    store::Loaded loaded;
    for (std::size_t i = 0; i < dests.size(); ++i) {
      loaded.items.push_back(model::Item::make(
          i + 1, *jvr_engine::url::Url::parse(origin.server.url("/f.bin")), dests[i], {}));
    }
    // A runtime is passed in so that the downloads really run.
    auto a = make(std::move(loaded), std::make_shared<jvr_engine::rt::Runtime>(2));
    // Set before the starts: several connections at once would multiply the slow rate and shorten
    // the time the tests count on.
    a->list.settings.max_connections = 1;
    for (std::size_t i = 0; i < dests.size(); ++i) {
      a->start(i + 1, false);
      EXPECT_TRUE(a->list.items[i].live) << a->list.items[i].error.value_or("");
    }
    // The first tick only records what the downloads started with.
    a->tick(*context_);
    for (const auto& row : a->list.items)
      EXPECT_TRUE(row.live);
    return a;
  }
};

TEST_F(NetWatchTest, AChangedDnsChoiceRestartsARunningDownloadThatCompletesByteExact) {
  jvr_test::TempDir tmp;
  SlowFile origin;
  auto a = running(origin, {tmp / "f.bin"});
  // Waits for the first bytes, so that the change hits a transfer in progress and not one that has
  // yet to begin.
  ASSERT_TRUE(tick_until(*a, [&] { return a->list.items[0].downloaded > 0; }));

  a->list.settings.dns_mode = 1;
  a->list.settings.dns_provider = "cloudflare";
  a->tick(*context_);
  // One tick both hands the new choice to the code that resolves names and stops the download that
  // began with the old one.
  EXPECT_EQ(settings::own_dns(), a->list.settings.dns());
  EXPECT_TRUE(noted(a->list.items[0], "Stopped: the network settings changed; starting again"));

  // Started again once the stopped run has ended, and at full speed from then on.
  origin.slow = false;
  ASSERT_TRUE(tick_until(*a, [&] { return a->list.items[0].status == model::Status::Complete; }))
      << a->list.items[0].error.value_or("");
  // One request at least for the stopped run and one for the run after it.
  EXPECT_GE(origin.requests, 2);
  EXPECT_TRUE(noted(a->list.items[0], "Resumed"));
  // A restart also passes through this list, so an empty one shows that the row is no longer
  // waiting to be started.
  EXPECT_TRUE(a->frames.waiting_for_adapter.empty());
  // Checks the whole file, including the place where the second run took over from the first.
  EXPECT_EQ(jvr_test::read_file(tmp / "f.bin"), jvr_test::pattern_bytes(0, kSize));
}

TEST_F(NetWatchTest, SettingsThatDoNotChangeTheChoicesStopNothing) {
  jvr_test::TempDir tmp;
  SlowFile origin;
  auto a = running(origin, {tmp / "f.bin"});
  struct Case {
    const char* what;
    std::function<void(settings::Settings&)> change;
  };
  // The changes add up, as the settings are not put back between cases. Each alters a stored value
  // but not the DNS, proxy or adapter choice in force: a server list, for example, has no effect
  // while the DNS mode does not use it.
  const Case cases[] = {
      {"nothing", [](settings::Settings&) {}},
      {"a DNS key of an unused mode", [](settings::Settings& s) { s.dns_servers = "9.9.9.9"; }},
      {"a proxy key of an unused mode", [](settings::Settings& s) { s.proxy_host = "p.example"; }},
      {"another setting", [](settings::Settings& s) { s.speed_limit_kb = 77; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change(a->list.settings);
    a->tick(*context_);
    EXPECT_TRUE(a->list.items[0].live);
    EXPECT_TRUE(a->frames.waiting_for_adapter.empty());
  }
  // The download would otherwise go on at the slow rate. The ticks let the app take in the end of
  // the run before the test is over.
  a->list.items[0].live->job.cancel();
  ASSERT_TRUE(tick_until(*a, [&] { return !a->list.items[0].live; }));
}

TEST_F(NetWatchTest, TheTickHandsTheProxyAndCookieChoicesToTheNextHelperCommand) {
  auto a = make(store::Loaded{}, std::make_shared<jvr_engine::rt::Runtime>(2));
  // Only builds the command and returns its arguments; nothing is run, so the program need not
  // exist. The choices reach the command without being passed here, which is what the test is
  // about.
  auto next_args = [] {
    const auto command = jvr_tools::proc::ytdlp("/usr/bin/yt-dlp-none", {}, "https://a.org/v");
    EXPECT_TRUE(command.has_value());
    return command ? command->args : std::vector<std::string>{};
  };
  auto holds = [](const std::vector<std::string>& args, const std::vector<std::string>& part) {
    // Looks for the parts side by side and in order, so an option counts only if its own value
    // follows it directly. With a single part it is a plain test for presence.
    return std::ranges::search(args, part).begin() != args.end();
  };
  a->tick(*context_);
  EXPECT_FALSE(holds(next_args(), {"--proxy"}));
  EXPECT_FALSE(holds(next_args(), {"--cookies-from-browser"}));
  a->list.settings.proxy_mode = 3;
  a->list.settings.proxy_host = "127.0.0.1";
  a->list.settings.proxy_port = "3128";
  a->list.settings.proxy_https = true;
  a->list.settings.video_cookies = "firefox";
  a->tick(*context_);
  // Host and port are joined into one address with the scheme http, also with proxy_https set.
  EXPECT_TRUE(holds(next_args(), {"--proxy", "http://127.0.0.1:3128"}));
  EXPECT_TRUE(holds(next_args(), {"--cookies-from-browser", "firefox"}));
  // Host and port stay filled in; the mode alone has to take the proxy away again. What an earlier
  // tick handed over must not stick.
  a->list.settings.proxy_mode = 0;
  a->list.settings.video_cookies.clear();
  a->tick(*context_);
  EXPECT_FALSE(holds(next_args(), {"--proxy"}));
  EXPECT_FALSE(holds(next_args(), {"--cookies-from-browser"}));
}

TEST_F(NetWatchTest, AProxyChangeLeavesDownloadsThatUseTheBrowsersProxy) {
  jvr_test::TempDir tmp;
  SlowFile origin;
  auto a = running(origin, {tmp / "own.bin", tmp / "browser.bin"});
  // The second row came with the browser's proxy, which it keeps whatever the settings say.
  a->list.items[1].request.edit().proxy = "http://127.0.0.1:1";
  // Set in the same step as the new proxy, so the tick sees both: row 1 has no proxy of its own
  // and follows the settings, row 2 keeps the one in its request.
  a->list.settings.proxy_from_browser = true;
  a->list.settings.proxy_mode = 3;
  a->list.settings.proxy_host = "127.0.0.1";
  a->list.settings.proxy_port = "1";
  a->tick(*context_);
  EXPECT_TRUE(noted(a->list.items[0], "Stopped: the network settings changed; starting again"));
  EXPECT_TRUE(a->list.items[1].live);
  EXPECT_FALSE(noted(a->list.items[1], "Stopped: the network settings changed; starting again"));
  for (auto& row : a->list.items)
    if (row.live) row.live->job.cancel();
  // Row 1 is due to start again once its run has ended. Emptying the list prevents that, so that
  // both rows can come to rest and the wait can succeed.
  a->frames.waiting_for_adapter.clear();
  ASSERT_TRUE(tick_until(*a, [&] { return !a->list.items[0].live && !a->list.items[1].live; }));
}

TEST_F(NetWatchTest, AMissingAdapterStopsDownloadsUntilItIsBack) {
  jvr_test::TempDir tmp;
  SlowFile origin;
  auto a = running(origin, {tmp / "a.bin", tmp / "b.bin"});

  a->list.settings.net_adapter = "jvr-missing0";
  a->tick(*context_);
  for (const auto& row : a->list.items) {
    EXPECT_TRUE(noted(row, "Stopped: jvr-missing0 is not connected; it goes on when it is back"));
  }
  // The ids are noted at once, in row order, while the runs may still be ending.
  EXPECT_EQ(a->frames.waiting_for_adapter, (std::vector<std::uint64_t>{1, 2}));
  ASSERT_TRUE(tick_until(*a, [&] { return !a->list.items[0].live && !a->list.items[1].live; }));
  // One more tick with both runs ended and the ids still waiting, which is when a start could
  // wrongly happen.
  a->tick(*context_);
  EXPECT_FALSE(a->list.items[0].live);  // no start while the adapter is missing

  // The second download is removed meanwhile; the first starts again once the adapter is back.
  a->list.items.erase(a->list.items.begin() + 1);
  // An empty name means that no adapter is asked for, which serves here for the adapter being
  // back.
  a->list.settings.net_adapter = "";
  a->tick(*context_);
  EXPECT_TRUE(a->list.items[0].live);
  EXPECT_TRUE(a->frames.waiting_for_adapter.empty());
  a->list.items[0].live->job.cancel();
  ASSERT_TRUE(tick_until(*a, [&] { return !a->list.items[0].live; }));
}

}  // namespace
}  // namespace skerrydownloadmanager::app
