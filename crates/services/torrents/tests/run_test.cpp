// Torrent downloads of the list against aria2c seeding on 127.0.0.1, through the program's own
// host of the session and the run of one download.

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <string_view>

#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/child.hpp"
#include "jvr_test/ports.hpp"
#include "jvr_test/seeders.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_torrent/metainfo.hpp"
#include "jvr_torrent/torrents.hpp"
#include "jvr_torrent/trackers.hpp"
#include "kiln_os/regular_file.hpp"
#include "lab.hpp"
#include "log_lines.hpp"
#include "skerrydownloadmanager/model/job.hpp"
#include "skerrydownloadmanager/torrents/files.hpp"
#include "skerrydownloadmanager/torrents/host.hpp"
#include "skerrydownloadmanager/torrents/run.hpp"

namespace {

using namespace torrents_test;
using DlState = jvr_engine::download::RunState;

// Holds the first thread that logs `line` until released.
class HoldOnce : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit HoldOnce(std::string line) : line_(std::move(line)) {}
  bool reached(std::chrono::seconds limit) {
    std::unique_lock lock(state_);
    // The predicate form copes with wakeups that mean nothing and with a line logged before the
    // wait began. It returns false when the limit passes first.
    return changed_.wait_for(lock, limit, [&] { return reached_; });
  }
  void release() {
    std::lock_guard lock(state_);
    released_ = true;
    changed_.notify_all();
  }

 protected:
  // The payload is the bare message without level or logger name, so line_ must be given in that
  // form. base_sink calls this with its own mutex held, so while one thread is held here, others
  // that log through this sink wait as well.
  void sink_it_(const spdlog::details::log_msg& message) override {
    if (std::string_view(message.payload.data(), message.payload.size()) != line_) return;
    std::unique_lock lock(state_);
    // Only the first match is held. Later ones pass straight through, so a second start that logs
    // the same line is not stopped.
    if (reached_) return;
    reached_ = true;
    changed_.notify_all();
    // Waiting gives state_ up, which lets reached() and release() take it while the logging thread
    // stands here.
    changed_.wait(lock, [&] { return released_; });
  }
  void flush_() override {}

 private:
  const std::string line_;
  // Separate from the mutex inside base_sink: that one stays locked for as long as a thread is
  // held, so release() could never get through with it.
  std::mutex state_;
  std::condition_variable changed_;
  bool reached_ = false;
  bool released_ = false;
};

std::string output_of(const std::string& program, const std::vector<std::string>& args) {
  jvr_test::Child child(program, args);
  // Reads to the end before waiting: in the other order a child with more output than its pipe
  // holds would block, and the wait with it.
  auto text = child.read_all();
  child.wait();
  return text;
}

jvr_engine::url::Url url_of(const std::filesystem::path& torrent) {
  return *jvr_engine::url::Url::parse("file://" + torrent.string());
}

// Returns the first outcome and drops the rest of the batch, so a test has to start one action and
// collect its outcome before it starts the next.
torrents::Outcome outcome_of(const torrents::Host& host) {
  std::vector<torrents::Outcome> taken;
  EXPECT_TRUE(jvr_test::eventually([&] {
    auto more = host.take_outcomes();
    std::ranges::move(more, std::back_inserter(taken));
    return !taken.empty();
  })) << "the action never ended";
  // A timeout becomes an outcome with the error "none", which fails the caller's check of the
  // result.
  return taken.empty() ? torrents::Outcome{"", std::unexpected(std::string("none")), {}}
                       : std::move(taken.front());
}

bool state_is(torrents::Run& run, DlState state) {
  return run.snapshot({}).state == state;
}

// Whether an established TCP connection to the port exists.
bool connected_to(std::uint16_t port) {
  const auto text = output_of("/usr/bin/ss", {"-Htn", "state", "established"});
  return text.find("127.0.0.1:" + std::to_string(port) + " ") != std::string::npos ||
         text.find("127.0.0.1:" + std::to_string(port) + "\n") != std::string::npos;
}

}  // namespace

