#include "jvr_torrent/saved.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "jvr_test/temp_dir.hpp"
#include "jvr_torrent/metainfo.hpp"
#include "jvr_torrent/trackers.hpp"
#include "pack.hpp"

TEST(SavedSession, DropsBadMembersAndTheirFilesOnlyInsideTheFolder) {
  jvr_test::TempDir dir;
  const auto session = dir.path() / "torrents" / "session";
  std::filesystem::create_directories(session);
  // Files a hash such as "../../x" would name, outside the session folder.
  torrent_test::write_text(dir.path() / "x.torrent", "outside");
  torrent_test::write_text(dir.path() / "x.bitv", "outside");

  const auto good = torrent_test::pack_folder(dir.path() / "good", {{"a.txt", "a"}, {"b", "b"}},
                                              "udp://127.0.0.1:1/announce");
  const auto hash = *jvr_torrent::hash_of(good);
  {
    std::ofstream(session / (hash + ".torrent"), std::ios::binary)
        .write(reinterpret_cast<const char*>(good.data()),
               static_cast<std::streamsize>(good.size()));
  }
  torrent_test::write_text(session / (hash + ".bitv"), "pieces");
  const std::string orphan(40, 'b');
  torrent_test::write_text(session / (orphan + ".bitv"), "orphan");
  const std::string upper = "C0FFEE" + std::string(34, '0');
  torrent_test::write_text(session / "c0ffee0000000000000000000000000000000000.bitv", "no torrent");

  std::string upper_hash = hash;
  for (auto& c : upper_hash)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  torrent_test::write_text(
      session / "session.json",
      R"({ "version": 2, "torrents": {
        "z": { "info_hash": "../../x", "trackers": [] },
        "y": { "info_hash": ")" +
          upper_hash +
          R"(", "trackers": ["udp://127.0.0.1:1", 5, "udp://t:80"], "paused": false, "added": 17 },
        "m": { "info_hash": ")" +
          orphan + R"(" },
        "n": 7,
        "o": { "trackers": [] },
        "u": { "info_hash": ")" +
          upper + R"(" } } })");

  jvr_torrent::prepare_saved(session, false);

  EXPECT_EQ(torrent_test::read_string(session / "session.json"),
            R"({"torrents":{"y":{"added":17,"info_hash":")" + upper_hash +
                R"(","paused":false,"trackers":["udp://t:80"]}},"version":2})");
  EXPECT_EQ(torrent_test::names_in(session),
            (std::vector<std::string>{hash + ".bitv", hash + ".torrent", "session.json"}));
  EXPECT_EQ(torrent_test::read_string(dir.path() / "x.torrent"), "outside");
  EXPECT_EQ(torrent_test::read_string(dir.path() / "x.bitv"), "outside");
  // The kept torrent's own tracker on this computer is gone, its hash unchanged.
  const auto kept = torrent_test::read_bytes(session / (hash + ".torrent"));
  EXPECT_TRUE(jvr_torrent::trackers::listed(kept).empty());
  EXPECT_EQ(jvr_torrent::hash_of(kept), hash);
}

TEST(SavedSession, LeavesTheFileAsItIsWhenNothingChanges) {
  jvr_test::TempDir dir;
  const auto bytes = torrent_test::pack_folder(dir.path() / "t", {{"a", "a"}, {"b", "b"}},
                                               "udp://10.0.0.1:80/announce");
  const auto hash = *jvr_torrent::hash_of(bytes);
  const auto session = dir.path() / "session";
  std::filesystem::create_directories(session);
  std::ofstream(session / (hash + ".torrent"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  const std::string clean = "{ \"torrents\": { \"a\": { \"info_hash\": \"" + hash +
                            "\", \"trackers\": [\"udp://t:80\"] } } }";
  struct Case {
    const char* label;
    std::string json;
  } const cases[] = {
      {"clean trackers", clean},
      {"no torrents", R"({ "other": { "info_hash": "../x" } })"},
      {"torrents as an array", R"({ "torrents": [ { "info_hash": "../x" } ] })"},
      {"not JSON", "{ torrents"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    torrent_test::write_text(session / "session.json", c.json);
    jvr_torrent::prepare_saved(session, false);
    EXPECT_EQ(torrent_test::read_string(session / "session.json"), c.json);
  }
  // The .torrent was rewritten without its refused tracker all the same.
  EXPECT_TRUE(jvr_torrent::trackers::listed(torrent_test::read_bytes(session / (hash + ".torrent")))
                  .empty());

  // Through a proxy no udp tracker is kept.
  torrent_test::write_text(session / "session.json", clean);
  jvr_torrent::prepare_saved(session, true);
  EXPECT_EQ(torrent_test::read_string(session / "session.json"),
            R"({"torrents":{"a":{"info_hash":")" + hash + R"(","trackers":[]}}})");
}
