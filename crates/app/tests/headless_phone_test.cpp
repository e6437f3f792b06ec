// A paired phone driving the real program in headless mode over the remote control's API:
// adding by address, magnet link and torrent upload, listing, row actions and queues, and
// what each endpoint refuses before the controller hears of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>

#include "headless_run.hpp"
#include "jvr_test/ports.hpp"
#include "jvr_test/seeders.hpp"
#include "jvr_test/temp_dir.hpp"
#include "remote_phone.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"

namespace {

namespace fs = std::filesystem;
using namespace headless_run;
using namespace remote_phone;
using Json = nlohmann::json;
using skerrydownloadmanager::settings::Settings;

// The torrent side reaches nobody past this computer.
void save_quiet_settings(const fs::path& data, bool delete_files_too) {
  // These settings have to be on disk before the program starts, since it reads them from the data
  // folder; everything not named here keeps its default.
  Settings s = Settings::defaults();
  s.delete_files_too = delete_files_too;
  s.torrent_dht = false;
  s.torrent_lsd = false;
  s.torrent_upnp = false;
  fs::create_directories(data);
  const auto bytes = store::encode(data / "downloads.json", 1, {}, std::nullopt, s, {});
  // A failed assertion leaves just this helper: the caller runs on with the failure recorded.
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(store::write(data / "downloads.json", *bytes));
}

// The body of a refusal in the server's own words, where the sentence is the code with its dashes
// turned to blanks: "bad-action" gives {"error":"bad action","code":"bad-action"}. The ordered
// type matters, because plain Json sorts its keys and would put "code" first, and the tests
// compare bodies as text.
std::string refusal(const std::string& code) {
  std::string text = code;
  std::ranges::replace(text, '-', ' ');
  return nlohmann::ordered_json{{"error", text}, {"code", code}}.dump();
}

// The row of that id in a list answer body; null when it has none.
Json row_of(const Answer& list, std::uint64_t id) {
  // Parsing with exceptions off turns an unreadable body into a discarded value, which is no
  // object, so it ends as null here instead of throwing.
  const auto answer = Json::parse(list.body, nullptr, false);
  if (!answer.is_object()) return nullptr;
  for (const auto& row : answer["downloads"]) {
    if (row.value("id", std::uint64_t{0}) == id) return row;
  }
  return nullptr;
}

// Asks for the list until `done` holds for one of its answers.
bool listed_when(const Phone& phone, const std::function<bool(const Json&)>& done) {
  // Each try is a new request, so `done` may run many times and must not count its calls. An
  // answer that does not parse counts as "not yet".
  return jvr_test::eventually([&] {
    const auto answer = Json::parse(phone.get("/api/list").body, nullptr, false);
    return answer.is_object() && done(answer);
  });
}

// A fresh data folder, a running program and a phone already paired with it, for each test. The
// order of the members matters: the folder paths are built from `tmp`, and members are destroyed
// in reverse, so `program` goes before the folder it works in.
struct PhoneTest : ::testing::Test {
  jvr_test::TempDir tmp;
  fs::path data = tmp / "data";
  fs::path downloads = tmp / "downloads";
  std::uint16_t port = jvr_test::free_loopback_port();
  std::unique_ptr<jvr_test::Child> program;
  Phone phone;
  // SetUp reads this after the constructors have run, so a derived fixture sets it in its
  // constructor.
  bool delete_files_too = false;