// Only a test build hands a run's torrent to the peers the environment names.
#ifdef JVR_TEST_HOOKS
#define SKIP_WITHOUT_LAB_PEERS() static_cast<void>(0)
#else
// Has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave only the helper and the test would run on.
#define SKIP_WITHOUT_LAB_PEERS() GTEST_SKIP() << "this build reads no lab peers"
#endif

TEST(LabPeers, CommaSeparatedAddressesWithTheirPortsInTheirOrder) {
  using jvr_torrent::Endpoint;
  struct Case {
    const char* text;
    std::vector<Endpoint> peers;
  } const cases[] = {
      {" 127.0.0.1:51413 , nope, [::1]:6881 ,1.2.3:4", {{"127.0.0.1", 51413}, {"::1", 6881}}},
      {"", {}},
      {"10.0.0.1:0,10.0.0.1:70000,10.0.0.1:+5,::1:6881,10.0.0.2:1", {{"10.0.0.2", 1}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(torrents::peers_of_text(c.text), c.peers) << c.text;
  }
}

// A torrent row's address keeps the magnet link's own peers and the .torrent's trackers, and a
// run reads the peers back from it for every start.
TEST(TorrentRows, TheAddressKeepsTheTrackersAndTheLinksOwnPeersForEveryRun) {
  using jvr_torrent::Endpoint;
  jvr_test::TempDir dir;
  const auto plain = read_bytes(jvr_test::single_file_torrent(dir / "seed", "r0.bin", "bytes"));
  const auto tracked = *jvr_torrent::trackers::add(plain, {"http://t.example/announce"});
  // The hash of the plain bytes serves for the tracked ones too: it covers the info dictionary
  // alone, and trackers are stored outside it.
  const std::string hash = *jvr_torrent::hash_of(plain);
  // The expected addresses fix the exact encoding: a blank in the name becomes "+", a tracker is
  // percent-encoded whole, and an IPv6 peer has its brackets and colons encoded while an IPv4 peer
  // is written plainly.
  struct Case {
    std::string name;
    const Bytes* bytes;
    std::vector<Endpoint> own;
    std::string address;
  } const cases[] = {
      {"a b", &plain, {}, "magnet:?xt=urn:btih:" + hash + "&dn=a+b"},
      {"r0.bin",
       &tracked,
       {{"127.0.0.1", 24480}, {"::1", 6881}},
       "magnet:?xt=urn:btih:" + hash +
           "&dn=r0.bin&tr=http%3A%2F%2Ft.example%2Fannounce&x.pe=127.0.0.1:24480"
           "&x.pe=%5B%3A%3A1%5D%3A6881"},
  };
  for (const auto& c : cases) {
    jvr_torrent::Meta meta;
    meta.name = c.name;
    meta.hash = hash;
    meta.bytes = *c.bytes;
    meta.own_peers = c.own;
    // Peers met along the way are no part of the address.
    meta.peers = {{"10.0.0.9", 1}};
    const std::string address = torrents::row_address(meta);
    EXPECT_EQ(address, c.address);
    const auto url = jvr_engine::url::Url::parse(address);
    ASSERT_TRUE(url) << address;
    // The way back: the peers parsed out of the address must equal those put in, in the same
    // order, since a later run has only the address to read them from.
    EXPECT_EQ(torrents::own_peers(*url), c.own) << address;
  }
  // The same parameter in an http address gives no peers, because there it belongs to some web
  // server's query and not to a magnet link.
  EXPECT_TRUE(
      torrents::own_peers(*jvr_engine::url::Url::parse("http://a.example/?x.pe=127.0.0.1:1"))
          .empty());
}

// The hash is turned into a file name, so a path out of the folder, capital letters and an empty
// text must all be refused, by the lookup of the path and by the save alike.
TEST(TorrentFiles, KeptTorrentsAreNamedOnlyByTrueHashes) {
  const std::string hash = "0123456789abcdef0123456789abcdef01234567";
  const auto path = torrents::torrent_file(hash);
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, environment().data.path() / "torrents" / "files" / (hash + ".torrent"));
  for (const char* bad : {"../../x", "0123456789ABCDEF0123456789abcdef01234567", ""}) {
    EXPECT_FALSE(torrents::torrent_file(bad)) << bad;
    EXPECT_FALSE(torrents::save_torrent(bad, Bytes{1, 2})) << bad;
  }
  // The second, shorter save must replace the first: reading back exactly one byte, 4, shows that
  // nothing of the three earlier bytes remains.
  ASSERT_TRUE(torrents::save_torrent(hash, Bytes{1, 2, 3}));
  ASSERT_TRUE(torrents::save_torrent(hash, Bytes{4}));
  EXPECT_EQ(read_bytes(*path), Bytes{4});
  EXPECT_FALSE(std::filesystem::exists(path->parent_path() / (hash + ".torrent.tmp")));
  // Two kinds of "no adapter" are kept apart. With no route set the call succeeds with an empty
  // value, so nothing is bound; a chosen adapter that is missing is an error, so traffic does not
  // quietly take another way.
  const auto any = torrents::route_bind({});
  ASSERT_TRUE(any);
  EXPECT_FALSE(*any);
  const auto gone = torrents::route_bind(jvr_engine::net::Route::Unavailable{"eth9"});
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "the network adapter eth9 is not connected");
}

