// The torrent subcommands of the real launcher and program, with files and peers on 127.0.0.1.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "jvr_test/child.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/ports.hpp"
#include "jvr_test/seeders.hpp"
#include "jvr_test/temp_dir.hpp"
#include "run_program.hpp"

namespace jvr_cli {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Ran;
using testing::Started;

// Makes the parent folders as needed and replaces a file already there. The stream is a temporary,
// so it is flushed and closed by the end of the statement, before a program is started that reads
// the file.
void write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Gives each test a folder of its own and runs the launcher with its temporary, home and data
// folders inside it. Because TMPDIR points there, a "jvr-torrent-" folder found in tmp() belongs
// to a session this test started, which is how the tests tell whether sessions were put away.
class TorrentCommands : public ::testing::Test {
 protected:
  TorrentCommands() {
    // The sessions make their folders inside this one, and sessions_left() iterates over it, which
    // throws when it doesn't exist.
    fs::create_directories(tmp());
    options_.env = {{"TMPDIR", tmp().string()},
                    {"HOME", (dir_ / "home").string()},
                    {"JVR_DATA_DIR", (dir_ / "data").string()},
                    {"JVR_TEST_TORRENT_LOOPBACK", "1"}};
  }

  void SetUp() override {
#ifndef JVR_TEST_HOOKS
    // The loopback variable is read just in builds with the hooks; a skip in SetUp keeps the
    // test's body from running.
    GTEST_SKIP() << "without the test hooks the sessions would reach past this computer";
#endif
  }

  fs::path t() const {
    return dir_.path();
  }
  fs::path tmp() const {
    return dir_ / "tmp";
  }
  const jvr_test::Child::Options& options() const {
    return options_;
  }

  // Runs the launcher to its end with this test's environment and gives back its exit status and
  // both outputs.
  Ran cli(const std::vector<std::string>& args) {
    return testing::run(testing::launcher_program(), args, options_);
  }

  // The private sessions' folders left in the temporary folder.
  std::vector<fs::path> sessions_left() const {
    std::vector<fs::path> left;
    // The prefix is the one start_session() gives its folders; other things in the temporary
    // folder don't count.
    for (const auto& entry : fs::directory_iterator(tmp()))
      if (entry.path().filename().string().starts_with("jvr-torrent-")) left.push_back(entry);
    return left;
  }

  // file.bin shared from $T/share and its .torrent made by the command line: its hash.
  std::string created(const std::string& content) {
    // The content is shared under a folder of its own, so that a seeder can serve that folder and
    // a download can go elsewhere.
    write(t() / "share" / "file.bin", content);
    const Ran made = cli({"torrent-create", (t() / "share" / "file.bin").string(), "-o",
                          (t() / "f.torrent").string()});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "");
    static const std::regex kLine("([0-9a-f]{40})  (.+)\n");
    std::smatch match;
    // The whole output has to match: 40 hex digits, two spaces, the path and one line end. A dot
    // doesn't match a line end, so a second line would fail.
    EXPECT_TRUE(std::regex_match(made.out, match, kLine)) << made.out;
    EXPECT_EQ(match[2].str(), (t() / "f.torrent").string());
    return match[1].str();
  }

 private:
  jvr_test::TempDir dir_;
  jvr_test::Child::Options options_;
};

