// Magnet links added while the torrent session restarts under them: the real program, headless,
// in a network namespace of the test's own whose chosen adapter changes its address, with
// aria2c seeding on the namespace's loopback.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <span>
#include <stop_token>
#include <thread>

#include "headless_run.hpp"
#include "jvr_test/ports.hpp"
#include "jvr_test/seeders.hpp"
#include "jvr_torrent/metainfo.hpp"
#include "own_network.hpp"
#include "remote_phone.hpp"
#include "torrent_seeder.hpp"

namespace {
namespace torrent_restart {

namespace fs = std::filesystem;
using namespace headless_run;
using namespace remote_phone;
using namespace std::string_literals;

// One end of a pair, both ends up, so that the adapter is connected.
constexpr char kAdapter[] = "jvrt0";
constexpr char kRestart[] = "torrents: the network adapter changed; a running session starts again";
constexpr int kMagnets = 60;
// The adapter changes its address this often for two minutes.
constexpr auto kFlipEvery = 2s;
constexpr int kFlips = 60;

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

// The test runs in a network namespace of its own, with that adapter in it.
class HeadlessTorrentRestart : public own_network::OwnNetworkTest {
 protected:
  void SetUp() override {
    enter("jvr-restart-",
          {"link add "s + kAdapter + " type veth peer name jvrt1", "link set jvrt1 up",
           "addr add 10.79.0.1/24 dev "s + kAdapter, "link set "s + kAdapter + " up"});
  }
};

std::string name_of(int i) {
  return "r" + std::to_string(i) + ".bin";
}

// Small torrents that one aria2c seeds on 127.0.0.1, each under its own name.
struct Seeds {
  jvr_test::TempDir dir;
  std::vector<std::string> hashes;
  std::uint16_t port = jvr_test::free_loopback_port();
  std::unique_ptr<jvr_test::Child> seed;

  std::string content;

  explicit Seeds(int count, std::size_t size = 64 * 1024, const std::string& upload_limit = "0") {
    std::vector<fs::path> torrents;
    content = jvr_test::payload(size);
    for (int i = 0; i < count; ++i) {
      const fs::path torrent = jvr_test::single_file_torrent(dir / "seed", name_of(i), content);
      const std::string bytes = jvr_test::read_file(torrent);
      hashes.push_back(
          jvr_torrent::hash_of(
              std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
              .value_or(""));
      torrents.push_back(torrent);
    }
    seed = aria2_seeding(dir / "seed", port, torrents, upload_limit);
  }
  std::string magnet(int i) const {
    return "magnet:?xt=urn:btih:" + hashes[i] + "&dn=" + name_of(i) +
           "&x.pe=127.0.0.1:" + std::to_string(port);
  }
};

std::string hash_in(const std::string& magnet) {
  return magnet.substr(std::strlen("magnet:?xt=urn:btih:"), 40);
}

// How one add was answered: taken (its row is to come) or refused with a sentence.
struct Added {
  std::string magnet;
  std::string road;
  bool taken = false;
  std::string said;
};

std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// The chosen adapter moves to its other address: a route change for the program. Two
// networks: the system drops the other addresses of a network with its first one.
bool move_adapter() {
  const bool first = output_of(std::string("ip -4 addr show dev ") + kAdapter).find("10.79.0.1/") !=
                     std::string::npos;
  const std::string next = first ? "10.79.1.1/24" : "10.79.0.1/24";
  const std::string last = first ? "10.79.0.1/24" : "10.79.1.1/24";
  return own_network::shell("ip addr add " + next + " dev " + kAdapter) &&
         own_network::shell("ip addr del " + last + " dev " + kAdapter);
}

// The adapter moves on a thread of its own, every two seconds, until it has moved `flips` times
// or the test ends.
class Flipper {
 public:
  explicit Flipper(int flips)
      : thread_([this, flips](std::stop_token stop) {
          for (int n = 0; n < flips && !stop.stop_requested(); ++n) {
            ok_ = ok_ && move_adapter();
            ++done_;
            std::unique_lock guard(lock_);
            pause_.wait_for(guard, stop, kFlipEvery, [] { return false; });
          }
        }) {}
  int done() const { return done_; }
  bool ok() const { return ok_; }