// The kept .torrent of a magnet link is made of the metadata its peers sent, which may be larger
// than a .torrent file picked from disk may be; what stands in its place is told.
TEST(TorrentFiles, AKeptTorrentIsReadUpToTheBoundOfItsKindAndWhatElseStandsThereIsTold) {
  // One file of 12 MiB of piece hashes: a torrent of some 10 GB in 16 KiB pieces.
  const std::size_t pieces = (std::size_t{12} << 20) / 20;
  // Built by hand as bencoding, so the numbers must agree. 12 MiB / 20 gives 629145 whole hashes,
  // hence 12582900 bytes of pieces and a length of 629145 * 16384 = 10307911680. A length that did
  // not fit the count of pieces would make the torrent invalid for a reason this test is not
  // about.
  const std::string large = "d4:infod6:lengthi" + std::to_string(pieces * 16384) +
                            "e4:name5:large12:piece lengthi16384e6:pieces" +
                            std::to_string(pieces * 20) + ":" + std::string(pieces * 20, 'h') +
                            "ee";
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> plant;
    std::optional<std::string> told;  // none: read, nothing told
  };
  const Case cases[] = {
      {"metadata larger than a .torrent file",
       [&](const std::filesystem::path& p) { std::ofstream(p, std::ios::binary) << large; },
       std::nullopt},
      {"a file one byte over the bound",
       [](const std::filesystem::path& p) {
         std::ofstream(p, std::ios::binary) << "d4:info";
         // Growing the file by resizing fills it with zeros, which puts it one byte over the bound
         // without building that much data in memory.
         std::filesystem::resize_file(p, jvr_torrent::kMaxKeptTorrent + 1);
       },
       "larger than " + kiln_os::size_text(jvr_torrent::kMaxKeptTorrent)},
      {"a FIFO", [](const std::filesystem::path& p) { ::mkfifo(p.c_str(), 0600); }, "a FIFO"},
  };
  char name = 'a';
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a hash of its own, forty times 'a', then 'b', then 'c'. The letters must stay
    // within a to f to be hex.
    const std::string hash(40, name++);
    const auto path = *torrents::torrent_file(hash);
    // The folder may not exist when this test runs alone, and a file left under the name would
    // make mkfifo fail.
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::remove(path);
    c.plant(path);
    (void)kiln_os::take_refusals();
    // For the FIFO this call must come back at all: an ordinary blocking open for reading would
    // wait for a writer, and none ever comes.
    const auto magnet = torrents::magnet_of(hash);
    // Taking the refusals empties the record. It was emptied just before the call too, so what is
    // read here belongs to this case alone.
    const auto told = kiln_os::take_refusals();
    if (!c.told) {
      EXPECT_TRUE(magnet && magnet->starts_with("magnet:?xt=urn:btih:")) << "not read";
      EXPECT_TRUE(told.empty()) << testing::PrintToString(told);
    } else {
      EXPECT_FALSE(magnet);
      // Exactly one message, beginning with the full path and a blank, so the user learns which
      // file was refused and is told once.
      EXPECT_TRUE(told.size() == 1 && told[0].starts_with(path.string() + " ") &&
                  told[0].find(*c.told) != std::string::npos)
          << testing::PrintToString(told);
    }
    std::filesystem::remove(path);
  }
}