// Takes one torrent through its whole life: made, read by another program, listed, fetched over a
// magnet link, refused because its files are there, and at last completed from those files alone.
// The steps depend on each other, since the later runs need the folder the first download filled.
TEST_F(TorrentCommands, MadeListedAndFetchedFromASeederThenRefusedOverTheFilesThere) {
  // 5242897 bytes: at 2 MiB a piece that is two full pieces and a last one of 1048593 bytes, so a
  // short final piece is covered too.
  const std::string content = jvr_test::payload(5 * 1024 * 1024 + 17);
  const std::string size = std::to_string(content.size());
  const std::string hash = created(content);

  // A separate program reads the torrent, so the check doesn't rest on the code that wrote it.
  jvr_test::Child shown(JVR_TRANSMISSION_SHOW, {(t() / "f.torrent").string()});
  const std::string show = shown.read_all();
  EXPECT_NE(show.find("Hash: " + hash + "\n"), std::string::npos) << show;
  EXPECT_NE(show.find("Piece Size: 2.00 MiB\n"), std::string::npos) << show;
  // An empty tracker list.
  EXPECT_NE(show.find("TRACKERS\n\nFILES"), std::string::npos) << show;

  const Ran info = cli({"--json", "torrent-info", (t() / "f.torrent").string()});
  EXPECT_EQ(info.status, 0) << info.err;
  // Compared as text, which also fixes the order of the keys: nlohmann::json keeps an object's
  // keys sorted.
  EXPECT_EQ(info.out, R"({"files":[{"index":0,"path":"file.bin","size":)" + size +
                          R"(}],"info_hash":")" + hash + R"(","name":"file.bin","size":)" + size +
                          "}\n");

  const std::uint16_t port = jvr_test::free_loopback_port();
  auto seed = jvr_test::aria2_seed(t() / "share", t() / "f.torrent", port);
  // The link names the seeder itself through x.pe. The loopback setting turns the other ways of
  // finding peers off and the torrent has no tracker, so the peer has to come from here.
  const std::string magnet =
      "magnet:?xt=urn:btih:" + hash + "&x.pe=127.0.0.1:" + std::to_string(port);
  const Ran got = cli({"--json", "torrent-get", magnet, "-o", (t() / "dl").string()});
  ASSERT_EQ(got.status, 0) << got.out << got.err;
  EXPECT_EQ(got.err, "");
  const auto lines = testing::lines_of(got.out);
  // At least one progress event and the closing "done".
  ASSERT_GE(lines.size(), 2u) << got.out;
  // Leaves out the last line, which isn't a progress event; adding to i also avoids subtracting
  // from an unsigned size.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const auto object = nlohmann::json::parse(lines[i]);
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items())
      keys.push_back(key);
    // The keys come out in alphabetical order whatever order report() lists them in.
    EXPECT_EQ(keys, (std::vector<std::string>{"downloaded", "event", "peers", "peers_seen", "phase",
                                              "size", "speed"}))
        << lines[i];
    EXPECT_EQ(object["event"], "progress");
  }
  EXPECT_EQ(lines.back(),
            R"({"event":"done","path":")" + (t() / "dl").string() + R"(","size":)" + size + "}");
  EXPECT_EQ(jvr_test::read_file(t() / "dl" / "file.bin"), content);

  // The same command again, now with file.bin in place: it must fail before anything reaches
  // standard output.
  const Ran again = cli({"torrent-get", magnet, "-o", (t() / "dl").string()});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(again.err, "Error: files of the torrent are already there (1, first: " +
                           (t() / "dl" / "file.bin").string() +
                           "); add --use-existing to use them, or choose another folder with "
                           "-o\n");

  // With no peer left, the files there are all it can finish with.
  seed.reset();
  const Ran kept = cli(
      {"torrent-get", (t() / "f.torrent").string(), "-o", (t() / "dl").string(), "--use-existing"});
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(kept.out, "saved in " + (t() / "dl").string() + "\n");
  // Each report starts over the last on the console; the end of the run ends the line.
  static const std::regex kReports(
      "(\r(Checking|Downloading|Finished) [0-9]+ / [0-9]+  [0-9]+ KB/s  peers [0-9]+/[0-9]+      )+"
      "\n");
  // The six blanks closing each report wipe what a longer one before it left: "Finished" is three
  // characters shorter than "Downloading". Paused and Error aren't accepted, as either would have
  // ended the run as a failure.
  EXPECT_TRUE(std::regex_match(kept.err, kReports)) << kept.err;
  EXPECT_EQ(jvr_test::read_file(t() / "dl" / "file.bin"), content);
  // Covers the runs before it at once: the finished, the refused and the listing ones must each
  // have removed their folder.
  EXPECT_TRUE(sessions_left().empty());
}

