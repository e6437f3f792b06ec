// Magnet links added while the torrent session restarts under them: the real program, headless,
// in a network namespace of the test's own whose chosen adapter changes its address, with
// aria2c seeding on the namespace's loopback.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <span>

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
constexpr int kRounds = 20;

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

  explicit Seeds(int count) {
    const std::string content = jvr_test::payload(64 * 1024);
    std::vector<fs::path> torrents;
    for (int i = 0; i < count; ++i) {
      const fs::path torrent = jvr_test::single_file_torrent(dir / "seed", name_of(i), content);
      const std::string bytes = jvr_test::read_file(torrent);
      hashes.push_back(
          jvr_torrent::hash_of(
              std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
              .value_or(""));
      torrents.push_back(torrent);
    }
    seed = aria2_seeding(dir / "seed", port, torrents);
  }
  std::string magnet(int i) const {
    return "magnet:?xt=urn:btih:" + hashes[i] + "&dn=" + name_of(i) +
           "&x.pe=127.0.0.1:" + std::to_string(port);
  }
};

std::string unserved(int round, int road) {
  const std::string n = std::to_string(round * 3 + road);
  return "magnet:?xt=urn:btih:0bad" + std::string(36 - n.size(), '0') + n + "&dn=none" + n;
}

// How one add was answered: taken (its row is to come) or refused with a sentence.
struct Added {
  std::string magnet;
  std::string road;
  bool served = false;
  bool taken = false;
  std::string said;
};