TEST(TorrentRun, ASavedTorrentDownloadsFromTheLabPeerAndTheHostsActionsReport) {
  SKIP_WITHOUT_LAB_PEERS();
  Seeded seeded("payload.bin", 6u * 1024 * 1024);
  // References into seeded, bound by position. The seeder runs as long as seeded lives, so that
  // has to outlast every step below.
  auto& [dir, content, torrent, bytes, hash, port, seed, runtime, host] = seeded;
  EXPECT_EQ(read_bytes(*torrents::torrent_file(hash)), bytes);

  const auto out = dir / "out";
  torrents::TorrentSpec spec{.hash = hash, .folder = out};
  // The last value turns sharing on: the torrent stays in the session after it completes, which
  // the recheck, the tracker steps and the rename below rely on.
  auto run = torrents::Run::start(
      {runtime.executor(), host, spec, {hash}, url_of(torrent), std::nullopt, true});
  ASSERT_TRUE(jvr_test::eventually([&] { return state_is(*run, DlState::Complete); }))
      << "never complete: " << static_cast<int>(run->snapshot({}).state) << " "
      << run->snapshot({}).error_text.value_or("");
  const auto file = out / "payload.bin";
  EXPECT_TRUE(read_text(file) == content) << "the downloaded file differs from the seed's";
  const auto details = run->details();
  ASSERT_TRUE(details);
  ASSERT_EQ(details->files.size(), 1u);
  EXPECT_EQ(details->files[0].entry.path, "payload.bin");
  EXPECT_TRUE(details->files[0].chosen);
  EXPECT_EQ(details->files[0].done, content.size());
  EXPECT_EQ(details->piece_length, 256u * 1024);
  // 6 MiB in pieces of 256 KiB makes 24 pieces, and with one seeder as the only peer each of them
  // shows the value 1. This is polled because the view of the swarm may lag behind the finished
  // download.
  EXPECT_TRUE(jvr_test::eventually([&] {
    const auto pieces = run->details()->pieces;
    return pieces.size() == 24 && std::ranges::count(pieces, 1) == 24;
  })) << "the swarm's pieces never showed";
  const auto snapshot = run->snapshot({});
  EXPECT_EQ(snapshot.downloaded, content.size());
  EXPECT_EQ(snapshot.size, content.size());
  EXPECT_EQ(snapshot.resumable, jvr_engine::download::Resumable::Yes);
  // The mark is polled since it may be written after the run already reports Complete. With
  // --only-values the tool prints the bare value, so it can be compared whole.
  EXPECT_TRUE(jvr_test::eventually([&] {
    return output_of("/usr/bin/getfattr", {"--only-values", "-n", "user.xdg.origin.url",
                                           file.string()}) == url_of(torrent).str();
  })) << "the file was not marked with the torrent's source";

  // One byte overwritten in the middle, then a check of every piece fetches its piece again.
  jvr_test::Child dd("/bin/dd", {"if=/dev/zero", "of=" + file.string(), "bs=1", "count=1",
                                 "seek=3000000", "conv=notrunc", "status=none"});
  // The byte at offset 3000000 lies in piece 11, as 3000000 / 262144 is 11.4. conv=notrunc
  // matters: without it dd would cut the file off right there and spoil far more than one piece.
  ASSERT_EQ(dd.wait(), 0);
  // Guards the test itself: if the payload already held a zero at that offset, nothing would be
  // spoiled and the recheck would prove nothing.
  ASSERT_FALSE(read_text(file) == content);
  host.act(runtime.executor(), spec, {torrents::Act::Recheck{}}, {hash});
  auto rechecked = outcome_of(host);
  ASSERT_TRUE(rechecked.result) << rechecked.result.error();
  EXPECT_TRUE(std::holds_alternative<torrents::Done::Rechecked>(rechecked.result->what));
  // The state alone is not enough, as the run may still show Complete from before the check; the
  // content has to match in the same try.
  ASSERT_TRUE(jvr_test::eventually([&] {
    return state_is(*run, DlState::Complete) && read_text(file) == content;
  })) << "the spoiled piece never came again";

  host.act(runtime.executor(), spec, {torrents::Act::Reannounce{}}, {hash});
  const auto reannounced = outcome_of(host);
  ASSERT_TRUE(reannounced.result) << reannounced.result.error();
  EXPECT_TRUE(std::holds_alternative<torrents::Done::Reannounced>(reannounced.result->what));

  const std::string tracker = "http://tracker.example/announce";
  host.act(runtime.executor(), spec, {torrents::Act::AddTrackers{{tracker}}}, {hash});
  const auto added = outcome_of(host);
  ASSERT_TRUE(added.result) << added.result.error();
  EXPECT_EQ(std::get<torrents::Done::TrackersAdded>(added.result->what).count, 1u);
  const auto kept = read_bytes(*torrents::torrent_file(hash));
  // Adding a tracker rewrites the kept .torrent but must leave its info dictionary as it was, or
  // the torrent would become a different one with a different hash.
  EXPECT_EQ(jvr_torrent::hash_of(kept), hash);
  EXPECT_EQ(std::ranges::count(jvr_torrent::trackers::listed(kept), tracker), 1);
  // The same tracker again counts as 0 added, and the kept file must stay equal byte for byte.
  host.act(runtime.executor(), spec, {torrents::Act::AddTrackers{{tracker}}}, {hash});
  const auto again = outcome_of(host);
  ASSERT_TRUE(again.result) << again.result.error();
  EXPECT_EQ(std::get<torrents::Done::TrackersAdded>(again.result->what).count, 0u);
  EXPECT_EQ(read_bytes(*torrents::torrent_file(hash)), kept);

  host.act(runtime.executor(), spec, {torrents::Act::Files{{0}, false}}, {hash});
  const auto chosen = outcome_of(host);
  ASSERT_TRUE(chosen.result) << chosen.result.error();
  EXPECT_TRUE(std::holds_alternative<torrents::Done::FilesChosen>(chosen.result->what));
  ASSERT_TRUE(jvr_test::eventually([&] { return state_is(*run, DlState::Complete); }));

  // Renamed while it shares: the file moves and the torrent goes on under the new name.
  const auto renamed = out / "renamed.bin";
  // The reply comes through a callback on another thread, and the promise carries it over. It is
  // captured by reference, so the wait below has to end before this scope does.
  std::promise<torrents::RenameReply> replied;
  torrents::RenameAsk ask{hash, out, file, renamed, std::nullopt, std::nullopt, true, false};
  // Nothing is returned at once here: the call hands the rename over, and the outcome arrives in
  // the reply.
  EXPECT_FALSE(host.rename_finished(
      runtime.executor(), std::move(ask),
      [&](torrents::RenameReply reply) { replied.set_value(std::move(reply)); }, {hash}));
  const auto reply = replied.get_future().get();
  ASSERT_TRUE(reply.path) << reply.path.error();
  EXPECT_EQ(*reply.path, renamed);
  EXPECT_FALSE(reply.note) << *reply.note;
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(read_text(renamed) == content);
  const auto sharing = host.get();
  ASSERT_TRUE(sharing && sharing->has(hash)) << "the renamed torrent left the session";
  // Finished together with full progress shows that the session found every byte under the new
  // name. A torrent that had lost its file would fall back to downloading.
  EXPECT_TRUE(jvr_test::eventually([&] {
    const auto numbers = sharing->seen(hash);
    return numbers && numbers->phase == jvr_torrent::Phase::Finished &&
           numbers->progress == content.size();
  })) << "the torrent does not find its file under the new name";
  EXPECT_EQ(sharing->seen_files(hash)->files[0].path, "renamed.bin");
  // Asked again on purpose after the wait above: a session still using the old path would have had
  // time to create the file anew.
  EXPECT_FALSE(std::filesystem::exists(file)) << "the torrent wrote its file again";

  // Sharing off: a finished torrent leaves the session and stays complete.
  run.reset();
  // The list's row polls it as any other job.
  auto done = torrents::Run::start(
      {runtime.executor(), host, spec, {hash}, url_of(torrent), std::nullopt, false});
  // The row is put together by hand as the list would hold it: marked Downloading, with the second
  // run as its live job, so that polling has to bring it to Complete.
  auto item = skerrydownloadmanager::model::Item::make(1, url_of(torrent), renamed, {});
  item.status = skerrydownloadmanager::model::Status::Downloading;
  item.torrent = spec;
  item.live = std::make_shared<skerrydownloadmanager::model::Live>(
      skerrydownloadmanager::model::Job::Torrent{hash, url_of(torrent), done}, 0);
  // Every try polls the row first, because nothing else in the test moves it on. The row being
  // Complete and the torrent having left the session are required in the same try, as either may
  // come first.
  ASSERT_TRUE(jvr_test::eventually([&] {
    item.poll();
    const auto session = host.get();
    return item.status == skerrydownloadmanager::model::Status::Complete && session &&
           !session->has(hash);
  })) << "the finished torrent stayed in the session, or its row never completed: "
      << item.error.value_or("");
  EXPECT_EQ(item.downloaded, content.size());
  EXPECT_EQ(item.size, content.size());
  EXPECT_FALSE(item.error);
  // Leaving the session and closing the last connection are separate moments, so the connection is
  // polled for too.
  EXPECT_TRUE(jvr_test::eventually([&] { return !connected_to(port); }))
      << "still connected to the seeder";
  EXPECT_TRUE(state_is(*done, DlState::Complete));
  host.stop_now(runtime.executor());
}

