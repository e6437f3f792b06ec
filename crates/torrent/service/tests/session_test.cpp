#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "jvr_test/child.hpp"
#include "jvr_test/ports.hpp"
#include "jvr_test/seeders.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_torrent/metainfo.hpp"
#include "jvr_torrent/torrents.hpp"
#include "jvr_torrent/trackers.hpp"
#include "kiln_text/visible.hpp"
#include "log_lines.hpp"
#include "pack.hpp"
#include "quiet_session.hpp"

namespace jvr_torrent {
void PrintTo(const Endpoint& endpoint, std::ostream* out) {
  *out << endpoint.address << ":" << endpoint.port;
}
}  // namespace jvr_torrent

namespace {

using jvr_test::accepts;
using jvr_test::aria2_seed;
using jvr_test::eventually;
using jvr_test::payload;
using jvr_test::single_file_torrent;
using torrent_test::LogLines;
using torrent_test::quiet;
using torrent_test::started;

bool contains_any(const std::vector<std::string>& lines, std::initializer_list<std::string> words) {
  for (const auto& line : lines) {
    for (const auto& word : words) {
      if (line.find(word) != std::string::npos) return true;
    }
  }
  return false;
}

}  // namespace

TEST(TorrentConfig, TheRememberedPortIsDigitsWithAnOptionalPlusAndNotZero) {
  jvr_test::TempDir dir;
  struct Case {
    const char* text;
    std::optional<std::uint16_t> port;
  } const cases[] = {{" 6881\n", 6881},       {"+6881", 6881},       {"65535", 65535},
                     {"0", std::nullopt},     {"-5", std::nullopt},  {"+", std::nullopt},
                     {"70000", std::nullopt}, {"abc", std::nullopt}, {"68 81", std::nullopt},
                     {"", std::nullopt}};
  EXPECT_EQ(jvr_torrent::saved_port(dir.path()), std::nullopt);
  for (const auto& c : cases) {
    torrent_test::write_text(dir.path() / "listen-port", c.text);
    EXPECT_EQ(jvr_torrent::saved_port(dir.path()), c.port) << '"' << c.text << '"';
  }
}

TEST(TorrentConfig, ProxyAddressesAndLimits) {
  const auto with_user = jvr_torrent::proxy_address("socks5://al%40ce:pa:ss@127.0.0.1:1080");
  ASSERT_TRUE(with_user);
  EXPECT_EQ(with_user->user, "al@ce");
  EXPECT_EQ(with_user->password, "pa:ss");
  EXPECT_EQ(with_user->host, "127.0.0.1");
  EXPECT_EQ(with_user->port, 1080);
  const auto v6 = jvr_torrent::proxy_address("SOCKS5H://[::1]:9050/");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->host, "::1");
  for (const char* bad : {"http://127.0.0.1:8080", "socks5://host", "socks5://host:0",
                          "socks5://host:99999", "socks5://:1080", "socks5://host:1080/x"}) {
    EXPECT_FALSE(jvr_torrent::proxy_address(bad)) << bad;
  }

  struct Limit {
    std::optional<std::uint64_t> given;
    std::uint64_t engine;
  } const limits[] = {{std::nullopt, 0}, {0, 0},         {1, 16384},
                      {16384, 16384},    {16385, 16385}, {5'000'000'000, 4'294'967'295}};
  for (const auto& limit : limits) {
    EXPECT_EQ(jvr_torrent::normal_limit(limit.given), limit.engine);
  }
}

