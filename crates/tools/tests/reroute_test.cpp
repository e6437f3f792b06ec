// Formats moved off video servers that do not answer, with the server and format checks given
// by the test.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "jvr_tools/servers.hpp"
#include "jvr_tools/video_attempt.hpp"

namespace {

namespace servers = jvr_tools::servers;
using Json = nlohmann::json;

const std::string kDown = "rr1---sn-aaa.googlevideo.com";
const std::string kUp = "rr1---sn-bbb.googlevideo.com";

std::string on(const std::string& host, const std::string& mn, const std::string& rest) {
  return "https://" + host + "/videoplayback?mn=" + mn + "&" + rest;
}

Json info() {
  const Json video = {{"format_id", "137"},
                      {"height", 1080},
                      {"protocol", "https"},
                      {"url", on(kDown, "sn-aaa,%20sn-bbb,,", "id=v&back=://" + kDown + "/")}};
  const Json audio = {{"format_id", "140"},
                      {"vcodec", "none"},
                      {"protocol", "https"},
                      {"url", on(kDown, "sn-aaa,sn-bbb", "id=a")}};
  const Json hls = {{"format_id", "95"},
                    {"protocol", "m3u8_native"},
                    {"url", "https://manifest.example/hls/95.m3u8"}};
  return {{"id", "v"},
          {"formats", {video, audio, hls}},
          {"requested_formats", {video, audio}},
          {"thumbnail", "https://i.example/t.jpg"}};
}

struct Checks {
  std::set<std::string> up;
  std::set<std::string> refused;  // addresses the format check says no to
  std::mutex lock;
  std::vector<std::string> servers_asked;
  std::vector<std::string> formats_asked;
  std::atomic<int> running{0};
  std::atomic<int> most{0};

  servers::ServerCheck server() {
    return [this](const std::string& host) {
      const int now = ++running;
      for (int m = most.load(); now > m && !most.compare_exchange_weak(m, now);) {
      }
      {
        std::lock_guard hold(lock);
        servers_asked.push_back(host);
      }
      --running;
      return up.contains(host);
    };
  }
  servers::FormatCheck format() {
    return [this](const std::string& address, const auto&) {
      formats_asked.push_back(address);
      for (const auto& r : refused)
        if (address.find(r) != std::string::npos) return false;
      return true;
    };
  }
};

TEST(Reroute, ADownServerWithAServingSiblingIsMovedOnceAndTheRestStays) {
  Checks checks;
  checks.up = {kUp};
  Json changed = info();
  const auto rerouted = servers::reroute(changed, checks.server(), checks.format());
  EXPECT_EQ(rerouted.moves, (std::vector<std::pair<std::string, std::string>>{{kDown, kUp}}));
  EXPECT_TRUE(rerouted.left_out.empty());
  ASSERT_EQ(changed["formats"].size(), 2u) << "the HLS format is gone";
  EXPECT_FALSE(changed.contains("requested_formats"));
  EXPECT_EQ(changed["formats"][0]["url"],
            on(kUp, "sn-aaa,%20sn-bbb,,", "id=v&back=://" + kDown + "/"))
      << "only the host is rewritten";
  EXPECT_EQ(changed["formats"][1]["url"], on(kUp, "sn-aaa,sn-bbb", "id=a"));
  EXPECT_EQ(checks.formats_asked.size(), 2u);

  Checks picky;
  picky.up = {kUp};
  picky.refused = {"id=a"};
  Json partly = info();
  const auto left = servers::reroute(partly, picky.server(), picky.format());
  EXPECT_EQ(left.left_out, std::vector<std::string>{"140 (audio)"});
  ASSERT_EQ(partly["formats"].size(), 1u);
  EXPECT_EQ(partly["formats"][0]["format_id"], "137");
}

TEST(Reroute, NothingChangesWithTheSwitchOffOrEveryServerUpOrNoSiblingUp) {
  const std::string before = info().dump();
  Json off = info();
  EXPECT_TRUE(jvr_tools::video::moved(off, {kDown}, false).is_empty());
  EXPECT_EQ(off.dump(), before);

  for (const std::set<std::string>& up :
       {std::set<std::string>{kDown, kUp}, std::set<std::string>{}}) {
    Checks checks;
    checks.up = up;
    Json same = info();
    EXPECT_TRUE(servers::reroute(same, checks.server(), checks.format()).is_empty());
    EXPECT_EQ(same.dump(), before);
    EXPECT_TRUE(checks.formats_asked.empty());
  }
}

TEST(Reroute, AThousandSiblingsAreNotAllAskedAndNeverMoreThanEightAtOnce) {
  std::string mn = "sn-aaa";
  for (int i = 0; i < 1000; ++i)
    mn += ",sn-" + std::to_string(i);
  Json many = {{"formats", {{{"format_id", "18"}, {"url", on(kDown, mn, "id=x")}}}}};
  Checks checks;
  servers::reroute(many, checks.server(), checks.format());
  EXPECT_LE(checks.servers_asked.size(), servers::kMostCandidates);
  EXPECT_EQ(checks.servers_asked.size(), servers::kMostCandidates);
  EXPECT_LE(checks.most.load(), static_cast<int>(servers::kMostChecks));
  EXPECT_TRUE(std::ranges::find(checks.servers_asked, kDown) != checks.servers_asked.end())
      << "the seen server itself is always asked";
}

TEST(Reroute, SiblingsAndDescriptions) {
  EXPECT_EQ(servers::alternatives(kDown, on(kDown, "sn-aaa,%20sn-bbb%20,,", "x=1")),
            std::vector<std::string>{kUp});
  EXPECT_TRUE(servers::alternatives("plain.example", on(kDown, "sn-bbb", "x=1")).empty());
  EXPECT_EQ(servers::describe(Json{{"format_id", "137"}, {"height", 1080}}), "137 (1080p)");
  EXPECT_EQ(servers::describe(Json{{"format_id", "140"}, {"vcodec", "none"}}), "140 (audio)");
  EXPECT_EQ(servers::describe(Json{{"height", -1}}), "?");
  EXPECT_EQ(servers::describe(Json::array()), "?");
}

}  // namespace
