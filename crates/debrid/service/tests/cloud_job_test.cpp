// The cloud torrent job against the stand-in service, its files from a local file server.

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <thread>

#include "jvr_debrid/remote_torrent.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "jvr_test/http_server.hpp"
#include "service_fixture.hpp"

namespace jvr_debrid::torrents {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
namespace fs = std::filesystem;

// Real time, measured with the steady clock: it limits how long a test may hang and has nothing to
// do with the test's own clock.
constexpr auto kLimit = 20s;

class CloudJob : public testing::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    if (IsSkipped()) return;
    files.on_file("/a.mkv", jvr_test::FileResource{.body = std::string(a)});
    files.on_file("/b.srt", jvr_test::FileResource{.body = std::string(b)});
  }

  // Account 1 is the one order() asks for; a job for another id finds no session.
  void sign_in(ServiceKind kind) {
    debrid.set_accounts({Account{Credential(Credential::Token{"tok"}), 1, kind}}, http);
  }

  // A transfer id makes the job continue that transfer instead of sending the magnet again. The 10
  // ms interval keeps repeated status requests from slowing the tests.
  Order order(std::optional<std::string> transfer = std::nullopt) {
    Order o;
    o.url = *jvr_engine::url::Url::parse("magnet:?xt=urn:btih:abc&dn=Show");
    o.folder = dir.path() / "in";
    o.transfer = std::move(transfer);
    o.interval = 10ms;
    o.account = 1;
    return o;
  }

  // Waits for the job's end; its last snapshot.
  jvr_engine::download::Snapshot finish(const RemoteTorrent& job) {
    const auto until = std::chrono::steady_clock::now() + kLimit;
    while (std::chrono::steady_clock::now() < until) {
      auto s = job.snapshot();
      // States from 5 on are ends: the tests below see 5 for a finished job, 6 for a failed one
      // and 7 for a stopped one.
      if (static_cast<int>(s.state) >= 5) return s;
      std::this_thread::sleep_for(5ms);
    }
    // After a timeout the events and connection states go into the failure message, to show where
    // the job stuck. The unfinished snapshot is still returned, so the caller's own checks run
    // too.
    auto last = job.snapshot();
    std::string seen;
    for (const auto& e : last.events)
      seen += "\n  " + e.text;
    for (const auto& c : last.conns)
      seen += "\n  connection: " + c.status.text();
    ADD_FAILURE() << "the job did not end:" << seen;
    return last;
  }

  std::vector<std::string> notes(const jvr_engine::download::Snapshot& s) {
    std::vector<std::string> out;
    for (const auto& e : s.events)
      out.push_back(e.text);
    return out;
  }

  bool noted(const jvr_engine::download::Snapshot& s, std::string_view text) {
    const auto lines = notes(s);
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  }

  // Compares the path without its query, so folder listings with different ids count together.
  std::size_t calls_to(std::string_view method, std::string_view path) {
    std::size_t n = 0;
    for (const auto& c : stand_in.calls())
      if (c.method == method && c.path == path) ++n;
    return n;
  }

  std::string file_url(std::string_view name) { return files.url("/" + std::string(name)); }

  // Premiumize: a finished transfer P1 whose folder F0 lists these entries.
  void premiumize_folder(const Json& content) {
    // Covers the job from creating the transfer to deleting it. Scripting a route again replaces
    // that route alone, which lets a test change one answer after this call.
    stand_in.script({
        {"POST /premiumize/api/transfer/create", {{"body", {{"status", "success"}, {"id", "P1"}}}}},
        {"GET /premiumize/api/transfer/list",
         {{"body",
           {{"status", "success"},
            {"transfers",
             {{{"id", "P1"}, {"name", "Show"}, {"status", "finished"}, {"folder_id", "F0"}}}}}}}},
        {"GET /premiumize/api/folder/list?id=F0",
         {{"body", {{"status", "success"}, {"content", content}}}}},
        {"POST /premiumize/api/transfer/delete", {{"body", {{"status", "success"}}}}},
    });
  }

  // A script with the served files' addresses and sizes in place of @A, @B, @ASIZE, @BSIZE.
  Json with_files(std::string text) {
    // The order matters: "@A" is the start of "@ASIZE", so replacing it first would turn a size
    // into an address followed by "SIZE".
    const std::vector<std::pair<std::string, std::string>> marks = {
        {"@ASIZE", std::to_string(a.size())},
        {"@BSIZE", std::to_string(b.size())},
        {"@A", file_url("a.mkv")},
        {"@B", file_url("b.srt")}};
    for (const auto& [mark, value] : marks) {
      // Searches from the start each time until no mark is left; this ends because no value
      // contains its own mark.
      for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
        text.replace(at, mark.size(), value);
    }
    return Json::parse(text);
  }

  // The name shown to the job and the file actually served are separate, so a test can give an odd
  // name to a real download.
  Json pm_file(std::string name, std::string_view served, std::uint64_t size) {
    return {{"name", std::move(name)}, {"link", file_url(served)}, {"size", size}};
  }

  // 300,008 bytes, with an ending of its own so that a cut-off download can't pass as complete.
  const std::string a = std::string(300'000, 'a') + "end of a";
  const std::string b = "1\n00:00:01,000 --> 00:00:02,000\nhello\n";
  jvr_test::HttpServer files;
  jvr_test::TempDir dir;
  Debrid debrid;
};