TEST(TorrentSession, RemembersItsPortAndTakesAnotherWhenItIsHeld) {
  jvr_test::TempDir dir;
  const auto folder = dir.path() / "torrents";
  std::uint16_t port = 0;
  {
    LogLines log;
    auto torrents = started(quiet(folder));
    ASSERT_TRUE(torrents);
    ASSERT_TRUE(torrents->listen_port());
    port = *torrents->listen_port();
    EXPECT_EQ(torrent_test::read_string(folder / "listen-port"), std::to_string(port));
    const auto text = std::to_string(port);
    EXPECT_TRUE(log.has("info torrents: listening for peers on TCP port " + text +
                        " (every address, IPv4 and IPv6: [::]:" + text + ")"))
        << testing::PrintToString(log.lines());
    torrents->stop();
  }
  {
    // Started again, it listens on the same port.
    auto torrents = started(quiet(folder));
    ASSERT_TRUE(torrents);
    EXPECT_EQ(torrents->listen_port(), port);
  }

  jvr_test::Child holder("/bin/nc", {"-lk", "127.0.0.1", std::to_string(port)});
  ASSERT_TRUE(eventually([&] { return accepts(port); }, std::chrono::seconds(30)));
  LogLines log;
  auto torrents = started(quiet(folder));
  ASSERT_TRUE(torrents);
  ASSERT_TRUE(torrents->listen_port());
  EXPECT_NE(*torrents->listen_port(), port);
  const auto lines = log.lines();
  const auto warning = std::ranges::find_if(lines, [&](const std::string& line) {
    return line.starts_with("warning torrents: can't listen on port " + std::to_string(port) +
                            " again (") &&
           line.ends_with("); taking another one");
  });
  EXPECT_NE(warning, lines.end()) << testing::PrintToString(lines);
  EXPECT_EQ(torrent_test::read_string(folder / "listen-port"),
            std::to_string(*torrents->listen_port()));
  holder.kill(SIGTERM);
}

TEST(TorrentSession, AGivenPortIsNeitherReadNorWrittenAndNoIncomingMeansNoListener) {
  jvr_test::TempDir dir;
  torrent_test::write_text(dir.path() / "listen-port", "1");
  auto config = quiet(dir.path());
  config.port = jvr_test::free_loopback_port();
  {
    auto torrents = started(config);
    ASSERT_TRUE(torrents);
    EXPECT_EQ(torrents->listen_port(), config.port);
  }
  config.port.reset();
  config.incoming = false;
  LogLines log;
  auto torrents = started(config);
  ASSERT_TRUE(torrents);
  EXPECT_EQ(torrents->listen_port(), std::nullopt);
  EXPECT_TRUE(log.has("info torrents: not listening for peers (Torrent settings or a proxy)"));
  EXPECT_EQ(torrent_test::read_string(dir.path() / "listen-port"), "1");
}

TEST(TorrentSession, AProxysUserAndPasswordReachNoErrorAndNoLogLine) {
  jvr_test::TempDir dir;
  LogLines log;
  auto config = quiet(dir.path());
  config.proxy = "socks5://alice:s3cret@127.0.0.1:notaport";
  const auto refused = jvr_torrent::Torrents::start(config);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text().find("alice"), std::string::npos) << refused.error().text();
  EXPECT_EQ(refused.error().text().find("s3cret"), std::string::npos) << refused.error().text();

  // A proxy that takes no connection: the session runs without a listener and finds nothing.
  config.proxy =
      "socks5://alice:s3cret@127.0.0.1:" + std::to_string(jvr_test::free_loopback_port());
  auto torrents = started(config);
  ASSERT_TRUE(torrents);
  EXPECT_EQ(torrents->listen_port(), std::nullopt);
  const auto link = "magnet:?xt=urn:btih:" + std::string(40, 'e') +
                    "&tr=http%3A%2F%2Ftracker.example%2Fannounce&x.pe=127.0.0.1:1";
  const auto meta =
      torrents->metadata(*jvr_torrent::Source::magnet(link), std::chrono::milliseconds(1500));
  ASSERT_FALSE(meta);
  EXPECT_EQ(meta.error(), jvr_torrent::TorrentError(jvr_torrent::TorrentError::MetadataTimeout{}));
  torrents->stop();
  EXPECT_FALSE(contains_any(log.lines(), {"alice", "s3cret"}))
      << testing::PrintToString(log.lines());
}

