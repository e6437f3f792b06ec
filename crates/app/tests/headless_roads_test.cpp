// Every outside add over every road into the real headless program: each road answers what came
// of the add (added, waiting for a magnet's file list, or refused with its sentence), and every
// add answered added or waiting becomes a row whose file is its source's, byte for byte. aria2c
// seeds the torrents on 127.0.0.1, nginx serves the plain files.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <span>

#include "headless_run.hpp"
#include "host_run.hpp"
#include "jvr_browser/extension.hpp"
#include "jvr_test/nginx.hpp"
#include "jvr_test/ports.hpp"
#include "jvr_test/seeders.hpp"
#include "jvr_torrent/metainfo.hpp"
#include "mcp_session.hpp"
#include "remote_phone.hpp"
#include "torrent_seeder.hpp"

namespace {
namespace outside_roads {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using headless_run::kGenerous;
using headless_run::store::ListFile;
using namespace std::chrono_literals;

// What a road told of one add. `Taken` is the word of the roads whose answer has no room for
// more (a second start's silent exit, the browser host's {"ok":true}).
enum class Came { Added, Waiting, Taken, Refused, Skip };

struct Told {
  Came came = Came::Skip;
  std::string said;  // the refusal's sentence, or the answer as it came
  std::string code;
  std::optional<std::uint64_t> id;
};

std::string shown(const Told& t) {
  constexpr const char* kNames[] = {"added", "waiting", "taken", "refused", "skipped"};
  return std::string(kNames[static_cast<int>(t.came)]) + " [" + t.said + "] [" + t.code + "]" +
         (t.id ? " id " + std::to_string(*t.id) : "");
}

// The controller's answer line as every road that passes it on reads it.
Told of_line(const std::string& line) {
  if (auto no = jvr_ipc::api::read<jvr_ipc::api::ErrorAnswer>(line))
    return {Came::Refused, no->error, no->code, std::nullopt};
  if (auto add = jvr_ipc::api::read<jvr_ipc::api::AddAnswer>(line)) {
    if (add->id) return {Came::Added, line, {}, add->id};
    if (add->pending) return {Came::Waiting, line, {}, std::nullopt};
  }
  if (line == "ok") return {Came::Taken, line, {}, std::nullopt};
  return {Came::Skip, "unreadable: " + line, {}, std::nullopt};
}

std::string hash_of(const fs::path& torrent) {
  const std::string bytes = jvr_test::read_file(torrent);
  return jvr_torrent::hash_of(
             std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
      .value_or("");
}

// The torrents of the check, seeded by one aria2c: each road has its own two, so that no road
// finds another's already listed.
struct Seeds {
  jvr_test::TempDir dir;
  std::uint16_t port = jvr_test::free_loopback_port();
  std::map<std::string, std::string> hashes;  // by file name
  std::map<std::string, std::string> contents;
  std::unique_ptr<jvr_test::Child> seed;

  explicit Seeds(const std::vector<std::string>& names) {
    std::vector<fs::path> torrents;
    for (std::size_t i = 0; i < names.size(); ++i) {
      contents[names[i]] = jvr_test::payload(96 * 1024 + i * 1000);
      torrents.push_back(jvr_test::single_file_torrent(dir / "seed", names[i], contents[names[i]]));
      hashes[names[i]] = hash_of(torrents.back());
    }
    seed = headless_run::aria2_seeding(dir / "seed", port, torrents);
  }
  std::string peer() const { return "&x.pe=127.0.0.1:" + std::to_string(port); }
  // Its name and its peer.
  std::string magnet(const std::string& name) const {
    return "magnet:?xt=urn:btih:" + hashes.at(name) + "&dn=" + name + peer();
  }
  // Nothing but the torrent's id and its peer: the name too comes from aria2c.
  std::string bare(const std::string& name) const {
    return "magnet:?xt=urn:btih:" + hashes.at(name) + peer();
  }
};

// One input as a road may carry it: a text (an address or a magnet link), or a .torrent file
// of this computer (by path, or its bytes where the road takes data).
struct Given {
  std::string text;
  fs::path file;
};

struct Road {
  const char* name;
  std::function<Told(const Given&)> send;
};

// The refusal's sentence begins with `said`; an empty `code` is not looked at (the roads that
// only tell a sentence).
struct Expect {
  Came came;
  std::string said = {};
  std::string code = {};
};

const Expect kSkip{Came::Skip};
const Expect kAdded{Came::Added};
const Expect kWaiting{Came::Waiting};
const Expect kTaken{Came::Taken};
const Expect kNoTorrent{Came::Refused, "this is not a magnet link or a .torrent file",
                        "not-a-torrent"};
const Expect kListed{Came::Refused, "This torrent is already in the download list",
                     "already-listed"};
const Expect kThere{Came::Refused, "the torrent's files are already in ", "files-exist"};
const Expect kUnsupported{Came::Refused, "not an address JVR downloads", "unsupported"};
const Expect kNotWeb{Came::Refused, "not an http(s) or ftp(s) URL", "refused"};

bool meets(const Told& told, const Expect& want) {
  if (told.came != want.came) return false;
  if (want.came != Came::Refused) return true;
  return told.said.starts_with(want.said) && (want.code.empty() || told.code == want.code);
}

TEST(HeadlessRoads, EveryOutsideAddIsAnsweredWithWhatCameOfItOnEveryRoad) {
  if (!jvr_test::Nginx::installed()) GTEST_SKIP() << "needs nginx";
  // The roads, in the table's column order. Click'n'Load is none of them: the program without
  // its window does not listen for it (its links go to the link grabber, a window).
  enum RoadIndex { kChannel, kAutomation, kPhone, kSecondStart, kMcp, kHost, kHostLinks, kRoads };
  const char* const kRoadNames[kRoads] = {
      "channel", "automation API", "phone API",         "second start",
      "MCP",     "browser host",   "browser host links"};

  std::vector<std::string> seeded{"listed.bin"};
  for (int r = 0; r < kRoads; ++r) {
    seeded.push_back("s" + std::to_string(r) + ".bin");
    seeded.push_back("p" + std::to_string(r) + ".bin");
  }
  Seeds seeds(seeded);
  jvr_test::TempDir tmp;
  const fs::path web = tmp / "web";
  std::map<std::string, std::string> served;  // address -> bytes
  fs::create_directories(web);
  for (int r = 0; r < kRoads; ++r) {
    const std::string name = "h" + std::to_string(r) + ".zip";
    jvr_test::write_file(web / name, jvr_test::payload(200 * 1024 + r));
  }
  jvr_test::Nginx nginx({.root = web});
  ASSERT_TRUE(nginx.up()) << nginx.errors();

  const fs::path data = tmp / "data";
  const fs::path downloads = tmp / "dl";
  headless_run::save_settings(data, headless_run::quiet_torrents());
  const std::uint16_t port = jvr_test::free_loopback_port();
  const fs::path output = tmp / "program.out";
  std::map<std::string, std::string> env{{"JVR_REMOTE_LISTEN", "127.0.0.1"},
                                         {"JVR_REMOTE_PORT", std::to_string(port)}};
  headless_run::home_beside(data, env);
  jvr_test::Child program(
      "/bin/sh",
      {"-c", "exec \"$0\" --headless --data \"$1\" --downloads \"$2\" >\"$3\" 2>&1",
       JVR_APP_PROGRAM, data.string(), downloads.string(), output.string()},
      headless_run::clean_env(env));
  ASSERT_TRUE(headless_run::switch_api_on(data)) << jvr_test::read_file(output);
  std::map<std::string, std::string> client_env{{"JVR_DATA_DIR", data.string()},
                                                {"SDL_VIDEODRIVER", "jvr-test-none"}};
  headless_run::home_beside(data, client_env);
  const auto clients = headless_run::clean_env(client_env);

  const remote_phone::Ended code =
      remote_phone::run_to_end({JVR_CLI_LAUNCHER, "pair", "--json"}, clients);
  const auto pairing = Json::parse(code.out, nullptr, false);
  ASSERT_TRUE(pairing.is_object()) << code.out;
  const remote_phone::Phone phone = remote_phone::paired(port, pairing.value("code", ""), "phone");
  ASSERT_FALSE(phone.token.empty());

  // One torrent in the list before the table, to be sent again.
  {
    jvr_ipc::Command add;
    add.url = seeds.magnet("listed.bin");
    ASSERT_TRUE(jvr_ipc::exchange_at(data / "ipc.json", add));
  }
  const auto listed_row = headless_run::saved_when(data, [&](const ListFile& list) {
    return std::ranges::any_of(list.items, [&](const auto& row) {
      return row.torrent && row.torrent->hash == seeds.hashes.at("listed.bin");
    });
  });
  ASSERT_TRUE(listed_row) << jvr_test::read_file(data / "logs" / "jvr.log");
  const auto listed_it = std::ranges::find_if(listed_row->items, [&](const auto& row) {
    return row.torrent && row.torrent->hash == seeds.hashes.at("listed.bin");
  });
  // The folder every torrent from outside goes to: a file of the next one's name already there.
  const fs::path torrents_folder = listed_it->dest.parent_path();
  const fs::path there = jvr_test::single_file_torrent(tmp / "there", "there.bin", "mine");
  fs::create_directories(torrents_folder);
  fs::copy_file(tmp / "there" / "there.bin", torrents_folder / "there.bin");
  const fs::path garbage = tmp / "garbage.torrent";
  jvr_test::write_file(garbage, "d4:junk");
  const fs::path listed_file = seeds.dir / "listed.bin.torrent";

  // The roads.
  const auto on_channel = [&](const Given& g) {
    jvr_ipc::Command add;
    add.url = g.file.empty() ? g.text : g.file.string();
    return of_line(jvr_ipc::exchange_at(data / "ipc.json", add).value_or("no answer"));
  };
  const auto by_automation = [&](const Given& g) {
    jvr_ipc::Command add;
    add.action = std::string(jvr_ipc::action::add);
    add.url = g.file.empty() ? g.text : g.file.string();
    add.silent = true;
    return of_line(jvr_ipc::exchange_at(data / "ipc.json", add).value_or("no answer"));
  };
  const auto from_phone = [&](const Given& g) {
    const remote_phone::Answer answer =
        g.file.empty() ? phone.post("/api/add", Json{{"url", g.text}, {"start", true}}.dump())
                       : phone.upload("/api/torrent?start=true", g.file);
    Told told = of_line(answer.body);
    if (answer.status != 200) told.said += " (status " + std::to_string(answer.status) + ")";
    return told;
  };
  const auto second_start = [&](const Given& g) {
    const remote_phone::Ended ran = remote_phone::run_to_end(
        {JVR_APP_PROGRAM, "/d", g.file.empty() ? g.text : g.file.string()}, clients);
    if (ran.status == 0 && ran.out.empty()) return Told{Came::Taken, {}, {}, std::nullopt};
    std::string said = ran.out;
    if (said.starts_with("Error: ")) said.erase(0, std::strlen("Error: "));
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r'))
      said.pop_back();
    return Told{ran.status == 1 ? Came::Refused : Came::Skip, said, {}, std::nullopt};
  };
  mcp_session::Mcp mcp(clients);
  const auto through_mcp = [&](const Given& g) {
    const auto [text, failed] = mcp.call("add_download", {{"url", g.text}});
    if (failed) {
      std::string said = text;
      if (said.starts_with("Skerry Download Manager: ")) said.erase(0, 25);
      return Told{Came::Refused, said, {}, std::nullopt};
    }
    static const std::regex kAsDownload(" as download ([0-9]+)\\.");
    std::smatch id;
    if (std::regex_search(text, id, kAsDownload))
      return Told{Came::Added, text, {}, std::stoull(id[1].str())};
    if (text.find("waits for the torrent's file list") != std::string::npos)
      return Told{Came::Waiting, text, {}, std::nullopt};
    return Told{Came::Skip, "unreadable: " + text, {}, std::nullopt};
  };
  const auto host_message = [&](const Json& message) {
    namespace host = skerrydownloadmanager_nmhost::testing;
    const std::string caller =
        "chrome-extension://" + std::string(jvr_browser::extension::kPackagedId) + "/";
    const auto ran =
        host::run_host(host::host_program(), {caller}, host::frame(message.dump()), clients);
    if (ran.replies.empty()) return Told{Came::Skip, "no reply: " + ran.err, {}, std::nullopt};
    const Json reply = Json::parse(ran.replies.front(), nullptr, false);
    if (reply.value("ok", false)) return Told{Came::Taken, ran.replies.front(), {}, std::nullopt};
    return Told{Came::Refused, reply.value("error", ""), reply.value("why", ""), std::nullopt};
  };
  const auto from_host = [&](const Given& g) {
    const std::string name = g.text.substr(g.text.rfind('/') + 1);
    return host_message({{"url", g.text}, {"filename", name}, {"size", 200 * 1024}});
  };
  const auto host_links = [&](const Given& g) {
    return host_message({{"links", {g.text}}, {"referrer", nginx.url("/")}});
  };
  const std::array<Road, kRoads> roads{{{kRoadNames[kChannel], on_channel},
                                        {kRoadNames[kAutomation], by_automation},
                                        {kRoadNames[kPhone], from_phone},
                                        {kRoadNames[kSecondStart], second_start},
                                        {kRoadNames[kMcp], through_mcp},
                                        {kRoadNames[kHost], from_host},
                                        {kRoadNames[kHostLinks], host_links}}};

  // The table: one input a row, what each road must answer for it. A road that cannot carry
  // the input is skipped: MCP and the browser host take no file of this computer, the host no
  // magnet link in a download message (it is no web address: refused as such).
  struct Row {
    const char* input;
    std::function<Given(int road)> given;
    std::array<Expect, kRoads> want;  // channel, automation, phone, second start, MCP, host, links
  };
  const auto road_file = [](int road) { return "h" + std::to_string(road) + ".zip"; };
  const Expect kAutomationRefusal{Came::Refused, "that address can't be downloaded", "bad-url"};
  const Expect kMcpRefusal{Came::Refused, "\"gopher://127.0.0.1/x\" isn't an address"};
  const Expect kNoWindow{Came::Refused, "a page's links are chosen in the link grabber", "refused"};
  const Row table[] = {
      {"a good http URL",
       [&](int r) {
         return Given{nginx.url("/" + road_file(r)), {}};
       },
       {kAdded, kAdded, kAdded, kTaken, kAdded, kTaken, kNoWindow}},
      {"a served magnet",
       [&](int r) {
         return Given{seeds.magnet("s" + std::to_string(r) + ".bin"), {}};
       },
       {kWaiting, kWaiting, kWaiting, kTaken, kWaiting, kNotWeb, kSkip}},
      {"a magnet whose only source is its x.pe",
       [&](int r) {
         return Given{seeds.bare("p" + std::to_string(r) + ".bin"), {}};
       },
       {kWaiting, kWaiting, kWaiting, kTaken, kWaiting, kNotWeb, kSkip}},
      {"a malformed magnet",
       [](int) {
         return Given{"magnet:?xt=urn:btih:zz", {}};
       },
       {kNoTorrent, kNoTorrent, kNoTorrent, Expect{Came::Refused, kNoTorrent.said},
        Expect{Came::Refused, kNoTorrent.said}, kNotWeb, kSkip}},
      {"a garbage .torrent",
       [&](int) {
         return Given{{}, garbage};
       },
       {kNoTorrent, kNoTorrent, kNoTorrent, Expect{Came::Refused, kNoTorrent.said}, kSkip, kSkip,
        kSkip}},
      {"a .torrent whose files are there",
       [&](int) {
         return Given{{}, there};
       },
       {kThere, kThere, kThere, Expect{Came::Refused, kThere.said}, kSkip, kSkip, kSkip}},
      {"a torrent already in the list",
       [&](int) {
         return Given{seeds.magnet("listed.bin"), {}};
       },
       {kListed, kListed, kListed, Expect{Came::Refused, kListed.said},
        Expect{Came::Refused, kListed.said}, kNotWeb, kSkip}},
      {"the same torrent's file",
       [&](int) {
         return Given{{}, listed_file};
       },
       {kListed, kListed, kListed, Expect{Came::Refused, kListed.said}, kSkip, kSkip, kSkip}},
      {"an unsupported scheme",
       [](int) {
         return Given{"gopher://127.0.0.1/x", {}};
       },
       {kUnsupported, kAutomationRefusal, kUnsupported, Expect{Came::Refused, kUnsupported.said},
        kMcpRefusal, kNotWeb, kSkip}},
  };

  struct Sent {
    std::string input;
    int road;
    Given given;
    Told told;
  };
  std::vector<Sent> taken;
  std::vector<std::string> wrong;
  for (const Row& row : table) {
    for (int r = 0; r < kRoads; ++r) {
      const Expect& want = row.want[static_cast<std::size_t>(r)];
      if (want.came == Came::Skip) continue;
      const Given given = row.given(r);
      const Told told = roads[static_cast<std::size_t>(r)].send(given);
      if (!meets(told, want)) {
        wrong.push_back(std::string(row.input) + " over the " + kRoadNames[r] + ": " + shown(told));
      }
      if (told.came == Came::Added || told.came == Came::Waiting || told.came == Came::Taken)
        taken.push_back({row.input, r, given, told});
    }
  }
  EXPECT_TRUE(wrong.empty()) << [&] {
    std::string all;
    for (const auto& w : wrong)
      all += w + "\n";
    return all;
  }();

  // Every add that was taken is a row whose file is its source's: the seeded file of its
  // torrent, the served file of its address. Anything else taken can never be one.
  const auto source_of = [&](const Sent& s) -> std::optional<std::pair<std::string, std::string>> {
    if (s.given.text.starts_with("magnet:")) {
      for (const auto& [name, hash] : seeds.hashes)
        if (s.given.text.find(hash) != std::string::npos)
          return std::pair(hash, seeds.contents.at(name));
      return std::nullopt;
    }
    const std::string name = s.given.text.substr(s.given.text.rfind('/') + 1);
    if (!s.given.text.starts_with("http:") || !fs::exists(web / name)) return std::nullopt;
    return std::pair(s.given.text, jvr_test::read_file(web / name));
  };
  std::erase_if(taken, [&](const Sent& s) {
    const bool none = !source_of(s);
    EXPECT_FALSE(none) << s.input << " over the " << kRoadNames[s.road]
                       << " was taken but can be no row";
    return none;
  });
  const auto row_for = [&](const ListFile& list, const Sent& s) {
    const auto [key, bytes] = *source_of(s);
    return std::ranges::find_if(list.items, [&](const auto& row) {
      const bool ours = s.given.text.starts_with("magnet:")
                            ? row.torrent && row.torrent->hash == key
                            : row.url.str() == key;
      return ours && (!s.told.id || row.id == *s.told.id);
    });
  };
  const auto done = headless_run::saved_when(data, [&](const ListFile& list) {
    return std::ranges::all_of(taken, [&](const Sent& s) {
      const auto it = row_for(list, s);
      return it != list.items.end() && it->status == skerrydownloadmanager::model::Status::Complete;
    });
  });
  EXPECT_TRUE(done) << jvr_test::read_file(data / "logs" / "jvr.log");
  if (done) {
    for (const Sent& s : taken) {
      SCOPED_TRACE(s.input + " over the " + kRoadNames[s.road]);
      const auto it = row_for(*done, s);
      ASSERT_NE(it, done->items.end());
      EXPECT_TRUE(jvr_test::read_file(it->dest) == source_of(s)->second) << it->dest;
    }
    // Nothing refused was kept.
    EXPECT_FALSE(std::ranges::any_of(done->items, [&](const auto& row) {
      return row.torrent && row.torrent->hash == hash_of(there);
    }));
    EXPECT_FALSE(std::ranges::any_of(
        done->items, [](const auto& row) { return row.url.str().starts_with("gopher:"); }));
  }

  program.kill(SIGTERM);
  EXPECT_EQ(program.wait(kGenerous), 0);
  const std::string out = jvr_test::read_file(output);
  EXPECT_EQ(out.find("ERROR: AddressSanitizer"), std::string::npos) << out;
}

}  // namespace outside_roads
}  // namespace