// Follows one job through the full Real-Debrid sequence: add the magnet, select the files, wait,
// turn each link into a direct one, download and delete the transfer.
TEST_F(CloudJob, RealDebridFromTheMagnetToTheRemovedTransfer) {
  sign_in(ServiceKind::RealDebrid);
  const Json downloaded = {{"filename", "Show"},
                           {"status", "downloaded"},
                           {"files",
                            {{{"path", "/Show/a.mkv"}, {"bytes", a.size()}, {"selected", 1}},
                             {{"path", "/Show/sub/b.srt"}, {"bytes", b.size()}, {"selected", 1}}}},
                           {"links", {"https://rd.test/d/1", "https://rd.test/d/2"}}};
  // The info route answers differently at each request and so moves the job along: first it must
  // select files, then it sees 37 percent, then the finished list. The two unrestrict answers
  // likewise come in the order of the links.
  stand_in.script({
      {"POST /realdebrid/rest/1.0/torrents/addMagnet",
       {{"status", 201}, {"body", {{"id", "ABC"}}}}},
      {"GET /realdebrid/rest/1.0/torrents/info/ABC",
       Json::array({{{"body", {{"status", "waiting_files_selection"}}}},
                    {{"body", {{"status", "downloading"}, {"progress", 37}}}},
                    {{"body", downloaded}}})},
      {"POST /realdebrid/rest/1.0/torrents/selectFiles/ABC", {{"status", 204}, {"body", ""}}},
      {"POST /realdebrid/rest/1.0/unrestrict/link",
       Json::array({{{"body", {{"download", file_url("a.mkv")}, {"filename", "a.mkv"}}}},
                    {{"body", {{"download", file_url("b.srt")}, {"filename", "b.srt"}}}}})},
      {"DELETE /realdebrid/rest/1.0/torrents/delete/ABC", {{"status", 204}, {"body", ""}}},
  });
  const auto job = RemoteTorrent::start(runtime.executor(), debrid, order());
  const auto end = finish(job);

  EXPECT_EQ(static_cast<int>(end.state), 5);
  EXPECT_EQ(job.transfer(), "ABC");
  // Compared inside EXPECT_TRUE so that a mismatch does not print 300 KB of text.
  EXPECT_TRUE(jvr_test::read_file(dir.path() / "in/Show/a.mkv") == a);
  EXPECT_EQ(jvr_test::read_file(dir.path() / "in/Show/sub/b.srt"), b);
  // With several files the item's path is their common folder, named after the torrent; with a
  // single file it is the file itself.
  EXPECT_EQ(end.path, dir.path() / "in/Show");
  EXPECT_EQ(job.saved_files(), (std::vector<fs::path>{dir.path() / "in/Show/a.mkv",
                                                      dir.path() / "in/Show/sub/b.srt"}));
  for (const auto& c : stand_in.calls()) {
    if (c.path.ends_with("selectFiles/ABC")) {
      // The files are all requested at once, not picked by number.
      EXPECT_EQ(c.body, "files=all");
    }
  }
  EXPECT_EQ(calls_to("DELETE", "/realdebrid/rest/1.0/torrents/delete/ABC"), 1u);
  const auto lines = notes(end);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Sent to Real-Debrid");
  EXPECT_EQ(lines.back(), "Removed from Real-Debrid's list");
  // The scripted 37 percent is shown as 30, since the note rounds down to tens.
  EXPECT_TRUE(noted(end, "Real-Debrid is downloading the torrent: downloading, 30%"));
  EXPECT_TRUE(noted(end, "Real-Debrid has the torrent: 2 file(s), downloading them"));
  // Totals run over both files, not just the last one.
  EXPECT_EQ(end.downloaded, a.size() + b.size());
  EXPECT_EQ(end.size, a.size() + b.size());
}

