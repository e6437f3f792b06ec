// A .torrent whose tracker address holds control characters and bytes that are not text, added
// to the real program, headless, in a network namespace of the test's own in which 198.18.0.1
// (a public address to the tracker policy) is this computer's: that tracker is never asked, the
// log tells why it was left out, and the saved session lists each tracker once.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <nlohmann/json.hpp>
#include <span>
#include <thread>

#include "headless_run.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_test/seeders.hpp"
#include "jvr_torrent/metainfo.hpp"
#include "jvr_torrent/trackers.hpp"
#include "kiln_text/visible.hpp"
#include "own_network.hpp"
#include "torrent_seeder.hpp"

namespace {
namespace hostile_tracker {

namespace fs = std::filesystem;
using namespace headless_run;
using namespace std::string_literals;

// The fixture below puts this address on the loopback device, and a tracker can bind to it only
// after that.
constexpr char kHost[] = "198.18.0.1";

// An HTTP tracker on kHost at the port: it notes every connection with its request line and
// answers with no peers.
class Tracker {
 public:
  // If the socket, the bind or the listen fails, listening_ stays false and no thread is started.
  // The test has to ask listening() first, since a tracker that never listened would look like one
  // that was never asked.
  explicit Tracker(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    ::inet_pton(AF_INET, kHost, &at.sin_addr);
    listening_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
                 ::listen(fd_, 16) == 0;
    if (listening_) thread_ = std::thread([this] { serve(); });
  }
  // The order matters: the thread uses the socket until it ends, so it is told to stop and joined
  // before the socket is closed.
  ~Tracker() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  // The thread holds this object's address and the descriptor has one owner, so a copy must not
  // exist.
  Tracker(const Tracker&) = delete;
  Tracker& operator=(const Tracker&) = delete;

  bool listening() const { return listening_; }
  // Returns a copy made under the lock, as the serving thread may append at the same time.
  std::vector<std::string> asked() const {
    std::lock_guard guard(lock_);
    return asked_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd ready{fd_, POLLIN, 0};
      // The wait is cut at 100 ms so that stop_ is looked at again even when nobody connects.
      if (::poll(&ready, 1, 100) <= 0) continue;
      const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      std::string head;
      char buffer[4096];
      // Reads to the blank line that ends the request's headers. It gives up at 64 KiB, after 10
      // seconds of silence or when the client closes, and keeps what has come so far.
      while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        pollfd in{client, POLLIN, 0};
        if (::poll(&in, 1, 10000) <= 0) break;
        const auto got = ::read(client, buffer, sizeof buffer);
        if (got <= 0) break;
        head.append(buffer, static_cast<std::size_t>(got));
      }
      {
        std::lock_guard guard(lock_);
        // Without a line end the whole text is noted, and a client that sent nothing is noted as
        // an empty string. An empty list therefore means that there was no connection at all, not
        // just no request.
        asked_.push_back(head.substr(0, head.find("\r\n")));
      }
      // A bencoded dictionary: an interval of 1800 seconds until the next announce and an empty
      // string of peers.
      const std::string body = "d8:intervali1800e5:peers0:e";
      const std::string answer =
          "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
          "\r\nConnection: close\r\n\r\n" + body;
      if (::write(client, answer.data(), answer.size()) < 0) {
        // The program hung up first: the connection is noted all the same.
      }
      ::close(client);
    }
  }

  int fd_ = -1;
  bool listening_ = false;
  std::atomic<bool> stop_{false};
  mutable std::mutex lock_;
  std::vector<std::string> asked_;
  std::thread thread_;
};

class HeadlessHostileTracker : public own_network::OwnNetworkTest {
 protected:
  // Has to run before a Tracker is made, because the address exists only once the network is set
  // up.
  void SetUp() override { enter("jvr-trackers-", {"addr add "s + kHost + "/32 dev lo"}); }
};

// A bencoded string is its length in bytes, a colon and the bytes, so "abc" becomes 3:abc. The
// bytes need no escaping, which lets the hostile address through as it is.
std::string bencoded(std::string_view text) {
  std::string out;
  jvr_torrent::trackers::push_string(out, text);
  return out;
}

