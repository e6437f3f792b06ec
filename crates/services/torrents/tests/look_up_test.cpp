// The add-torrent window's look-up and the small fetches behind it, against a local HTTP server
// and aria2c seeding on 127.0.0.1.

#include <gtest/gtest.h>

#include <future>

#include "jvr_test/http_server.hpp"
#include "jvr_torrent/torrents.hpp"
#include "lab.hpp"
#include "skerrydownloadmanager/settings/network.hpp"
#include "skerrydownloadmanager/torrents/fetch.hpp"
#include "skerrydownloadmanager/torrents/look_up.hpp"

namespace {

using namespace torrents_test;

constexpr const char* kEnterOne = "Enter a magnet link or choose a .torrent file";
constexpr const char* kNotATorrent = "this is not a magnet link or a .torrent file";

// The slot's result once the task has filled it and asked for a repaint.
torrents::LookupResult result_of(const torrents::LookUp& look) {
  // Kept outside the lambda because the result is taken out of the slot during the polling and has
  // to outlive the try that got it.
  std::optional<torrents::LookupResult> taken;
  EXPECT_TRUE(jvr_test::eventually([&] {
    taken = look.slot->take();
    return taken.has_value();
  })) << "the look-up never ended";
  // After a timeout the caller gets an ordinary error, "none", so its own checks fail with a
  // message and no empty optional is read.
  return taken ? std::move(*taken) : torrents::LookupResult(std::unexpected(std::string("none")));
}

// Nothing a fetch writes stays in the torrents folder.
std::vector<std::string> leftovers() {
  std::vector<std::string> out;
  // Looks at the top level of the state folder only, and matches by the name's start, so files the
  // other tests keep there do not count.
  for (const auto& entry : std::filesystem::directory_iterator(*torrents::state_dir())) {
    const auto name = entry.path().filename().string();
    if (name.starts_with("fetched-")) out.push_back(name);
  }
  return out;
}

}  // namespace

