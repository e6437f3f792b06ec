// Cloud torrents in the real program, headless, against the stand-in debrid service: a magnet on
// the channel becomes a cloud row whose files come from a local file server.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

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

}  // namespace
#endif