 private:
  std::mutex lock_;
  std::condition_variable_any pause_;
  std::atomic<int> done_{0};
  std::atomic<bool> ok_{true};
  std::jthread thread_;
};

// The real program, headless, on the namespace's adapter, and its three roads for an add: the
// phone API with a paired token, the command channel, and a second start. A restart keeps the
// data folder, the remote port and the token.
class Program {
 public:
  explicit Program(const fs::path& tmp) : tmp_(tmp) {
    auto settings = quiet_torrents();
    settings.net_adapter = kAdapter;
    save_settings(data(), settings);
  }
  fs::path data() const { return tmp_ / "data"; }
  fs::path log() const { return data() / "logs" / "jvr.log"; }
  std::string out() const { return jvr_test::read_file(tmp_ / "program.out"); }

  // Starts it (again) and waits until it answers; pairs the phone the first time.
  bool start() {
    child_ = std::make_unique<jvr_test::Child>(
        "/bin/sh",
        std::vector<std::string>{
            "-c", "exec \"$0\" --headless --data \"$1\" --downloads \"$2\" >>\"$3\" 2>&1",
            JVR_APP_PROGRAM, data().string(), (tmp_ / "dl").string(),
            (tmp_ / "program.out").string()},
        clean_env(
            {{"JVR_REMOTE_LISTEN", "127.0.0.1"}, {"JVR_REMOTE_PORT", std::to_string(port_)}}));
    if (!switch_api_on(data())) return false;
    if (!phone_.token.empty()) return true;
    const Ended code = run_to_end({JVR_CLI_LAUNCHER, "pair", "--json"},
                                  clean_env({{"JVR_DATA_DIR", data().string()}}));
    const auto pairing = nlohmann::json::parse(code.out, nullptr, false);
    if (!pairing.is_object()) return false;
    phone_ = paired(port_, pairing.value("code", ""), "phone");
    return !phone_.token.empty();
  }
  bool running() { return child_ && !child_->wait(0ms).has_value(); }
  void kill_now() {
    child_->kill(SIGKILL);
    child_->wait(kGenerous);
  }
  std::optional<int> stop() {
    child_->kill(SIGTERM);
    return child_->wait(kGenerous);
  }

  static constexpr int kRoads = 3;
  static const char* road_name(int road) {
    static constexpr const char* kNames[] = {"the remote API", "the channel", "a second start"};
    return kNames[road];
  }
  // Taken, or refused with the sentence the road gave.
  std::pair<bool, std::string> add(int road, const std::string& magnet) const {
    if (road == 0) {
      const Answer answer =
          phone_.post("/api/add", nlohmann::json{{"url", magnet}, {"start", true}}.dump());
      const auto body = nlohmann::json::parse(answer.body, nullptr, false);
      if (answer.status == 200 && body.is_object() && body.value("pending", false))
        return {true, answer.body};
      const bool refused = answer.status >= 400 && body.is_object() && body.contains("error");
      return {false, refused ? body.value("error", "") : ""};
    }
    if (road == 1) {
      jvr_ipc::Command add;
      add.url = magnet;
      const std::string line = jvr_ipc::exchange_at(data() / "ipc.json", add).value_or("");
      if (const auto waits = jvr_ipc::api::read<jvr_ipc::api::AddAnswer>(line);
          waits && waits->pending)
        return {true, line};
      const auto refused = jvr_ipc::api::read<jvr_ipc::api::ErrorAnswer>(line);
      return {false, refused ? refused->error : ""};
    }
    const Ended ran = run_to_end(
        {JVR_APP_PROGRAM, "/d", magnet},
        clean_env({{"JVR_DATA_DIR", data().string()}, {"SDL_VIDEODRIVER", "jvr-test-none"}}));
    if (ran.status == 0 && ran.out.empty()) return {true, ran.out};
    const bool refused = ran.status == 1 && ran.out.starts_with("Error: ") && ran.out.size() > 8;
    return {false, refused ? ran.out : ""};
  }