// Covers both sides of the size cap. "/big" is 1 MiB over it, "/streamed" is one byte over it and
// ends by closing the connection, and "/exact" is the cap itself and must pass. A limit enforced
// only on an announced length would let the streamed body through.
TEST(FetchSmall, TheCapHoldsForAnnouncedAndStreamedSizesAndNoFileStays) {
  jvr_test::HttpServer server;
  constexpr std::uint64_t kCap = torrents::kTorrentCap;
  server.on("/big", [](const jvr_test::HttpRequest& request) {
    return jvr_test::file_response({jvr_test::Body::pattern(kCap + 1024 * 1024)}, request);
  });
  jvr_test::HttpResponse streamed;
  streamed.body = jvr_test::Body::pattern(kCap + 1);
  streamed.delivery.framing = jvr_test::Framing::kClose;
  server.on("/streamed", streamed);
  server.on("/exact", [](const jvr_test::HttpRequest& request) {
    return jvr_test::file_response({jvr_test::Body::pattern(kCap)}, request);
  });
  server.on("/gone", jvr_test::HttpResponse::text(404, "no"));
  jvr_engine::rt::Runtime runtime(2);
  // Blocks the calling thread until the fetch ends. It is called from two threads at once further
  // down, so it holds no state of its own beyond references to the server and the runtime.
  const auto fetch =
      [&](std::string_view path) -> std::expected<std::vector<std::uint8_t>, std::string> {
    return runtime.block_on(
        torrents::fetch_torrent(skerrydownloadmanager::settings::own_net(), {},
                                *jvr_engine::url::Url::parse(server.url(std::string(path)))));
  };
  for (const char* path : {"/big", "/streamed"}) {
    const auto refused = fetch(path);
    ASSERT_FALSE(refused) << path;
    EXPECT_EQ(refused.error(), kNotATorrent) << path;
  }
  const auto exact = fetch("/exact");
  ASSERT_TRUE(exact) << exact.error();
  EXPECT_EQ(exact->size(), kCap);
  // Compared inside EXPECT_TRUE, not with EXPECT_EQ, so a mismatch does not print two bodies as
  // large as the cap.
  EXPECT_TRUE(std::string(exact->begin(), exact->end()) == jvr_test::pattern_bytes(0, kCap));
  const auto gone = fetch("/gone");
  ASSERT_FALSE(gone);
  // A 404 must keep a message of its own: telling the user that the answer is no torrent would
  // hide that the server refused.
  EXPECT_NE(gone.error(), kNotATorrent);
  EXPECT_EQ(leftovers(), std::vector<std::string>{});

  // Two fetches at once write files of their own.
  auto first = std::async(std::launch::async, [&] { return fetch("/exact"); });
  const auto second = fetch("/exact");
  // Both results are in hand before the comparison and before the folder is listed, so a fetch
  // still running cannot show up as a leftover.
  const auto other = first.get();
  EXPECT_TRUE(second && other && *second == *other);
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST(TorrentLookUp, AnAddressAQuotedPathAndAMagnetGiveTheMetadata) {
  Seeded seeded("listed.bin", 2u * 1024 * 1024);
  // The names bind to Seeded's members by position, so a member added, removed or moved there has
  // to be matched here and in the other tests that unpack it.
  auto& [dir, content, torrent, bytes, hash, port, seed, runtime, host] = seeded;
  jvr_test::HttpServer server;
  server.on("/t/listed.torrent", [&](const jvr_test::HttpRequest& request) {
    return jvr_test::file_response(
        {std::string(bytes.begin(), bytes.end()), "application/x-bittorrent"}, request);
  });
  const auto look = [&](std::string_view source) {
    return torrents::look_up(runtime.executor(), source, std::nullopt, host, {}, nullptr);
  };

  // The blanks around the address are deliberate: pasted text must be trimmed before it is read as
  // an address.
  const auto by_address = look("  " + server.url("/t/listed.torrent") + " ");
  EXPECT_FALSE(by_address.from_magnet);
  const auto fetched = result_of(by_address);
  ASSERT_TRUE(fetched) << fetched.error();
  EXPECT_EQ(fetched->hash, hash);
  EXPECT_EQ(fetched->name, "listed.bin");

  // A path in double quotes must be unquoted before the file is opened.
  const auto by_path = result_of(look("\"" + torrent.string() + "\""));
  ASSERT_TRUE(by_path) << by_path.error();
  EXPECT_EQ(by_path->hash, hash);
  // The third value of a FileEntry marks a padding file; the one real file here has it false.
  EXPECT_EQ(by_path->files,
            (std::vector<jvr_torrent::FileEntry>{{"listed.bin", content.size(), false}}));

  // x.pe names the seeder in the link itself. quiet() turns DHT and local discovery off, so the
  // look-up cannot count on those to find a peer.
  const auto magnet = "magnet:?xt=urn:btih:" + hash + "&x.pe=127.0.0.1:" + std::to_string(port);
  const auto by_magnet = look(" " + magnet + "\n");
  EXPECT_TRUE(by_magnet.from_magnet);
  const auto listed = result_of(by_magnet);
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->hash, hash);
  EXPECT_EQ(listed->files, by_path->files);

  // Each of these must end with the hint to enter something usable. Quotes are accepted around a
  // path but not around a magnet link, a path must name an existing file, and ftp is no accepted
  // scheme even for a name ending in .torrent.
  struct Refused {
    std::string source;
    const char* text;
  } const refused[] = {
      {"\"" + magnet + "\"", kEnterOne},
      {(dir / "missing.torrent").string(), kEnterOne},
      {"ftp://127.0.0.1/listed.torrent", kEnterOne},
  };
  for (const auto& r : refused) {
    const auto got = result_of(look(r.source));
    ASSERT_FALSE(got) << r.source;
    EXPECT_EQ(got.error(), r.text) << r.source;
  }
}

TEST(TorrentLookUp, ALookUpThatStartsTheSessionKeepsTheListsTorrents) {
  Seeded seeded("kept.bin", 1024 * 1024);
  auto& [dir, content, torrent, bytes, hash, port, seed, runtime, host] = seeded;
  // The second torrent is in the saved session but not in the list handed to the next look-up, so
  // it is the one that has to go.
  const auto other = jvr_test::single_file_torrent(dir / "other", "other.bin", "x");
  const auto other_bytes = read_bytes(other);
  const auto other_hash = *jvr_torrent::hash_of(other_bytes);
  {
    auto session = runtime.block_on(host.session({}));
    ASSERT_TRUE(session) << session.error();
    ASSERT_TRUE((*session)->add(bytes, dir / "out", std::nullopt, false, {}));
    ASSERT_TRUE((*session)->add(other_bytes, dir / "out", std::nullopt, false, {}));
    // Stopped here, so the saved session is whole before the next one reads it.
    (*session)->stop();
    host.stop_now(runtime.executor());
  }

  auto next = torrents::Host::make();
  next.set_config(quiet());
  // A new host over the same data folder. The look-up is what starts its session, and {hash} is
  // the list of torrents that session may keep.
  const auto listed = result_of(
      torrents::look_up(runtime.executor(), torrent.string(), std::nullopt, next, {hash}, nullptr));
  ASSERT_TRUE(listed) << listed.error();
  const auto session = next.get();
  ASSERT_TRUE(session);
  // An exact comparison checks two things at once: the listed torrent survived the restart, and
  // the unlisted one was removed.
  EXPECT_EQ(session->hashes(), std::vector<std::string>{hash})
      << "the list's torrent left, or one the list no longer holds stayed";
  // Opening the add window must not set an old download going, so the kept torrent has to come
  // back paused.
  EXPECT_TRUE(jvr_test::eventually([&] {
    const auto numbers = session->seen(hash);
    return numbers && numbers->phase == jvr_torrent::Phase::Paused;
  }));
  next.stop_now(runtime.executor());
}

