// The controller's torrent glue in process: remote adds, the host's action outcomes as row
// notes, the piece order flags, the hashes the session keeps, and a decided add.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include "app_fixture.hpp"
#include "item_log.hpp"
#include "jvr_engine/limiter/limiter.hpp"
#include "jvr_ipc/api.hpp"
#include "jvr_test/seeders.hpp"
#include "jvr_torrent/metainfo.hpp"
#include "jvr_torrent/torrents.hpp"
#include "skerrydownloadmanager/torrentdlg/torrent_add.hpp"
#include "skerrydownloadmanager/torrents/files.hpp"
#include "skerrydownloadmanager/torrents/host.hpp"
#include "skerrydownloadmanager/torrents/look_up.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace api = jvr_ipc::api;

// 40 hex digits, the written length of a SHA-1 info-hash. The magnet in torrent_item carries the
// same one.
constexpr char kHash[] = "0123456789abcdef0123456789abcdef01234567";

// The address and the torrent spec share one hash, so a test that needs several different torrents
// has to overwrite torrent->hash on its rows, as the session test does.
model::Item torrent_item(std::uint64_t id, model::Status status) {
  model::Item row = item(id, "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567");
  row.status = status;
  row.torrent = torrents::TorrentSpec{.hash = kHash, .folder = data_folder()};
  return row;
}

// Builds apps from ready-made rows on one small runtime, which all apps of a test share.
class TorrentGlueTest : public AppTest {
 protected:
  std::unique_ptr<App> with(std::vector<model::Item> rows) {
    store::Loaded loaded;
    // Above the ids the tests give their own rows (1 and 2), so a row added later cannot take one
    // of them.
    loaded.next_id = 10;
    loaded.items = std::move(rows);
    auto a = make(std::move(loaded), runtime_);
    // Keeps the downloads of each test under its data folder.
    a->list.download_dir = DownloadDir{data_folder() / "dl", true};
    return a;
  }
  std::shared_ptr<jvr_engine::rt::Runtime> runtime_ =
      std::make_shared<jvr_engine::rt::Runtime>(1, 1);
};

TEST_F(TorrentGlueTest, RemoteAddsAnswerAsTheRequestAsks) {
  struct Case {
    const char* what;
    std::optional<std::string> url;
    std::optional<std::string> category;
    std::optional<std::string> queue;
    std::string answer;
  };
  // The category "video" is refused while "Video" in the magnet case is accepted, which shows the
  // comparison minds case. The magnet's scheme, on the other hand, is matched in capitals too.
  const Case cases[] = {
      {"keys compare exactly", "https://a.example/f.zip", "video", std::nullopt,
       R"({"error":"no such category","code":"unknown-category"})"},
      {"no such queue", "https://a.example/f.zip", std::nullopt, "Elsewhere",
       R"({"error":"no such queue","code":"unknown-queue"})"},
      {"a magnet in capitals waits for its metadata", std::string("MAGNET:?xt=urn:btih:") + kHash,
       "Video", std::nullopt, R"({"pending":true})"},
      {"another scheme", "mailto:someone@example.com", std::nullopt, std::nullopt,
       R"({"error":"not an address JVR downloads","code":"unsupported"})"},
      {"a path is this computer's only", "\"" + (data_folder() / "x.torrent").string() + "\"",
       std::nullopt, std::nullopt,
       R"({"error":"not an address JVR downloads","code":"unsupported"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The .torrent is really there, so the path case is refused for coming from a remote caller
    // and not for a missing file.
    jvr_test::write_file(data_folder() / "x.torrent", "d4:infod4:name1:xee");
    // A new app for each case, so that no look-up or row of an earlier case is counted.
    auto a = with({});
    Command request;
    request.url = c.url;
    request.category = c.category;
    request.queue = c.queue;
    request.later = true;
    request.from_remote = true;
    EXPECT_EQ(a->remote_add(request), c.answer);
    const bool pending = c.answer == R"({"pending":true})";
    // A pending answer leaves exactly one look-up waiting and no row yet; a refused request leaves
    // neither.
    EXPECT_EQ(a->work.remote_lookups.size(), pending ? 1u : 0u);
    EXPECT_TRUE(a->list.items.empty());
  }
}

// Action 3 answers with the listed row's id and adds nothing. Action 2 adds a row and notes it in
// overwrites. Action 0 adds a second row with no tie to the first.
TEST_F(TorrentGlueTest, ARemoteAddOfAListedAddressFollowsTheDuplicateSetting) {
  constexpr char kAddress[] = "https://a.example/f.zip";
  struct Case {
    std::uint8_t action;
    std::size_t rows;
    bool same_id;
  };
  for (const Case c : {Case{3, 1, true}, Case{2, 2, false}, Case{0, 2, false}}) {
    SCOPED_TRACE(static_cast<int>(c.action));
    model::Item old = item(1, kAddress);
    old.status = model::Status::Stopped;
    auto a = with({old});
    a->list.settings.duplicate_action = c.action;
    Command request;
    request.url = kAddress;
    request.later = true;
    request.from_remote = true;
    // The answer is JSON text, so it is read back into its type before its fields are checked.
    const auto answer = api::read<api::AddAnswer>(a->remote_add(request));
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->pending);
    ASSERT_TRUE(answer->id);
    // The listed row has id 1, so an answer of 1 means that no new row was made.
    EXPECT_EQ(*answer->id == 1, c.same_id);
    EXPECT_EQ(a->list.items.size(), c.rows);
    // A replacing row takes the old one's place once it succeeds.
    EXPECT_EQ(a->overwrites.contains(*answer->id), c.action == 2);
    if (!c.same_id) {
      const model::Item& added = a->list.items.back();
      EXPECT_TRUE(model::noted(added, "Added from a paired device"));
      // The mark for a remote request is not kept in the row; the note alone tells where it came
      // from.
      EXPECT_FALSE(added.request->from_remote);
      EXPECT_TRUE(added.name_from_url);
      // A new row goes to the end of the first queue.
      EXPECT_EQ(a->list.queues[0].items.back(), added.id);
    }
  }
}

