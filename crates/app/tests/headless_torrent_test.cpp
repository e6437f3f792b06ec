// Torrents in the real program, headless: a magnet link on the channel, aria2c seeding it on
// 127.0.0.1, the command-line delete, and the blocklist refresh.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

#include "headless_run.hpp"
#include "jvr_ipc/client.hpp"
#include "jvr_test/ports.hpp"
#include "jvr_test/seeders.hpp"
#include "jvr_torrent/metainfo.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"
#include "torrent_seeder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace headless_run;
using skerrydownloadmanager::settings::Settings;

// What `ss` lists for the filter: sockets in that state on that port.
std::string sockets(const std::string& state, std::uint16_t port) {
  const std::string p = std::to_string(port);
  // With -n the ports are printed as numbers and with -H the heading line goes, so empty output
  // means that no TCP socket matches. The filter takes the port at either end: for port 5000 it
  // reads "( sport = :5000 or dport = :5000 )", which finds both a listener on that port and a
  // connection made to it.
  jvr_test::Child ss("/usr/bin/ss",
                     {"-tnH", "state", state, "( sport = :" + p + " or dport = :" + p + " )"});
  // The output is read before the wait, so a long listing can't fill the pipe and hold up the exit
  // that is waited for.
  const std::string out = ss.read_all(kGenerous);
  (void)ss.wait(kGenerous);
  return out;
}

// Compares the start only, because the text that follows it in the log line may vary, such as the
// length of the sharing.
bool noted_starting(const skerrydownloadmanager::model::Item& row, std::string_view start) {
  return std::ranges::any_of(row.log,
                             [&](const auto& line) { return line.text.starts_with(start); });
}

// Gives the first row that has torrent data, or nullptr. The pointer goes into the list passed in,
// so that list has to outlive it; the tests keep the list in a local variable for as long as they
// use the row.
const skerrydownloadmanager::model::Item* torrent_row(const store::ListFile& list) {
  const auto it =
      std::ranges::find_if(list.items, [](const auto& row) { return row.torrent.has_value(); });
  return it == list.items.end() ? nullptr : &*it;
}

// What a command left behind. An empty status never equals 0, so a run without an exit status
// fails the comparison as a nonzero one does.
struct CliRan {
  std::optional<int> status;
  std::string out;
};

// Runs the command-line launcher against the data directory of the program under test and gives
// back its output and status.
CliRan torrent_cli(const fs::path& data, const std::vector<std::string>& args) {
  // After -c and the script, sh takes the next word as $0 and the rest as $@. The arguments
  // {"delete", "7"} thus run the launcher with delete 7 and its error output joined to the normal
  // one. Because of exec the status is the launcher's own, and the quotes keep an argument with
  // spaces in one piece.
  std::vector<std::string> shell{"-c", "exec \"$0\" \"$@\" 2>&1", JVR_CLI_LAUNCHER};
  shell.insert(shell.end(), args.begin(), args.end());
  jvr_test::Child child("/bin/sh", shell, clean_env({{"JVR_DATA_DIR", data.string()}}));
  CliRan ran;
  ran.out = child.read_all(kGenerous);
  ran.status = child.wait(kGenerous);
  return ran;
}

