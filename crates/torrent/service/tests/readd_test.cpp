/*
 * Runs real sessions in temporary folders to check that a torrent keeps its data and settings when
 * it is taken out and put back. That happens in one step with readd(), with or without a recheck,
 * or in two with detach() and attach(), where the caller holds the kept state in between. The
 * engine works in the background, so the outcome of downloads and checks is polled with
 * eventually() and not read once. The first test downloads from a seeder on this computer; the
 * others are given no peer and rely on paused torrents or files already in place.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "jvr_test/ports.hpp"
#include "jvr_test/seeders.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_torrent/metainfo.hpp"
#include "jvr_torrent/torrents.hpp"
#include "jvr_torrent/trackers.hpp"
#include "pack.hpp"
#include "quiet_session.hpp"

namespace {

using jvr_torrent::Phase;
using jvr_torrent::TorrentError;

constexpr const char* kExtraTracker = "http://tracker.example/announce";

// An id the session does not know gives false and no failure, so this can be polled at any time.
bool phase_is(jvr_torrent::Torrents& torrents, const std::string& id, Phase phase) {
  const auto stats = torrents.seen(id);
  return stats && stats->phase == phase;
}

}  // namespace

TEST(TorrentPeers, AReaddKeepsTheTorrentAsItWasAndARecheckFetchesASpoiledPieceAgain) {
  jvr_test::TempDir dir;
  const auto content = jvr_test::payload(4u * 1024 * 1024);
  const auto torrent = jvr_test::single_file_torrent(dir.path() / "seed", "payload.bin", content);
  const auto bytes = torrent_test::read_bytes(torrent);
  const auto port = jvr_test::free_loopback_port();
  // The seeder is needed twice, for the first download and again for the spoiled piece, so it is
  // held for the whole test.
  const auto seed = jvr_test::aria2_seed(dir.path() / "seed", torrent, port);
  auto torrents = torrent_test::started(torrent_test::quiet(dir.path() / "state"));
  ASSERT_TRUE(torrents);
  const auto out = dir.path() / "out";
  // nullopt takes all files and false leaves the torrent unpaused. The seeder's address is handed
  // over because the quiet session has no DHT or local discovery to find it with.
  const auto id = torrents->add(bytes, out, std::nullopt, false, {{"127.0.0.1", port}});
  ASSERT_TRUE(id) << id.error().debug();
  ASSERT_TRUE(jvr_test::eventually([&] { return phase_is(*torrents, *id, Phase::Finished); }));
  // Set before the re-add, so that the limits can be looked for after it.
  ASSERT_TRUE(torrents->set_torrent_limits(*id, 2'000'000, 50'000));
  ASSERT_TRUE(torrents->set_order(*id, 1));

  const auto more = jvr_torrent::trackers::add(bytes, {kExtraTracker});
  ASSERT_TRUE(more);
  // No recheck this time: the finished state has to come from the record the session kept.
  const auto again = torrents->readd(*id, *more, false);
  ASSERT_TRUE(again) << again.error().debug();
  EXPECT_EQ(*again, *id);
  ASSERT_TRUE(torrents->has(*id));
  EXPECT_EQ(torrents->torrent_limits(*id),
            (jvr_torrent::Limits{std::uint64_t{2'000'000}, std::uint64_t{50'000}}));
  EXPECT_TRUE(jvr_test::eventually([&] {
    const auto trackers = torrents->seen_swarm(*id).trackers;
    return std::ranges::count(trackers, std::string(kExtraTracker)) == 1;
  })) << "the new tracker never reached the torrent";
  ASSERT_TRUE(jvr_test::eventually([&] { return phase_is(*torrents, *id, Phase::Finished); }));
  // Had the record been lost, the data would have been fetched from the seeder again and counted
  // here.
  EXPECT_EQ(torrents->seen(*id)->fetched, 0u) << "the torrent came back without its record";
  // The session's stored copy has to be the new bytes, extra tracker included.
  EXPECT_EQ(torrent_test::read_bytes(dir.path() / "state" / "session" / (*id + ".torrent")), *more);

  // One byte spoiled in the fifth piece: only a check of every piece finds it.
  const std::size_t spoiled = 4u * 256 * 1024 + 17;
  {
    // Opening for reading as well as writing keeps the file's content; writing alone would empty
    // it.
    std::fstream change(out / "payload.bin", std::ios::in | std::ios::out | std::ios::binary);
    change.seekp(static_cast<std::streamoff>(spoiled));
    // Flipping all the bits makes sure the byte differs from the original, whatever it was.
    change.put(static_cast<char>(~content[spoiled]));
  }
  const auto checked = torrents->readd(*id, *more, true);
  ASSERT_TRUE(checked) << checked.error().debug();
  // The phase alone proves little, as the torrent was Finished before the recheck too. At least
  // one whole piece, 262144 bytes, must have been fetched as well.
  ASSERT_TRUE(jvr_test::eventually([&] {
    const auto stats = torrents->seen(*id);
    return stats && stats->phase == Phase::Finished && stats->fetched >= 256u * 1024;
  })) << "the spoiled piece was never fetched again";
  // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of 4 MiB.
  EXPECT_TRUE(torrent_test::read_string(out / "payload.bin") == content);
  EXPECT_EQ(torrents->torrent_limits(*id),
            (jvr_torrent::Limits{std::uint64_t{2'000'000}, std::uint64_t{50'000}}));
  torrents->stop();
}

TEST(TorrentSession, ARecheckWhoseRecordCannotGoFailsAndPutsTheTorrentBack) {
  jvr_test::TempDir dir;
  const auto bytes = torrent_test::pack_folder(dir.path() / "seed" / "multi",
                                               {{"a.bin", "aaaa"}, {"b.bin", "bbbbbb"}});
  auto torrents = torrent_test::started(torrent_test::quiet(dir.path() / "state"));
  ASSERT_TRUE(torrents);
  // Chooses the second file alone and adds the torrent paused, two settings that must both survive
  // the failed re-add.
  const auto id = torrents->add(bytes, dir.path() / "out", std::vector<int>{1}, true, {});
  ASSERT_TRUE(id) << id.error().debug();
  // A folder with something in it stands for a record nothing can remove.
  const auto record = torrents->session_dir() / (*id + ".bitv");
  // Whatever file is there has to go first, as a folder can't be created in its place.
  std::filesystem::remove(record);
  std::filesystem::create_directories(record / "held");

  const auto more = jvr_torrent::trackers::add(bytes, {kExtraTracker});
  ASSERT_TRUE(more);
  const auto readded = torrents->readd(*id, *more, true);
  ASSERT_FALSE(readded) << "a recheck over a record that stayed reported success";
  EXPECT_NE(readded.error().text().find("can't be removed"), std::string::npos)
      << readded.error().text();
  ASSERT_TRUE(torrents->has(*id)) << "the failed re-add lost the torrent";
  // Back paused, once the engine has looked at what is on disk.
  EXPECT_TRUE(jvr_test::eventually([&] {
    // file_progress has an entry for each of the torrent's two files, though one is chosen.
    // Waiting for both entries shows that the engine has filled in its figures.
    const auto stats = torrents->seen(*id);
    return stats && stats->phase == Phase::Paused && stats->file_progress.size() == 2;
  }));
  const auto files = torrents->seen_files(*id);
  ASSERT_TRUE(files);
  EXPECT_EQ(files->only_files, std::vector<int>{1});
  EXPECT_EQ(torrent_test::read_bytes(torrents->session_dir() / (*id + ".torrent")), bytes)
      << "the old bytes were not put back";
}

TEST(TorrentSession, DetachAndAttachKeepFilesPauseLimitsAndOrder) {
  jvr_test::TempDir dir;
  const auto bytes = torrent_test::pack_folder(
      dir.path() / "seed" / "multi", {{"a.bin", "aaaa"}, {"b.bin", "bbbbbb"}, {"c.bin", "c"}});
  auto torrents = torrent_test::started(torrent_test::quiet(dir.path() / "state"));
  ASSERT_TRUE(torrents);
  const auto out = dir.path() / "out";
  // Files are chosen by index: 0 and 2 are a.bin and c.bin, and b.bin is left out.
  const auto id = torrents->add(bytes, out, std::vector<int>{0, 2}, true, {});
  ASSERT_TRUE(id) << id.error().debug();
  // One limit is set and the other left open, so the round trip must also bring back an absent
  // limit as absent.
  ASSERT_TRUE(torrents->set_torrent_limits(*id, 20'000, std::nullopt));
  ASSERT_TRUE(torrents->set_order(*id, 0));

  const auto files = torrents->seen_files(*id);
  ASSERT_TRUE(files);
  EXPECT_EQ(files->files.size(), 3u);
  EXPECT_EQ(files->files[1].path, "b.bin");
  EXPECT_EQ(files->only_files, (std::vector<int>{0, 2}));
  EXPECT_GT(files->piece_length, 0u);
  // An id as long as a real one that belongs to no torrent here.
  EXPECT_FALSE(torrents->seen_files(std::string(40, 'a')));

  // A paused torrent is left alone; one that is not there is unknown.
  EXPECT_TRUE(torrents->reannounce(*id));
  EXPECT_EQ(torrents->reannounce(std::string(40, 'a')).error(),
            TorrentError(TorrentError::Unknown{}));

  // detach() has three outcomes: an error, success with the kept state, or success with nothing
  // when the id is not there. That is why the call and its content are checked apart, and why the
  // second detach below succeeds but is empty.
  const auto detached = torrents->detach(*id);
  ASSERT_TRUE(detached) << detached.error().debug();
  ASSERT_TRUE(*detached);
  EXPECT_FALSE(torrents->has(*id));
  EXPECT_TRUE((*detached)->paused);
  EXPECT_EQ((*detached)->only_files, (std::vector<int>{0, 2}));
  EXPECT_EQ((*detached)->limits, (jvr_torrent::Limits{std::uint64_t{20'000}, std::nullopt}));
  EXPECT_EQ((*detached)->order, 0);
  EXPECT_TRUE((*detached)->bitfield);
  const auto none = torrents->detach(*id);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);

  // With the kept state given, the file choice comes from it and the last argument stays empty.
  ASSERT_TRUE(torrents->attach(*id, *detached, bytes, out, std::nullopt));
  ASSERT_TRUE(torrents->has(*id));
  // The engine may still be looking at the files, so Checking is accepted too. The pause itself is
  // checked on the state detached next.
  EXPECT_TRUE(phase_is(*torrents, *id, Phase::Paused) || phase_is(*torrents, *id, Phase::Checking));
  // Takes the state out a second time to compare it with the first, which also frees the id for
  // the attach below.
  const auto back = torrents->detach(*id);
  ASSERT_TRUE(back && *back);
  EXPECT_TRUE((*back)->paused);
  EXPECT_EQ((*back)->only_files, (std::vector<int>{0, 2}));
  EXPECT_EQ((*back)->limits, (*detached)->limits);
  EXPECT_EQ((*back)->order, 0);

  // Without what was kept: the given files, not paused.
  ASSERT_TRUE(torrents->attach(*id, std::nullopt, bytes, out, std::vector<int>{1}));
  EXPECT_FALSE(phase_is(*torrents, *id, Phase::Paused));
  EXPECT_EQ(torrents->seen_files(*id)->only_files, std::vector<int>{1});
  // Limits belong to the kept state, so without it the torrent has none.
  EXPECT_EQ(torrents->torrent_limits(*id), (jvr_torrent::Limits{std::nullopt, std::nullopt}));
}

TEST(TorrentSession, ATorrentOfSeveralFilesIsWrittenBelowTheFolderItIsGivenWhateverItsName) {
  jvr_test::TempDir dir;
  // Neither size is a multiple of the 32768-byte pieces, so one piece holds the end of one file
  // and the start of the other. It passes the check only if both are found in their places.
  const std::map<std::string, std::string> files{{"a.bin", jvr_test::payload(300'000)},
                                                 {"sub/b.bin", jvr_test::payload(70'001)}};
  const auto bytes = torrent_test::pack_folder(dir.path() / "seed" / "multi", files);
  // The files are there already, below a folder of another name: a check finds them whole.
  const auto folder = dir.path() / "out" / "My set";
  for (const auto& [path, content] : files) {
    std::filesystem::create_directories((folder / path).parent_path());
    torrent_test::write_text(folder / path, content);
  }
  auto torrents = torrent_test::started(torrent_test::quiet(dir.path() / "state"));
  ASSERT_TRUE(torrents);
  const auto id = torrents->add(bytes, folder, std::nullopt, false, {});
  ASSERT_TRUE(id) << id.error().debug();
  // No peer was given, so the files on disk are what can make it Finished.
  ASSERT_TRUE(jvr_test::eventually([&] { return phase_is(*torrents, *id, Phase::Finished); }))
      << "the files below the given folder were not found";
  // "multi" is the name the torrent itself carries; the given folder has to take its place, not
  // hold it or stand beside it.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out" / "multi"));
  // Put back after a recheck, it finds them there again.
  const auto again = torrents->readd(*id, bytes, true);
  ASSERT_TRUE(again) << again.error().debug();
  ASSERT_TRUE(jvr_test::eventually([&] { return phase_is(*torrents, *id, Phase::Finished); }));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out" / "multi"));
  EXPECT_EQ(torrent_test::names_in(dir.path() / "out"), std::vector<std::string>{"My set"});
}

// The torrent's size and bytes done count the chosen files only, as each choice changes them.
TEST(TorrentSession, ATorrentsSizeIsThatOfItsChosenFiles) {
  jvr_test::TempDir dir;
  const auto bytes = torrent_test::pack_folder(
      dir.path() / "seed" / "multi", {{"a.bin", "aaaa"}, {"b.bin", "bbbbbb"}, {"c.bin", "c"}});
  auto torrents = torrent_test::started(torrent_test::quiet(dir.path() / "state"));
  ASSERT_TRUE(torrents);
  const auto id = torrents->add(bytes, dir.path() / "out", std::vector<int>{0, 2}, true, {});
  ASSERT_TRUE(id) << id.error().debug();
  // Polls, because the figures follow a new choice with a delay.
  const auto total_is = [&](std::uint64_t wanted) {
    return jvr_test::eventually([&] {
      const auto stats = torrents->seen(*id);
      return stats && stats->total == wanted;
    });
  };
  // a.bin and c.bin: 4 + 1 bytes.
  EXPECT_TRUE(total_is(5)) << "the unchosen file counted: " << torrents->seen(*id)->total;
  // Each total differs from the one before it, 5, 11, 6 and 5 again, so a figure left over from
  // the last choice can't pass. All three files make 4 + 6 + 1 = 11, and b.bin alone makes 6.
  const struct {
    std::set<int> chosen;
    std::uint64_t total;
  } choices[] = {{{0, 1, 2}, 11}, {{1}, 6}, {{0, 2}, 5}};
  for (const auto& c : choices) {
    SCOPED_TRACE(c.total);
    ASSERT_TRUE(torrents->choose(*id, c.chosen));
    EXPECT_TRUE(total_is(c.total)) << torrents->seen(*id)->total;
  }
  torrents->stop();
}