TEST(TorrentSession, AMagnetNobodyServesRunsOutOfTime) {
  jvr_test::TempDir dir;
  auto torrents = started(quiet(dir.path()));
  ASSERT_TRUE(torrents);
  const auto meta = torrents->metadata(
      *jvr_torrent::Source::magnet("magnet:?xt=urn:btih:" + std::string(40, 'd')),
      std::chrono::milliseconds(1000));
  ASSERT_FALSE(meta);
  EXPECT_EQ(meta.error().text(), "no peer sent the torrent's file list in time");
  EXPECT_TRUE(torrents->hashes().empty());
  const auto broken = torrents->metadata(*jvr_torrent::Source::magnet("magnet:?xt=urn:btih:zz"),
                                         std::chrono::milliseconds(1000));
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), jvr_torrent::TorrentError(jvr_torrent::TorrentError::NotATorrent{}));
}

TEST(TorrentPeers, AMagnetWithAnAria2SeedDownloadsFromThatPeer) {
  jvr_test::TempDir dir;
  const auto content = payload(50u * 1024 * 1024);
  const auto torrent = single_file_torrent(dir.path() / "seed", "payload.bin", content);
  const auto bytes = torrent_test::read_bytes(torrent);
  const auto hash = *jvr_torrent::hash_of(bytes);
  const auto port = jvr_test::free_loopback_port();
  const auto seed = aria2_seed(dir.path() / "seed", torrent, port);

  auto torrents = started(quiet(dir.path() / "state"));
  ASSERT_TRUE(torrents);
  const auto link = "magnet:?xt=urn:btih:" + hash + "&x.pe=127.0.0.1:" + std::to_string(port);
  const auto meta =
      torrents->metadata(*jvr_torrent::Source::magnet(link), std::chrono::seconds(120));
  ASSERT_TRUE(meta) << meta.error().debug();
  EXPECT_EQ(meta->hash, hash);
  EXPECT_EQ(meta->name, "payload.bin");
  EXPECT_EQ(meta->files, (std::vector<jvr_torrent::FileEntry>{{"payload.bin", content.size()}}));
  EXPECT_EQ(meta->peers, (std::vector<jvr_torrent::Endpoint>{{"127.0.0.1", port}}));
  EXPECT_TRUE(torrents->hashes().empty()) << "the listed torrent stayed in the session";

  // Added paused and held slow, it is seen downloading before it may go at full speed.
  const auto out = dir.path() / "out";
  const auto id = torrents->add(meta->bytes, out, std::nullopt, true, meta->peers);
  ASSERT_TRUE(id) << id.error().debug();
  EXPECT_EQ(*id, hash);
  ASSERT_TRUE(torrents->seen(*id));
  ASSERT_TRUE(torrents->set_torrent_limits(*id, 1024 * 1024, std::nullopt));
  ASSERT_TRUE(torrents->resume(*id));
  EXPECT_TRUE(eventually([&] {
    const auto stats = torrents->seen(*id);
    return stats && stats->phase == jvr_torrent::Phase::Downloading && stats->peers == 1 &&
           stats->progress > 0;
  })) << "never seen downloading from the seed: "
      << testing::PrintToString(torrents->seen(*id)->phase) << " " << torrents->seen(*id)->peers
      << " " << torrents->seen(*id)->peers_seen << " " << torrents->seen(*id)->error.value_or("");
  const auto swarm_peer = [&] {
    const auto swarm = torrents->seen_swarm(*id);
    return swarm.peers.size() == 1 && swarm.peers[0].address == "127.0.0.1:" + std::to_string(port);
  };
  EXPECT_TRUE(eventually(swarm_peer));
  ASSERT_TRUE(torrents->set_torrent_limits(*id, std::nullopt, std::nullopt));
  EXPECT_TRUE(eventually([&] {
    const auto stats = torrents->seen(*id);
    return stats && stats->phase == jvr_torrent::Phase::Finished;
  })) << "the download never finished";
  const auto stats = *torrents->seen(*id);
  EXPECT_EQ(stats.progress, content.size());
  EXPECT_EQ(stats.total, content.size());
  EXPECT_EQ(stats.file_progress, (std::vector<std::uint64_t>{content.size()}));
  EXPECT_TRUE(torrent_test::read_string(out / "payload.bin") == content)
      << "the downloaded file differs from the seed's";
  torrents->stop();
}

