// A cloud torrent's job as a list row holds it, and the release of an unlocked link.
#include <gtest/gtest.h>

#include <thread>

#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/debrid_stand_in.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/debrid/cloud.hpp"
#include "skerrydownloadmanager/debrid/release.hpp"

namespace skerrydownloadmanager::debrid {
namespace {

using namespace std::chrono_literals;
using jvr_debrid::Account;
using jvr_debrid::Credential;
using jvr_debrid::ServiceKind;
using Json = nlohmann::json;
namespace fs = std::filesystem;

class CloudRow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!jvr_test::DebridStandIn::available()) GTEST_SKIP() << "needs nginx";
    ASSERT_TRUE(stand_in.up());
    jvr_engine::download::Options options;
    options.roots = {stand_in.root_der()};
    auto made = runtime.block_on(
        jvr_debrid::Http::create(options, *jvr_debrid::Services::below(stand_in.base(), "*.test")));
    ASSERT_TRUE(made);
    http = *made;
    files.on_file("/a.mkv", jvr_test::FileResource{.body = std::string("movie")});
    files.on_file("/b.srt", jvr_test::FileResource{.body = std::string("subtitles")});
  }
  // Polls the row until the check holds.
  bool poll_until(model::Item& row, const std::function<bool()>& check) {
    // The limit only ends a test that would hang; a check that holds returns at once.
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < until) {
      row.poll();
      if (check()) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  // Declared first and so destroyed last: the client and the registry that work on it are gone
  // before it stops.
  jvr_engine::rt::Runtime runtime{2, 1};
  jvr_test::DebridStandIn stand_in;
  jvr_test::HttpServer files;
  jvr_test::TempDir dir;
  std::shared_ptr<jvr_debrid::Http> http;
  jvr_debrid::Debrid registry;
};

// Follows one torrent in two stages: first the service is still downloading, then it is done and
// the files are fetched. The row learns of each through poll() alone.
TEST_F(CloudRow, TheRowTakesTheTransferTheServicesProgressAndTheFiles) {
  registry.set_accounts({Account{Credential(Credential::Token{"tok"}), 1, ServiceKind::RealDebrid}},
                        http);
  stand_in.script({
      {"POST /realdebrid/rest/1.0/torrents/addMagnet",
       {{"status", 201}, {"body", {{"id", "ABC"}}}}},
      {"GET /realdebrid/rest/1.0/torrents/info/ABC",
       {{"body", {{"status", "downloading"}, {"progress", 37}}}}},
  });
  jvr_debrid::torrents::Order order;
  order.url = *jvr_engine::url::Url::parse("magnet:?xt=urn:btih:abc&dn=Show");
  order.folder = dir.path();
  // Short, so that the job soon sees the answers scripted later in the test.
  order.interval = 10ms;
  order.account = 1;
  model::Item row;
  row.url = order.url;
  // Made without a transfer id; the row has to take that from the running job.
  row.remote = model::RemoteSpec{.account = 1, .folder = dir.path()};
  row.live = std::make_shared<model::Live>(
      model::Job(model::Job::Remote{std::make_shared<Cloud>(
          jvr_debrid::torrents::RemoteTorrent::start(runtime.executor(), registry, order))}),
      0);
  // Waits for both, as the id and the service's progress need not reach the row in the same poll.
  ASSERT_TRUE(poll_until(row, [&] { return row.remote->transfer && row.at_service(); }));
  EXPECT_EQ(row.remote->transfer, "ABC");
  EXPECT_NE(row.at_service()->find("Real-Debrid"), std::string::npos) << *row.at_service();

  // Replaces the info answer, so the job's next question finds the torrent done. The links follow
  // the order of the selected files, and the two unrestrict answers come in that order. The sizes
  // 5 and 9 are the lengths of "movie" and "subtitles".
  stand_in.script({
      {"GET /realdebrid/rest/1.0/torrents/info/ABC",
       {{"body",
         {{"filename", "Show"},
          {"status", "downloaded"},
          {"files",
           {{{"path", "/Show/a.mkv"}, {"bytes", 5}, {"selected", 1}},
            {{"path", "/Show/b.srt"}, {"bytes", 9}, {"selected", 1}}}},
          {"links", {"https://rd.test/1", "https://rd.test/2"}}}}}},
      {"POST /realdebrid/rest/1.0/unrestrict/link",
       Json::array({{{"body", {{"download", files.url("/a.mkv")}}}},
                    {{"body", {{"download", files.url("/b.srt")}}}}})},
      {"DELETE /realdebrid/rest/1.0/torrents/delete/ABC", {{"status", 204}, {"body", ""}}},
  });
  // The row drops its live job when the job has ended; its status and written files are final from
  // then on.
  ASSERT_TRUE(poll_until(row, [&] { return row.live == nullptr; }));
  EXPECT_EQ(row.status, model::Status::Complete) << row.error.value_or("");
  ASSERT_TRUE(row.written_files);
  // The service's paths start with a slash but land below the chosen folder: /Show/a.mkv becomes
  // Show/a.mkv inside it.
  EXPECT_EQ(*row.written_files,
            (std::vector<fs::path>{dir.path() / "Show/a.mkv", dir.path() / "Show/b.srt"}));
  // The second file's own text shows that the links weren't swapped.
  EXPECT_EQ(jvr_test::read_file(dir.path() / "Show/b.srt"), "subtitles");
}