  // Settings first, then the program, then the pairing: the code the program prints is traded for
  // the token that the phone's later requests rely on.
  void SetUp() override {
    save_quiet_settings(data, delete_files_too);
    fs::create_directories(downloads);
    program = start_listening(data, port, {{"JVR_DOWNLOADS", downloads.string()}});
    const std::string code = prompted_code(*program);
    // A fatal failure here skips the test's body, but TearDown still runs and stops the program.
    ASSERT_EQ(code.size(), 8u);
    phone = paired(port, code, "probe");
    ASSERT_EQ(phone.token.size(), 64u);
  }
  void TearDown() override {
    // TearDown runs after a failed SetUp too, when the program may not have been started.
    if (!program) return;
    program->kill(SIGTERM);
    // SIGTERM must lead to an orderly end with status 0, so every test of this fixture also checks
    // the shutdown.
    EXPECT_EQ(program->wait(kGenerous), 0);
  }
};

TEST_F(PhoneTest, AnAddressAddedFromThePhoneDownloadsAndItsRowAnswersTheActions) {
  // The slow server keeps the download running long enough for the "Downloading" state to be seen
  // and for the removal of a running row to be refused.
  SlowFile file("/file.bin", 512 * 1024);
  const std::string address = file.server.url("/file.bin");
  // The blanks and the line break around the address belong to the check: the row must later show
  // the bare address.
  const Answer added =
      phone.post("/api/add", Json{{"url", "  " + address + " \n"}, {"start", true}}.dump());
  ASSERT_EQ(added.status, 200) << added.body;
  const auto answer = Json::parse(added.body, nullptr, false);
  ASSERT_TRUE(answer.is_object()) << added.body;
  const auto id = answer.value("id", std::uint64_t{0});
  EXPECT_EQ(added.body, Json({{"id", id}, {"pending", false}}).dump());
  EXPECT_TRUE(listed_when(phone, [&](const Json& list) {
    // row_of takes an answer of the server, so the list already parsed is written out again to be
    // searched.
    return row_of(Answer{200, list.dump()}, id).value("status", "") == "Downloading";
  }));
  const auto row = row_of(phone.get("/api/list"), id);
  EXPECT_EQ(row.value("url", ""), address);

  // One request may name good and bad ids together. It is still answered with 200, and each id
  // that was passed over comes with its own reason, in the order sent.
  const Answer removed =
      phone.post("/api/act", Json{{"action", "remove"}, {"ids", {id, 999999}}}.dump());
  EXPECT_EQ(removed.status, 200);
  EXPECT_EQ(removed.body,
            R"({"done":[],"skipped":[{"id":)" + std::to_string(id) +
                R"(,"why":"running: pause it first"},{"id":999999,"why":"no such download"}]})");
  struct Refused {
    std::string what;
    std::string body;
  };
  // The same existing id 10,001 times over: it is the number of entries that is refused, not the
  // number of different downloads.
  std::vector<std::uint64_t> too_many(10001, id);
  const std::vector<Refused> refused{
      {"an action in capitals", Json{{"action", "Pause"}, {"ids", {id}}}.dump()},
      {"another word", Json{{"action", "stop"}, {"ids", {id}}}.dump()},
      {"10,001 ids", Json{{"action", "pause"}, {"ids", too_many}}.dump()},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.what);
    const Answer got = phone.post("/api/act", r.body);
    EXPECT_EQ(got.status, 400);
    EXPECT_EQ(got.body, refusal("bad-action"));
  }
  // A body of the wrong shape, here a negative id and then no "ids" at all, gets 422. The
  // well-formed bodies above, with a word or a count that is not allowed, got 400.
  EXPECT_EQ(phone.post("/api/act", R"({"action":"pause","ids":[-1]})").status, 422);
  EXPECT_EQ(phone.post("/api/act", R"({"action":"pause"})").status, 422);

  EXPECT_EQ(phone.post("/api/act", Json{{"action", "pause"}, {"ids", {id}}}.dump()).body,
            R"({"done":[)" + std::to_string(id) + R"(],"skipped":[]})");
  // The answer to the pause is not taken as proof that the row has stopped; the list is asked
  // until it shows another status.
  EXPECT_TRUE(listed_when(phone, [&](const Json& list) {
    return row_of(Answer{200, list.dump()}, id).value("status", "") != "Downloading";
  }));
  // The server is let loose only after the pause was seen; sooner, the file could be complete
  // before the checks on a running row were through.
  file.slow = false;
  EXPECT_EQ(phone.post("/api/act", Json{{"action", "start"}, {"ids", {id}}}.dump()).body,
            R"({"done":[)" + std::to_string(id) + R"(],"skipped":[]})");
  EXPECT_TRUE(listed_when(phone, [&](const Json& list) {
    return row_of(Answer{200, list.dump()}, id).value("status", "") == "Complete";
  }));
  // The list's free space is measured after the first answer that asks for it.
  EXPECT_TRUE(listed_when(phone, [](const Json& list) { return list["free"].is_number(); }));
  // The row tells where it came from.
  EXPECT_TRUE(saved_when(data, [&](const store::ListFile& saved) {
    for (const auto& item : saved.items) {
      if (item.id != id) continue;
      for (const auto& line : item.log) {
        if (line.text == "Added from a paired device") return true;
      }
    }
    return false;
  }));
}

