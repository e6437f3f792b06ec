// The headless program killed with SIGKILL at random moments while the channel adds downloads,
// round after round on one data folder: every addition answered with an id is listed after the
// restart, so is every "ok" one the program had taken in well before the kill, and in the end
// every download is byte-exact under its own name with nothing unlisted beside it.
//
//   kill_rounds [--gtest_filter=...]   JVR_KILL_ROUNDS (30) and JVR_KILL_SEED choose the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include "headless_run.hpp"

namespace {

using namespace headless_run;
namespace api = jvr_ipc::api;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kSize = 192 * 1024;
// How long before the kill an "ok" must have been answered to count as taken in: the tick
// takes a command in within its frame, far shorter than this.
constexpr auto kTakenIn = 250ms;

unsigned env_number(const char* name, unsigned fallback) {
  const char* v = std::getenv(name);
  return v && *v ? static_cast<unsigned>(std::strtoul(v, nullptr, 10)) : fallback;
}

// What the restarted program lists must hold everything that was owed.
void expect_kept(const api::ListAnswer& list, const std::set<std::uint64_t>& ids,
                 const std::set<std::string>& urls) {
  std::set<std::uint64_t> listed_ids;
  std::set<std::string> listed_urls;
  for (const auto& d : list.downloads) {
    listed_ids.insert(d.id);
    listed_urls.insert(d.url);
  }
  for (const auto id : ids)
    EXPECT_TRUE(listed_ids.contains(id)) << "answered id " << id << " is gone";
  for (const auto& url : urls)
    EXPECT_TRUE(listed_urls.contains(url)) << "taken-in " << url << " is gone";
}

TEST(KillRounds, NothingAnsweredIsLostAndEveryFileEndsWhole) {
  const unsigned rounds = env_number("JVR_KILL_ROUNDS", 30);
  const unsigned seed = env_number("JVR_KILL_SEED", 20261217);
  std::printf("%u rounds, seed %u\n", rounds, seed);
  std::mt19937 random(seed);
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  const fs::path downloads = tmp / "downloads";
  fs::create_directories(downloads);

  // Slow enough that kills fall before, during and after downloads' ends.
  jvr_test::HttpServer server;
  std::atomic<bool> slow{true};
  server.on_prefix("/f/", [&](const jvr_test::HttpRequest& request) {
    jvr_test::FileResource file;
    file.body = jvr_test::Body::pattern(kSize);
    file.etag = "\"v1\"";
    if (slow) file.delivery.bytes_per_second = 96 * 1024;
    return jvr_test::file_response(file, request);
  });
  const auto run = [&] {
    fs::remove(data / "ipc.json");
    return start({"--data", data.string(), "--downloads", downloads.string()},
                 clean_env({{"XDG_DATA_HOME", (tmp / "xdg").string()}}));
  };

  std::set<std::uint64_t> owed_ids;
  std::set<std::string> owed_urls;
  int added = 0, answered_id = 0, answered_ok = 0;
  for (unsigned round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    auto program = run();
    ASSERT_TRUE(switch_api_on(data).has_value());
    const auto listed = list_now(data);
    ASSERT_TRUE(listed.has_value());
    expect_kept(*listed, owed_ids, owed_urls);

    std::vector<std::pair<std::string, Clock::time_point>> oks;
    const int burst = std::uniform_int_distribution<int>(1, 8)(random);
    for (int i = 0; i < burst; ++i) {
      const std::string url =
          server.url("/f/r" + std::to_string(round) + "-" + std::to_string(i) + ".bin");
      jvr_ipc::Command command;
      command.url = url;
      ++added;
      if (random() % 2) {
        command.action = "add";
        const auto line = jvr_ipc::exchange_at(data / "ipc.json", command, 30s);
        ASSERT_TRUE(line.has_value());
        const auto answer = api::read<api::AddAnswer>(*line);
        ASSERT_TRUE(answer && answer->id) << *line;
        owed_ids.insert(*answer->id);
        ++answered_id;
      } else {
        ASSERT_TRUE(jvr_ipc::send_at(data / "ipc.json", command).has_value());
        oks.emplace_back(url, Clock::now());
        ++answered_ok;
      }
      std::this_thread::sleep_for(
          std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 200)(random)));
    }
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 1500)(random)));
    const auto killed = Clock::now();
    program->kill(SIGKILL);
    program->wait(kGenerous);
    for (const auto& [url, at] : oks)
      if (killed - at > kTakenIn) owed_urls.insert(url);
  }

  // The last start lets every download finish.
  slow = false;
  auto program = run();
  ASSERT_TRUE(switch_api_on(data).has_value());
  auto list = list_now(data);
  ASSERT_TRUE(list.has_value());
  expect_kept(*list, owed_ids, owed_urls);
  std::vector<std::uint64_t> unfinished;
  for (const auto& d : list->downloads)
    if (d.status != "Complete") unfinished.push_back(d.id);
  jvr_ipc::Command start_all;
  start_all.action = "start";
  start_all.ids = unfinished;
  ASSERT_TRUE(jvr_ipc::exchange_at(data / "ipc.json", start_all, 30s).has_value());
  const auto deadline = Clock::now() + kGenerous;
  const auto all_complete = [&] {
    return list && std::ranges::all_of(list->downloads,
                                       [](const auto& d) { return d.status == "Complete"; });
  };
  while (!(list = list_now(data), all_complete()) && Clock::now() < deadline)
    std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(all_complete());

  std::set<std::string> listed;
  for (const auto& d : list->downloads) {
    const fs::path path = d.path;
    // Its own name: the last part of its address.
    EXPECT_EQ(path.filename().string(), d.url.substr(d.url.rfind('/') + 1)) << d.url;
    EXPECT_TRUE(jvr_test::read_file(path) == jvr_test::pattern_bytes(0, kSize)) << path;
    listed.insert(path.filename().string());
  }
  // Finished runs' state files go once the list has them complete, at the latest at the stop.
  program->kill(SIGINT);
  EXPECT_EQ(program->wait(kGenerous), 0);
  for (const auto& entry : fs::directory_iterator(downloads))
    EXPECT_TRUE(listed.contains(entry.path().filename().string())) << "unlisted " << entry.path();
  std::printf("%d added (%d answered with an id, %d with ok), %zu listed, %zu ok ones owed\n",
              added, answered_id, answered_ok, list->downloads.size(), owed_urls.size());
}

}  // namespace