TEST_F(HeadlessTorrentRestart, MagnetsAddedWhileTheAdapterChangesListTheirRowOrAreRefused) {
  Seeds seeds(kRounds * 3);
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  auto settings = quiet_torrents();
  settings.net_adapter = kAdapter;
  save_settings(data, settings);
  const std::uint16_t port = jvr_test::free_loopback_port();
  const fs::path output = tmp / "program.out";
  jvr_test::Child program(
      "/bin/sh",
      {"-c", "exec \"$0\" --headless --data \"$1\" --downloads \"$2\" >\"$3\" 2>&1",
       JVR_APP_PROGRAM, data.string(), (tmp / "dl").string(), output.string()},
      clean_env({{"JVR_REMOTE_LISTEN", "127.0.0.1"}, {"JVR_REMOTE_PORT", std::to_string(port)}}));
  ASSERT_TRUE(switch_api_on(data)) << jvr_test::read_file(output);

  const Ended code = run_to_end({JVR_CLI_LAUNCHER, "pair", "--json"},
                                clean_env({{"JVR_DATA_DIR", data.string()}}));
  const auto pairing = nlohmann::json::parse(code.out, nullptr, false);
  ASSERT_TRUE(pairing.is_object()) << code.out;
  const Phone phone = paired(port, pairing.value("code", ""), "phone");
  ASSERT_FALSE(phone.token.empty());

  const auto from_phone = [&](const std::string& magnet) {
    const Answer answer = phone.post("/api/add", nlohmann::json{{"url", magnet}}.dump());
    const auto body = nlohmann::json::parse(answer.body, nullptr, false);
    if (answer.status == 200 && body.is_object() && body.value("pending", false))
      return std::pair(true, answer.body);
    const bool refused = answer.status >= 400 && body.is_object() && body.contains("error");
    return std::pair(false, refused ? body.value("error", "") : "");
  };
  const auto on_channel = [&](const std::string& magnet) {
    jvr_ipc::Command add;
    add.url = magnet;
    const std::string line = jvr_ipc::exchange_at(data / "ipc.json", add).value_or("");
    if (const auto waits = jvr_ipc::api::read<jvr_ipc::api::AddAnswer>(line);
        waits && waits->pending)
      return std::pair(true, line);
    const auto refused = jvr_ipc::api::read<jvr_ipc::api::ErrorAnswer>(line);
    return std::pair(false, refused ? refused->error : "");
  };
  const auto second_start = [&](const std::string& magnet) {
    const Ended ran = run_to_end(
        {JVR_APP_PROGRAM, "/d", magnet},
        clean_env({{"JVR_DATA_DIR", data.string()}, {"SDL_VIDEODRIVER", "jvr-test-none"}}));
    if (ran.status == 0 && ran.out.empty()) return std::pair(true, ran.out);
    const bool refused = ran.status == 1 && ran.out.starts_with("Error: ") && ran.out.size() > 8;
    return std::pair(false, refused ? ran.out : "");
  };
  struct Road {
    const char* name;
    std::function<std::pair<bool, std::string>(const std::string&)> add;
  };
  const Road roads[] = {{"the remote API", from_phone},
                        {"the channel", on_channel},
                        {"a second start", second_start}};

  const fs::path log = data / "logs" / "jvr.log";
  std::vector<Added> adds;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::size_t restarts = count_of(jvr_test::read_file(log), kRestart);
    // The chosen adapter moves to its other address: a route change for the session.
    // Two networks: the system drops the other addresses of a network with its first one.
    const std::string next = round % 2 == 0 ? "10.79.1.1/24" : "10.79.0.1/24";
    const std::string last = round % 2 == 0 ? "10.79.0.1/24" : "10.79.1.1/24";
    ASSERT_TRUE(own_network::shell(std::string("ip addr add ") + next + " dev " + kAdapter));
    ASSERT_TRUE(own_network::shell(std::string("ip addr del ") + last + " dev " + kAdapter));
    // Each road takes a seeded magnet of its own, but in the first round two take one nobody
    // serves. Their look-ups wait for peers: fewer of them than the look-ups' workers, so that
    // the seeded ones are never held behind them.
    for (int road = 0; road < 3; ++road) {
      const bool served = round > 0 || road == 0;
      Added added{served ? seeds.magnet(round * 3 + road) : unserved(round, road), roads[road].name,
                  served};
      std::tie(added.taken, added.said) = roads[road].add(added.magnet);
      EXPECT_TRUE(added.taken || !added.said.empty())
          << added.road << " gave neither its taking nor a refusal for " << added.magnet;
      adds.push_back(std::move(added));
    }
    EXPECT_TRUE(jvr_test::eventually(
        [&] { return count_of(jvr_test::read_file(log), kRestart) > restarts; }, kGenerous))
        << jvr_test::read_file(log);
    ASSERT_FALSE(program.wait(0ms).has_value()) << jvr_test::read_file(output);
  }

  // A seeded magnet that was taken lists its row, or its look-up, cut short by too many
  // restarts, ends with a refusal in the log that names it under its road's name. The last round's
  // comes after the last restart, so its row has to come.
  std::optional<jvr_ipc::api::ListAnswer> list;
  const auto listed = [&](const Added& added) {
    const std::string hash = added.magnet.substr(std::strlen("magnet:?xt=urn:btih:"), 40);
    return list && std::ranges::any_of(list->downloads, [&](const auto& row) {
             return row.url.find(hash) != std::string::npos;
           });
  };
  const auto refused_in_log = [&](const Added& added) {
    const std::string source =
        added.road == std::string("the remote API") ? "remote control" : "command line";
    return jvr_test::read_file(log).find(source + ": " + added.magnet +
                                         ": a torrent could not be read: ") != std::string::npos;
  };
  const Added& last = adds.back();
  ASSERT_TRUE(last.served);
  const auto settled = [&] {
    list = list_now(data);
    return list && std::ranges::all_of(adds, [&](const Added& added) {
             if (!added.served || !added.taken) return true;
             return listed(added) || (&added != &last && refused_in_log(added));
           });
  };
  EXPECT_TRUE(jvr_test::eventually(settled, 300s)) << jvr_test::read_file(log);
  EXPECT_TRUE(last.taken) << last.said;
  EXPECT_TRUE(listed(last)) << last.magnet << "\n" << jvr_test::read_file(log);
  for (const Added& added : adds) {
    if (!added.served || !added.taken) continue;
    EXPECT_TRUE(listed(added) || refused_in_log(added)) << added.road << ": " << added.magnet;
  }

  program.kill(SIGTERM);
  EXPECT_EQ(program.wait(kGenerous), 0);
  const std::string out = jvr_test::read_file(output);
  EXPECT_EQ(out.find("terminate called"), std::string::npos) << out;
  EXPECT_EQ(out.find("ERROR: AddressSanitizer"), std::string::npos) << out;
}

}  // namespace torrent_restart
}  // namespace