// The user's choice to take the files along is kept, as removal in the window keeps it.
struct PhoneTakingFilesTest : PhoneTest {
  PhoneTakingFilesTest() { delete_files_too = true; }
};

// What the page does for a running row: pause, wait until it no longer runs, then remove or
// delete it. Its part and state files go with it.
TEST_F(PhoneTakingFilesTest, ARunningDownloadRemovedFromThePhoneLeavesNoFileBehind) {
  // Counts files at any depth and leaves folders out, so part and state files are seen wherever
  // they lie, while an empty folder left behind does not matter.
  const auto regular_files = [&] {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(downloads))
      if (entry.is_regular_file()) found.push_back(entry.path());
    return found;
  };
  // The file is named after the action, so the second round adds an address the first one has not
  // used.
  for (const std::string action : {"remove", "delete"}) {
    SCOPED_TRACE(action);
    SlowFile file("/" + action + ".bin", 2 * 1024 * 1024);
    const Answer added = phone.post(
        "/api/add", Json{{"url", file.server.url("/" + action + ".bin")}, {"start", true}}.dump());
    ASSERT_EQ(added.status, 200) << added.body;
    const auto id = Json::parse(added.body).value("id", std::uint64_t{0});
    // Waits for a file on disk as well as for the status. Without it, the empty folder at the end
    // could mean that nothing had been written yet.
    ASSERT_TRUE(listed_when(phone, [&](const Json& list) {
      return row_of(Answer{200, list.dump()}, id).value("status", "") == "Downloading" &&
             !regular_files().empty();
    }));
    EXPECT_EQ(phone.post("/api/act", Json{{"action", "pause"}, {"ids", {id}}}.dump()).status, 200);
    // A running row would be skipped with "running: pause it first", so the removal has to wait
    // for this.
    ASSERT_TRUE(listed_when(phone, [&](const Json& list) {
      return row_of(Answer{200, list.dump()}, id).value("status", "") != "Downloading";
    }));
    EXPECT_EQ(phone.post("/api/act", Json{{"action", action}, {"ids", {id}}}.dump()).body,
              R"({"done":[)" + std::to_string(id) + R"(],"skipped":[]})");
    // The files may go a little after the answer, hence the polling; the comparison that follows
    // prints the names of those left if it fails.
    EXPECT_TRUE(jvr_test::eventually([&] { return regular_files().empty(); }));
    EXPECT_EQ(regular_files(), std::vector<fs::path>{});
  }
}