// Each unlock tells of the web download it made; a release deletes exactly the ones it is
// handed, never another download's of the same address nor the user's own.
TEST_F(CloudRow, ReleasingDeletesOnlyTheWebDownloadsItIsHanded) {
  stand_in.script({{"GET /torbox/v1/api/webdl/hosters",
                    {{"body", {{"success", true}, {"data", {{{"domains", {"host.test"}}}}}}}}},
                   {"GET /realdebrid/rest/1.0/hosts/domains", {{"body", {"rd.test"}}}}});
  registry.set_accounts({Account{Credential(Credential::Token{"tok"}), 1, ServiceKind::TorBox},
                         Account{Credential(Credential::Token{"rd"}), 2, ServiceKind::RealDebrid}},
                        http);
  // Needed before unlocker_for() below: the fetched lists tell the registry that TorBox takes
  // host.test.
  ASSERT_TRUE(runtime.block_on(registry.refresh_hosts()));
  const auto address = *jvr_engine::url::Url::parse("https://host.test/f.bin");
  const auto made = [](int id) {
    return Json{{"success", true},
                {"data",
                 {{"id", id},
                  {"original_url", "https://host.test/f.bin"},
                  {"download_finished", true},
                  {"download_present", true},
                  {"files", {{{"id", 0}, {"name", "f.bin"}, {"size", 5}}}}}}};
  };
  // The two creations answer with different ids, 501 and 502, for the same address, so a release
  // that went by address would show up as a wrong delete.
  stand_in.script({
      {"POST /torbox/v1/api/webdl/createwebdownload",
       Json::array({{{"body", {{"success", true}, {"data", {{"webdownload_id", 501}}}}}},
                    {{"body", {{"success", true}, {"data", {{"webdownload_id", 502}}}}}}})},
      {"GET /torbox/v1/api/webdl/mylist?id=501", {{"body", made(501)}}},
      {"GET /torbox/v1/api/webdl/mylist?id=502", {{"body", made(502)}}},
      {"GET /torbox/v1/api/webdl/requestdl",
       {{"body", {{"success", true}, {"data", "https://dl.test/f.bin"}}}}},
      // The first delete fails, the second finds the item gone, then all succeed.
      {"POST /torbox/v1/api/webdl/controlwebdownload",
       Json::array({{{"body", {{"success", false}, {"error", "DATABASE_ERROR"}}}},
                    {{"body", {{"success", false}, {"error", "ITEM_NOT_FOUND"}}}},
                    {{"body", {{"success", true}}}}})},
  });
  const auto unlocker = registry.unlocker_for(address);
  ASSERT_NE(unlocker, nullptr);
  std::vector<jvr_engine::unlock::Kept> kept;
  for (int i = 0; i < 2; ++i) {
    const auto unlocked = runtime.block_on(unlocker->unlock_keeping(
        address, {}, [&](const jvr_engine::unlock::Kept& k) { kept.push_back(k); }));
    ASSERT_TRUE(unlocked) << unlocked.error().debug();
  }
  // Each entry pairs the account's id with the item's: account 1 made both 501 and 502.
  ASSERT_EQ(kept, (std::vector<jvr_engine::unlock::Kept>{{1, 501}, {1, 502}}));
  // The bodies of all delete requests so far, in order; each check below compares the whole
  // history, so an extra request fails it too.
  const auto deleted = [&] {
    std::vector<std::string> bodies;
    for (const auto& c : stand_in.calls()) {
      if (c.path.ends_with("controlwebdownload")) bodies.push_back(c.body);
    }
    return bodies;
  };
  const std::string first = R"({"operation":"delete","webdl_id":501})";
  const std::string second = R"({"operation":"delete","webdl_id":502})";
  // The scripted database error makes the release fail after a single request, with no retry of
  // its own.
  EXPECT_FALSE(runtime.block_on(registry.release({kept[0]})));
  EXPECT_EQ(deleted(), std::vector<std::string>{first});
  // An item no longer in the account counts as deleted.
  EXPECT_TRUE(runtime.block_on(registry.release({kept[0]})));
  EXPECT_EQ(deleted(), (std::vector<std::string>{first, first}));
  // Nothing goes to an account that did not make the item, or to one no longer signed in.
  EXPECT_TRUE(runtime.block_on(registry.release({{2, 502}, {9, 502}})));
  EXPECT_EQ(deleted(), (std::vector<std::string>{first, first}));
  // The program's own release() this time, which returns nothing; the third request shows that it
  // deleted 502.
  runtime.block_on(release(registry, {kept[1]}));
  EXPECT_EQ(deleted(), (std::vector<std::string>{first, first, second}));
  // Only the unlocks' own items were read, never the account's whole list.
  for (const auto& c : stand_in.calls()) {
    if (c.path == "/torbox/v1/api/webdl/mylist") {
      EXPECT_TRUE(c.query.starts_with("id=")) << c.query;
    }
  }
}

}  // namespace
}  // namespace skerrydownloadmanager::debrid
