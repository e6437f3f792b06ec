// Cloud torrents in the real program, headless, against the stand-in debrid service: a magnet on
// the channel becomes a cloud row whose files come from a local file server.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "headless_run.hpp"
#include "jvr_test/debrid_stand_in.hpp"
#include "jvr_test/seeders.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"

#ifdef JVR_TEST_HOOKS
namespace {

namespace fs = std::filesystem;
using namespace headless_run;
using Json = nlohmann::json;
using skerrydownloadmanager::settings::Settings;

TEST(HeadlessDebrid, AMagnetGoesToTheAccountsCloudAndItsFileComesHome) {
  if (!jvr_test::DebridStandIn::available()) GTEST_SKIP() << "needs nginx";
  jvr_test::DebridStandIn stand_in;
  ASSERT_TRUE(stand_in.up());
  jvr_test::HttpServer files;
  const std::string movie(200'000, 'm');
  files.on_file("/a.mkv", jvr_test::FileResource{.body = movie});
  stand_in.script({
      {"GET /torbox/v1/api/webdl/hosters",
       {{"body", {{"success", true}, {"data", {{{"domains", {"host.test", "127.0.0.1"}}}}}}}}},
      {"POST /torbox/v1/api/torrents/createtorrent",
       Json::array({{{"body", {{"success", true}, {"data", {{"torrent_id", 7}}}}}},
                    {{"body", {{"success", true}, {"data", {{"torrent_id", 8}}}}}}})},
      {"GET /torbox/v1/api/torrents/mylist",
       {{"body",
         {{"success", true},
          {"data",
           {{"id", 7}, {"name", "T"}, {"download_state", "downloading"}, {"progress", 0.5}}}}}}},
      {"GET /torbox/v1/api/torrents/requestdl",
       {{"body", {{"success", true}, {"data", files.url("/a.mkv")}}}}},
      {"POST /torbox/v1/api/torrents/controltorrent",
       {{"body", {{"success", true}, {"data", nullptr}}}}},
  });

  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  Settings settings = Settings::defaults();
  settings.automation_api = true;
  settings.debrid_on = true;
  settings.debrid_torrents = true;
  skerrydownloadmanager::settings::DebridAccount account;
  account.id = 1;
  account.service = jvr_debrid::ServiceKind::TorBox;
  account.secret = R"({"kind":"token","token":"tb-key"})";
  settings.debrid_accounts = {account};
  fs::create_directories(data);
  const auto bytes = store::encode(data / "downloads.json", 1, {}, std::nullopt, settings, {});
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(store::write(data / "downloads.json", *bytes));

  auto program = start({"--data", data.string(), "--downloads", (tmp / "dl").string()},
                       clean_env({{"JVR_OFFSCREEN", "1"},
                                  {"JVR_TEST_DEBRID_BASE", stand_in.base()},
                                  {"SSL_CERT_FILE", stand_in.ca_file().string()}}));
  ASSERT_TRUE(switch_api_on(data));
  // The first pass hands the account over and fetches its host list.
  ASSERT_TRUE(stand_in.wait_for_calls(1, kGenerous)) << program->read_all(1s);

  jvr_ipc::Command add;
  add.url = "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567";
  ASSERT_TRUE(jvr_ipc::send_at(data / "ipc.json", add).has_value());
  // While the service works, the row is named for want of a "dn" and knows its transfer.
  const auto working = saved_when(data, [](const store::ListFile& list) {
    return !list.items.empty() && list.items.front().remote && list.items.front().remote->transfer;
  });
  ASSERT_TRUE(working) << program->read_all(1s);
  EXPECT_EQ(working->items.front().dest.filename(), "torrent");
  EXPECT_EQ(working->items.front().remote->transfer, "7");
  stand_in.script(
      {{"GET /torbox/v1/api/torrents/mylist",
        {{"body",
          {{"success", true},
           {"data",
            {{"id", 7},
             {"name", "T"},
             {"download_state", "completed"},
             {"download_finished", true},
             {"download_present", true},
             {"files", {{{"id", 0}, {"name", "T/a.mkv"}, {"size", movie.size()}}}}}}}}}}});
  const auto done = saved_when(data, [](const store::ListFile& list) {
    return !list.items.empty() &&
           (list.items.front().status == skerrydownloadmanager::model::Status::Complete ||
            list.items.front().status == skerrydownloadmanager::model::Status::Error);
  });
  ASSERT_TRUE(done) << program->read_all(1s);
  const auto& row = done->items.front();
  EXPECT_EQ(row.status, skerrydownloadmanager::model::Status::Complete) << row.error.value_or("");
  ASSERT_TRUE(row.remote);
  EXPECT_EQ(row.remote->transfer, "7");
  EXPECT_EQ(row.remote->folder.filename(), "Torrents");
  EXPECT_EQ(row.dest, row.remote->folder / "a.mkv");
  EXPECT_TRUE(jvr_test::read_file(row.dest) == movie);
  std::vector<std::string> lines;
  for (const auto& line : row.log)
    lines.emplace_back(line.text);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Added from a magnet link");
  EXPECT_EQ(lines[1], "Through TorBox: the service downloads the torrent, then JVR its files");
  EXPECT_EQ(lines[2], "Started");
  EXPECT_NE(std::ranges::find(lines, "Removed from TorBox's list"), lines.end());

  // A .torrent of this computer: its metadata is read here, its magnet goes to the cloud.
  const std::string subtitles = "1\n00:00:01,000 --> 00:00:02,000\nhello\n";
  files.on_file("/b.srt", jvr_test::FileResource{.body = subtitles});
  stand_in.script(
      {{"GET /torbox/v1/api/torrents/mylist?id=8",
        {{"body",
          {{"success", true},
           {"data",
            {{"id", 8},
             {"name", "b.srt"},
             {"download_state", "completed"},
             {"download_finished", true},
             {"download_present", true},
             {"files", {{{"id", 0}, {"name", "b.srt"}, {"size", subtitles.size()}}}}}}}}}},
       {"GET /torbox/v1/api/torrents/requestdl?torrent_id=8",
        {{"body", {{"success", true}, {"data", files.url("/b.srt")}}}}}});
  const fs::path torrent = jvr_test::single_file_torrent(tmp / "made", "b.srt", subtitles);
  add.url = torrent.string();
  ASSERT_TRUE(jvr_ipc::send_at(data / "ipc.json", add).has_value());
  const auto second = saved_when(data, [](const store::ListFile& list) {
    return list.items.size() == 2 &&
           list.items.back().status == skerrydownloadmanager::model::Status::Complete;
  });
  ASSERT_TRUE(second) << program->read_all(1s);
  const auto& cloud = second->items.back();
  ASSERT_TRUE(cloud.remote);
  EXPECT_FALSE(cloud.torrent);
  EXPECT_TRUE(cloud.url.str().starts_with("magnet:?xt=urn:btih:")) << cloud.url.str();
  EXPECT_EQ(cloud.remote->transfer, "8");
  EXPECT_EQ(jvr_test::read_file(cloud.dest), subtitles);
  EXPECT_FALSE(fs::exists(data / "torrents" / "files")) << "kept as a local torrent";
  std::string create;
  for (const auto& call : stand_in.calls()) {
    if (call.path.ends_with("createtorrent")) create = call.body;
  }
  EXPECT_TRUE(create.starts_with("magnet=magnet%3A%3Fxt%3Durn%3Abtih%3A")) << create;

  // A plain download from a host the account takes: once it ends, the web download the program
  // made for it goes, and the user's own one for the same address stays.
  files.on_file("/f.bin", jvr_test::FileResource{.body = std::string("plain file")});
  const std::string plain = files.url("/f.bin");
  stand_in.script(
      {{"POST /torbox/v1/api/webdl/createwebdownload",
        {{"body", {{"success", true}, {"data", {{"webdownload_id", 3}}}}}}},
       {"GET /torbox/v1/api/webdl/mylist?id=3",
        {{"body",
          {{"success", true},
           {"data",
            {{"id", 3},
             {"name", "f.bin"},
             {"download_state", "completed"},
             {"download_finished", true},
             {"download_present", true},
             {"files", {{{"id", 0}, {"name", "f.bin"}, {"size", 10}}}}}}}}}},
       {"GET /torbox/v1/api/webdl/requestdl", {{"body", {{"success", true}, {"data", plain}}}}},
       {"GET /torbox/v1/api/webdl/mylist",
        {{"body",
          {{"success", true},
           {"data",
            {{{"id", 77}, {"original_url", plain}}, {{"id", 3}, {"original_url", plain}}}}}}}},
       {"POST /torbox/v1/api/webdl/controlwebdownload",
        {{"body", {{"success", true}, {"data", nullptr}}}}}});
  add.url = plain;
  ASSERT_TRUE(jvr_ipc::send_at(data / "ipc.json", add).has_value());
  const auto third = saved_when(data, [](const store::ListFile& list) {
    return list.items.size() == 3 &&
           list.items.back().status == skerrydownloadmanager::model::Status::Complete;
  });
  ASSERT_TRUE(third) << program->read_all(1s);
  const auto released = [&] {
    std::vector<std::string> bodies;
    for (const auto& call : stand_in.calls()) {
      if (call.path.ends_with("controlwebdownload")) bodies.push_back(call.body);
    }
    return bodies;
  };
  EXPECT_TRUE(jvr_test::eventually([&] { return !released().empty(); }, kGenerous));
  EXPECT_EQ(released(), std::vector<std::string>{R"({"operation":"delete","webdl_id":3})"});

  std::size_t host_lists = 0;
  for (const auto& call : stand_in.calls())
    host_lists += call.path == "/torbox/v1/api/webdl/hosters" ? 1 : 0;
  EXPECT_EQ(host_lists, 1u);
  program->kill(SIGTERM);
  EXPECT_EQ(program->wait(kGenerous), 0);
}

// The program against the stand-in TorBox with one account that takes the file server's host,
// and the file server the stand-in's links point to.
struct TorBoxRun {
  jvr_test::DebridStandIn stand_in;
  jvr_test::HttpServer files;
  jvr_test::TempDir tmp;
  fs::path data = tmp / "data";
  std::unique_ptr<jvr_test::Child> program;
  // The address on the hoster that rows are added for; downloaded as it is, it gives this.
  std::string hoster;

  TorBoxRun() {
    files.on_file("/f.bin", jvr_test::FileResource{.body = std::string("the hoster's own page")});
    hoster = files.url("/f.bin");
    stand_in.script({
        {"GET /torbox/v1/api/webdl/hosters",
         {{"body", {{"success", true}, {"data", {{{"domains", {"127.0.0.1"}}}}}}}}},
        {"POST /torbox/v1/api/webdl/controlwebdownload",
         {{"body", {{"success", true}, {"data", nullptr}}}}},
    });
    Settings settings = Settings::defaults();
    settings.automation_api = true;
    settings.debrid_on = true;
    // The same address again is another row.
    settings.duplicate_action = 1;
    skerrydownloadmanager::settings::DebridAccount account;
    account.id = 1;
    account.service = jvr_debrid::ServiceKind::TorBox;
    account.secret = R"({"kind":"token","token":"tb-key"})";
    settings.debrid_accounts = {account};
    fs::create_directories(data);
    const auto bytes = store::encode(data / "downloads.json", 1, {}, std::nullopt, settings, {});
    EXPECT_TRUE(bytes && store::write(data / "downloads.json", *bytes));
  }

  bool up() {
    // The home stays the test's: the sign-in written above is sealed with its key.
    program = start({"--data", data.string(), "--downloads", (tmp / "dl").string()},
                    clean_env({{"JVR_OFFSCREEN", "1"},
                               {"JVR_TEST_DEBRID_BASE", stand_in.base()},
                               {"SSL_CERT_FILE", stand_in.ca_file().string()}}));
    // Up once it answers and has asked for the account's host list.
    return switch_api_on(data).has_value() && stand_in.wait_for_calls(1, kGenerous);
  }

  // `size` bytes of `fill` served at `path`.
  std::string serve(const std::string& path, std::size_t size, char fill) {
    std::string bytes(size, fill);
    files.on_file(path, jvr_test::FileResource{.body = bytes});
    return bytes;
  }

  // A web download of the account: finished with one file whose link is `path` on the file
  // server, or still being fetched.
  void item(int id, std::optional<std::string> path) {
    Json data_of = {{"id", id}, {"original_url", hoster}};
    if (path) {
      data_of.update({{"download_state", "completed"},
                      {"download_finished", true},
                      {"download_present", true},
                      {"files", {{{"id", 0}, {"name", path->substr(1)}, {"size", 0}}}}});
    } else {
      data_of.update({{"download_state", "downloading"}, {"progress", 0.5}});
    }
    const std::string id_text = std::to_string(id);
    stand_in.script({{"GET /torbox/v1/api/webdl/mylist?id=" + id_text,
                      {{"body", {{"success", true}, {"data", data_of}}}}}});
    if (path) {
      stand_in.script({{"GET /torbox/v1/api/webdl/requestdl?web_id=" + id_text,
                        {{"body", {{"success", true}, {"data", files.url(*path)}}}}}});
    }
  }

  std::optional<std::uint64_t> add() {
    jvr_ipc::Command add;
    add.action = "add";
    add.url = hoster;
    const auto line = jvr_ipc::exchange_at(data / "ipc.json", add, 30s);
    if (!line) return std::nullopt;
    const auto answer = jvr_ipc::api::read<jvr_ipc::api::AddAnswer>(*line);
    return answer ? answer->id : std::nullopt;
  }

  // The web downloads the account makes, in turn.
  void creates(const std::vector<int>& ids) {
    Json answers = Json::array();
    for (const int id : ids)
      answers.push_back({{"body", {{"success", true}, {"data", {{"webdownload_id", id}}}}}});
    stand_in.script({{"POST /torbox/v1/api/webdl/createwebdownload", answers}});
  }

  // The row ends complete, its file byte for byte `bytes`.
  ::testing::AssertionResult ends_with(std::uint64_t id, const std::string& bytes) {
    const auto row = ended(id);
    if (!row) return ::testing::AssertionFailure() << "never ended: " << program->read_all(1s);
    if (row->status != skerrydownloadmanager::model::Status::Complete)
      return ::testing::AssertionFailure()
             << "ended in " << to_string(row->status) << ": " << row->error.value_or("");
    if (jvr_test::read_file(row->dest) != bytes)
      return ::testing::AssertionFailure() << row->dest << " is not what was served";
    return ::testing::AssertionSuccess();
  }

  void stop() {
    program->kill(SIGTERM);
    EXPECT_EQ(program->wait(kGenerous), 0);
  }

  std::size_t calls_to(std::string_view path) const {
    std::size_t n = 0;
    for (const auto& call : stand_in.calls())
      n += call.path == path ? 1 : 0;
    return n;
  }

  // The ids of the web downloads deleted, in turn.
  std::vector<std::string> deleted() const {
    std::vector<std::string> ids;
    for (const auto& call : stand_in.calls()) {
      if (!call.path.ends_with("controlwebdownload")) continue;
      const auto body = Json::parse(call.body, nullptr, false);
      ids.push_back(body.is_object() && body.contains("webdl_id") ? body["webdl_id"].dump()
                                                                  : call.body);
    }
    return ids;
  }

  std::optional<skerrydownloadmanager::model::Item> ended(std::uint64_t id) const {
    const auto list = saved_when(data, [id](const store::ListFile& list) {
      const auto row = std::ranges::find(list.items, id, &skerrydownloadmanager::model::Item::id);
      return row != list.items.end() &&
             (row->status == skerrydownloadmanager::model::Status::Complete ||
              row->status == skerrydownloadmanager::model::Status::Error);
    });
    if (!list) return std::nullopt;
    return *std::ranges::find(list->items, id, &skerrydownloadmanager::model::Item::id);
  }
};

// Two rows of one hoster address through one account: each end deletes the web download its
// own unlock made, never the other row's, still running, nor the user's own of the address.
TEST(HeadlessDebrid, EachRowOfOneAddressReleasesOnlyItsOwnWebDownload) {
  if (!jvr_test::DebridStandIn::available()) GTEST_SKIP() << "needs nginx";
  TorBoxRun run;
  ASSERT_TRUE(run.stand_in.up());
  const std::string first_bytes = run.serve("/a.bin", 150'000, 'a');
  const std::string second_bytes = run.serve("/b.bin", 90'000, 'b');
  run.creates({11, 12});
  run.stand_in.script({{"GET /torbox/v1/api/webdl/mylist",
                        {{"body",
                          {{"success", true},
                           {"data",
                            {{{"id", 77}, {"original_url", run.hoster}},
                             {{"id", 11}, {"original_url", run.hoster}},
                             {{"id", 12}, {"original_url", run.hoster}}}}}}}}});
  // The service is still fetching the first row's file while the second one comes and goes.
  run.item(11, std::nullopt);
  run.item(12, "/b.bin");
  ASSERT_TRUE(run.up()) << run.program->read_all(1s);

  const auto first = run.add();
  ASSERT_TRUE(first) << run.program->read_all(1s);
  ASSERT_TRUE(jvr_test::eventually([&] { return run.calls_to("/torbox/v1/api/webdl/mylist") > 0; },
                                   kGenerous));
  const auto second = run.add();
  ASSERT_TRUE(second) << run.program->read_all(1s);
  EXPECT_TRUE(run.ends_with(*second, second_bytes));
  ASSERT_TRUE(jvr_test::eventually([&] { return !run.deleted().empty(); }, kGenerous));
  EXPECT_EQ(run.deleted(), std::vector<std::string>{"12"});
  // The running row keeps its own in the list file.
  const auto kept = saved_when(run.data, [&](const store::ListFile& list) {
    return std::ranges::all_of(
        list.items, [&](const auto& row) { return row.id != *second || row.debrid_items.empty(); });
  });
  ASSERT_TRUE(kept);
  const auto running =
      std::ranges::find(kept->items, *first, &skerrydownloadmanager::model::Item::id);
  ASSERT_NE(running, kept->items.end());
  EXPECT_EQ(running->debrid_items, (std::vector<jvr_engine::unlock::Kept>{{1, 11}}));

  run.item(11, "/a.bin");
  EXPECT_TRUE(run.ends_with(*first, first_bytes));
  ASSERT_TRUE(jvr_test::eventually([&] { return run.deleted().size() >= 2; }, kGenerous));
  EXPECT_EQ(run.deleted(), (std::vector<std::string>{"12", "11"}));
  run.stop();
}

// The program ends while the service fetches the row's file; the web download it made then is
// deleted at the row's end after the next start, beside the one made after it.
TEST(HeadlessDebrid, AWebDownloadMadeBeforeAKillIsReleasedAtTheRowsEndAfterIt) {
  if (!jvr_test::DebridStandIn::available()) GTEST_SKIP() << "needs nginx";
  TorBoxRun run;
  ASSERT_TRUE(run.stand_in.up());
  const std::string bytes = run.serve("/c.bin", 120'000, 'c');
  run.creates({21, 22});
  run.item(21, std::nullopt);
  run.item(22, "/c.bin");
  ASSERT_TRUE(run.up()) << run.program->read_all(1s);
  const auto id = run.add();
  ASSERT_TRUE(id) << run.program->read_all(1s);
  // Once the service has made the web download, the row holds it on disk.
  ASSERT_TRUE(saved_when(run.data, [&](const store::ListFile& list) {
    return list.items.size() == 1 &&
           list.items.front().debrid_items == std::vector<jvr_engine::unlock::Kept>{{1, 21}};
  })) << run.program->read_all(1s);
  run.program->kill(SIGKILL);
  run.program->wait(kGenerous);
  EXPECT_TRUE(run.deleted().empty());

  ASSERT_TRUE(run.up()) << run.program->read_all(1s);
  jvr_ipc::Command again;
  again.action = "start";
  again.ids = {*id};
  ASSERT_TRUE(jvr_ipc::exchange_at(run.data / "ipc.json", again, 30s));
  EXPECT_TRUE(run.ends_with(*id, bytes));
  ASSERT_TRUE(jvr_test::eventually([&] { return run.deleted().size() >= 2; }, kGenerous));
  EXPECT_EQ(run.deleted(), (std::vector<std::string>{"21", "22"}));
  // Released, the row holds nothing more at the service.
  EXPECT_TRUE(saved_when(run.data, [&](const store::ListFile& list) {
    return list.items.size() == 1 && list.items.front().debrid_items.empty();
  }));
  run.stop();
}

// A link added while the account's host list is still on its way waits for it, and then goes
// through the account that takes its host.
TEST(HeadlessDebrid, ALinkAddedBeforeTheHostListCameGoesThroughTheAccount) {
  if (!jvr_test::DebridStandIn::available()) GTEST_SKIP() << "needs nginx";
  TorBoxRun run;
  ASSERT_TRUE(run.stand_in.up());
  const std::string bytes = run.serve("/d.bin", 80'000, 'd');
  run.creates({31});
  run.item(31, "/d.bin");
  run.stand_in.hold("GET /torbox/v1/api/webdl/hosters");
  ASSERT_TRUE(run.up()) << run.program->read_all(1s);
  const auto id = run.add();
  ASSERT_TRUE(id) << run.program->read_all(1s);
  run.stand_in.let_go("GET /torbox/v1/api/webdl/hosters");
  EXPECT_TRUE(run.ends_with(*id, bytes));
  EXPECT_EQ(run.calls_to("/torbox/v1/api/webdl/createwebdownload"), 1u);
  ASSERT_TRUE(jvr_test::eventually([&] { return !run.deleted().empty(); }, kGenerous));
  EXPECT_EQ(run.deleted(), std::vector<std::string>{"31"});
  run.stop();
}

}  // namespace
#endif