TEST_F(HeadlessHostileTracker, IsNeverAskedItsRefusalIsLoggedAndTheSessionListsEachTrackerOnce) {
  // The s suffix keeps the text whole past its NUL byte. The literal is split before C1 because
  // those two characters are hex digits and would be read as part of the escape. \xc2\x9b is a
  // control character in valid UTF-8, while the lone \x9b after it isn't valid UTF-8.
  const std::string hostile =
      "http://198.18.0.1:24401/\x1b]0;pwned\x07\x1b[31mRED\x00NUL\xc2\x9b"
      "C1\x9bRAW"s;
  const std::string good = "http://198.18.0.1:24402/announce";
  Tracker refused(24401);
  Tracker asked(24402);
  ASSERT_TRUE(refused.listening() && asked.listening());

  // The hostile tracker in the first tier, where it would be asked first; the good one after
  // it, and once more as written in capitals.
  jvr_test::TempDir tmp;
  // A proper torrent is made first, just to take its info dictionary; the trackers are then
  // written around it by hand.
  const fs::path made = jvr_test::single_file_torrent(tmp / "seed", "f.bin", "some bytes");
  const std::string packed = jvr_test::read_file(made);
  const auto entries = jvr_torrent::trackers::top_level(packed);
  ASSERT_TRUE(entries);
  const auto info = std::ranges::find_if(*entries, [](const auto& e) { return e.first == "info"; });
  ASSERT_NE(info, entries->end());
  // The keys stand in the sorted order bencoding asks for: announce, announce-list, info. "ll"
  // opens the list and its first tier, "el" ends one tier and opens the next, and "ee" closes the
  // last tier and the list. That gives three tiers of one tracker. The info bytes are copied
  // unchanged, since the hash is taken from them.
  const std::string torrent = "d8:announce" + bencoded(hostile) + "13:announce-listll" +
                              bencoded(hostile) + "el" + bencoded(good) + "el" +
                              bencoded("HTTP://198.18.0.1:24402/announce") + "ee4:info" +
                              std::string(info->second) + "e";
  const fs::path file = tmp / "hostile.torrent";
  jvr_test::write_file(file, torrent);
  const std::string hash =
      jvr_torrent::hash_of(
          std::span(reinterpret_cast<const std::uint8_t*>(torrent.data()), torrent.size()))
          .value_or("");
  ASSERT_EQ(hash.size(), 40u);

  const fs::path data = tmp / "data";
  save_settings(data, quiet_torrents());
  auto env = clean_env();
  home_beside(data, env.env);
  auto program = start({"--data", data.string(), "--downloads", (tmp / "dl").string()}, env);
  ASSERT_TRUE(switch_api_on(data)) << program->read_all(1s);
  jvr_ipc::Command add;
  add.url = file.string();
  const std::string added = jvr_ipc::exchange_at(data / "ipc.json", add).value_or("no answer");
  const auto row = jvr_ipc::api::read<jvr_ipc::api::AddAnswer>(added);
  // Unlike a magnet link, a .torrent file brings its file list along, so the row comes at once and
  // not as pending.
  ASSERT_TRUE(row && !row->pending) << added;

  // A connection to either tracker ends the wait, so a wrongly asked one fails the next check
  // without the full wait.
  EXPECT_TRUE(jvr_test::eventually(
      [&] { return !asked.asked().empty() || !refused.asked().empty(); }, kGenerous));
  EXPECT_TRUE(refused.asked().empty()) << testing::PrintToString(refused.asked());
  const auto announced = asked.asked();
  EXPECT_TRUE(!announced.empty() && announced.front().starts_with("GET /announce?"))
      << testing::PrintToString(announced);

  const fs::path log = data / "logs" / "jvr.log";
  // The log is expected to show the address in its visible form, so the same function makes the
  // text to search for.
  const std::string told = "torrents: left out the tracker " + kiln_text::visible(hostile) +
                           ": the address holds control characters or bytes that aren't text";
  EXPECT_TRUE(jvr_test::eventually(
      [&] { return jvr_test::read_file(log).find(told) != std::string::npos; }, kGenerous))
      << told << "\n"
      << jvr_test::read_file(log);

  program->kill(SIGTERM);
  EXPECT_EQ(program->wait(kGenerous), 0);
  // With exceptions off, text that isn't JSON gives a discarded value, which the object check
  // below catches.
  const auto session = nlohmann::json::parse(
      jvr_test::read_file(data / "torrents" / "session" / "session.json"), nullptr, false);
  ASSERT_TRUE(session.is_object()) << session;
  const auto& trackers = session["torrents"][hash]["trackers"];
  ASSERT_TRUE(trackers.is_array()) << session;
  std::vector<std::string> normalized;
  for (const auto& tracker : trackers) {
    // Parsing writes the scheme in small letters, so the two spellings of the good tracker would
    // show here as the same address twice.
    const auto url = jvr_engine::url::Url::parse(tracker.get<std::string>());
    ASSERT_TRUE(url) << tracker;
    normalized.push_back(url->str());
  }
  // Exactly one entry: the hostile tracker is gone and the one in capitals was taken as a repeat.
  EXPECT_EQ(normalized, std::vector<std::string>{good}) << trackers;
}

}  // namespace hostile_tracker
}  // namespace