 private:
  fs::path tmp_;
  std::uint16_t port_ = jvr_test::free_loopback_port();
  Phone phone_;
  std::unique_ptr<jvr_test::Child> child_;
};

// The rows of a torrent hash in the list now.
std::vector<jvr_ipc::api::DownloadInfo> rows_of(const jvr_ipc::api::ListAnswer& list,
                                                const std::string& hash) {
  std::vector<jvr_ipc::api::DownloadInfo> out;
  for (const auto& row : list.downloads)
    if (row.url.find(hash) != std::string::npos) out.push_back(row);
  return out;
}

// Every magnet that was taken ends as one row whose file is the seeded one, byte for
// byte; nothing is refused.
void every_taken_finishes_once(Program& program, const Seeds& seeds,
                               const std::vector<Added>& adds) {
  for (const Added& added : adds)
    EXPECT_TRUE(added.taken) << added.road << " refused " << added.magnet << ": " << added.said;
  std::optional<jvr_ipc::api::ListAnswer> list;
  const auto finished = [&](const Added& added) {
    const auto rows = rows_of(*list, hash_in(added.magnet));
    return rows.size() == 1 && rows.front().status == jvr_ipc::api::status::kComplete;
  };
  const auto settled = [&] {
    list = list_now(program.data());
    return list && std::ranges::all_of(
                       adds, [&](const Added& added) { return !added.taken || finished(added); });
  };
  EXPECT_TRUE(jvr_test::eventually(settled, 300s)) << jvr_test::read_file(program.log());
  ASSERT_TRUE(list);
  for (const Added& added : adds) {
    if (!added.taken) continue;
    const auto rows = rows_of(*list, hash_in(added.magnet));
    EXPECT_EQ(rows.size(), 1u) << added.road << ": " << added.magnet;
    if (rows.size() != 1) continue;
    const auto& row = rows.front();
    EXPECT_EQ(row.status, jvr_ipc::api::status::kComplete) << added.road << ": " << added.magnet;
    EXPECT_TRUE(fs::is_regular_file(row.path) && jvr_test::read_file(row.path) == seeds.content)
        << added.road << ": " << added.magnet << " at " << row.path;
  }
}

// Sixty seeded magnets over the three roads, one each time the adapter has moved, while it
// moves every two seconds for two minutes; `kill_at` kills the program with SIGKILL before
// that add and starts it again.
std::vector<Added> add_while_flipping(Program& program, const Seeds& seeds,
                                      std::optional<int> kill_at) {
  Flipper flipper(kFlips);
  std::vector<Added> adds;
  for (int i = 0; i < kMagnets; ++i) {
    SCOPED_TRACE("magnet " + std::to_string(i));
    if (kill_at && i == *kill_at) {
      program.kill_now();
      EXPECT_TRUE(program.start()) << program.out();
    }
    const int road = i % Program::kRoads;
    Added added{seeds.magnet(i), Program::road_name(road)};
    std::tie(added.taken, added.said) = program.add(road, added.magnet);
    EXPECT_TRUE(added.taken || !added.said.empty())
        << added.road << " gave neither its taking nor a refusal for " << added.magnet;
    adds.push_back(std::move(added));
    const int moved = flipper.done();
    EXPECT_TRUE(jvr_test::eventually(
        [&] { return flipper.done() > moved || flipper.done() >= kFlips; }, kGenerous));
    if (!program.running()) {
      ADD_FAILURE() << "the program ended\n" << program.out();
      break;
    }
  }
  EXPECT_TRUE(flipper.ok()) << "the adapter's address could not be changed";
  return adds;
}

TEST_F(HeadlessTorrentRestart, MagnetsAddedWhileTheAdapterChangesEveryTwoSecondsAllFinish) {
  Seeds seeds(kMagnets);
  jvr_test::TempDir tmp;
  Program program(tmp.path());
  ASSERT_TRUE(program.start()) << program.out();
  const auto adds = add_while_flipping(program, seeds, std::nullopt);
  EXPECT_GE(count_of(jvr_test::read_file(program.log()), kRestart), 10u)
      << "the session was not restarted under the adds";
  every_taken_finishes_once(program, seeds, adds);

  EXPECT_EQ(program.stop(), 0);
  const std::string out = program.out();
  EXPECT_EQ(out.find("terminate called"), std::string::npos) << out;
  EXPECT_EQ(out.find("ERROR: AddressSanitizer"), std::string::npos) << out;
}

// A kill in the middle: the look-ups that were waiting are taken up again at the next start,
// and each magnet still ends as one row.
TEST_F(HeadlessTorrentRestart, AKilledProgramTakesUpItsWaitingMagnetsAgainNoneLostNoneTwice) {
  Seeds seeds(kMagnets);
  jvr_test::TempDir tmp;
  Program program(tmp.path());
  ASSERT_TRUE(program.start()) << program.out();
  const auto adds = add_while_flipping(program, seeds, kMagnets / 2);
  EXPECT_GT(count_of(jvr_test::read_file(program.log()), "its look-up goes on from the last run"),
            0u)
      << "no look-up was waiting when the program was killed";
  every_taken_finishes_once(program, seeds, adds);

  EXPECT_EQ(program.stop(), 0);
  // Nothing waits any more.
  std::error_code none;
  EXPECT_EQ(std::distance(fs::directory_iterator(program.data() / "torrents" / "waiting", none),
                          fs::directory_iterator()),
            0);
  const std::string out = program.out();
  EXPECT_EQ(out.find("ERROR: AddressSanitizer"), std::string::npos) << out;
}

// A magnet whose only source is its own peer (aria2c, slowed, no tracker and no DHT) added
// while the session restarts: its row comes and finishes, and the saved session and the row's
// address keep that peer through every restart.
TEST_F(HeadlessTorrentRestart, AMagnetsOwnPeerIsKeptThroughEveryRestart) {
  Seeds seeds(1, 1024 * 1024, "48K");
  jvr_test::TempDir tmp;
  Program program(tmp.path());
  ASSERT_TRUE(program.start()) << program.out();
  const std::string hash = seeds.hashes[0];
  const std::string peer = "127.0.0.1:" + std::to_string(seeds.port);
  const fs::path session = program.data() / "torrents" / "session" / "session.json";
  // The peers the saved session names for the torrent.
  const auto peers_saved = [&] {
    std::vector<std::string> out;
    const auto doc = nlohmann::json::parse(jvr_test::read_file(session), nullptr, false);
    if (!doc.is_object() || !doc.contains("torrents") || !doc["torrents"].contains(hash))
      return out;
    for (const auto& one : doc["torrents"][hash].value("peers", nlohmann::json::array()))
      if (one.is_string()) out.push_back(one.get<std::string>());
    return out;
  };
  const auto names_peer = [&] {
    const auto peers = peers_saved();
    return std::ranges::find(peers, peer) != peers.end();
  };
  // Its look-up is cut short by every restart: the adapter moves more often than a look-up
  // takes here.
  {
    Flipper flipper(12);
    ASSERT_TRUE(jvr_test::eventually([&] { return flipper.done() > 0; }, kGenerous));
    const auto [taken, said] = program.add(0, seeds.magnet(0));
    ASSERT_TRUE(taken) << said;
    EXPECT_TRUE(jvr_test::eventually([&] { return flipper.done() == 12; }, kGenerous));
  }
  std::optional<jvr_ipc::api::ListAnswer> list;
  ASSERT_TRUE(jvr_test::eventually(
      [&] {
        list = list_now(program.data());
        return list && rows_of(*list, hash).size() == 1;
      },
      kGenerous))
      << jvr_test::read_file(program.log());
  EXPECT_NE(rows_of(*list, hash).front().url.find("x.pe=" + peer), std::string::npos)
      << rows_of(*list, hash).front().url;
  // Restarts while it downloads: after each one the saved session still names the peer.
  for (int restart = 1; restart <= 4; ++restart) {
    const std::size_t before = count_of(jvr_test::read_file(program.log()), kRestart);
    ASSERT_TRUE(move_adapter());
    ASSERT_TRUE(jvr_test::eventually(
        [&] { return count_of(jvr_test::read_file(program.log()), kRestart) > before; },
        kGenerous));
    EXPECT_TRUE(jvr_test::eventually(names_peer, kGenerous))
        << "after restart " << restart << ": " << jvr_test::read_file(session);
  }
  list = list_now(program.data());
  ASSERT_TRUE(list);
  EXPECT_NE(rows_of(*list, hash).front().status, jvr_ipc::api::status::kComplete)
      << "finished before the restarts were over: the check saw no restart under it";
  every_taken_finishes_once(program, seeds, {Added{seeds.magnet(0), "the remote API", true}});
  EXPECT_EQ(program.stop(), 0);
}

}  // namespace torrent_restart
}  // namespace