// Two kinds of refusal. The server's own come with an error status and the body that refusal()
// builds; the controller's come with status 200 and a sentence of their own, so a client must read
// the body to know whether its add was taken.
TEST_F(PhoneTest, AddsAreRefusedByTheServerOrAnsweredByTheController) {
  struct Case {
    std::string what;
    Json body;
    int status;
    std::string answer;
  };
  const std::string unsupported =
      R"({"error":"not an address JVR downloads","code":"unsupported"})";
  const std::vector<Case> cases{
      {"a mail address", {{"url", "mailto:a@b"}}, 200, unsupported},
      {"a category key in lower case",
       {{"url", "http://127.0.0.1:9/a.zip"}, {"category", "video"}},
       200,
       R"({"error":"no such category","code":"unknown-category"})"},
      {"no such queue",
       {{"url", "http://127.0.0.1:9/a.zip"}, {"queue", "nope"}},
       200,
       R"({"error":"no such queue","code":"unknown-queue"})"},
      {"8,193 bytes",
       {{"url", "http://127.0.0.1/" + std::string(8193 - 17, 'a')}},
       400,
       refusal("bad-address")},
      {"blanks only", {{"url", " \t\u3000 "}}, 400, refusal("bad-address")},
      {"a magnet link in capitals",
       {{"url", "MAGNET:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567"}},
       200,
       R"({"pending":true})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Answer got = phone.post("/api/add", c.body.dump());
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.body, c.answer);
  }
  // "Video" is a category key; added without "start", it waits in the first queue.
  const Answer video = phone.post(
      "/api/add", Json{{"url", "http://127.0.0.1:9/film.mkv"}, {"category", "Video"}}.dump());
  const auto id = Json::parse(video.body, nullptr, false).value("id", std::uint64_t{0});
  // 0 stands for an answer without an id; the checks below need a real one.
  ASSERT_NE(id, 0u) << video.body;
  const auto list = Json::parse(phone.get("/api/list").body, nullptr, false);
  EXPECT_EQ(row_of(Answer{200, list.dump()}, id).value("category", ""), "Video");
  EXPECT_EQ(row_of(Answer{200, list.dump()}, id).value("status", ""), "Queued");
  ASSERT_FALSE(list["queues"].empty());
  // The queue holds this id and no other, so none of the adds in the table left a row in it.
  EXPECT_EQ(list["queues"][0]["ids"], Json::array({id}));

  // Without a token nothing else is looked at; with one, the body limit holds.
  const Phone stranger{port, "0"};
  EXPECT_EQ(stranger.post("/api/add", "{").status, 401);
  EXPECT_EQ(stranger.post("/api/add", "{").body, refusal("not-paired"));
  EXPECT_EQ(stranger.get("/api/list").status, 401);
  // With a token the same broken JSON is looked at and gets 400. A key given twice gets 422, and
  // JSON sent as another content type gets 415.
  EXPECT_EQ(phone.post("/api/add", "{").status, 400);
  EXPECT_EQ(phone.post("/api/add", R"({"url":"x","url":"y"})").status, 422);
  EXPECT_EQ(phone.post("/api/add", R"({"url":"x"})", "text/plain").status, 415);
  const fs::path big = tmp / "big.json";
  {
    std::ofstream out(big, std::ios::binary);
    // 70,010 bytes in all. The address inside is far too long as well, yet the answer is 413 and
    // not 400: the size is judged first.
    out << R"({"url":")" << std::string(70000, 'a') << R"("})";
  }
  EXPECT_EQ(phone.upload("/api/add", big).status, 413);
}

