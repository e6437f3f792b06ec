// The add-torrent window's tree: its order, its top row, the rows shown, the check states and
// the look-up's status lines.
#include <gtest/gtest.h>

#include "skerrydownloadmanager/torrentdlg/dialog.hpp"

namespace {

using namespace skerrydownloadmanager::torrentdlg;

// build_tree reads only the name and the files. "set" is the top row whenever two or more files
// are real.
jvr_torrent::Meta meta_of(std::vector<jvr_torrent::FileEntry> files) {
  jvr_torrent::Meta m;
  m.name = "set";
  m.hash = std::string(40, 'a');
  m.files = std::move(files);
  return m;
}

// One string per row with a space for each level, so a single comparison checks order, depth and
// names.
std::vector<std::string> shown(const std::vector<Node>& nodes, const std::vector<bool>& open) {
  std::vector<std::string> out;
  for (const std::size_t n : visible_rows(nodes, open))
    out.push_back(std::string(nodes[n].depth, ' ') + nodes[n].name);
  return out;
}

// Filled by node index, as visible_rows reads it. Depths 0 and 1 are open, so a folder at depth 2
// shows but its files do not.
std::vector<bool> opened_by_depth(const std::vector<Node>& nodes) {
  std::vector<bool> open;
  for (const Node& n : nodes)
    open.push_back(n.depth <= 1);
  return open;
}

TEST(TorrentTree, RowsComeFoldersFirstThenNamesWithoutCase) {
  struct Case {
    const char* what;
    std::vector<jvr_torrent::FileEntry> files;
    std::vector<std::string> rows;
  };
  // In the last case padding leaves one real file, so f takes the top row at depth 0, while
  // one.bin keeps depth 2 and its two spaces.
  const std::vector<Case> cases{
      {"folders first, A before b",
       {{"b.bin", 3}, {"A.bin", 2}, {"extra/c.bin", 1}},
       {"set", " extra", "  c.bin", " A.bin", " b.bin"}},
      {"equal names keep the torrent's order",
       {{"x.TXT", 1}, {"X.txt", 2}},
       {"set", " x.TXT", " X.txt"}},
      {"deeper folders start closed",
       {{"a/b/c.bin", 1}, {"a/d.bin", 1}},
       {"set", " a", "  b", "  d.bin"}},
      {"one file is the top row", {{"movie.mkv", 5}}, {"movie.mkv"}},
      {"one real file in a folder beside padding: the folder is the top",
       {{"f/.pad/0", 9, true}, {"f/one.bin", 4}},
       {"f", "  one.bin"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto nodes = build_tree(meta_of(c.files));
    EXPECT_EQ(shown(nodes, opened_by_depth(nodes)), c.rows);
  }
}

TEST(TorrentTree, ATopNodeCountsEveryRealFileAndTicksFollowTheWantedFiles) {
  const auto nodes =
      build_tree(meta_of({{"a/x.bin", 10}, {"pad", 7, true}, {"a/y.bin", 20}, {"z.bin", 5}}));
  // Index 1 is padding and is skipped without renumbering the others; the size is 10 + 20 + 5.
  EXPECT_EQ(nodes[0].files, (std::vector<std::size_t>{0, 2, 3}));
  EXPECT_EQ(nodes[0].size, 35u);
  // Folders sort first, so the front child has to be a; the assertion stops the test before states
  // are compared on a wrong node.
  const Node& a = nodes[nodes[0].children.front()];
  ASSERT_EQ(a.name, "a");
  struct Case {
    std::vector<bool> wanted;
    int top, folder;
  };
  // The top covers files 0, 2 and 3, the folder 0 and 2. The first case is full for both although
  // index 1 is off, and the third leaves the folder empty while z.bin keeps the top mixed.
  for (const Case& c : std::vector<Case>{{{true, false, true, true}, 2, 2},
                                         {{true, false, false, true}, 1, 1},
                                         {{false, false, false, true}, 1, 0},
                                         {{false, false, false, false}, 0, 0}}) {
    EXPECT_EQ(tri_state(nodes[0].files, c.wanted), c.top);
    EXPECT_EQ(tri_state(a.files, c.wanted), c.folder);
  }
  // No files gives 0, although none of them is unwanted.
  EXPECT_EQ(tri_state({}, {true}), 0);
}

TEST(TorrentTree, TheStatusPageSaysWhatTheLookUpFound) {
  struct Case {
    LookupCounts counts;
    std::optional<std::uint64_t> seconds;
    std::string status, detail;
    std::optional<std::string> hint;
  };
  // The first two cases differ only in time, 40 and 29 seconds, and so pin the start of the hints.
  // The third has a DHT without nodes but gets the hint about peers found, which is tested first.
  // The last has waited 300 seconds, yet its one connection keeps the hint away.
  const std::vector<Case> cases{
      {{},
       40,
       "Looking for peers...",
       "No trackers   \u00b7   DHT off",
       "This magnet link names no trackers and the DHT is off, so no peer can be found."},
      {{}, 29, "Looking for peers...", "No trackers   \u00b7   DHT off", std::nullopt},
      {{.trackers = 2, .dht = true, .found = 3},
       45,
       "Found 3 peers, connecting...",
       "2 trackers: 0 peers   \u00b7   DHT, 0 nodes: 0 peers",
       "Peers were found, but none answered yet. A firewall or a VPN may be blocking the "
       "connections."},
      {{.trackers = 1, .found = 1, .connected = 1},
       300,
       "Connected to 1 peer, getting the file list...",
       "1 tracker: 0 peers   \u00b7   DHT off",
       std::nullopt},
  };
  for (const Case& c : cases) {
    const LookupLines lines = lookup_lines(c.counts, c.seconds);
    EXPECT_EQ(lines.status, c.status);
    EXPECT_EQ(lines.detail, c.detail);
    EXPECT_EQ(lines.hint, c.hint);
  }
}

}  // namespace