TEST(HeadlessTorrent, AMagnetOnTheChannelDownloadsAndTheCommandLineDeletesIt) {
  Seeder seeder("f.bin");
  // A SHA-1 info hash is 20 bytes, so 40 hex digits. Without it the magnet link and the file names
  // built from it below would mean nothing.
  ASSERT_EQ(seeder.hash.size(), 40u);
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  Settings settings = quiet_torrents();
  // Kept in the session, so that deleting it goes through the torrent service.
  settings.torrent_keep_sharing = true;
  // Written before the start, so that the program finds these settings when it comes up.
  save_settings(data, settings);
  auto program = start({"--data", data.string(), "--downloads", (tmp / "dl").string()});
  ASSERT_TRUE(switch_api_on(data));

  jvr_ipc::Command add;
  add.url = seeder.magnet("f.bin");
  ASSERT_TRUE(jvr_ipc::send_at(data / "ipc.json", add).has_value());

  // The row is looked for first, since a list saved before the magnet was taken in has none, and a
  // null row must not be read.
  const auto done = saved_when(data, [](const store::ListFile& list) {
    const auto* row = torrent_row(list);
    return row && row->status == skerrydownloadmanager::model::Status::Complete;
  });
  ASSERT_TRUE(done) << program->read_all(1s);
  // This refers to the snapshot in done, not to the program's live list, so the id and the path
  // can still be used after the row is deleted.
  const auto& row = *torrent_row(*done);
  // The x.pe part of a magnet link names a peer directly: here the seeder and its port, so the
  // download needs no tracker to find it.
  EXPECT_EQ(row.url.str(), "magnet:?xt=urn:btih:" + seeder.hash +
                               "&dn=f.bin&x.pe=127.0.0.1:" + std::to_string(seeder.port));
  EXPECT_EQ(jvr_test::read_file(row.dest), seeder.content);
  const fs::path kept = data / "torrents" / "files" / (seeder.hash + ".torrent");
  EXPECT_TRUE(fs::exists(kept));
  std::vector<std::string> lines;
  for (const auto& line : row.log)
    lines.emplace_back(line.text);
  // Stops the test here if the log is shorter, as the two lines below index into it.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Added from a magnet link");
  EXPECT_EQ(lines[1], "Started");

  // The program is still running at this point, so the delete is done next to a live session.
  const CliRan deleted = torrent_cli(data, {"delete", std::to_string(row.id)});
  EXPECT_EQ(deleted.status, 0) << deleted.out;
  // The downloaded file may go a moment after the command returns, so its removal is waited for.
  // The kept .torrent file is looked at after that, without a wait of its own.
  EXPECT_TRUE(jvr_test::eventually([&] { return !fs::exists(row.dest); })) << row.dest;
  EXPECT_FALSE(fs::exists(kept));
  program->kill(SIGTERM);
  EXPECT_EQ(program->wait(kGenerous), 0);
  // Read after the exit, so that this is the list as the program left it.
  const auto after = list_of(data);
  ASSERT_TRUE(after);
  EXPECT_EQ(torrent_row(*after), nullptr);
  // The session saved at its stop no longer holds it.
  EXPECT_EQ(jvr_test::read_file(data / "torrents" / "session" / "session.json").find(seeder.hash),
            std::string::npos);
}

// Over the channel each add is answered with what came of it: a magnet waits for its file list
// and its row then comes; the same torrent again is refused at once, whoever sends it, and the
// log names who asked.
TEST(HeadlessTorrent, EachAddOnTheChannelListsItsRowOrIsRefusedAndItsLogNamesItsSource) {
  Seeder seeder("f.bin");
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  save_settings(data, quiet_torrents());
  jvr_test::write_file(tmp / "bad.torrent", "no torrent at all");
  auto program = start({"--data", data.string(), "--downloads", (tmp / "dl").string()});
  ASSERT_TRUE(switch_api_on(data));

  const std::string magnet = seeder.magnet("f.bin");
  // Sends a command and gives the raw answer. A failed exchange becomes the text "no answer",
  // which matches none of the expected answers and shows up readably in the failure.
  auto answer_to = [&](jvr_ipc::Command command) {
    return jvr_ipc::exchange_at(data / "ipc.json", command).value_or("no answer");
  };
  jvr_ipc::Command add;
  add.url = magnet;
  add.later = true;
  EXPECT_EQ(answer_to(add), R"({"pending":true})");
  // The pointer serves as the condition: null until a row exists. Waiting here means the adds
  // below meet a torrent that is already listed, not one that is still pending.
  ASSERT_TRUE(saved_when(data, [](const store::ListFile& list) { return torrent_row(list); }))
      << program->read_all(1s);

  // One repeated add: whether it comes with a referer, and the log line it has to leave.
  struct Case {
    const char* what;
    bool browser;
    std::string logged;
  };
  const Case again[] = {
      {"a second start", false,
       "command line: " + magnet + ": This torrent is already in the download list"},
      {"the browser host", true,
       "browser integration: " + magnet + ": This torrent is already in the download list"},
  };
  const fs::path log = data / "logs" / "jvr.log";
  for (const Case& c : again) {
    SCOPED_TRACE(c.what);
    jvr_ipc::Command twice = add;
    // The referer is the one difference between the two commands. With it the log names the
    // browser integration as the source, without it the command line; the answer is the same for
    // both.
    if (c.browser) twice.referer = "http://127.0.0.1:9/page.html";
    EXPECT_EQ(
        answer_to(twice),
        R"({"error":"This torrent is already in the download list","code":"already-listed"})");
    // The log line may reach the file after the answer has been sent, so the file is read again
    // until the line is there.
    EXPECT_TRUE(jvr_test::eventually(
        [&] { return jvr_test::read_file(log).find(c.logged) != std::string::npos; }, kGenerous))
        << jvr_test::read_file(log);
  }

  jvr_ipc::Command bad;
  bad.url = (tmp / "bad.torrent").string();
  // Read as an error answer, so that the message and the code can be checked apart. The code is
  // the fixed word for a caller to act on, the message the text for people.
  const auto refused = jvr_ipc::api::read<jvr_ipc::api::ErrorAnswer>(answer_to(bad));
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->error, "this is not a magnet link or a .torrent file");
  EXPECT_EQ(refused->code, "not-a-torrent");

  program->kill(SIGTERM);
  EXPECT_EQ(program->wait(kGenerous), 0);
  const auto after = list_of(data);
  ASSERT_TRUE(after);
  // Three more adds were sent after the first, and none of them may have left a second row.
  EXPECT_EQ(
      std::ranges::count_if(after->items, [](const auto& row) { return row.torrent.has_value(); }),
      1);
  // The whole log is searched after the exit: this magnet must not have been put down to the
  // remote control.
  EXPECT_EQ(jvr_test::read_file(log).find("remote control: " + magnet), std::string::npos);
}