TEST_F(CloudJob, AFailingRemovalStillFinishes) {
  sign_in(ServiceKind::Premiumize);
  premiumize_folder(Json::array({pm_file("a.mkv", "a.mkv", a.size())}));
  // Replaces the successful delete of premiumize_folder, so this must come after it.
  stand_in.script({{"POST /premiumize/api/transfer/delete",
                    {{"body", {{"status", "error"}, {"message", "no such transfer"}}}}}});
  const auto job = RemoteTorrent::start(runtime.executor(), debrid, order());
  const auto end = finish(job);
  EXPECT_EQ(static_cast<int>(end.state), 5);
  // The files are already saved when the removal is tried, so its failure is a closing note and
  // not the job's result.
  EXPECT_EQ(notes(end).back(), "Not removed from Premiumize's list: no such transfer");
  // One file: straight into the item's folder, and that file is what opens.
  EXPECT_TRUE(jvr_test::read_file(dir.path() / "in/a.mkv") == a);
  EXPECT_EQ(end.path, dir.path() / "in/a.mkv");
}

// With several files an unsafe path fails the job instead of being shortened, as two shortened
// names could collide.
TEST_F(CloudJob, UnsafeNamesInSeveralFilesFailTheJob) {
  sign_in(ServiceKind::Premiumize);
  premiumize_folder(
      Json::array({pm_file("a.mkv", "a.mkv", a.size()), pm_file("../x", "b.srt", b.size())}));
  const auto job = RemoteTorrent::start(runtime.executor(), debrid, order());
  const auto end = finish(job);
  EXPECT_EQ(static_cast<int>(end.state), 6);
  EXPECT_EQ(end.error_text, "a file's name can't be written safely: ../x");
  ASSERT_TRUE(end.error);
  EXPECT_TRUE(end.error->get_if<jvr_engine::download::Error::Refused>());
  // Neither the place the name points to nor a cleaned-up one inside the folder may be written.
  EXPECT_FALSE(fs::exists(dir.path() / "x"));
  EXPECT_FALSE(fs::exists(dir.path() / "in/x"));
  // Files are taken in order, so the first was already saved when the second's name was refused,
  // and it stays.
  EXPECT_TRUE(fs::exists(dir.path() / "in/Show/a.mkv"));
}