// Without a seeder the download can't advance, so the limit is what ends the first run. The second
// part puts a folder where the torrent's file should go.
TEST_F(TorrentCommands, WithoutPeersTheLimitStopsTheRunAndAFolderInTheFilesWayFails) {
  created(jvr_test::payload(300 * 1024));
  const Ran stopped = cli({"torrent-get", (t() / "f.torrent").string(), "--seconds", "3", "-o",
                           (t() / "none").string()});
  // Reaching the limit is an outcome the user asked for, so it isn't a failure.
  EXPECT_EQ(stopped.status, 0) << stopped.err;
  // A loaded machine may read a second late, never early.
  static const std::regex kStopped("stopped after ([3-9]|[1-9][0-9]+) s; 0 bytes there\n");
  // "stopped after 3 s" and "stopped after 12 s" match, 2 s doesn't. The time printed is the time
  // elapsed, not the limit.
  EXPECT_TRUE(std::regex_match(stopped.out, kStopped)) << stopped.out;

  // A folder with the file's name counts as an existing file, so the first run is refused. With
  // --use-existing the run gets past that check and has to fail later, in the session itself.
  fs::create_directories(t() / "blocked" / "file.bin");
  const Ran refused =
      cli({"torrent-get", (t() / "f.torrent").string(), "-o", (t() / "blocked").string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("files of the torrent are already there (1, first: "),
            std::string::npos)
      << refused.err;
  const Ran failed = cli({"--json", "torrent-get", (t() / "f.torrent").string(), "-o",
                          (t() / "blocked").string(), "--use-existing"});
  EXPECT_EQ(failed.status, 1);
  // Progress events may come before the failure, so the error is looked for in the last line.
  const auto lines = testing::lines_of(failed.out);
  ASSERT_FALSE(lines.empty());
  const auto error = nlohmann::json::parse(lines.back());
  ASSERT_TRUE(error.contains("error")) << failed.out;
  EXPECT_FALSE(error["error"].get<std::string>().empty());
  EXPECT_TRUE(sessions_left().empty());
}

// A bencoded string.
std::string bencoded(const std::string& text) {
  // The length counts bytes, then a colon and the text follow: "a" becomes "1:a" and ".pad"
  // becomes "4:.pad".
  return std::to_string(text.size()) + ":" + text;
}

// Uses a hand-made torrent of three files with a padding file in the middle, so that a listing
// that renumbered the files would show 1 for the last one and not 2.
TEST_F(TorrentCommands, PaddingFilesKeepTheirNumbersButAreNeverShownOrCounted) {
  // The "p" in attr marks the second file as padding. Its 16379 bytes fill up the first piece of
  // 16384 after the 5 bytes of "a", so b.bin starts on a piece boundary. Keys stand in sorted
  // order, as bencoded dictionaries require.
  const std::string file_list =
      "l"
      "d6:lengthi5e4:pathl" +
      bencoded("a") +
      "ee"
      "d4:attr1:p6:lengthi16379e4:pathl" +
      bencoded(".pad") + bencoded("16379") +
      "ee"
      "d6:lengthi1234567e4:pathl" +
      bencoded("b.bin") +
      "ee"
      "e";
  const std::uint64_t total = 5 + 16379 + 1234567;
  // Rounds up: 1250951 bytes are 76 full pieces and 5767 bytes more, so 77.
  const std::uint64_t pieces = (total + 16383) / 16384;
  // Each piece has a 20-byte SHA-1 hash, 1540 bytes here. Made-up hashes will do, since
  // torrent-info doesn't compare them with any content.
  const std::string torrent = "d4:infod5:files" + file_list + "4:name" + bencoded("album") +
                              "12:piece lengthi16384e6:pieces" +
                              bencoded(std::string(pieces * 20, 'x')) + "ee";
  write(t() / "album.torrent", torrent);

  const Ran listed = cli({"torrent-info", (t() / "album.torrent").string()});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const auto lines = testing::lines_of(listed.out);
  ASSERT_EQ(lines.size(), 3u) << listed.out;
  EXPECT_TRUE(lines[0].starts_with("album  ")) << lines[0];
  // 5 + 1234567, without the 16379 bytes of padding.
  EXPECT_TRUE(lines[0].ends_with("  1234572 bytes")) << lines[0];
  // The number takes four columns and the size fourteen, with two blanks after each.
  EXPECT_EQ(lines[1], "   0               5  a");
  EXPECT_EQ(lines[2], "   2         1234567  b.bin");

  // The flag stands after the subcommand here and before it in other tests; both places have to
  // work.
  const Ran json = cli({"torrent-info", (t() / "album.torrent").string(), "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const auto object = nlohmann::json::parse(json.out);
  EXPECT_EQ(object["size"], 1234572);
  EXPECT_EQ(object["files"].dump(),
            R"([{"index":0,"path":"a","size":5},{"index":2,"path":"b.bin","size":1234567}])");
}

// Ctrl+C reaches the whole group; `kill` and `timeout` stop the launcher alone, which hands
// the signal on; a closed terminal hangs up the group.
TEST_F(TorrentCommands, AnInterruptPutsTheSessionAwayAndEndsWithStatus130) {
  // Runs each way of stopping against both a look-up and a download, eight runs in all. The
  // torrent is never seeded, so neither can end by itself before the signal comes.
  const std::string hash = created(jvr_test::payload(300 * 1024));
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  // No one answers on the magnet link's peer: the look-up waits, and so does the download.
  const std::uint16_t nobody = jvr_test::free_loopback_port();
  const Case cases[] = {
      {"while the file list is looked for",
       {"torrent-info",
        "magnet:?xt=urn:btih:" + hash + "&x.pe=127.0.0.1:" + std::to_string(nobody)}},
      {"while it downloads",
       {"--json", "torrent-get", (t() / "f.torrent").string(), "-o", (t() / "dl").string()}},
  };
  // One way of stopping: the signal, whether the whole process group gets it or the launcher
  // alone, and the exit status expected.
  struct Stop {
    const char* what;
    int signal;
    bool group;
    int status;  // the launcher's
  };
  const Stop stops[] = {
      {"Ctrl+C", SIGINT, true, 130},
      {"a stop of the launcher", SIGTERM, false, 130},
      {"a closed terminal", SIGHUP, true, 130},
      // The program, left alone, puts its session away as on a closed terminal.
      {"the launcher killed", SIGKILL, false, 128 + SIGKILL},
  };
  for (const Stop& stop : stops) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(stop.what) + ", " + c.what);
      Started started(testing::launcher_program(), c.args, true, options());
      // Its session's folder, and for a download its first report, show it is under way.
      ASSERT_TRUE(jvr_test::eventually([&] { return !sessions_left().empty(); }));
      // Picks out the download, the one case run with --json. Its first line is a progress event,
      // so the signal arrives while follow() is at work.
      if (c.args.front() == "--json") {
        ASSERT_TRUE(started.child().read_line(60s).has_value());
      }
      if (stop.group) {
        started.interrupt_group(stop.signal);
      } else {
        started.signal_program(stop.signal);
      }
      const Ran ran = started.finish();
      EXPECT_EQ(ran.status, stop.status) << ran.err;
      // Its output closes as the program ends, after the session is away.
      EXPECT_TRUE(sessions_left().empty());
      // A download may have left files here, and the next one would then be refused for want of
      // --use-existing.
      fs::remove_all(t() / "dl");
    }
  }
}