// Done, not sharing, nothing else to do: a minute later the session stops listening.
TEST(HeadlessTorrent, ANameWithASpaceIsFormEncodedAndAnIdleSessionStops) {
  Seeder seeder("a b");
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  Settings settings = quiet_torrents();
  settings.torrent_incoming = true;
  // Chosen by the test rather than by the program, so that it knows which port to ask ss about.
  settings.torrent_port = jvr_test::free_loopback_port();
  save_settings(data, settings);
  auto program = start({"--data", data.string(), "--downloads", (tmp / "dl").string()});
  ASSERT_TRUE(switch_api_on(data));
  jvr_ipc::Command add;
  // The name goes in as a%20b and is expected back as a+b: the stored address is written anew with
  // form encoding, not kept as it was sent.
  add.url = seeder.magnet("a%20b");
  ASSERT_TRUE(jvr_ipc::send_at(data / "ipc.json", add).has_value());
  const auto done = saved_when(data, [](const store::ListFile& list) {
    const auto* row = torrent_row(list);
    return row && row->status == skerrydownloadmanager::model::Status::Complete;
  });
  ASSERT_TRUE(done);
  EXPECT_EQ(torrent_row(*done)->url.str(),
            "magnet:?xt=urn:btih:" + seeder.hash +
                "&dn=a+b&x.pe=127.0.0.1:" + std::to_string(seeder.port));
  // Still there right after the end, gone once the minute without work has passed.
  EXPECT_FALSE(sockets("listening", settings.torrent_port).empty());
  // 150 seconds leave a margin of a minute and a half over the minute without work.
  EXPECT_TRUE(jvr_test::eventually(
      [&] { return sockets("listening", settings.torrent_port).empty(); }, 150s))
      << sockets("listening", settings.torrent_port);
  program->kill(SIGTERM);
  EXPECT_EQ(program->wait(kGenerous), 0);
}