// torrent_act only starts the work. Its result reaches the row when torrent_outcomes is called, so
// the test calls that again and again until something shows.
TEST_F(TorrentGlueTest, ActionOutcomesBecomeNotesOnTheRow) {
  struct Case {
    const char* what;
    torrents::Act act;
    std::string note;  // empty: none
  };
  // No .torrent was kept for this hash, so adding trackers has to fail and say so, while a new
  // announce is noted without it.
  const Case cases[] = {
      {"reannounce", {torrents::Act::Reannounce{}}, "Asked the trackers for peers again"},
      {"trackers without the kept .torrent",
       {torrents::Act::AddTrackers{{"udp://tracker.example:80"}}},
       "The trackers could not be added: the .torrent file kept for it is gone"},
      {"a choice of files", {torrents::Act::Files{{0}, true}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto a = with({torrent_item(1, model::Status::Stopped)});
    a->torrent_act(1, c.act);
    // Ends on the blocking pool; the pass takes its outcome once it is there.
    ASSERT_TRUE(jvr_test::eventually([&] {
      a->torrent_outcomes();
      // A note ends the wait for the first two cases. The choice of files leaves none, so its
      // entry in torrent_checks is the sign to wait for; with the log alone that case would time
      // out.
      return a->item(1)->log.size() > 0 || a->work.torrent_checks.contains(kHash);
    }));
    const model::Item& row = *a->item(1);
    if (c.note.empty()) {
      EXPECT_EQ(row.log.size(), 0u);
      // Its check, when the session makes one, ends without a note.
      EXPECT_EQ(a->work.torrent_checks.at(kHash), false);
    } else {
      EXPECT_TRUE(model::noted(row, c.note));
    }
  }
}

TEST_F(TorrentGlueTest, OrderFlagsFlipOnTheRowAndWaitForTheNextStart) {
  auto a = with({torrent_item(1, model::Status::Stopped)});
  // Cleared so that the flag checked below can only have been set by the toggle.
  a->links.list_dirty = false;
  // Ends first while not in order: only the stored flag changes.
  a->toggle_torrent_order(1, false);
  // ends_first is on in a new spec, so one toggle turns it off.
  EXPECT_FALSE(a->item(1)->torrent->ends_first);
  // With both flags off order_of gives 2; once in_order is on it gives 0.
  EXPECT_EQ(torrents::order_of(*a->item(1)->torrent), 2);
  EXPECT_TRUE(a->links.list_dirty);
  a->toggle_torrent_order(1, true);
  EXPECT_TRUE(a->item(1)->torrent->in_order);
  EXPECT_EQ(torrents::order_of(*a->item(1)->torrent), 0);
}

TEST_F(TorrentGlueTest, TheSessionKeepsWhatIsUnfinishedAndWhatStillShares) {
  model::Item running = torrent_item(1, model::Status::Downloading);
  // Both rows start with the same hash, and a set would merge them, so each gets its own.
  running.torrent->hash = std::string(40, 'a');
  model::Item done = torrent_item(2, model::Status::Complete);
  done.torrent->hash = std::string(40, 'b');
  // 150 bytes sent for 100 received is a ratio of 1.50, or 150 in the hundredths the setting uses.
  done.downloaded = 100;
  done.torrent->uploaded = 150;
  auto a = with({running, done});
  using Keep = torrents::Keep;
  // Until keep sharing is turned on, a complete torrent is left out and the unfinished one stays.
  EXPECT_EQ(a->session_hashes(), (Keep{std::string(40, 'a')}));
  a->list.settings.torrent_keep_sharing = true;
  EXPECT_EQ(a->session_hashes(), (Keep{std::string(40, 'a'), std::string(40, 'b')}));
  // A ratio of 1.50 reached: it shares no more.
  a->list.settings.torrent_stop_ratio_on = true;
  // The limit counts as reached when the ratio equals it: 150 against 150 stops the sharing, 151
  // lets it go on.
  a->list.settings.torrent_stop_ratio = 150;
  EXPECT_EQ(a->session_hashes(), (Keep{std::string(40, 'a')}));
  // Complete rows that no longer share are left out here too; the running row does not belong in
  // this list in any case.
  EXPECT_TRUE(a->complete_torrents().empty());
  a->list.settings.torrent_stop_ratio = 151;
  EXPECT_EQ(a->complete_torrents(), (std::vector<std::string>{std::string(40, 'b')}));
  // This one sees the rows and no settings, so neither the sharing switch nor the ratio can drop a
  // hash from it.
  EXPECT_EQ(App::torrent_hashes(a->list.items),
            (std::set<std::string>{std::string(40, 'a'), std::string(40, 'b')}));
}

TEST_F(TorrentGlueTest, ADecidedAddKeepsTheTorrentAndQueuesTheRow) {
  jvr_test::TempDir src;
  // The name has a space to show both forms: "a+b" in the magnet address and "a b" on disk. The
  // content "payload bytes" is 13 bytes long, the size given for the file below.
  const auto torrent = jvr_test::single_file_torrent(src / "seed", "a b", "payload bytes");
  const std::string text = jvr_test::read_file(torrent);
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  jvr_torrent::Meta meta;
  meta.name = "a b";
  meta.hash = *jvr_torrent::hash_of(bytes);
  meta.files = {{"a b", 13, false}};
  // The raw .torrent travels with the add, and the copy kept under the hash must match it byte for
  // byte.
  meta.bytes = bytes;
  auto a = with({});
  a->list.settings.queue_panel_later = false;
  const auto [added, id] = a->add_torrent(torrentdlg::TorrentAdd{
      .meta = meta,
      .folder = data_folder() / "dl",
      .category = model::Category::Tag::Torrents,
      .from_magnet = true,
  });
  // Stops the test if nothing was added, since the next line dereferences the row.
  ASSERT_TRUE(added);
  const model::Item& row = *a->item(id);
  EXPECT_EQ(row.url.str(), "magnet:?xt=urn:btih:" + meta.hash + "&dn=a+b");
  EXPECT_EQ(row.dest, data_folder() / "dl" / "a b");
  EXPECT_EQ(row.size, 13u);
  EXPECT_TRUE(model::noted(row, "Added from a magnet link"));
  ASSERT_TRUE(row.torrent);
  EXPECT_EQ(row.torrent->hash, meta.hash);
  EXPECT_TRUE(row.torrent->ends_first);
  EXPECT_EQ(jvr_test::read_file(*torrents::torrent_file(meta.hash)), text);
  // The new row is both queued and selected.
  EXPECT_EQ(a->list.queues[0].items, (std::vector<std::uint64_t>{id}));
  EXPECT_EQ(a->list.selection.selected, (std::vector<std::uint64_t>{id}));

  // Removed: the kept .torrent goes with it.
  a->remove_download(id, false);
  EXPECT_FALSE(fs::exists(*torrents::torrent_file(meta.hash)));
}

// The caller of a magnet heard "waiting": what its look-up came to is told in the window (and
// the log), and only a torrent found and neither listed nor already on disk becomes a row.
TEST_F(TorrentGlueTest, AWaitedMagnetsEndIsToldInTheWindowAndOnlyAFoundOneBecomesARow) {
  jvr_test::TempDir src;
  // The content is the same for all three, but the name is part of what the info-hash covers, so
  // each torrent gets a hash of its own.
  const auto meta_of = [&](const std::string& name) {
    const std::string text =
        jvr_test::read_file(jvr_test::single_file_torrent(src / "seed", name, "payload bytes"));
    return *jvr_torrent::meta_of(std::vector<std::uint8_t>(text.begin(), text.end()));
  };
  const jvr_torrent::Meta listed = meta_of("listed.bin");
  const jvr_torrent::Meta there = meta_of("there.bin");
  const jvr_torrent::Meta found = meta_of("new.bin");
  // The folder is worked out for the torrents category under the app's download folder, so the
  // file placed there for the second refusal lies where the add will look.
  const fs::path folder =
      model::category_folder(model::Category::Tag::Torrents, data_folder() / "dl", {});
  struct Case {
    const char* what;
    torrents::LookupResult result;
    std::optional<std::string> told;  // the notice after the magnet; none: a row comes
  };
  const Case cases[] = {
      {"no peer in time",
       std::unexpected(std::string("no peer sent the torrent's file list in time")),
       "no peer sent the torrent's file list in time"},
      {"listed meanwhile", listed, "This torrent is already in the download list"},
      {"its file is there", there, "the torrent's files are already in " + folder.string()},
      {"found", found, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model::Item old = torrent_item(1, model::Status::Stopped);
    // Gives the old row the hash of the listed torrent, so that case finds it in the list while
    // the other torrents do not.
    old.torrent->hash = listed.hash;
    auto a = with({old});
    fs::create_directories(folder);
    // Written for every case, but it bears the name of just one torrent, so the found one is not
    // held up by it.
    jvr_test::write_file(folder / "there.bin", "mine");
    const std::string magnet = "magnet:?xt=urn:btih:" + std::string(40, 'a');
    RemoteTorrent waiting{.slot = std::make_shared<torrents::LookupSlot>(),
                          .later = true,
                          .from_magnet = true,
                          .source = "command line",
                          .asked = magnet};
    // The slot is filled before the tick, so a single tick finds the result and the test needs no
    // peer and no waiting.
    waiting.slot->fill(c.result);
    a->work.remote_lookups.push_back(std::move(waiting));
    a->remote_torrents_tick();
    // The look-up is dropped however it ended, so its end is told once.
    EXPECT_TRUE(a->work.remote_lookups.empty());
    if (c.told) {
      ASSERT_TRUE(a->windows.notice);
      // The notice begins with the address as it was asked for, so the user can tell which magnet
      // it is about.
      EXPECT_EQ(a->windows.notice->message,
                magnet + ": the torrent could not be added: " + *c.told);
      EXPECT_EQ(a->list.items.size(), 1u);
    } else {
      EXPECT_FALSE(a->windows.notice);
      // The old row and the new one, which is added at the end.
      ASSERT_EQ(a->list.items.size(), 2u);
      EXPECT_EQ(a->list.items.back().torrent->hash, found.hash);
    }
  }
}

TEST_F(TorrentGlueTest, UnderAGlobalLimitTheSessionGetsTheTorrentCapAndTheTransfersTheRest) {
  auto a = with({});
  settings::Settings quiet = settings::Settings::defaults();
  // DHT, local discovery and UPnP are off, so the session does not go looking for peers or a
  // router.
  quiet.torrent_dht = false;
  quiet.torrent_lsd = false;
  quiet.torrent_upnp = false;
  a->list.settings = quiet;
  a->torrent_tick();
  // The coroutine holds this promise by reference. That is sound because the test blocks on the
  // future below and does not leave the scope before the value is set.
  std::promise<std::expected<torrents::Session, std::string>> started;
  asio::co_spawn(
      runtime_->executor(),
      [host = *a->work.torrents, &started]() -> asio::awaitable<void> {
        started.set_value(co_await host.session({}));
      },
      asio::detached);
  const auto session = started.get_future().get();
  ASSERT_TRUE(session) << session.error();
  EXPECT_EQ((*session)->download_limit(), std::nullopt);

  // Torrents alone under 1000 KB/s: the cap is a multiple of an eighth of the limit.
  a->list.settings.global_limit_on = true;
  // 1000 KB of 1024 bytes are 1'024'000 bytes a second. An eighth is 128'000, and with nothing but
  // torrents the cap is all eight of them.
  a->list.settings.global_limit_kb = 1000;
  a->apply_global_limit(Clock::now());
  // The session takes the cap on the blocking pool: the UI thread never waits for the engine.
  const auto session_cap_is = [&](std::optional<std::uint64_t> cap) {
    return jvr_test::eventually([&] { return (*session)->download_limit() == cap; });
  };
  EXPECT_TRUE(session_cap_is(1'024'000u));
  EXPECT_EQ(a->frames.torrent_cap, 1'024'000u);
  EXPECT_EQ(a->work.limiter->get(), 1'024'000u);

  a->list.settings.global_limit_on = false;
  a->apply_global_limit(Clock::now());
  EXPECT_TRUE(session_cap_is(std::nullopt));
  // No limit is written as 0 in the limiter but as an empty optional in the session.
  EXPECT_EQ(a->work.limiter->get(), 0u);
  // Stops the torrent side while the runtime it works on still exists.
  a->work.torrents->stop_now(runtime_->executor());
}

}  // namespace
}  // namespace skerrydownloadmanager::app