TEST(TorrentRun, AStopDuringTheStartLeavesTheTorrentPaused) {
  SKIP_WITHOUT_LAB_PEERS();
  Seeded seeded("stopped.bin", 8u * 1024 * 1024);
  auto& [dir, content, torrent, bytes, hash, port, seed, runtime, host] = seeded;
  torrents::TorrentSpec spec{.hash = hash, .folder = dir / "out"};
  auto run = torrents::Run::start(
      {runtime.executor(), host, spec, {hash}, url_of(torrent), std::nullopt, true});
  // Called right after the start, while the torrent may not be in the session yet. Stopped has to
  // show at once, yet the torrent the start still adds must not go on downloading.
  run->cancel();
  EXPECT_TRUE(state_is(*run, DlState::Stopped));
  ASSERT_TRUE(jvr_test::eventually([&] {
    const auto session = run->session();
    // There is no session until the start has obtained one, so an empty pointer here only means
    // "not yet".
    const auto numbers = session ? session->seen(hash) : std::nullopt;
    return numbers && numbers->phase == jvr_torrent::Phase::Paused;
  })) << "the torrent the start put in was never paused";
  EXPECT_TRUE(state_is(*run, DlState::Stopped));
  const auto session = run->session();
  // Progress is noted once the torrent is paused and compared again after the seeder's connection
  // has closed. Equal values show that no data was taken in between.
  const auto held = session->seen(hash)->progress;
  EXPECT_TRUE(jvr_test::eventually([&] { return !connected_to(port); }))
      << "still connected to the seeder";
  EXPECT_EQ(session->seen(hash)->progress, held) << "the seeder sent more after the stop";
  host.stop_now(runtime.executor());
}