// A single file has no neighbours to collide with, so "../x" may be saved as "x". A blank name
// gives no path at all, and the file is then named from its address.
TEST_F(CloudJob, OneFilesUnsafePathKeepsItsLastPieceAndABlankOneIsNamedByTheEngine) {
  sign_in(ServiceKind::Premiumize);
  premiumize_folder(Json::array({pm_file("../x", "b.srt", b.size())}));
  auto end = finish(RemoteTorrent::start(runtime.executor(), debrid, order()));
  EXPECT_EQ(static_cast<int>(end.state), 5);
  EXPECT_EQ(jvr_test::read_file(dir.path() / "in/x"), b);

  premiumize_folder(Json::array({pm_file(" ", "b.srt", b.size())}));
  end = finish(RemoteTorrent::start(runtime.executor(), debrid, order()));
  EXPECT_EQ(static_cast<int>(end.state), 5);
  EXPECT_EQ(jvr_test::read_file(dir.path() / "in/b.srt"), b);
}

// An existing file counts as downloaded only if its size equals the one the service gives. With a
// size of 0 there is nothing to compare, so the file is fetched again under another name.
TEST_F(CloudJob, FilesOnDiskAreCountedOnlyWithTheServicesSize) {
  sign_in(ServiceKind::Premiumize);
  fs::create_directories(dir.path() / "in/Show");
  jvr_test::write_file(dir.path() / "in/Show/a.mkv", "not the file");
  jvr_test::write_file(dir.path() / "in/Show/b.srt", b);
  // The service knows no size for a; b's size matches the file beside it.
  premiumize_folder(
      Json::array({pm_file("a.mkv", "a.mkv", 0), pm_file("b.srt", "b.srt", b.size())}));
  const auto job = RemoteTorrent::start(runtime.executor(), debrid, order());
  const auto end = finish(job);
  EXPECT_EQ(static_cast<int>(end.state), 5);
  // a is fetched beside the file that bears its name, which stays the user's.
  const auto saved = job.saved_files();
  ASSERT_EQ(saved.size(), 2u);
  // The new name is left open; what matters is that it is not the user's file.
  EXPECT_NE(saved[0], dir.path() / "in/Show/a.mkv");
  EXPECT_TRUE(jvr_test::read_file(saved[0]) == a);
  EXPECT_EQ(jvr_test::read_file(dir.path() / "in/Show/a.mkv"), "not the file");
  EXPECT_EQ(saved[1], dir.path() / "in/Show/b.srt");
  // The matching file must not be fetched at all, not merely end up with the right content.
  for (const auto& r : files.requests()) {
    EXPECT_NE(r.path(), "/b.srt");
  }
}

