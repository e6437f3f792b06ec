// A finished torrent row in the real program under Xvfb and openbox: one byte of its file
// flipped, then the row menu's Torrent > Recheck files.
#include <signal.h>

#include <cstdio>

#include "jvr_test/seeders.hpp"
#include "jvr_torrent/metainfo.hpp"
#include "program_fixture.hpp"

namespace {

using namespace program_test;

using program_test::kMenu0;
using program_test::kMenu1;
// 600 KiB make three pieces of 256 KiB: two full ones of 262144 bytes and a last one of 90112. The
// numbers the test expects at its end rest on this split.
constexpr std::size_t kSize = 600 * 1024;

class TorrentRow : public ProgramTest {
 protected:
  // A node's rect holds left, top, right and bottom, so the pointer goes to its middle, cut to
  // whole pixels: 10, 20, 110, 40 gives 60, 30. The place is counted from the given window's
  // corner, not the screen's.
  void pointer_click(const Json& node, const std::string& window, int button) {
    const Json& r = node["rect"];
    session_->tool("xdotool", {"mousemove", "--window", window,
                               std::to_string(int((r[0].get<float>() + r[2].get<float>()) / 2)),
                               std::to_string(int((r[1].get<float>() + r[3].get<float>()) / 2)),
                               "click", std::to_string(button)});
  }
  // The entry of the popup window with that title, clicked once it shows.
  bool menu_pick(const std::string& title, const std::string& label) {
    const auto d = dump_of(title, [&](const Json& w) { return labelled(w, label); });
    if (!d) return false;
    // xdotool takes the name as a pattern; the anchors keep a title from matching one that merely
    // contains it.
    const std::string id = session_->find_window({"--onlyvisible", "--name", "^" + title + "$"});
    if (id.empty()) return false;
    const Json* entry = GuiSession::node(*GuiSession::window(*d, title),
                                         [&](const Json& n) { return n["label"] == label; });
    pointer_click(*entry, id, 1);
    return true;
  }
  // Entries of the row's log are arrays with the text second; entries of another shape are
  // skipped. The texts keep the log's order, on which the test's comparison of positions depends.
  static std::vector<std::string> notes(const Json& row) {
    std::vector<std::string> out;
    for (const Json& line : row.value("log", Json::array()))
      if (line.is_array() && line.size() >= 2 && line[1].is_string()) out.push_back(line[1]);
    return out;
  }
};

TEST_F(TorrentRow, RecheckFilesFindsTheFlippedPieceAndStopsTheRow) {
  jvr_test::TempDir src;
  const std::string content = jvr_test::payload(kSize);
  const fs::path torrent = jvr_test::single_file_torrent(src / "seed", "f.bin", content);
  const std::string bytes = read_or_empty(torrent);
  // A torrent that can't be hashed fails the length check below, before its hash becomes a file
  // name and part of the magnet.
  const std::string hash =
      jvr_torrent::hash_of(
          std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
          .value_or("");
  ASSERT_EQ(hash.size(), 40u);
  fs::create_directories(data() / "torrents" / "files");
  fs::copy_file(torrent, data() / "torrents" / "files" / (hash + ".torrent"));
  fs::create_directories(downloads());
  std::string flipped = content;
  // The complement changes this byte whatever it held, and the file keeps its length. Offset 1000
  // lies in the first piece, which is a full one.
  flipped[1000] = static_cast<char>(~flipped[1000]);
  // The unnamed stream closes at the end of this statement, so the whole file is written before
  // the program starts.
  std::ofstream(downloads() / "f.bin", std::ios::binary) << flipped;

  // The row claims every byte and the status Complete, so the lower count and the status Stopped
  // seen later must come from the recheck.
  const Json row{{"id", 1},
                 {"url", "magnet:?xt=urn:btih:" + hash + "&dn=f.bin"},
                 {"file_name", "f.bin"},
                 {"dest", (downloads() / "f.bin").string()},
                 {"size", kSize},
                 {"downloaded", kSize},
                 {"status", "Complete"},
                 {"category", "Torrents"},
                 {"description", ""},
                 {"last_try", "Dec 10 08:05:00 2026"},
                 {"error", nullptr},
                 {"resumable", true},
                 {"checksum", nullptr},
                 {"added", "Dec 10 08:00:00 2026"},
                 {"own_limit", nullptr},
                 {"video", nullptr},
                 {"torrent",
                  {{"hash", hash},
                   {"files", nullptr},
                   {"folder", downloads().string()},
                   {"uploaded", 0},
                   {"seeded_secs", 0},
                   {"upload_limit", nullptr},
                   {"in_order", false},
                   {"ends_first", true}}},
                 {"log", Json::array()}};
  start(Json{{"show_progress", false},
             {"clipboard_autostart", false},
             {"torrent_dht", false},
             {"torrent_lsd", false},
             {"torrent_upnp", false}},
        Json::array({row}));

  // The comma ends the file name in the row's label, so a longer name that begins with f.bin
  // doesn't match.
  const auto d = dump_of(kTitle, [](const Json& w) {
    return GuiSession::node(w, [](const Json& n) {
      return n["role"] == "list box option" && n["label"].is_string() &&
             n["label"].get<std::string>().starts_with("f.bin, ");
    });
  });
  ASSERT_TRUE(d);
  // The node is searched again because dump_of hands back the dump, not the match. The pointer
  // leads into d, which has to outlive it.
  const Json* shown = GuiSession::node(*GuiSession::window(*d, kTitle), [](const Json& n) {
    return n["role"] == "list box option" && n["label"].is_string() &&
           n["label"].get<std::string>().starts_with("f.bin, ");
  });
  // Button 3 is the right one, which brings up the row's menu.
  pointer_click(*shown, window_, 3);
  ASSERT_TRUE(menu_pick(kMenu0, "Torrent")) << "no row menu";
  ASSERT_TRUE(menu_pick(kMenu1, "Recheck files")) << "no Torrent sub-menu";

  const Json checked = saved_row("f.bin", [](const Json& r) {
    const auto n = notes(r);
    return std::ranges::any_of(n, [](const std::string& t) { return t.starts_with("Checked: "); });
  });
  ASSERT_FALSE(checked.is_null()) << log();
  const auto lines = notes(checked);
  // Both notes come from one saved row, so comparing their places shows that the check was
  // announced before its result was written.
  const auto asked = std::ranges::find(lines, "Checking every piece again");
  ASSERT_NE(asked, lines.end());
  const auto ended =
      std::ranges::find_if(lines, [](const std::string& t) { return t.starts_with("Checked: "); });
  EXPECT_LT(asked, ended);
  // One piece of three is bad: two of them are there.
  EXPECT_NE(ended->find(" of "), std::string::npos) << *ended;
  EXPECT_NE(ended->find(" there"), std::string::npos) << *ended;
  EXPECT_EQ(checked["status"], "Stopped");
  // The whole first piece is taken off for its one bad byte: 614400 - 262144 = 352256.
  EXPECT_EQ(checked["downloaded"].get<std::uint64_t>(), kSize - 256 * 1024) << checked.dump();
  close();
}

}  // namespace