// Kept sharing with a time limit of 0 minutes, taken as one: the sharing ends and the seeder
// loses its peer.
TEST(HeadlessTorrent, TheSharingTimeLimitEndsTheSharing) {
  Seeder seeder("f.bin");
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  Settings settings = quiet_torrents();
  settings.torrent_keep_sharing = true;
  settings.torrent_stop_minutes_on = true;
  settings.torrent_stop_minutes = 0;
  save_settings(data, settings);
  auto program = start({"--data", data.string(), "--downloads", (tmp / "dl").string()});
  ASSERT_TRUE(switch_api_on(data));
  jvr_ipc::Command add;
  add.url = seeder.magnet("f.bin");
  ASSERT_TRUE(jvr_ipc::send_at(data / "ipc.json", add).has_value());
  const auto done = saved_when(data, [](const store::ListFile& list) {
    const auto* row = torrent_row(list);
    return row && row->status == skerrydownloadmanager::model::Status::Complete;
  });
  ASSERT_TRUE(done);
  // A minute of sharing, counted while the session reports it finished, then its save.
  std::optional<store::ListFile> stopped;
  // Each try puts the newest list into stopped, so the checks after the wait look at the very list
  // in which the log line was found. A list that can't be read counts as not yet.
  EXPECT_TRUE(jvr_test::eventually(
      [&] {
        stopped = list_of(data);
        const auto* row = stopped ? torrent_row(*stopped) : nullptr;
        return row && noted_starting(*row, "Sharing stopped after sharing for");
      },
      180s));
  ASSERT_TRUE(stopped && torrent_row(*stopped)) << jvr_test::read_file(data / "downloads.json");
  const auto& row = *torrent_row(*stopped);
  EXPECT_EQ(row.status, skerrydownloadmanager::model::Status::Complete);
  // The limit of 0 was taken as one minute, so at least 60 seconds of sharing must have been
  // counted.
  EXPECT_GE(row.torrent->seeded_secs, 60u);
  // The seeder's port is matched at both ends of a connection, so an empty listing means that no
  // peer is connected to it any more.
  EXPECT_TRUE(jvr_test::eventually([&] { return sockets("established", seeder.port).empty(); }))
      << sockets("established", seeder.port);
  program->kill(SIGTERM);
  EXPECT_EQ(program->wait(kGenerous), 0);
}

TEST(HeadlessTorrent, TheBlocklistIsFetchedOnceAWeek) {
  jvr_test::HttpServer server;
  // Atomic because the server's handler may count on another thread while the test reads.
  std::atomic<int> gets{0};
  server.on("/list.p2p", [&](const jvr_test::HttpRequest&) {
    ++gets;
    return jvr_test::HttpResponse::text(200, "lab:10.0.0.1-10.0.0.9\n");
  });
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  Settings settings = quiet_torrents();
  settings.torrent_blocklist = server.url("/list.p2p");
  save_settings(data, settings);
  const fs::path folder = data / "torrents";
  // One life of the program: start, wait for the condition if there is one, let the loop turn,
  // stop. A failed ASSERT in here leaves this lambda only, and the test goes on after the call.
  const auto run = [&](const std::function<bool()>& until) {
    auto program = start({"--data", data.string()});
    ASSERT_TRUE(switch_api_on(data));
    if (until) {
      EXPECT_TRUE(jvr_test::eventually(until));
    }
    // Some passes of the loop after the answer: a refresh would have started by now.
    ASSERT_TRUE(list_now(data));
    ASSERT_TRUE(list_now(data));
    program->kill(SIGTERM);
    EXPECT_EQ(program->wait(kGenerous), 0);
  };

  // The source file is what the wait looks for, and the list itself is read only after the program
  // has ended.
  run([&] { return fs::exists(folder / "blocklist.source"); });
  EXPECT_EQ(gets.load(), 1);
  EXPECT_NE(jvr_test::read_file(folder / "blocklist.p2p").find("10.0.0.1"), std::string::npos);
  EXPECT_EQ(jvr_test::read_file(folder / "blocklist.source"), settings.torrent_blocklist);

  // Nothing is expected to happen in this run, so there is no condition to wait for, and the count
  // must stay at 1.
  run(nullptr);
  EXPECT_EQ(gets.load(), 1) << "a fresh list is fetched again";

  // A week old: fetched once more.
  const auto week_ago = std::chrono::file_clock::now() - std::chrono::hours(7 * 24 + 1);
  // Only the file's modification time is moved, to 169 hours ago, one hour past the week. The
  // contents and the source stay as they were, so the age alone brings on the new fetch.
  fs::last_write_time(folder / "blocklist.p2p", week_ago);
  // The count is 1 already from the first run, so it is the newer write time that shows the list
  // was stored again.
  run([&] { return gets.load() >= 1 && fs::last_write_time(folder / "blocklist.p2p") > week_ago; });
  EXPECT_EQ(gets.load(), 2);
}

}  // namespace