// Names and comments come from whoever made the torrent: none of their control bytes reaches
// the terminal or the log, whether the torrent is listed or refused.
TEST_F(TorrentCommands, ControlBytesOfATorrentReachNeitherTheTerminalNorTheLog) {
  // An escape sequence that clears the screen, a bell, and U+009B in UTF-8, which some terminals
  // take as the start of a sequence. The literal is split because a \x escape takes in every hex
  // digit after it, and "31" would be read as part of it.
  const std::string comment =
      "see \x1b[2J\x07 here \xc2\x9b"
      "31m";
  // One kind of control character per name. The first is split for the same reason as above: the
  // "b" would count as a hex digit.
  const std::string names[] = {
      "a\x01"
      "b.txt",
      "c\x1b[2Jd.txt", "bell\x07.txt",
      "csi\xc2\x9b"
      "31m.txt"};
  const auto raw_control = [](const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Where char is signed, 0xc2 would be negative and pass for a control below 0x20.
      const auto byte = static_cast<unsigned char>(text[i]);
      if ((byte < 0x20 && byte != '\n') || byte == 0x7f) return true;
      if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
          static_cast<unsigned char>(text[i + 1]) <= 0x9f)
        return true;
    }
    return false;
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(::testing::PrintToString(name));
    const fs::path folder = t() / "made";
    // Clears the name from the round before, so that the torrent holds just this name and
    // plain.bin.
    fs::remove_all(folder);
    write(folder / "set" / name, jvr_test::payload(300 * 1024));
    write(folder / "set" / "plain.bin", jvr_test::payload(1000));
    const fs::path torrent = t() / "odd.torrent";
    fs::remove(torrent);
    jvr_test::Child make("/usr/bin/mktorrent",
                         {"-c", comment, "-o", torrent.string(), (folder / "set").string()});
    make.read_all();
    ASSERT_EQ(make.wait(), 0);
    // The JSON form escapes them as well, C1 included, so that it is still the same text.
    for (const std::vector<std::string>& form :
         {std::vector<std::string>{"torrent-info", torrent.string()},
          std::vector<std::string>{"--json", "torrent-info", torrent.string()}}) {
      SCOPED_TRACE(form.front());
      const Ran ran = cli(form);
      EXPECT_FALSE(raw_control(ran.out)) << ::testing::PrintToString(ran.out);
      EXPECT_FALSE(raw_control(ran.err)) << ::testing::PrintToString(ran.err);
      // The torrent may be listed or refused, but not in silence: an empty output would pass the
      // checks above without showing anything.
      EXPECT_FALSE(ran.out.empty() && ran.err.empty());
      if (form.front() == "--json" && ran.status == 0) {
        const auto listed = nlohmann::json::parse(ran.out);
        // The parsed path must end in the very name, control bytes included, which shows they were
        // escaped and not dropped.
        EXPECT_TRUE(std::ranges::any_of(listed["files"], [&](const auto& file) {
          return file["path"].template get<std::string>().ends_with(name);
        })) << ran.out;
      }
    }
    const fs::path log = t() / "data" / "logs" / "jvr.log";
    // A run needn't have written a log, so a missing one isn't a failure.
    if (fs::exists(log)) {
      EXPECT_FALSE(raw_control(jvr_test::read_file(log)));
    }
  }
}