// The rows show what decides. ftp fails despite the .torrent ending; a content type matches
// whatever its case, blanks or parameters; a suggested name is enough alone; the path's ending is
// read without regard to case; and "?f=a.torrent" does not count, since it is in the query.
TEST(TorrentFiles, AddressesNamingATorrentAndWhereAnAddedTorrentEndsUp) {
  struct Named {
    const char* address;
    std::optional<std::string_view> name;
    std::optional<std::string_view> type;
    bool torrent;
  } const named[] = {
      {"ftp://h.example/a.torrent", std::nullopt, std::nullopt, false},
      {"https://h.example/get?id=1", std::nullopt, " Application/X-BitTorrent ; charset=x", true},
      {"http://h.example/x", "Film.TORRENT", std::nullopt, true},
      {"http://h.example/A.Torrent", std::nullopt, std::nullopt, true},
      {"http://h.example/x?f=a.torrent", std::nullopt, "text/html", false},
  };
  for (const auto& n : named) {
    EXPECT_EQ(torrents::is_torrent_url(*jvr_engine::url::Url::parse(n.address), n.name, n.type),
              n.torrent)
        << n.address;
  }

  using jvr_torrent::FileEntry;
  jvr_torrent::Meta single{"one.bin", std::string(40, 'a'), {{"one.bin", 5}}, {}, {}, 16384};
  jvr_torrent::Meta padded{
      "set", std::string(40, 'b'), {{"one.bin", 5}, {".pad/1", 3, true}}, {}, {}, 16384};
  jvr_torrent::Meta two{"set", std::string(40, 'c'), {{"a", 1}, {"b", 2}}, {}, {}, 16384};
  const std::filesystem::path save = "/save";
  // A torrent with one real file ends up as that file, and padding is not counted, so "padded"
  // gives /save/one.bin. With two real files the result is the folder /save/set, even when only
  // index 1 is chosen.
  EXPECT_EQ(torrents::dest_for(single, save, std::nullopt), save / "one.bin");
  EXPECT_EQ(torrents::dest_for(single, save, std::vector<std::uint64_t>{0}), save / "one.bin");
  EXPECT_EQ(torrents::dest_for(padded, save, std::nullopt), save / "one.bin");
  EXPECT_EQ(torrents::dest_for(two, save, std::vector<std::uint64_t>{1}), save / "set");
  EXPECT_EQ(torrents::dest_for(two, save, std::nullopt), save / "set");

  // The first hash is well formed but has no kept .torrent, so no test of this process may save
  // one under forty d's. The second is no hash and must never become a path.
  EXPECT_FALSE(torrents::magnet_of(std::string(40, 'd')));
  EXPECT_FALSE(torrents::magnet_of("../../x"));
}

// The session stops under a magnet's look-up again and again, as quick route changes stop it:
// the look-up goes on in each next session and ends with its own answer.
TEST(TorrentLookUp, ALookUpWhoseSessionStopsGoesOnInTheNextOne) {
  jvr_engine::rt::Runtime runtime(2);
  auto host = torrents::Host::make();
  host.set_config(quiet());
  const std::string hash(40, 'c');
  const auto look = torrents::look_up(runtime.executor(), "magnet:?xt=urn:btih:" + hash,
                                      std::nullopt, host, {}, nullptr);
  // Waits for a session other than the one given that holds exactly this hash, which shows that
  // the look-up moved over and left no second torrent behind.
  const auto looking_in = [&](const torrents::Session& before) {
    torrents::Session now;
    EXPECT_TRUE(jvr_test::eventually([&] {
      now = host.get();
      return now && now != before && now->hashes() == std::vector<std::string>{hash};
    })) << "no session took the look-up";
    return now;
  };
  // More stops than any count of tries would allow.
  auto in_session = looking_in(nullptr);
  for (int stop = 1; stop <= 6; ++stop) {
    host.stop_now(runtime.executor());
    in_session = looking_in(in_session);
    // The slot must still be empty: a stopped session is a reason to go on in the next one, not an
    // answer.
    EXPECT_FALSE(look.slot->take()) << "the look-up ended with session " << stop;
  }
  // Nobody serves this made-up hash, so the look-up is ended by hand. The flag has to lead to the
  // usual out-of-time message, not to an error about a stopped session.
  look.lookup->given_up = true;
  const auto ended = result_of(look);
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error(), "no peer sent the torrent's file list in time");
  host.stop_now(runtime.executor());
}