TEST(TorrentHost, TheWantedConfigurationDecidesAndTheListsHashesAreKept) {
  jvr_engine::rt::Runtime runtime(2);
  auto host = torrents::Host::make();
  EXPECT_FALSE(host.get());
  // Without a session there is nothing for the wanted settings to differ from, so this is false
  // before the first start and again once the session has been stopped.
  EXPECT_FALSE(host.settings_changed());
  // No configuration stands for settings that cannot be met. The start must fail with the reason
  // and must not run a session without the proxy the user asked for.
  host.set_config(std::nullopt);
  const auto refused = runtime.block_on(host.session({}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "Torrent settings say to use the proxy, but Proxy / Socks has no SOCKS5 proxy");

  // An upload cap set before the start is the session's from its start.
  host.set_upload(100'000);
  host.set_config(quiet());
  // Two callers at once get one session.
  auto first = std::async(std::launch::async, [&] { return runtime.block_on(host.session({})); });
  auto second = runtime.block_on(host.session({}));
  const auto one = first.get();
  // The message is only built when the check fails, so if the first call has a session, the second
  // must be the one with an error to show.
  ASSERT_TRUE(one && second) << (one ? second.error() : one.error());
  EXPECT_EQ(*one, *second);
  EXPECT_EQ(host.get(), *one);
  EXPECT_FALSE(host.settings_changed());
  auto other = quiet();
  // One changed field is enough to make the running session stale; it keeps running until the host
  // finds a moment to stop it.
  other.incoming = false;
  host.set_config(other);
  EXPECT_TRUE(host.settings_changed());
  // An idle moment ends the session because its settings are out of date. Afterwards
  // settings_changed() is false again, as no running session is left to differ.
  host.stop_if_idle(runtime.executor(), false);
  EXPECT_FALSE(host.get()) << "a stale session stayed at an idle moment";
  EXPECT_FALSE(host.settings_changed());
}

TEST(TorrentHost, ARouteChangeDuringAStartStopsThatSessionOnceItHasStarted) {
  // The first start is held where its session exists and has said how it listens, before it
  // looks for a stop: the stop comes while it starts, whatever the machine's load.
  const auto hold =
      std::make_shared<HoldOnce>("torrents: not listening for peers (Torrent settings or a proxy)");
  // The sink goes in before the runtime and the start exist: spdlog does not lock a logger's list
  // of sinks, so it must not change while another thread logs.
  auto& torrent_log = jvr_crash::logs::logger("jvr_torrent");
  torrent_log.sinks().push_back(hold);
  // Takes the sink out again, since the logger belongs to the whole process and would otherwise
  // carry it into later tests. It is declared before the runtime and the host, so it is destroyed
  // after them. A second release() here does no harm.
  struct Unhooked {
    spdlog::logger& log;
    std::shared_ptr<HoldOnce> hold;
    ~Unhooked() {
      hold->release();
      std::erase(log.sinks(), hold);
    }
  } const unhooked{torrent_log, hold};
  torrent_test::LogLines log;
  jvr_engine::rt::Runtime runtime(2);
  auto host = torrents::Host::make();
  auto config = quiet();
  // No listener: each start says so in one line, the line the first one is held at.
  config.incoming = false;
  host.set_config(config);
  // The start needs a thread of its own: it will stand still inside the log call while this thread
  // goes on to stop the host.
  auto started = std::async(std::launch::async, [&] { return runtime.block_on(host.session({})); });
  ASSERT_TRUE(hold->reached(std::chrono::seconds(120))) << "the start never got its session";
  // Must return while the start is still held. If it waited for the start to end, the two would
  // block each other, because release() comes only afterwards.
  host.stop_now(runtime.executor());
  EXPECT_FALSE(host.get());
  hold->release();
  // The caller who asked for a session still gets one: the stopped start is followed by a second,
  // and its session is what this returns.
  const auto session = started.get();
  ASSERT_TRUE(session) << session.error();
  const auto lines = log.lines();
  // The counts tell the story: one stop noticed during a start, and two "not listening" lines, one
  // from the start that was stopped and one from the start that replaced it.
  EXPECT_EQ(std::ranges::count(lines,
                               "info torrents: a stop came while the session started; stopping it"),
            1)
      << testing::PrintToString(lines);
  EXPECT_EQ(std::ranges::count(
                lines, "info torrents: not listening for peers (Torrent settings or a proxy)"),
            2)
      << "the second start is the one that runs: " << testing::PrintToString(lines);
  // The host must hold the very session the caller was given, not the stopped one.
  EXPECT_EQ(host.get(), *session);
  host.stop_now(runtime.executor());
}
