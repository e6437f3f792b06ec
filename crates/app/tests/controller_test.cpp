// The controller's starts, places, request options and removals, on an App of this process.
#include <gtest/gtest.h>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>
#include <utility>

#include "app_fixture.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "jvr_ipc/api.hpp"
#include "jvr_test/http_server.hpp"
#include "skerrydownloadmanager/app/place.hpp"
#include "skerrydownloadmanager/app/request_parts.hpp"
#include "skerrydownloadmanager/app/state_removals.hpp"
#include "skerrydownloadmanager/dialogs/file_info.hpp"
#include "skerrydownloadmanager/model/job.hpp"

namespace skerrydownloadmanager::app {
namespace {

using namespace std::chrono_literals;
using jvr_engine::url::Url;

Url url(const std::string& text) {
  return *Url::parse(text);
}

model::Item row_at(std::uint64_t id, const std::string& address, const fs::path& dest) {
  return model::Item::make(id, url(address), dest, model::Category{});
}

TEST(RequestParts, ReferrerIsWholeOnTheSameOriginElseOnlyItsOrigin) {
  struct Case {
    const char* referer;
    const char* address;
    std::optional<std::string> sent;
  };
  const Case cases[] = {
      {"https://a.example/page?x=1#top", "https://a.example/f.zip", "https://a.example/page?x=1"},
      {"https://u:p@a.example/page#top", "https://a.example/f.zip", "https://a.example/page"},
      {"https://a.example/page#top", "https://b.example/f.zip", "https://a.example/"},
      {"http://a.example:8080/p", "http://b.example/f", "http://a.example:8080/"},
      {"https://a.example/page", "http://a.example/f.zip", std::nullopt},
      {"ftp://a.example/page", "https://a.example/f.zip", std::nullopt},
      {"not an address", "https://a.example/f.zip", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.referer);
    EXPECT_EQ(sent_referrer(c.referer, url(c.address)), c.sent);
  }
}

TEST(RequestParts, ConnectionsAreClampedAndSiteExceptionsWin) {
  struct Case {
    std::uint32_t max;
    bool many;
    std::vector<std::pair<std::string, std::uint32_t>> exceptions;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {0, false, {}, 1},
      {200, false, {}, 32},
      {200, true, {}, 128},
      {8, false, {}, 8},
      {8, false, {{"a.example", 200}}, 32},
      {8, false, {{"other.example", 2}, {"a.example", 3}}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    settings::Settings s;
    s.max_connections = c.max;
    s.many_connections = c.many;
    s.conn_exceptions = c.exceptions;
    EXPECT_EQ(connections_for(s, url("https://A.example/f.zip")), c.expected);
  }
}

TEST(RequestParts, AgentsFollowTheRequestThenTheOwnAgent) {
  const std::string legacy(jvr_engine::download::kLegacyAgent);
  struct Case {
    std::optional<std::string> request;
    std::string setting;
    std::string sent;  // empty: the automatic one
    bool automatic;
    std::optional<std::string> retry;
  };
  const Case cases[] = {
      {"Browser/1", "Mine/2", "Browser/1", false, "Mine/2"},
      {"Browser/1", "", "Browser/1", false, legacy},
      {std::nullopt, " Mine/2 ", "Mine/2", false, std::nullopt},
      {std::nullopt, "   ", "", true, legacy},
      {std::nullopt, legacy, "", true, legacy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    const Agents a = agents_for(c.request, c.setting);
    EXPECT_EQ(a.sent, c.sent.empty() ? jvr_engine::agent::automatic() : c.sent);
    EXPECT_EQ(a.automatic, c.automatic);
    EXPECT_EQ(a.retry, c.retry);
  }
}

TEST_F(AppTest, RequestHeadersTakeTheRightLoginAndOnlyValidValues) {
  auto a = make();
  a->list.settings.site_logins = {{"ftp://files.example", "site", "s1"}};
  Command request;
  request.referer = "https://files.example/list";
  request.cookies = "a=1\r\nX-Evil: 1";
  request.post = "q=1";
  request.final_url = "ftp://u:p@files.example/f.zip";
  const Url address = url("ftp://u:p@files.example/f.zip");

  auto own = a->request_parts(address, model::Login{"me", "pw"}, request, false);
  EXPECT_EQ(own.headers.get("Authorization"), "Basic bWU6cHc=");
  EXPECT_FALSE(own.headers.contains("Cookie"));
  EXPECT_FALSE(own.headers.contains("Content-Type"));
  EXPECT_FALSE(own.options.browser_url.has_value());  // the same as the download address
  EXPECT_EQ(own.options.post, std::vector<std::uint8_t>({'q', '=', '1'}));

  auto site = a->request_parts(address, std::nullopt, request, false);
  EXPECT_EQ(site.headers.get("Authorization"), "Basic c2l0ZTpzMQ==");
  a->list.settings.site_logins.clear();
  auto written = a->request_parts(address, std::nullopt, request, false);
  EXPECT_EQ(written.headers.get("Authorization"), "Basic dTpw");
  auto no_password = a->request_parts(url("ftp://u@files.example/f"), std::nullopt, {}, false);
  EXPECT_FALSE(no_password.headers.contains("Authorization"));

  a->list.settings.proxy_from_browser = true;
  request.proxy = "http://127.0.0.1:3128";
  request.proxy_pac = "function FindProxyForURL(){return 'DIRECT';}";
  const auto proxy = proxy_for(a->list.settings, request);
  ASSERT_NE(proxy.get_if<jvr_engine::download::Proxy::Manual>(), nullptr);
  EXPECT_EQ(proxy.get_if<jvr_engine::download::Proxy::Manual>()->url, "http://127.0.0.1:3128");
}

TEST(Place, NumberedNamesSkipTakenPaths) {
  jvr_test::TempDir tmp;
  struct Case {
    const char* name;
    std::vector<const char*> taken;
    const char* expected;
  };
  const Case cases[] = {
      {"a.zip", {}, "a.zip"},
      {"a.zip", {"a.zip"}, "a (1).zip"},
      {"a.zip", {"a.zip", "a (1).zip"}, "a (2).zip"},
      {"readme", {"readme"}, "readme (1)"},
      {".profile", {".profile"}, ".profile (1)"},
      {"x.tar.gz", {"x.tar.gz"}, "x.tar (1).gz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<fs::path> taken;
    for (const char* t : c.taken)
      taken.insert(tmp.path() / t);
    EXPECT_EQ(place_in(tmp.path(), c.name, taken), tmp.path() / c.expected);
    EXPECT_TRUE(taken.contains(tmp.path() / c.expected));
  }
}

TEST_F(AppTest, ARowWithoutBytesGivesWayToARowThatOwnsTheFile) {
  jvr_test::TempDir tmp;
  jvr_test::write_file(tmp / "a.zip", "done");
  store::Loaded loaded;
  loaded.items = {row_at(1, "https://a.example/a.zip", tmp / "a.zip"),
                  row_at(2, "https://b.example/A.ZIP", tmp / "A.ZIP"),
                  row_at(3, "https://c.example/a.zip", tmp / "a.zip")};
  loaded.items[0].status = model::Status::Complete;
  loaded.items[1].name_from_url = true;
  loaded.items[2].downloaded = 10;  // bytes of its own: it keeps its name
  auto a = make(std::move(loaded));
  a->claim_place(2);
  a->claim_place(3);
  EXPECT_EQ(a->list.items[1].dest, tmp / "A (1).ZIP");
  EXPECT_EQ(a->list.items[1].file_name, "A (1).ZIP");
  EXPECT_TRUE(a->list.items[1].name_from_url);
  EXPECT_EQ(a->list.items[2].dest, tmp / "a.zip");

  // A finished row whose file is gone no longer holds the name.
  fs::remove(tmp / "a.zip");
  a->list.items[1].dest = tmp / "a.zip";
  a->list.items[1].file_name = "a.zip";
  a->list.items[2].downloaded = 0;
  a->claim_place(2);
  EXPECT_EQ(a->list.items[1].dest, tmp / "a.zip");
}

// The server of the start tests: one slow file and one quick one.
struct Origin {
  jvr_test::HttpServer server;
  std::string quick = std::string(200'000, 'q');
  Origin() {
    jvr_test::FileResource slow;
    slow.body = jvr_test::Body::pattern(8 * 1024 * 1024);
    slow.delivery.bytes_per_second = 8 * 1024;
    server.on_file("/slow.bin", slow);
    jvr_test::FileResource fast;
    fast.body = quick;
    server.on_file("/quick.bin", fast);
  }
};

TEST_F(AppTest, TwoRowsNeverWriteOneFile) {
  jvr_test::TempDir tmp;
  Origin origin;
  store::Loaded loaded;
  loaded.items = {row_at(1, origin.server.url("/slow.bin"), tmp / "f.bin"),
                  row_at(2, origin.server.url("/quick.bin"), tmp / "f.bin"),
                  row_at(3, origin.server.url("/quick.bin"), tmp / "f.bin")};
  loaded.items[2].status = model::Status::Stopped;
  auto a = make(std::move(loaded), std::make_shared<jvr_engine::rt::Runtime>(2));
  a->start(1, false);
  ASSERT_TRUE(a->list.items[0].live);

  a->start(2, false);  // renumbered beside the running row
  EXPECT_EQ(a->list.items[1].dest, tmp / "f (1).bin");
  a->list.items[2].downloaded = 5;  // bytes of its own, so it keeps the name
  a->start(3, false);               // and is refused while the other row writes there
  EXPECT_FALSE(a->list.items[2].live);
  EXPECT_EQ(a->list.items[2].status, model::Status::Error);
  EXPECT_EQ(a->list.items[2].dest, tmp / "f.bin");

  ASSERT_TRUE(run_ends(*a, 2));
  EXPECT_EQ(a->list.items[1].status, model::Status::Complete)
      << a->list.items[1].error.value_or("");
  EXPECT_EQ(jvr_test::read_file(tmp / "f (1).bin"), origin.quick);
  a->list.items[0].live->job.cancel();
  ASSERT_TRUE(run_ends(*a, 1));
}

TEST_F(AppTest, OnlyAStateFileOfTheRowsOwnAddressIsContinued) {
  jvr_test::TempDir tmp;
  Origin origin;
  store::Loaded loaded;
  loaded.items = {row_at(1, origin.server.url("/slow.bin"), tmp / "f.bin")};
  auto a = make(std::move(loaded), std::make_shared<jvr_engine::rt::Runtime>(2));
  a->start(1, false);
  const fs::path state = jvr_engine::state::state_path(tmp / "f.bin");
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (!(fs::exists(state) && a->list.items[0].downloaded > 0) &&
         std::chrono::steady_clock::now() < deadline) {
    a->poll();
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(fs::exists(state));
  a->list.items[0].live->job.cancel();
  ASSERT_TRUE(run_ends(*a, 1));
  ASSERT_GT(a->list.items[0].downloaded, 0u);
  ASSERT_TRUE(a->list.items[0].owns_resume_state());

  // The same place now belongs to a row of another address with bytes it thinks are its own.
  a->list.items[0].url = url(origin.server.url("/quick.bin"));
  a->start(1, false);
  ASSERT_TRUE(run_ends(*a, 1));
  EXPECT_EQ(a->list.items[0].status, model::Status::Complete)
      << a->list.items[0].error.value_or("");
  EXPECT_EQ(jvr_test::read_file(tmp / "f.bin"), origin.quick);
  EXPECT_FALSE(std::ranges::any_of(a->list.items[0].log,
                                   [](const auto& line) { return line.text == "Resumed"; }));
}

// Polls until `done` holds, within a generous time.
template <class Done>
bool polled_until(App& app, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    app.poll();
    std::this_thread::sleep_for(20ms);
  }
  return done();
}

// A worker that takes no task until it is opened: what was posted to it stays queued.
struct ClosedWorker {
  asio::thread_pool pool{1};
  std::promise<void> gate;
  bool opened = false;
  ClosedWorker() {
    asio::post(pool, [wait = gate.get_future().share()] { wait.wait(); });
  }
  ~ClosedWorker() { open(); }
  void open() {
    if (!std::exchange(opened, true)) gate.set_value();
  }
  StateRemovals::Post post() {
    return [this](std::function<void()> task) { asio::post(pool, std::move(task)); };
  }
};

TEST_F(AppTest, AFinishedRunsStateFileGoesOnceTheListHasItComplete) {
  jvr_test::TempDir tmp;
  Origin origin;
  store::Loaded loaded;
  loaded.items = {row_at(1, origin.server.url("/quick.bin"), tmp / "f.bin")};
  auto a = make(std::move(loaded), std::make_shared<jvr_engine::rt::Runtime>(2));
  a->start(1, false);
  ASSERT_TRUE(run_ends(*a, 1));
  ASSERT_EQ(a->list.items[0].status, model::Status::Complete);
  const fs::path state = jvr_engine::state::state_path(tmp / "f.bin");
  ASSERT_TRUE(polled_until(*a, [&] { return !fs::exists(state); }));
  EXPECT_EQ(saved().items.at(0).status, model::Status::Complete);
}

TEST_F(AppTest, ANewRunOfAFileKeepsItsStateFromTheEndedRunsLateRemoval) {
  jvr_test::TempDir tmp;
  Origin origin;
  ClosedWorker worker;
  store::Loaded loaded;
  loaded.items = {row_at(1, origin.server.url("/quick.bin"), tmp / "f.bin"),
                  row_at(2, origin.server.url("/slow.bin"), tmp / "f.bin")};
  loaded.items[1].status = model::Status::Stopped;
  auto a = make(std::move(loaded), std::make_shared<jvr_engine::rt::Runtime>(2));
  a->links.state_removals = StateRemovals(worker.post());
  a->start(1, false);
  ASSERT_TRUE(run_ends(*a, 1));
  ASSERT_EQ(a->list.items[0].status, model::Status::Complete);
  const fs::path state = jvr_engine::state::state_path(tmp / "f.bin");
  // The list has the end: the removal is handed to the worker, which has not run it.
  ASSERT_TRUE(polled_until(*a, [&] { return a->links.ended_states.empty(); }));
  ASSERT_TRUE(fs::exists(state));

  // The finished row goes, its file too, and a new run of the same file writes its state.
  a->remove_download(1, false);
  fs::remove(tmp / "f.bin");
  a->start(2, false);
  ASSERT_TRUE(a->list.items[0].live);
  ASSERT_EQ(a->list.items[0].dest, tmp / "f.bin");
  ASSERT_TRUE(
      polled_until(*a, [&] { return fs::exists(state) && a->list.items[0].downloaded > 0; }));

  worker.open();
  a->links.state_removals.finish();
  EXPECT_TRUE(fs::exists(state));
  a->list.items[0].live->job.cancel();
  ASSERT_TRUE(run_ends(*a, 2));
  EXPECT_TRUE(fs::exists(state));
}

TEST(StateRemovals, WhatNoWorkerReachedIsRemovedByFinish) {
  jvr_test::TempDir tmp;
  ClosedWorker worker;
  StateRemovals removals(worker.post());
  std::vector<fs::path> files = {tmp / "a.jvr.json", tmp / "b.jvr.json"};
  for (const auto& file : files)
    jvr_test::write_file(file, "{}");
  removals.remove(files);
  ASSERT_TRUE(fs::exists(files[0]));
  removals.finish();
  EXPECT_FALSE(fs::exists(files[0]));
  EXPECT_FALSE(fs::exists(files[1]));
}

TEST_F(AppTest, DeletingAFinishedFileLeavesFilesThatAreNotTheRowsOwn) {
  jvr_test::TempDir tmp;
  const fs::path trash = tmp / "xdg";
  ::setenv("XDG_DATA_HOME", trash.c_str(), 1);
  struct Case {
    const char* what;
    bool moved_away;
    bool named_by_another;
    bool both_removed;  // the other row that names it leaves in the same removal
    bool trashed;
  };
  const Case cases[] = {
      {"its own file", false, false, false, true},
      {"moved away", true, false, false, false},
      {"named by another row", false, true, false, false},
      {"named by a row that leaves with it", false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dest = tmp / (std::string(c.what) + ".bin");
    jvr_test::write_file(dest, "bytes");
    store::Loaded loaded;
    loaded.items = {row_at(1, "https://a.example/x.bin", dest)};
    loaded.items[0].status = model::Status::Complete;
    loaded.items[0].moved_away = c.moved_away;
    if (c.named_by_another) loaded.items.push_back(row_at(2, "https://b.example/x.bin", dest));
    if (c.both_removed) loaded.items[1].status = model::Status::Complete;
    auto a = make(std::move(loaded));
    a->list.queues.front().items = {1};
    if (c.both_removed) {
      a->remove_downloads({1, 2}, true);
      EXPECT_TRUE(a->list.items.empty());
    } else {
      a->remove_download(1, true);
    }
    EXPECT_EQ(std::ranges::count(a->list.items, 1u, &model::Item::id), 0);
    EXPECT_TRUE(a->list.queues.front().items.empty());
    EXPECT_EQ(fs::exists(dest), !c.trashed);
    EXPECT_EQ(fs::exists(trash / "Trash" / "files" / dest.filename()), c.trashed);
  }
  ::unsetenv("XDG_DATA_HOME");
}

TEST_F(AppTest, AutomationAddsIntoTheDownloadFoldersOnlyAndStartsTheMainQueue) {
  jvr_test::TempDir tmp;
  auto a = make();
  a->list.settings.automation_api = true;
  a->list.download_dir = DownloadDir{tmp.path(), true};
  fs::create_directories(tmp / "sub");

  Command outside;
  outside.action = "add";
  outside.url = "https://a.example/f.zip";
  outside.dir = (tmp.path().parent_path() / "elsewhere").string();
  auto refused = jvr_ipc::api::read<jvr_ipc::api::ErrorAnswer>(a->answer(outside));
  ASSERT_TRUE(refused.has_value());
  EXPECT_TRUE(a->list.items.empty());
  outside.dir = (tmp / "sub" / ".." / ".." / "elsewhere").string();
  EXPECT_TRUE(jvr_ipc::api::read<jvr_ipc::api::ErrorAnswer>(a->answer(outside)).has_value());

  Command later = outside;
  later.dir = (tmp / "sub").string();
  later.later = true;
  auto added = jvr_ipc::api::read<jvr_ipc::api::AddAnswer>(a->answer(later));
  ASSERT_TRUE(added.has_value());
  ASSERT_TRUE(added->id.has_value());
  ASSERT_EQ(a->list.items.size(), 1u);
  EXPECT_EQ(a->list.items[0].dest, tmp / "sub" / "f.zip");
  EXPECT_EQ(a->list.queues.front().items, std::vector<std::uint64_t>{*added->id});

  Command queue;
  queue.action = "start_queue";
  EXPECT_TRUE(jvr_ipc::api::read<jvr_ipc::api::ActAnswer>(a->answer(queue)).has_value());
  EXPECT_TRUE(a->list.queues.front().running);

  a->list.settings.automation_api = false;
  auto off = jvr_ipc::api::read<jvr_ipc::api::ErrorAnswer>(a->answer(later));
  ASSERT_TRUE(off.has_value());
  EXPECT_EQ(off->code, "api-off");
  EXPECT_EQ(a->list.items.size(), 1u);
}

TEST_F(AppTest, ActionsOnRowsThatDoNotRunAndListsWithoutLogins) {
  jvr_test::TempDir tmp;
  jvr_test::write_file(tmp / "done.bin", "bytes");
  store::Loaded loaded;
  loaded.items = {row_at(1, "https://a.example/done.bin", tmp / "done.bin"),
                  row_at(2, "https://a.example/queued.bin", tmp / "queued.bin")};
  loaded.items[0].status = model::Status::Complete;
  // A row read from an older list may still carry a login in its address.
  loaded.items[1].url = url("https://user:secret@a.example/queued.bin");
  auto a = make(std::move(loaded));
  a->list.settings.automation_api = true;

  Command list;
  list.query = "list";
  const std::string line = a->answer(list);
  EXPECT_EQ(line.find("secret"), std::string::npos) << line;
  EXPECT_EQ(line.find("user"), std::string::npos) << line;

  struct Case {
    const char* action;
    std::uint64_t id;
    std::optional<std::string> why;  // none: done
  };
  const Case cases[] = {
      {"pause", 2, "not running"},       {"start", 1, "complete"},
      {"pause", 9, "no such download"},  {"remove", 1, std::nullopt},
      {"remove", 1, "no such download"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + std::to_string(c.id));
    Command act;
    act.action = c.action;
    act.ids = {c.id};
    auto answer = jvr_ipc::api::read<jvr_ipc::api::ActAnswer>(a->answer(act));
    ASSERT_TRUE(answer.has_value());
    if (c.why) {
      ASSERT_EQ(answer->skipped.size(), 1u);
      EXPECT_EQ(answer->skipped[0].why, *c.why);
    } else {
      EXPECT_EQ(answer->done, std::vector<std::uint64_t>{c.id});
    }
  }
  // Removing without files leaves the finished file where it is.
  EXPECT_TRUE(fs::exists(tmp / "done.bin"));
  EXPECT_EQ(a->list.items.size(), 1u);
}

TEST_F(AppTest, DropsImportListFilesKeepLinksAndTellWhatIsUnusable) {
  jvr_test::TempDir tmp;
  jvr_test::write_file(tmp / "LINKS.TXT",
                       "see https://a.example/one.zip and\nhttps://a.example/two.zip\n");
  struct Case {
    std::vector<std::string> dropped;
    std::vector<std::string> kept;  // the addresses taken in, in order
    bool notice;
  };
  const Case cases[] = {
      {{(tmp / "LINKS.TXT").string()},
       {"https://a.example/one.zip", "https://a.example/two.zip"},
       false},
      {{(tmp / "missing.txt").string()}, {}, true},
      {{"  https://a.example/spaced.bin \n"}, {"https://a.example/spaced.bin"}, false},
      {{"https://a.example/x.bin", "gopher://a.example/y"}, {"https://a.example/x.bin"}, true},
      {{"gopher://a.example/y"}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dropped.front());
    auto a = make();
    a->dropped(c.dropped);
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (a->work.importing.pending() && std::chrono::steady_clock::now() < deadline) {
      a->poll_imports();
      std::this_thread::sleep_for(10ms);
    }
    a->poll_imports();
    // Addresses wait for the file information window, one after the other.
    std::vector<std::string> kept;
    for (const auto& row : a->list.items)
      kept.push_back(row.url.str());
    if (a->windows.file_info) kept.push_back(a->windows.file_info->url.str());
    for (const auto& [address, command] : a->list.new_urls)
      kept.push_back(address.url.str());
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(a->windows.notice.has_value(), c.notice);
  }
}

}  // namespace
}  // namespace skerrydownloadmanager::app