TEST(TorrentPeers, StoppedMidDownloadItResumesFromItsRecordWithoutCheckingThePieces) {
  jvr_test::TempDir dir;
  const auto content = payload(20u * 1024 * 1024);
  const auto torrent = single_file_torrent(dir.path() / "seed", "payload.bin", content);
  const auto bytes = torrent_test::read_bytes(torrent);
  const auto port = jvr_test::free_loopback_port();
  const auto seed = aria2_seed(dir.path() / "seed", torrent, port);
  const auto state = dir.path() / "state";
  const auto out = dir.path() / "out";
  const auto file = out / "payload.bin";
  std::string id;
  {
    auto torrents = started(quiet(state));
    ASSERT_TRUE(torrents);
    auto added = torrents->add(bytes, out, std::nullopt, true, {{"127.0.0.1", port}});
    ASSERT_TRUE(added) << added.error().debug();
    id = *added;
    // In order, so the first piece is among those done when it stops.
    ASSERT_TRUE(torrents->set_order(id, 0));
    ASSERT_TRUE(torrents->set_torrent_limits(id, 1024 * 1024, std::nullopt));
    ASSERT_TRUE(torrents->resume(id));
    ASSERT_TRUE(eventually([&] {
      const auto stats = torrents->seen(id);
      return stats && stats->progress >= 3u * 1024 * 1024;
    }));
    torrents->stop();
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(state / "session" / (id + ".bitv")));
  EXPECT_TRUE(std::filesystem::is_regular_file(state / "session" / (id + ".torrent")));

  // A changed byte in a done piece: a check of every piece would fetch that piece again.
  const auto written = std::filesystem::last_write_time(file);
  {
    std::fstream change(file, std::ios::in | std::ios::out | std::ios::binary);
    change.seekp(0);
    change.put(static_cast<char>(~content[0]));
  }
  std::filesystem::last_write_time(file, written);

  auto torrents = started(quiet(state));
  ASSERT_TRUE(torrents);
  EXPECT_EQ(torrents->hashes(), std::vector<std::string>{id});
  ASSERT_TRUE(torrents->set_torrent_limits(id, std::nullopt, std::nullopt));
  EXPECT_TRUE(eventually(
      [&] {
        const auto stats = torrents->seen(id);
        return stats && stats->phase == jvr_torrent::Phase::Finished;
      },
      std::chrono::seconds(120)))
      << "the resumed download never finished: " << static_cast<int>(torrents->seen(id)->phase)
      << " " << torrents->seen(id)->peers_seen << " " << torrents->seen(id)->progress;
  const auto stats = *torrents->seen(id);
  EXPECT_LE(stats.fetched, content.size() - 2u * 1024 * 1024);
  const auto got = torrent_test::read_string(file);
  ASSERT_EQ(got.size(), content.size());
  EXPECT_EQ(got[0], static_cast<char>(~content[0]))
      << "the first piece was checked and fetched again";
  EXPECT_TRUE(got.compare(1, std::string::npos, content, 1) == 0);
}

namespace {

// The files below `folder`, as paths relative to it, sorted.
std::vector<std::string> tree_of(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) out.push_back(entry.path().lexically_relative(folder).string());
  }
  std::ranges::sort(out);
  return out;
}

}  // namespace