// The front runs a download without mapping the BitTorrent engine; the torrent subcommands
// go to the window program through the same launcher.
TEST_F(TorrentCommands, TheFrontThatDownloadsMapsNoBitTorrentEngine) {
  jvr_test::HttpServer server;
  jvr_test::FileResource file;
  file.body = jvr_test::Body::pattern(4 * 1024 * 1024);
  // 4 MiB at 256 KiB a second takes about 16 seconds, so the download is still going while its
  // process is looked at.
  file.delivery.bytes_per_second = 256 * 1024;
  server.on_file("/slow.bin", file);
  Started started(testing::launcher_program(),
                  {"--json", "get", server.url("/slow.bin"), "-o", (t() / "get").string() + "/"},
                  true, options());
  // A first line of output shows that the download is under way, so its libraries are loaded by
  // the time the map is read.
  ASSERT_TRUE(started.child().read_line(60s).has_value());
  // The launcher's one child is the program's front.
  const std::string children =
      jvr_test::read_file("/proc/" + std::to_string(started.child().pid()) + "/task/" +
                          std::to_string(started.child().pid()) + "/children");
  ASSERT_FALSE(children.empty());
  // The process ids are separated by blanks; this keeps the first.
  const std::string front = children.substr(0, children.find(' '));
  const std::string maps = jvr_test::read_file("/proc/" + front + "/maps");
  // Shows that the map is that of the downloading process. Without it, reading the wrong process
  // or an empty map would satisfy the check for libtorrent too.
  EXPECT_NE(maps.find("libcurl"), std::string::npos);
  EXPECT_EQ(maps.find("libtorrent"), std::string::npos);
  started.interrupt_group();
  // An interrupted `get` ends with 0, unlike the torrent subcommands and their 130.
  EXPECT_EQ(started.finish().status, 0);
}

}  // namespace
}  // namespace jvr_cli