TEST_F(PhoneTest, AnUploadedTorrentJoinsTheFirstQueueUnstartedAndOnlyTorrentsAreTaken) {
  const fs::path torrent =
      jvr_test::single_file_torrent(tmp / "seed", "shared.bin", jvr_test::payload(300 * 1024));
  const Answer uploaded = phone.upload("/api/torrent?start=false", torrent);
  EXPECT_EQ(uploaded.status, 200);
  // Its file list is at hand: the row is there when the phone hears of it.
  const auto added = jvr_ipc::api::read<jvr_ipc::api::AddAnswer>(uploaded.body);
  // Stops here without an id, since the search below dereferences it.
  ASSERT_TRUE(added && added->id) << uploaded.body;
  EXPECT_TRUE(listed_when(phone, [&](const Json& list) {
    for (const auto& row : list["downloads"]) {
      if (row.value("file", "") != "shared.bin" || row["id"] != *added->id) continue;
      const auto& first = list["queues"][0]["ids"];
      // The status and the place in the first queue must hold in one and the same answer.
      return row.value("status", "") == "Queued" &&
             std::ranges::find(first, row["id"]) != first.end();
    }
    return false;
  }));

  const fs::path page = tmp / "page.html";
  jvr_test::write_file(page, "<html>");
  const fs::path empty = tmp / "empty";
  jvr_test::write_file(empty, "");
  // Neither body opens with the "d" of a bencoded dictionary, and the server refuses both with 400
  // in its own words.
  for (const auto& file : {page, empty}) {
    SCOPED_TRACE(file.string());
    const Answer got = phone.upload("/api/torrent", file);
    EXPECT_EQ(got.status, 400);
    EXPECT_EQ(got.body, refusal("not-a-torrent"));
  }
  // A body that opens as a dictionary but is no torrent is refused by the program itself.
  const fs::path garbage = tmp / "garbage.torrent";
  jvr_test::write_file(garbage, "d" + std::string(300 * 1024, 'x'));
  const Answer refused = phone.upload("/api/torrent", garbage);
  EXPECT_EQ(refused.status, 200);
  EXPECT_EQ(refused.body,
            R"({"error":"this is not a magnet link or a .torrent file","code":"not-a-torrent"})");
  // "start" takes true or false, and once; the torrent itself is the one accepted above, so the
  // 400 is about the query.
  EXPECT_EQ(phone.upload("/api/torrent?start=yes", torrent).status, 400);
  EXPECT_EQ(phone.upload("/api/torrent?start=true&start=false", torrent).status, 400);
  // The route's own limit, a torrent with a long key of its own, then one byte over it.
  const fs::path large = tmp / "large.torrent";
  {
    const std::string bytes = jvr_test::read_file(torrent);
    // The torrent without its closing "e", plus "1:z", the length, ":", the text and "e", must
    // make 10,485,760 bytes. `room` is what remains for the text and the digits of its length.
    // With a torrent of 300 bytes room is 10,485,456; the first guess, 10,485,449, has 8 digits,
    // so the text gets 10,485,448 bytes.
    const std::size_t room = 10485760 - (bytes.size() - 1) - std::string("1:z:e").size();
    std::size_t length = room - 7;
    length = room - std::to_string(length).size();
    std::ofstream out(large, std::ios::binary);
    // The new key goes inside the outer dictionary, last because bencoded keys are sorted. It lies
    // outside "info", so the torrent's hash stays the same and the program can tell that it is
    // already listed.
    out << bytes.substr(0, bytes.size() - 1) << "1:z" << length << ':' << std::string(length, 'x')
        << 'e';
  }
  ASSERT_EQ(fs::file_size(large), 10485760u);
  // Read whole and judged by the program: the same torrent as the first, with a key more.
  EXPECT_EQ(phone.upload("/api/torrent", large).body,
            R"({"error":"This torrent is already in the download list","code":"already-listed"})");
  {
    // The inner block closes the stream, so the extra byte is in the file before the upload
    // begins.
    std::ofstream out(large, std::ios::app | std::ios::binary);
    out << 'e';
  }
  EXPECT_EQ(phone.upload("/api/torrent", large).status, 413);
}

TEST_F(PhoneTest, AQueueIsStartedAndStoppedByItsExactName) {
  const auto list = Json::parse(phone.get("/api/list").body, nullptr, false);
  ASSERT_TRUE(list.is_object());
  ASSERT_FALSE(list["queues"].empty());
  const std::string name = list["queues"][0].value("name", "");
  std::string other = name;
  // The name must hold a lower-case letter, or both strings would be equal. The cast to unsigned
  // char is needed because toupper is undefined for negative values.
  std::ranges::transform(other, other.begin(), [](unsigned char c) { return std::toupper(c); });
  EXPECT_EQ(phone.post("/api/queue", Json{{"name", other}, {"start", true}}.dump()).body,
            R"({"error":"no such queue","code":"unknown-queue"})");
  // The queue is empty, so starting and stopping it touches no download; both lists come back
  // empty, which is not an error.
  EXPECT_EQ(phone.post("/api/queue", Json{{"name", name}, {"start", true}}.dump()).body,
            R"({"done":[],"skipped":[]})");
  EXPECT_EQ(phone.post("/api/queue", Json{{"name", name}, {"start", false}}.dump()).body,
            R"({"done":[],"skipped":[]})");
  // "start" has no default: without it the request is refused rather than read as a stop.
  EXPECT_EQ(phone.post("/api/queue", Json{{"name", name}}.dump()).status, 422);
}

}  // namespace