TEST(TorrentPeers, OneChosenFileOfATransmissionSeedIsTheOnlyFileWritten) {
  jvr_test::TempDir dir;
  const auto seed = dir.path() / "seed";
  const std::map<std::string, std::string> files{{"a.bin", payload(100'000)},
                                                 {"b.bin", payload(200'000).substr(7) + "b"},
                                                 {"c.bin", payload(100'001)}};
  const auto bytes = torrent_test::pack_folder(seed / "multi", files);
  const auto torrent = seed / "multi.torrent";
  const auto config = dir.path() / "transmission";
  torrent_test::write_text(config / "settings.json",
                           R"({"dht-enabled": false, "lpd-enabled": false, "pex-enabled": false,
                               "utp-enabled": false, "port-forwarding-enabled": false})");
  const auto port = jvr_test::free_loopback_port();
  jvr_test::Child transmission(
      "/bin/sh",
      {"-c", "exec transmission-cli -M -g '" + config.string() + "' -w '" + seed.string() +
                 "' -p " + std::to_string(port) + " '" + torrent.string() + "' >/dev/null 2>&1"});
  ASSERT_TRUE(eventually([&] { return accepts(port); }, std::chrono::seconds(60)))
      << "transmission-cli never listened on " << port;

  jvr_test::TempDir state;
  auto torrents = started(quiet(state.path()));
  ASSERT_TRUE(torrents);
  const auto listed = torrents->metadata(jvr_torrent::Source::File{bytes}, std::chrono::seconds(5));
  ASSERT_TRUE(listed) << listed.error().debug();
  ASSERT_EQ(listed->files.size(), 3u);
  EXPECT_EQ(listed->files[1].path, "b.bin");

  const auto out = dir.path() / "out";
  const auto id =
      torrents->add(bytes, out / "multi", std::vector<int>{1}, false, {{"127.0.0.1", port}});
  ASSERT_TRUE(id) << id.error().debug();
  EXPECT_EQ(torrents->seen(*id)->phase == jvr_torrent::Phase::Error, false);
  ASSERT_TRUE(eventually([&] {
    const auto stats = torrents->seen(*id);
    return stats && stats->phase == jvr_torrent::Phase::Finished;
  })) << "the chosen file never arrived";
  EXPECT_EQ(torrent_test::read_string(out / "multi" / "b.bin"), files.at("b.bin"));
  // libtorrent keeps the parts of unchosen files that share a piece with the chosen one in
  // ".<hash>.parts" beside the torrent's folder; no file of the torrent's own is there.
  auto written = tree_of(out);
  std::erase(written, "." + *id + ".parts");
  EXPECT_EQ(written, std::vector<std::string>{"multi/b.bin"});
  torrents->stop();
  transmission.kill(SIGTERM);
}

// A session stopped while a look-up waits for peers and other threads still hold it: every
// call then answers an error, none throws or reaches the stopped engine.
TEST(TorrentSession, CallsIntoAStoppedSessionAnswerItsErrorAndTheLookUpUnderItEnds) {
  jvr_test::TempDir dir;
  const auto torrent = single_file_torrent(dir.path() / "seed", "data.bin", payload(300 * 1024));
  std::ifstream in(torrent, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  auto torrents = started(quiet(dir.path() / "torrents"));
  ASSERT_TRUE(torrents);
  const auto id = torrents->add(bytes, dir.path() / "out", std::nullopt, true, {});
  ASSERT_TRUE(id) << id.error().debug();

  const std::string hash(40, 'e');
  std::optional<std::expected<jvr_torrent::Meta, jvr_torrent::TorrentError>> looked;
  std::thread looking([&] {
    looked = torrents->metadata(*jvr_torrent::Source::magnet("magnet:?xt=urn:btih:" + hash),
                                std::chrono::minutes(5));
  });
  ASSERT_TRUE(eventually([&] { return torrents->hashes().size() == 2; }, std::chrono::seconds(60)));
  torrents->stop();
  looking.join();
  const jvr_torrent::TorrentError stopped = jvr_torrent::engine("the torrent session stopped");
  ASSERT_TRUE(looked && !*looked);
  EXPECT_EQ(looked->error(), stopped);

  const std::set<int> first{0};
  const std::pair<const char*, std::function<std::expected<void, jvr_torrent::TorrentError>()>>
      calls[] = {
          {"pause", [&] { return torrents->pause(*id); }},
          {"resume", [&] { return torrents->resume(*id); }},
          {"check_only", [&] { return torrents->check_only(*id); }},
          {"choose", [&] { return torrents->choose(*id, first); }},
          {"reannounce", [&] { return torrents->reannounce(*id); }},
          {"remove", [&] { return torrents->remove(*id, false); }},
          {"set_order", [&] { return torrents->set_order(*id, 0); }},
          {"set_torrent_limits", [&] { return torrents->set_torrent_limits(*id, 1 << 20, {}); }},
          {"add",
           [&]() -> std::expected<void, jvr_torrent::TorrentError> {
             if (auto added = torrents->add(bytes, dir.path() / "out", {}, false, {}); !added)
               return std::unexpected(added.error());
             return {};
           }},
          {"stats",
           [&]() -> std::expected<void, jvr_torrent::TorrentError> {
             if (auto numbers = torrents->stats(*id); !numbers)
               return std::unexpected(numbers.error());
             return {};
           }},
      };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    const auto answer = call();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), stopped);
  }
  EXPECT_FALSE(torrents->has(*id));
  EXPECT_TRUE(torrents->hashes().empty());
  EXPECT_FALSE(torrents->torrent_limits(*id));
  EXPECT_FALSE(torrents->download_limit());
  torrents->set_download_limit(1 << 20);
  torrents->refresh(*id);
}

// A removed torrent leaves nothing in the saved session: the next start must not find it.
TEST(TorrentSession, ARemovedTorrentLeavesTheSavedSessionAtOnce) {
  jvr_test::TempDir dir;
  const auto torrent = single_file_torrent(dir.path() / "seed", "kept.bin", payload(300 * 1024));
  std::ifstream in(torrent, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  auto torrents = started(quiet(dir.path() / "torrents"));
  ASSERT_TRUE(torrents);
  const auto id = torrents->add(bytes, dir.path() / "out", std::nullopt, false, {});
  ASSERT_TRUE(id) << id.error().debug();
  const auto session = torrents->session_dir();
  const auto saved = [&] { return torrent_test::read_string(session / "session.json"); };
  ASSERT_TRUE(torrents->pause(*id));
  ASSERT_TRUE(eventually(
      [&] {
        return saved().find(*id) != std::string::npos &&
               std::filesystem::is_regular_file(session / (*id + ".bitv"));
      },
      std::chrono::seconds(60)))
      << saved();
  ASSERT_TRUE(torrents->remove(*id, false));
  EXPECT_EQ(saved().find(*id), std::string::npos) << saved();
  EXPECT_FALSE(std::filesystem::exists(session / (*id + ".bitv")));
  EXPECT_FALSE(std::filesystem::exists(session / (*id + ".torrent")));
  torrents->stop();
  EXPECT_EQ(saved().find(*id), std::string::npos) << saved();
  EXPECT_FALSE(std::filesystem::exists(session / (*id + ".bitv")));
}

// A tracker whose text holds control characters and bytes that are not text is left out of the
// listed and of the added torrent, told in the log, and never reaches the saved session; a tracker
// written twice, in capitals once, is saved once.
TEST(TorrentSession, ATrackerThatIsNoAddressIsLeftOutToldAndTheSavedSessionHasEachTrackerOnce) {
  using namespace std::string_literals;
  jvr_test::TempDir dir;
  const auto packed = torrent_test::read_bytes(
      single_file_torrent(dir.path() / "seed", "f.bin", payload(64 * 1024)));
  const auto entries = jvr_torrent::trackers::top_level(
      std::string_view(reinterpret_cast<const char*>(packed.data()), packed.size()));
  ASSERT_TRUE(entries);
  const auto info = std::ranges::find_if(*entries, [](const auto& e) { return e.first == "info"; });
  ASSERT_NE(info, entries->end());
  const std::string hostile =
      "http://198.18.0.1:24401/\x1b]0;pwned\x07\x1b[31mRED\x00NUL\xc2\x9b"
      "C1\x9bRAW"s;
  const std::string sentence = "the address holds control characters or bytes that aren't text";
  std::string text = "d8:announce";
  jvr_torrent::trackers::push_string(text, hostile);
  text += "13:announce-listll";
  for (const char* tracker : {"http://t.example/a", "HTTP://T.EXAMPLE/a"}) {
    jvr_torrent::trackers::push_string(text, tracker);
  }
  text += "ee4:info" + std::string(info->second) + "e";
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());

  LogLines log;
  auto torrents = started(quiet(dir.path() / "torrents"));
  ASSERT_TRUE(torrents);
  const std::string told =
      "warning torrents: left out the tracker " + kiln_text::visible(hostile) + ": " + sentence;
  const auto listed = torrents->metadata(jvr_torrent::Source::File{bytes}, std::chrono::seconds(5));
  ASSERT_TRUE(listed) << listed.error().debug();
  EXPECT_EQ(listed->left_out, (std::vector<jvr_torrent::LeftOut>{{hostile, sentence, false}}));
  EXPECT_EQ(jvr_torrent::trackers::listed(listed->bytes),
            (std::vector<std::string>{"http://t.example/a", "HTTP://T.EXAMPLE/a"}));
  EXPECT_TRUE(log.has(told)) << testing::PrintToString(log.lines());

  const std::string magnet =
      "magnet:?xt=urn:btih:" + std::string(40, 'c') + "&tr=http://t.example/%1B%5B31m";
  EXPECT_FALSE(
      torrents->metadata(*jvr_torrent::Source::magnet(magnet), std::chrono::milliseconds(500)));
  EXPECT_TRUE(
      log.has("warning torrents: left out the tracker http://t.example/\\x1b[31m: " + sentence))
      << testing::PrintToString(log.lines());

  // The bytes as they came, not the listed ones, and paused, so that no tracker is asked.
  const auto id = torrents->add(bytes, dir.path() / "out", std::nullopt, true, {});
  ASSERT_TRUE(id) << id.error().debug();
  // Stopping saves the session.
  torrents->stop();
  const std::string session = torrent_test::read_string(torrents->session_dir() / "session.json");
  ASSERT_NE(session.find(*id), std::string::npos) << session;
  EXPECT_EQ(session.find("pwned"), std::string::npos) << session;
  // Either of the two ways the torrent wrote it, once.
  std::string lower = session;
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::string tracker = "http://t.example/a";
  const auto first = lower.find(tracker);
  ASSERT_NE(first, std::string::npos) << session;
  EXPECT_EQ(lower.find("t.example/a", first + tracker.size()), std::string::npos) << session;
}

// The peers a torrent was given stay in its saved record from its add on, through stops and
// starts, also while it is paused and connected to none of them: for a magnet link's own peer
// they may be the only source there is.
TEST(TorrentSession, TheGivenPeersStayInTheSavedSessionThroughEveryStart) {
  jvr_test::TempDir dir;
  const auto torrent = single_file_torrent(dir.path() / "seed", "peer.bin", payload(300 * 1024));
  std::ifstream in(torrent, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  const std::uint16_t port = jvr_test::free_loopback_port();
  const std::string peer = "127.0.0.1:" + std::to_string(port);
  const std::vector<jvr_torrent::Endpoint> given{{"127.0.0.1", port}};
  const auto folder = dir.path() / "torrents";
  std::filesystem::path session;
  const auto saved_peers = [&](const std::string& id) {
    const auto doc =
        nlohmann::json::parse(torrent_test::read_string(session / "session.json"), nullptr, false);
    std::vector<std::string> out;
    if (!doc.is_object() || !doc.contains("torrents") || !doc["torrents"].contains(id)) return out;
    for (const auto& one : doc["torrents"][id]["peers"])
      if (one.is_string()) out.push_back(one.get<std::string>());
    return out;
  };
  std::string id;
  {
    auto torrents = started(quiet(folder));
    ASSERT_TRUE(torrents);
    session = torrents->session_dir();
    const auto added = torrents->add(bytes, dir.path() / "out", std::nullopt, true, given);
    ASSERT_TRUE(added) << added.error().debug();
    id = *added;
    // Written with the add: a kill right after it finds the peer there.
    EXPECT_EQ(saved_peers(id), std::vector<std::string>{peer});
    torrents->stop();
  }
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    EXPECT_EQ(saved_peers(id), std::vector<std::string>{peer});
    auto torrents = started(quiet(folder));
    ASSERT_TRUE(torrents);
    ASSERT_TRUE(torrents->has(id));
    ASSERT_TRUE(torrents->pause(id));
    torrents->stop();
  }
  EXPECT_EQ(saved_peers(id), std::vector<std::string>{peer});
}