TEST_F(CloudJob, AStoppedJobContinuesItsTransferAndItsFile) {
  sign_in(ServiceKind::Premiumize);
  // 4 MiB at 512 KiB a second would take about 8 seconds, so a stop after 300,000 bytes falls well
  // inside the download.
  const std::uint64_t size = 4u << 20;
  jvr_test::FileResource slow{.body = jvr_test::Body::pattern(size)};
  slow.delivery.bytes_per_second = 512 * 1024;
  files.on_file("/big.bin", slow);
  premiumize_folder(Json::array({pm_file("big.bin", "big.bin", size)}));
  const auto first = RemoteTorrent::start(runtime.executor(), debrid, order());
  const auto until = std::chrono::steady_clock::now() + kLimit;
  // Bytes must have arrived before the stop, or there would be nothing to continue. The time limit
  // keeps a stalled download from looping forever.
  while (first.snapshot().downloaded < 300'000 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(5ms);
  first.cancel();
  const auto stopped = finish(first);
  // A stop is an end of its own, without an error text, so it can't be mistaken for a failure.
  EXPECT_EQ(static_cast<int>(stopped.state), 7);
  EXPECT_FALSE(stopped.error_text);
  // The id must survive the stop, because the second job is started with it.
  ASSERT_EQ(first.transfer(), "P1");
  // The resume state beside the partial file lets the next job continue it.
  ASSERT_TRUE(fs::exists(jvr_engine::state::state_path(dir.path() / "in/big.bin")));

  // The same bytes without the speed limit, so the parts from before and after the stop fit
  // together.
  files.on_file("/big.bin", jvr_test::FileResource{.body = jvr_test::Body::pattern(size)});
  // Counted before the restart, so that a second create by the new job would show.
  const std::size_t creates = calls_to("POST", "/premiumize/api/transfer/create");
  const auto again = finish(RemoteTorrent::start(runtime.executor(), debrid, order("P1")));
  EXPECT_EQ(static_cast<int>(again.state), 5);
  EXPECT_EQ(calls_to("POST", "/premiumize/api/transfer/create"), creates);
  EXPECT_FALSE(noted(again, "Sent to Premiumize"));
  const auto requests = files.requests();
  ASSERT_FALSE(requests.empty());
  const auto range = requests.back().headers.get("Range");
  ASSERT_TRUE(range);
  // A range from byte 0 would mean the file was started over.
  EXPECT_NE(*range, "bytes=0-");
  EXPECT_TRUE(jvr_test::read_file(dir.path() / "in/big.bin") == jvr_test::pattern_bytes(0, size));
}

// Folders wait on a stack, so the one found last is opened first, and the walk stops after 64
// listings. The limit keeps a very deep tree from using up requests without end.
TEST_F(CloudJob, PremiumizeWalksAtMost64FoldersLastFoundFirst) {
  sign_in(ServiceKind::Premiumize);
  premiumize_folder(Json::array({{{"name", "deep"}, {"type", "folder"}, {"id", "D1"}},
                                 {{"name", "A"}, {"type", "folder"}, {"id", "FA"}},
                                 {{"name", "B"}, {"type", "folder"}, {"id", "FB"}}}));
  Json routes = {
      {"GET /premiumize/api/folder/list?id=FA",
       {{"body", {{"status", "success"}, {"content", {pm_file("a.mkv", "a.mkv", a.size())}}}}}},
      {"GET /premiumize/api/folder/list?id=FB",
       {{"body", {{"status", "success"}, {"content", {pm_file("b.srt", "b.srt", b.size())}}}}}}};
  // A chain in which each folder holds just the next one: with 70 links it is longer than the
  // listings allowed.
  for (int i = 1; i <= 70; ++i) {
    routes["GET /premiumize/api/folder/list?id=D" + std::to_string(i)] = {
        {"body",
         {{"status", "success"},
          {"content",
           {{{"name", "d"}, {"type", "folder"}, {"id", "D" + std::to_string(i + 1)}}}}}}};
  }
  stand_in.script(routes);
  auto session = debrid.session(1);
  ASSERT_TRUE(session);
  // More requests than Premiumize's budget of a minute: the test's clock moves the minutes on.
  using Answer = std::optional<std::expected<Status, Fault>>;
  // The lambda is kept in a named variable because a coroutine reads its captures from the lambda
  // object, not from its own frame; a temporary would be gone at the first suspension.
  auto ask = [session]() -> asio::awaitable<Answer> {
    co_return co_await session->torrent_status("P1");
  };
  auto pending = asio::co_spawn(runtime.executor(), ask(), asio::use_future);
  while (pending.wait_for(0s) != std::future_status::ready) {
    // Each time the request sleeps on its budget, a minute passes and frees it. The short timeout
    // lets the loop notice when the answer is ready instead.
    if (clock->await_sleepers(1, 50ms)) clock->advance(60s);
  }
  auto status = *pending.get();
  ASSERT_TRUE(status) << status.error().debug();
  // The root, B and A take three listings, which leaves 61 for the chain. Reaching the limit is no
  // fault: the files found so far are returned.
  EXPECT_EQ(calls_to("GET", "/premiumize/api/folder/list"), 64u);
  const auto* ready = status->get_if<Status::Ready>();
  ASSERT_TRUE(ready);
  // B (found last) is walked first, then A; deep, found first, takes the listings left.
  ASSERT_EQ(ready->files.size(), 2u);
  EXPECT_EQ(ready->files[0].path, "B/b.srt");
  EXPECT_EQ(ready->files[1].path, "A/a.mkv");
}

TEST_F(CloudJob, AllDebridAndTorBoxEndToEnd) {
  sign_in(ServiceKind::AllDebrid);
  // The first status answer holds the magnet as an object, the second as a list of one; both
  // shapes must be read. 5 of 10 bytes gives the 50% noted below.
  stand_in.script(with_files(R"({
      "POST /alldebrid/v4/magnet/upload": {"body": {"status": "success",
          "data": {"magnets": [{"id": 42}]}}},
      "POST /alldebrid/v4.1/magnet/status": [
          {"body": {"status": "success", "data": {"magnets": {"filename": "T",
              "status": "Downloading", "statusCode": 1, "size": 10, "downloaded": 5}}}},
          {"body": {"status": "success", "data": {"magnets": [{"filename": "T",
              "status": "Ready", "statusCode": 4}]}}}],
      "POST /alldebrid/v4/magnet/files": {"body": {"status": "success", "data": {"magnets": [
          {"files": [{"n": "b.srt", "s": @BSIZE, "l": "https://ad.test/b"}]}]}}},
      "POST /alldebrid/v4/link/unlock": {"body": {"status": "success",
          "data": {"link": "@B"}}},
      "POST /alldebrid/v4/magnet/delete": {"body": {"status": "success", "data": {}}}})"));
  auto end = finish(RemoteTorrent::start(runtime.executor(), debrid, order()));
  EXPECT_EQ(static_cast<int>(end.state), 5) << end.error_text.value_or("");
  EXPECT_EQ(jvr_test::read_file(dir.path() / "in/b.srt"), b);
  EXPECT_TRUE(noted(end, "AllDebrid is downloading the torrent: downloading, 50%"));
  EXPECT_EQ(notes(end).back(), "Removed from AllDebrid's list");

  // Replaces the AllDebrid account, so the second half runs with TorBox alone under account id 2.
  debrid.set_accounts({Account{Credential(Credential::Token{"tok"}), 2, ServiceKind::TorBox}},
                      http);
  stand_in.script(with_files(R"({
      "POST /torbox/v1/api/torrents/createtorrent": {"body": {"success": true,
          "data": {"torrent_id": 7}}},
      "GET /torbox/v1/api/torrents/mylist": {"body": {"success": true, "data": {"id": 7,
          "name": "T", "download_state": "completed", "download_finished": true,
          "download_present": true, "files": [{"id": 0, "name": "T/a.mkv", "size": @ASIZE}]}}},
      "GET /torbox/v1/api/torrents/requestdl": {"body": {"success": true, "data": "@A"}},
      "POST /torbox/v1/api/torrents/controltorrent": {"body": {"success": true,
          "data": null}}})"));
  auto o = order();
  // order() asks for account 1, which no longer exists here. The separate folder keeps the first
  // job's files out of the comparison.
  o.account = 2;
  o.folder = dir.path() / "tb";
  end = finish(RemoteTorrent::start(runtime.executor(), debrid, std::move(o)));
  EXPECT_EQ(static_cast<int>(end.state), 5) << end.error_text.value_or("");
  // The file is listed as "T/a.mkv"; being the only one, it is saved without the torrent's folder.
  EXPECT_TRUE(jvr_test::read_file(dir.path() / "tb/a.mkv") == a);
  std::string control;
  for (const auto& c : stand_in.calls())
    if (c.path.ends_with("controltorrent")) control = c.body;
  // The delete must carry the id 7 from the create answer, as a JSON number and not as text.
  EXPECT_EQ(control, R"({"operation":"delete","torrent_id":7})");
}

// No account is set, so the job has no session for the order. It must end as failed with a text
// the user can act on, rather than wait for an account.
TEST_F(CloudJob, WithoutASessionTheJobAsksToSignIn) {
  const auto end = finish(RemoteTorrent::start(runtime.executor(), debrid, order()));
  EXPECT_EQ(static_cast<int>(end.state), 6);
  EXPECT_EQ(end.error_text, "sign in again");
}

}  // namespace
}  // namespace jvr_debrid::torrents
