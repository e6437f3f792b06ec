// Click'n'Load in the program: the packages sorted by the user's decisions, the question's
// count, the window raised once a minute a site, and the controller's steps around them.
#include <gtest/gtest.h>

#include <signal.h>

#include "app_fixture.hpp"
#include "headless_run.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/ports.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/app/apply_options.hpp"
#include "skerrydownloadmanager/cnl/cnl.hpp"
#include "skerrydownloadmanager/grabber/grabber.hpp"

namespace skerrydownloadmanager::cnl {
namespace {

using namespace std::chrono_literals;

jvr_cnl::Found found(std::optional<std::string> site, std::vector<std::string> links,
                     std::string name = "pack", std::vector<std::string> passwords = {}) {
  return {{std::move(name), std::move(passwords), std::move(links)}, std::move(site)};
}

std::vector<std::string> addresses(const std::vector<transfer::Imported>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows)
    out.push_back(row.url);
  return out;
}

const Clock::time_point t0 = Clock::time_point{} + 1h;

TEST(Cnl, AnAllowedSiteRaisesTheWindowOnceAMinuteAndGoesStraightToTheGrabber) {
  struct Step {
    Clock::duration at;
    std::optional<std::string> site;
    bool raised;
  };
  const std::vector<Step> steps = {
      {0s, "site.example", true},   {30s, "site.example", false}, {45s, "other.example", true},
      {59s, "site.example", false}, {60s, "site.example", true},
  };
  const Sites sites = {{"site.example", true}, {"other.example", true}};
  Cnl cnl;
  cnl.publish(sites);
  for (const Step& s : steps) {
    ASSERT_TRUE(cnl.offer(found(s.site, {"https://dl.example/a"})));
    const auto [rows, raise] = cnl.take_at(sites, t0 + s.at);
    EXPECT_EQ(raise, s.raised) << std::chrono::duration_cast<std::chrono::seconds>(s.at).count();
    EXPECT_EQ(addresses(rows), std::vector<std::string>{"https://dl.example/a"});
    EXPECT_FALSE(cnl.dialog());
  }
}

TEST(Cnl, OneQuestionASiteCountsTheLinksOfAllItsWaitingPackages) {
  Cnl cnl;
  ASSERT_TRUE(cnl.offer(found("a.example", {"https://dl.example/1", "https://dl.example/2"})));
  ASSERT_TRUE(cnl.offer(found("b.example", {"https://dl.example/b"})));
  ASSERT_TRUE(cnl.offer(found("a.example", {"https://dl.example/3"})));
  ASSERT_TRUE(cnl.offer(found("a.example", {"https://dl.example/4"})));
  auto [rows, raise] = cnl.take_at({}, t0);
  EXPECT_TRUE(rows.empty());
  EXPECT_TRUE(raise);
  EXPECT_EQ(cnl.dialog(), (SiteDialog{"a.example", 4}));

  const Answered allowed = cnl.answer(Answer::Allow);
  EXPECT_EQ(allowed.decision, (std::pair<std::string, bool>("a.example", true)));
  EXPECT_EQ(addresses(allowed.rows),
            (std::vector<std::string>{"https://dl.example/1", "https://dl.example/2",
                                      "https://dl.example/3", "https://dl.example/4"}));
  EXPECT_EQ(cnl.dialog(), (SiteDialog{"b.example", 1}));

  const Answered blocked = cnl.answer(Answer::Block);
  EXPECT_EQ(blocked.decision, (std::pair<std::string, bool>("b.example", false)));
  EXPECT_TRUE(blocked.rows.empty());
  EXPECT_FALSE(cnl.dialog());
  EXPECT_TRUE(cnl.waiting().empty());
  EXPECT_FALSE(cnl.answer(Answer::Allow).decision);
}

TEST(Cnl, NotNowAndAnUnknownSiteRecordNothing) {
  Cnl cnl;
  ASSERT_TRUE(cnl.offer(found("site.example", {"https://dl.example/a"})));
  (void)cnl.take_at({}, t0);
  const Answered later = cnl.answer(Answer::NotNow);
  EXPECT_FALSE(later.decision);
  EXPECT_TRUE(later.rows.empty());
  EXPECT_TRUE(cnl.waiting().empty());
  // The site is asked again, and so is a subdomain of an allowed site.
  ASSERT_TRUE(cnl.offer(found("site.example", {"https://dl.example/a"})));
  (void)cnl.take_at({}, t0 + 1s);
  EXPECT_EQ(cnl.dialog(), (SiteDialog{"site.example", 1}));
  (void)cnl.answer(Answer::Allow);
  const Sites sites = {{"site.example", true}};
  cnl.publish(sites);
  ASSERT_TRUE(cnl.offer(found("www.site.example", {"https://dl.example/b"})));
  ASSERT_TRUE(cnl.offer(found(std::nullopt, {"https://dl.example/c"})));
  auto [rows, raise] = cnl.take_at(sites, t0 + 2s);
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(cnl.dialog(), (SiteDialog{"www.site.example", 1}));
  (void)cnl.answer(Answer::NotNow);
  EXPECT_EQ(cnl.dialog(), (SiteDialog{std::nullopt, 1}));
  const Answered unknown = cnl.answer(Answer::Allow);
  EXPECT_FALSE(unknown.decision);
  EXPECT_EQ(addresses(unknown.rows), std::vector<std::string>{"https://dl.example/c"});
}

TEST(Cnl, ThePageIsRefusedWhenThePackageWouldBeDropped) {
  Cnl cnl;
  cnl.publish({{"bad.example", false}});
  EXPECT_FALSE(cnl.offer(found("bad.example", {"https://dl.example/a"})));
  // Twenty undecided packages fill the waiting room; a decided one still gets in.
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(cnl.offer(found("s.example", {"https://dl.example/a"})));
  EXPECT_FALSE(cnl.offer(found(std::nullopt, {"https://dl.example/a"})));
  (void)cnl.take_at({{"bad.example", false}}, t0);
  EXPECT_EQ(cnl.waiting().size(), 20u);
  EXPECT_FALSE(cnl.offer(found("new.example", {"https://dl.example/a"})));
  cnl.publish({{"good.example", true}});
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(cnl.offer(found("good.example", {"https://dl.example/a"})));
  // The inbox holds twenty between two frames.
  EXPECT_FALSE(cnl.offer(found("good.example", {"https://dl.example/a"})));
  auto [rows, raise] = cnl.take_at({{"good.example", true}}, t0);
  EXPECT_EQ(rows.size(), 20u);

  // A site blocked after its package was taken: dropped at the drain.
  Cnl late;
  ASSERT_TRUE(late.offer(found("late.example", {"https://dl.example/a"})));
  auto [none, raised] = late.take_at({{"late.example", false}}, t0);
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(late.dialog());

  // Switched off: the question and the waiting packages go.
  cnl.listen(false);
  EXPECT_FALSE(cnl.dialog());
  EXPECT_TRUE(cnl.waiting().empty());
}

TEST(Cnl, LinksCarryThePackageNameAndItsFirstPassword) {
  const auto rows = links(
      found("s", {"https://dl.example/a", "https://dl.example/b"}, "  ", {"one", "two", "three"}));
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& row : rows) {
    EXPECT_EQ(row.package, "Click'n'Load");
    EXPECT_EQ(row.password, "one");
    EXPECT_TRUE(row.click_n_load);
    EXPECT_FALSE(row.referer || row.cookie || row.user_agent || row.private_window);
  }
  EXPECT_EQ(links(found("s", {"https://dl.example/a"}, " Holiday "))[0].package, "Holiday");
  EXPECT_FALSE(links(found("s", {"https://dl.example/a"}))[0].password);
}

}  // namespace
}  // namespace skerrydownloadmanager::cnl

namespace skerrydownloadmanager::app {
namespace {

// A program's receiver on a port of the test's, posted to as a page posts.
class CnlApp : public AppTest {
 protected:
  void SetUp() override {
#ifndef JVR_TEST_HOOKS
    GTEST_SKIP() << "without the test hooks the receiver would take this computer's fixed port";
#endif
    AppTest::SetUp();
  }
  std::unique_ptr<App> start(bool on, int mode = 0) {
    store::Loaded loaded;
    loaded.settings.cnl_on = on;
    loaded.settings.cnl_sites = {{"site.example", false}, {"x.example", true}};
    auto [sender, receiver] = jvr_ipc::make_channel<Incoming>();
    sender_.emplace(sender);
    return App::make(context_, runtime_, std::move(receiver), jvr_ipc::Sink(sender, [] {}),
                     std::move(loaded), mode);
  }
  std::string post(const std::string& urls) {
    const std::string body = "urls=" + jvr_engine::url::percent_encode(urls);
    const std::string answer = jvr_test::loopback_exchange(
        port_,
        "POST /flash/add HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: https://site.example\r\n"
        "Content-Length: " +
            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    const auto at = answer.find("\r\n\r\n");
    return at == std::string::npos ? answer : answer.substr(at + 4);
  }

  std::shared_ptr<jvr_engine::rt::Runtime> runtime_ =
      std::make_shared<jvr_engine::rt::Runtime>(2, 1);
  std::uint16_t port_ = jvr_test::free_loopback_port();
  jvr_test::ScopedEnv port_env_{"JVR_TEST_CNL_PORT", std::to_string(port_).c_str()};
};

TEST_F(CnlApp, AnAllowedDecisionIsSavedAndItsLinksReachTheGrabberUnlookedUp) {
  auto app = start(true);
  ASSERT_TRUE(app->work.cnl.listening());
  // The blocked site is refused before the page is told anything.
  EXPECT_EQ(post("https://dl.example/a.zip"), "failed: not taken\r\n");
  settings::Settings merged = app->list.settings;
  merged.cnl_sites = {{"x.example", true}};
  apply_options(*app, merged);
  app->cnl_posts(*context_);  // the frame publishes the changed decisions
  EXPECT_EQ(post("https://dl.example/a.zip\nhttp://192.168.1.20/x"), "success\r\n");
  app->cnl_posts(*context_);
  ASSERT_EQ(app->work.cnl.dialog(), (cnl::SiteDialog{"site.example", 1}));
  EXPECT_FALSE(app->windows.grabber);

  app->cnl_answered(cnl::Answer::Allow);
  const cnl::Sites expected = {{"x.example", true}, {"site.example", true}};
  EXPECT_EQ(app->list.settings.cnl_sites, expected);
  ASSERT_TRUE(app->windows.grabber);
  ASSERT_EQ(app->windows.grabber->links.size(), 1u);
  const auto& link = app->windows.grabber->links[0];
  EXPECT_EQ(link.row.url, "https://dl.example/a.zip");
  EXPECT_TRUE(link.state.is<grabber::LinkState::NotLookedUp>());
  EXPECT_EQ(app->windows.grabber->source, "Click'n'Load");

  // A new decision for a site replaces its pair at the end.
  EXPECT_EQ(post("https://dl.example/b.zip"), "success\r\n");
  app->cnl_posts(*context_);
  EXPECT_EQ(app->windows.grabber->links.size(), 2u);
  app->list.settings.cnl_sites = {{"x.example", true}};
  app->cnl_posts(*context_);
  EXPECT_EQ(post("https://dl.example/c.zip"), "success\r\n");
  app->cnl_posts(*context_);
  ASSERT_TRUE(app->work.cnl.dialog());
  app->list.settings.cnl_sites = {{"site.example", true}, {"x.example", true}};
  app->cnl_answered(cnl::Answer::Block);
  EXPECT_EQ(app->list.settings.cnl_sites,
            (cnl::Sites{{"x.example", true}, {"site.example", false}}));
  EXPECT_FALSE(app->shut_down());
  EXPECT_EQ(saved().settings.cnl_sites, (cnl::Sites{{"x.example", true}, {"site.example", false}}));
}

TEST_F(CnlApp, TheOptionsSwitchTheReceiverAndATakenPortBecomesTheNotice) {
  auto app = start(false);
  EXPECT_FALSE(jvr_test::loopback_accepts(port_));
  settings::Settings merged = app->list.settings;
  merged.cnl_on = true;
  apply_options(*app, merged);
  EXPECT_TRUE(jvr_test::loopback_accepts(port_));
  // A second program cannot have the port.
  auto second = start(true);
  ASSERT_TRUE(second->windows.notice);
  EXPECT_EQ(second->windows.notice->title, "Click'n'Load");
  EXPECT_EQ(second->windows.notice->message,
            "Click'n'Load can't start: another program (JDownloader?) is using port " +
                std::to_string(port_) +
                ". Close it, then turn Click'n'Load off and on again in Options.");
  merged.cnl_on = false;
  apply_options(*app, merged);
  EXPECT_FALSE(jvr_test::loopback_accepts(port_));
}

TEST_F(CnlApp, WithoutAWindowTheReceiverNeverListens) {
  auto app = start(true, App::kNoWindow);
  EXPECT_FALSE(app->work.cnl.listening());
  apply_options(*app, app->list.settings);
  EXPECT_FALSE(app->work.cnl.listening());
  EXPECT_FALSE(jvr_test::loopback_accepts(port_));
}

TEST(CnlHeadless, TheProgramWithoutAWindowNeverListens) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  fs::create_directories(data);
  jvr_test::write_file(
      data / "downloads.json",
      R"({"version": 2, "next_id": 1, "items": [], "settings": {"cnl_on": true}})");
  const std::uint16_t port = jvr_test::free_loopback_port();
  auto options = headless_run::clean_env({{"JVR_TEST_CNL_PORT", std::to_string(port)}});
  auto program = headless_run::start({"--data", data.string()}, options);
  ASSERT_TRUE(headless_run::appears(data / "ipc.json"));
  ASSERT_TRUE(headless_run::switch_api_on(data));
  EXPECT_FALSE(jvr_test::loopback_accepts(port));
  program->kill(SIGTERM);
  EXPECT_EQ(program->wait(headless_run::kGenerous), 0);
  const std::string log = jvr_test::read_file(data / "logs" / "jvr.log");
  EXPECT_NE(log.find("stopping: the list is saved"), std::string::npos) << log;
  EXPECT_EQ(log.find("Click'n'Load listening"), std::string::npos) << log;
}

}  // namespace
}  // namespace skerrydownloadmanager::app
