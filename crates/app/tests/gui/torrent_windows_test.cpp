// The torrent windows of the real program under Xvfb and openbox: a torrent of three files
// handed to a second start, its tree and its choice of files, a magnet link looked up from
// aria2c seeding on 127.0.0.1, the file list of a torrent row and Torrent settings.
#include <signal.h>

#include "jvr_test/ports.hpp"
#include "jvr_test/seeders.hpp"
#include "jvr_torrent/metainfo.hpp"
#include "jvr_torrent/renames.hpp"
#include "jvr_torrent/trackers.hpp"
#include "program_fixture.hpp"

namespace {

using namespace program_test;

const std::string kAdd = "Add torrent";
const std::string kFiles = "Torrent files";
using program_test::kProps;
const std::string kSettings = "Torrent settings";
const std::string kTrackers = "Add trackers";
const std::string kThere = "Files already there";
using program_test::kMenu0;

// The folder "set" of b.bin, A.bin and extra/c.bin beside its torrent, and the torrent's hash.
struct Set {
  // Declared ahead of torrent, whose initializer reads it: members are set up in the order of
  // their declaration.
  jvr_test::TempDir dir;
  fs::path torrent = dir / "set.torrent";
  std::string hash;
  // The sizes are 307200, 204817 and 102405 bytes, 614422 together. That sum stands as 600 * 1024
  // + 22 in stopped_row and in the last test, so a size changed here has to be changed there as
  // well.
  std::map<std::string, std::string> files{{"b.bin", jvr_test::payload(300 * 1024)},
                                           {"A.bin", jvr_test::payload(200 * 1024 + 17)},
                                           {"extra/c.bin", jvr_test::payload(100 * 1024 + 5)}};
  // Writes the files under seed/set and packs that folder, which gives the torrent its name "set".
  // The checks are EXPECT ones because Google Test's fatal assertions can't be used in a
  // constructor; a failure here is recorded and the test runs on.
  Set() {
    for (const auto& [name, content] : files) {
      // For extra/c.bin this also makes the folder extra; an ofstream makes no folders, and the
      // file would be missing.
      fs::create_directories((dir / "seed" / "set" / name).parent_path());
      std::ofstream(dir / "seed" / "set" / name, std::ios::binary) << content;
    }
    // The 16 is an exponent: pieces of 2^16 = 65536 bytes, ten of them for these 614422 bytes. The
    // sizes don't divide evenly, so files share pieces with their neighbours.
    jvr_test::Child make("/usr/bin/mktorrent",
                         {"-l", "16", "-o", torrent.string(), (dir / "seed" / "set").string()});
    // The output is read to its end before the wait, as a child stuck on a full pipe would not
    // exit.
    make.read_all();
    EXPECT_EQ(make.wait(), 0);
    const std::string bytes = read_or_empty(torrent);
    hash = jvr_torrent::hash_of(
               std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
               .value_or("");
    EXPECT_EQ(hash.size(), 40u);
  }
  // The torrent's indexes of every file but that one, as the torrent lists them.
  std::vector<std::size_t> indexes_but(const std::string& left_out) const {
    // Gives the numbers a row stores under torrent.files. Padding entries are left out of the
    // result but still counted, so the other files keep the indexes the torrent gives them. The
    // name is compared with the last part of the path alone: "c.bin" stands for extra/c.bin.
    const std::string bytes = read_or_empty(torrent);
    const auto listed = jvr_torrent::files_from_bytes(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), {});
    std::vector<std::size_t> out;
    if (!listed) return out;
    for (std::size_t i = 0; i < listed->size(); ++i)
      if (!(*listed)[i].padding && fs::path((*listed)[i].path).filename() != left_out)
        out.push_back(i);
    return out;
  }
};

// The helpers share one pattern: find the focused window, act on it with mouse or keys, then wait
// for a dump that shows the effect. Whole attempts are repeated through jvr_test::until, so an
// attempt has to leave the window in a state from which the next one can start.
class TorrentWindows : public ProgramTest {
 protected:
  // The Torrents folder is there, so that no question asks to make it.
  void start_quiet() {
    fs::create_directories(downloads() / "Torrents");
    start(Json{{"show_progress", false},
               {"clipboard_autostart", false},
               {"torrent_dht", false},
               {"torrent_lsd", false},
               {"torrent_upnp", false}});
  }
  // Collects the labels of the list rows at any depth. A node comes before its children, so the
  // result reads from top to bottom as the tree does, and its size tells how many rows are there.
  static std::vector<std::string> rows(const Json& w) {
    std::vector<std::string> out;
    // A std::function, because the lambda has to call itself by name.
    std::function<void(const Json&)> walk = [&](const Json& n) {
      if (n.value("role", "") == "list box option" && n["label"].is_string())
        out.push_back(n["label"]);
      for (const Json& c : n.value("children", Json::array()))
        walk(c);
    };
    for (const Json& n : w.value("nodes", Json::array()))
      walk(n);
    return out;
  }
  // The text without the direction marks that set names and addresses apart.
  static std::string without_isolates(std::string text) {
    // Each mark is one character but three bytes in UTF-8, so the erase takes mark.size() bytes.
    // The search starts over after each removal until none is left: a name wrapped in U+2068 and
    // U+2069 comes out bare and can be compared exactly.
    for (const std::string mark : {"\u2066", "\u2068", "\u2069"})
      for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
        text.erase(at, mark.size());
    return text;
  }
  // The type is checked before the text is read, since asking a null label for a string would
  // throw.
  static bool label_starts(const Json& w, const std::string& start) {
    return GuiSession::node(w, [&](const Json& n) {
             return n["label"].is_string() && n["label"].get<std::string>().starts_with(start);
           }) != nullptr;
  }
  // A look-up still under way: the magnet's own peer may be counted as found before the first
  // frame shows "Looking for peers...", on a loaded machine.
  static bool looking_up(const Json& w) {
    return label_starts(w, "Looking for peers...") ||
           label_starts(w, "Found 1 peer, connecting...");
  }
  // Selects the file row and presses Space until the totals read `after`.
  void untick_by_space(const std::string& row, const std::string& after) {
    const auto is_row = [&](const Json& n) {
      return n.value("role", "") == "list box option" && n["label"].is_string() &&
             n["label"].get<std::string>().starts_with(row + ", ");
    };
    const bool done = jvr_test::until([&] {
      const std::string id = focused_window(kAdd);
      if (id.empty() || !click_node(kAdd, id, is_row)) return false;
      // Space acts on the selected row, so it is held back until a dump shows that the click
      // selected this one. Pressed earlier, it could change another row.
      const bool selected = dump_of(kAdd, [&](const Json& w) {
                              const Json* n = GuiSession::node(w, is_row);
                              return n && (*n)["selected"] == true;
                            }).has_value();
      if (!selected) return false;
      key("space");
      return session_
          ->wait_dump([&](const Json& d) {
            const Json* w = GuiSession::window(d, kAdd);
            return w && label_starts(*w, after);
          })
          .has_value();
    });
    ASSERT_TRUE(done) << "Space did not untick " << row;
  }
  // Focuses the tree on its top row, types `letter` until `row` is selected, then presses Space
  // until the totals read `after`.
  void untick_by_typing(const std::string& letter, const std::string& row,
                        const std::string& after) {
    // Builds a matcher for one row. It captures the name by value because the returned lambda
    // outlives this call.
    const auto starts = [](const std::string& name) {
      return [name](const Json& n) {
        return n.value("role", "") == "list box option" && n["label"].is_string() &&
               n["label"].get<std::string>().starts_with(name + ", ");
      };
    };
    const auto selected = [&](const std::string& name) {
      return dump_of(kAdd,
                     [&](const Json& w) {
                       const Json* n = GuiSession::node(w, starts(name));
                       return n && (*n)["selected"] == true;
                     })
          .has_value();
    };
    const bool done = jvr_test::until([&] {
      const std::string id = focused_window(kAdd);
      // Each attempt starts from the top row "set", so the typed letter begins its search at the
      // same place every time, whatever row the attempt before it had reached.
      if (id.empty() || !click_node(kAdd, id, starts("set")) || !selected("set")) return false;
      session_->tool("xdotool", {"type", "--delay", "30", letter});
      // The letter has to have landed on the wanted row before Space is pressed; otherwise Space
      // would change the row it did land on.
      if (!selected(row)) return false;
      key("space");
      return dump_of(kAdd, [&](const Json& w) { return label_starts(w, after); }).has_value();
    });
    ASSERT_TRUE(done) << "typing " << letter << " and Space did not untick " << row;
  }
  // Holds the text on the clipboard while the returned xclip runs.
  std::unique_ptr<jvr_test::Child> hold_clipboard(const std::string& text) {
    auto xclip = std::make_unique<jvr_test::Child>(
        jvr_test::find_tool("xclip"),
        std::vector<std::string>{"-quiet", "-selection", "clipboard", "-i"},
        jvr_test::Child::Options{.env = {{"DISPLAY", session_->display()}}});
    xclip->write_input(text);
    // xclip reads its input to the end before it takes the clipboard, so the input has to be
    // closed.
    xclip->close_input();
    // A second xclip reads the text back, since the first needs a moment to become the owner.
    // Without this wait the program could look at the clipboard too early.
    EXPECT_TRUE(jvr_test::until([&] {
      return session_->tool("xclip", {"-selection", "clipboard", "-o"}) == text;
    })) << "xclip never held "
        << text;
    return xclip;
  }
  // A stopped row of the set, its .torrent kept in the data folder.
  Json stopped_row(const Set& set) {
    fs::create_directories(data() / "torrents" / "files");
    fs::copy_file(set.torrent, data() / "torrents" / "files" / (set.hash + ".torrent"));
    return Json{{"id", 1},
                {"url", "magnet:?xt=urn:btih:" + set.hash + "&dn=set"},
                {"file_name", "set"},
                {"dest", (downloads() / "set").string()},
                {"size", 600 * 1024 + 22},
                {"downloaded", 0},
                {"status", "Stopped"},
                {"category", "Torrents"},
                {"description", ""},
                {"last_try", nullptr},
                {"error", nullptr},
                {"resumable", true},
                {"checksum", nullptr},
                {"added", "Dec 10 08:00:00 2026"},
                {"own_limit", nullptr},
                {"video", nullptr},
                {"torrent",
                 {{"hash", set.hash},
                  {"files", nullptr},
                  {"folder", (downloads() / "set").string()},
                  {"uploaded", 0},
                  {"seeded_secs", 0},
                  {"upload_limit", nullptr},
                  {"in_order", false},
                  {"ends_first", true}}},
                {"log", Json::array()}};
  }
  // The first row's properties, then its "Files..." button: whether the file list opened.
  bool open_file_list() {
    // Works in two stages: the properties window must show its button, then the button is clicked
    // until the file list is in a dump. A turn in which the properties window has no focus clicks
    // nothing but still waits for the list, so a list that opened late is seen too.
    second_start_with({"/show", "properties"});
    const auto files_button = [](const Json& n) {
      return n["label"] == "Files..." && n["role"] == "button";
    };
    if (!dump_of(kProps, [&](const Json& w) { return GuiSession::node(w, files_button); }))
      return false;
    return jvr_test::until([&] {
      const std::string id = focused_window(kProps);
      if (!id.empty()) click_node(kProps, id, files_button);
      return session_
          ->wait_dump([&](const Json& d) { return GuiSession::window(d, kFiles) != nullptr; })
          .has_value();
    });
  }
  // Polls the program's rows and returns a copy of the first one that has a torrent object and
  // passes `fits`. When none comes in time the result is a null Json, so callers check is_null
  // before they read from it.
  Json torrent_row(const std::function<bool(const Json&)>& fits) {
    Json found;
    jvr_test::until([&] {
      for (const Json& i : items())
        if (i["torrent"].is_object() && fits(i)) {
          found = i;
          return true;
        }
      return false;
    });
    return found;
  }
};

TEST_F(TorrentWindows, ATorrentFileShowsItsTreeAndReturnAddsTheFilesLeftTicked) {
  Set set;
  start_quiet();
  second_start(set.torrent.string());
  // Five rows are the two folders set and extra and the three files.
  const auto d = dump_of(kAdd, [](const Json& w) { return rows(w).size() == 5; });
  ASSERT_TRUE(d) << log();
  const Json& w = *GuiSession::window(*d, kAdd);
  std::vector<std::string> names;
  // The name is the part of the label before its first comma and space.
  for (const std::string& r : rows(w))
    names.push_back(r.substr(0, r.find(", ")));
  // Folders come before files here: extra and its c.bin stand above A.bin and b.bin, though by
  // plain name order extra would come last.
  EXPECT_EQ(names, (std::vector<std::string>{"set", "extra", "c.bin", "A.bin", "b.bin"}));
  EXPECT_TRUE(label_starts(w, "Selected: 3 files, ")) << w.dump();
  const Geometry g = geometry(session_->find_window({"--onlyvisible", "--name", "^" + kAdd + "$"}));
  EXPECT_EQ(g.width, 600);
  EXPECT_EQ(g.height, 488);

  // Typing "a" in the tree finds A.bin, the only row that starts with it; Space unticks it.
  untick_by_typing("a", "A.bin", "Selected: 2 files, ");
  key("Return");
  const Json row = torrent_row([](const Json&) { return true; });
  ASSERT_FALSE(row.is_null()) << log();
  std::vector<std::size_t> chosen = row["torrent"]["files"];
  // The row keeps indexes, not names, so the two that remain are worked out from the torrent
  // itself.
  EXPECT_EQ(chosen, set.indexes_but("A.bin")) << row.dump();
  EXPECT_EQ(row["torrent"]["hash"], set.hash);
  EXPECT_TRUE(window_gone(kAdd));
  close();
}

// A tracker whose address holds control characters is left out, and the window tells which, with
// those characters as the escapes that show them.
TEST_F(TorrentWindows, ATrackerThatIsNoAddressIsToldAsLeftOut) {
  Set set;
  const std::string packed = read_or_empty(set.torrent);
  // Splits the torrent's outer dictionary into its keys and their values, the values still in
  // their encoded form. The loop below can therefore copy them over byte for byte, and the info
  // part with its hash stays as it was.
  const auto entries = jvr_torrent::trackers::top_level(packed);
  ASSERT_TRUE(entries);
  // Bencode by hand: "d" opens a dictionary, and "8:announce" is a key of eight bytes. A
  // dictionary's keys have to be sorted, and "announce" comes before the other keys of this
  // torrent, so it can be written first. The "e" after the loop closes the dictionary.
  std::string bytes = "d8:announce";
  jvr_torrent::trackers::push_string(bytes, "http://t.example/\x1b]0;pwned\x07\x1b[31mRED");
  for (const auto& [key, value] : *entries) {
    // An announce entry of the torrent's own would make the key appear twice.
    if (key == "announce") continue;
    jvr_torrent::trackers::push_string(bytes, key);
    bytes += value;
  }
  bytes += "e";
  const fs::path hostile = set.dir / "hostile.torrent";
  jvr_test::write_file(hostile, bytes);
  start_quiet();
  second_start(hostile.string());
  // The doubled backslashes make the expected text hold the four visible characters \x1b where the
  // address had a single escape byte.
  const std::string told =
      "Left out the tracker http://t.example/\\x1b]0;pwned\\x07\\x1b[31mRED: the address holds "
      "control characters or bytes that aren't text";
  const auto d = dump_of(kAdd, [&](const Json& w) {
    return GuiSession::node(w, [&](const Json& n) {
             return n["label"].is_string() && without_isolates(n["label"]) == told;
           }) != nullptr;
  });
  ASSERT_TRUE(d) << log();
  // Goes through every string value of the window's dump, not just labels, so a raw escape or bell
  // byte is caught in whichever property it turns up. A Json object is walked by its values; its
  // keys aren't looked at.
  std::function<void(const Json&)> no_control = [&](const Json& n) {
    if (n.is_string()) {
      const std::string text = n;
      EXPECT_TRUE(std::ranges::none_of(text, [](char c) { return c == '\x1b' || c == '\x07'; }))
          << text;
    }
    if (n.is_structured())
      for (const Json& c : n)
        no_control(c);
  };
  no_control(*GuiSession::window(*d, kAdd));
  key("Escape");
  EXPECT_TRUE(window_gone(kAdd));
  close();
}

// The window tells the user why a file is no torrent; the second start that brought it ends
// with the same sentence.
TEST_F(TorrentWindows, ASecondStartWithAFileThatIsNoTorrentEndsWithItsRefusal) {
  start_quiet();
  const fs::path bad = data().parent_path() / "bad.torrent";
  jvr_test::write_file(bad, "this is no torrent");
  auto with = env();
  // The second start has to reach the same X display as the program that is already running.
  with["DISPLAY"] = session_->display();
  // The shell joins the error output to the standard one, so one read gets both. $0 is the program
  // and "$@" its arguments, and with exec the program takes the shell's place, so the exit code
  // waited for is its own.
  jvr_test::Child again("/bin/sh",
                        {"-c", "exec \"$0\" \"$@\" 2>&1", JVR_APP_PROGRAM, "/d", bad.string()},
                        jvr_test::Child::Options{.env = with});
  const std::string out = again.read_all(60s);
  EXPECT_EQ(again.wait(60s), 1) << out;
  // The whole output is compared, so another line before or after the sentence fails the test as
  // well.
  EXPECT_EQ(out, "Error: this is not a magnet link or a .torrent file\n");
  EXPECT_TRUE(log_has("command line: this is not a magnet link or a .torrent file")) << log();
  close();
}

TEST_F(TorrentWindows, AMagnetIsLookedUpFromItsPeerAndOnlyTheChosenFilesArrive) {
  Set set;
  const std::uint16_t port = jvr_test::free_loopback_port();
  // The seeder listens on the port the magnet names in x.pe. DHT, local discovery and UPnP are off
  // in start_quiet and the link has no tracker, so this is the one peer the program is told of.
  auto seed = jvr_test::aria2_seed(set.dir / "seed", set.torrent, port);
  ASSERT_TRUE(seed);
  start_quiet();
  second_start("magnet:?xt=urn:btih:" + set.hash +
               "&dn=set&x.pe=127.0.0.1:" + std::to_string(port));
  // The magnet carries a hash and the name "set" but no file list, so five rows show that the list
  // was fetched from the seeder.
  const auto d = dump_of(kAdd, [](const Json& w) { return rows(w).size() == 5; });
  ASSERT_TRUE(d) << log();
  untick_by_space("b.bin", "Selected: 2 files, ");
  key("Return");
  const Json done = torrent_row([](const Json& r) { return r["status"] == "Complete"; });
  ASSERT_FALSE(done.is_null()) << log();
  const fs::path folder = done["torrent"]["folder"].get<std::string>();
  EXPECT_EQ(read_or_empty(folder / "A.bin"), set.files["A.bin"]);
  EXPECT_EQ(read_or_empty(folder / "extra" / "c.bin"), set.files["extra/c.bin"]);
  // At 300 KiB b.bin fills about 4.7 pieces of 64 KiB, so it shares at least one piece with a
  // neighbour. Some of its bytes come with the chosen files, and even so no b.bin may appear in
  // the folder.
  EXPECT_FALSE(fs::exists(folder / "b.bin"));
  // The list file gives it the size of the chosen files only.
  const std::uint64_t chosen = set.files["A.bin"].size() + set.files["extra/c.bin"].size();
  // 204817 + 102405 = 307222 bytes, for the size as well as for what was downloaded.
  EXPECT_EQ(done["size"], chosen) << done.dump();
  EXPECT_EQ(done["downloaded"], chosen) << done.dump();
  close();
}

// The desktop hands a magnet over as the program's only argument.
TEST_F(TorrentWindows, AMagnetFromTheDesktopShowsAddTorrentThatStaysOpen) {
  Set set;
  start_quiet();
  // This link has no peer and no tracker, so the look-up gets no answer and the window has to stay
  // open while it is still waiting.
  second_start_with({"magnet:?xt=urn:btih:" + set.hash + "&dn=set"});
  const std::string add = session_->find_window({"--onlyvisible", "--name", "^" + kAdd + "$"});
  ASSERT_FALSE(add.empty()) << log();
  EXPECT_TRUE(stays_open(kAdd, "add-torrent", add, 60)) << log();
  ASSERT_FALSE(focused_window(kAdd).empty());
  key("Escape");
  ASSERT_TRUE(window_gone(kAdd));
  close();
}

// A magnet naming a thousand trackers opens Add torrent with every one of them in its box, and
// the window keeps answering while it looks for peers.
TEST_F(TorrentWindows, AMagnetOfAThousandTrackersOpensAddTorrentWithThemAll) {
  Set set;
  start_quiet();
  std::string magnet = "magnet:?xt=urn:btih:" + set.hash + "&dn=set";
  // The addresses differ by their number, 0 to 999, so none can be dropped as a repeat. They are
  // percent-encoded because a bare & or ? in a tracker's address would be read as part of the
  // link.
  for (int i = 0; i < 1000; ++i)
    magnet += "&tr=http%3A%2F%2Ftracker" + std::to_string(i) + ".example.org%2Fannounce";
  second_start_with({magnet});
  // The box is compared with the whole link, so a link cut short at any length fails.
  const auto shown = dump_of(kAdd, [&](const Json& w) {
    return GuiSession::node(w, [&](const Json& n) {
             return n["role"] == "text input" && n["value"] == magnet;
           }) != nullptr;
  });
  EXPECT_TRUE(shown) << log();
  const std::string add = session_->find_window({"--onlyvisible", "--name", "^" + kAdd + "$"});
  ASSERT_FALSE(add.empty()) << log();
  EXPECT_TRUE(stays_open(kAdd, "add-torrent", add, 10)) << log();
  EXPECT_EQ(log().find("the window stopped responding"), std::string::npos) << log();
  close();
}

TEST_F(TorrentWindows, TheFileListOfARowUntickedKeepsOnlyTheLastFile) {
  Set set;
  const Json row = stopped_row(set);
  // The row is stopped and has no bytes yet, and start_immediately is off, so the test deals with
  // the choice of files and not with a download.
  start(Json{{"show_progress", false},
             {"start_immediately", false},
             {"torrent_dht", false},
             {"torrent_lsd", false},
             {"torrent_upnp", false}},
        Json::array({row}));
  ASSERT_TRUE(open_file_list()) << log();
  const auto w = dump_of(kFiles, [](const Json& w) { return label_starts(w, "set  (3 files, "); });
  ASSERT_TRUE(w) << log();
  const Json* open = GuiSession::node(*GuiSession::window(*w, kFiles),
                                      [](const Json& n) { return n["label"] == "Open"; });
  ASSERT_TRUE(open);
  // Nothing of the torrent is on disk at this point, and Open is expected to be greyed.
  EXPECT_EQ((*open)["enabled"], false);
  const Geometry g =
      geometry(session_->find_window({"--onlyvisible", "--name", "^" + kFiles + "$"}));
  EXPECT_EQ(g.width, 548);
  EXPECT_EQ(g.height, 430);

  // Counts the rows whose label ends in "Skipped", at any depth. GuiSession::node can't do this,
  // as it gives one match and not a number.
  const auto skipped = [](const Json& w) {
    std::size_t n = 0;
    std::function<void(const Json&)> walk = [&](const Json& node) {
      if (node["label"].is_string() && node["label"].get<std::string>().ends_with(", Skipped")) ++n;
      for (const Json& c : node.value("children", Json::array()))
        walk(c);
    };
    for (const Json& node : w.value("nodes", Json::array()))
      walk(node);
    return n;
  };
  // "Select all" is clicked while it is still ticked. If an earlier click worked but its effect
  // showed late, the next attempt finds no such node and can't tick everything again. Two skipped
  // rows out of three mean that one file was kept.
  ASSERT_TRUE(jvr_test::until([&] {
    const std::string id = focused_window(kFiles);
    if (!id.empty())
      click_node(kFiles, id,
                 [](const Json& n) { return n["label"] == "Select all" && n["selected"] == true; });
    return dump_of(kFiles, [&](const Json& w) { return skipped(w) == 2; }).has_value();
  })) << log();
  // The choice is read from the saved row, by the note in its log, so the test covers the stored
  // list and not just the window.
  const Json chosen = saved_row("set", [](const Json& r) {
    for (const Json& line : r.value("log", Json::array()))
      if (line.is_array() && line.size() >= 2 && line[1] == "1 file chosen to download")
        return true;
    return false;
  });
  ASSERT_FALSE(chosen.is_null()) << items().dump();
  // The last file in the torrent's own order, which need not be the bottom row of the tree.
  const std::size_t last = set.indexes_but("").back();
  EXPECT_EQ(chosen["torrent"]["files"], Json::array({last})) << chosen.dump();
  close();
}

TEST_F(TorrentWindows, TorrentSettingsReadTheBoxesAndMakeTheProgramTheDesktopsChoice) {
  // The limits are switched on from the start; the numbers that belong to them are typed below and
  // read back from the saved settings at the end.
  start(Json{{"show_progress", false},
             {"torrent_dht", false},
             {"torrent_lsd", false},
             {"torrent_upnp", false},
             {"torrent_incoming", true},
             {"torrent_keep_sharing", true},
             {"torrent_stop_ratio_on", true},
             {"torrent_stop_minutes_on", true},
             {"torrent_upload_on", true}});
  second_start_with({"/show", "torrent-settings"});
  const auto proxy_box = [](const Json& n) {
    return n["role"] == "check box" && n["label"].is_string() &&
           n["label"].get<std::string>().starts_with("Use the proxy");
  };
  const auto d = dump_of(kSettings, [&](const Json& w) { return GuiSession::node(w, proxy_box); });
  ASSERT_TRUE(d) << log();
  // No proxy is named in the settings given to start, and the box is expected to be greyed.
  EXPECT_EQ((*GuiSession::node(*GuiSession::window(*d, kSettings), proxy_box))["enabled"], false);
  const std::string id = session_->find_window({"--onlyvisible", "--name", "^" + kSettings + "$"});
  const Geometry g = geometry(id);
  EXPECT_EQ(g.width, 470);
  EXPECT_EQ(g.height, 492);
  // The picture is compared before anything is typed, while the window still shows its starting
  // values.
  EXPECT_TRUE(matches_shot("shot-Torrent_settings.png",
                           fs::path(TORRENT_REFS) / "torrent-settings.png",
                           fs::path(TORRENT_KEEP)));

  // Each box: clicked at its place, emptied, typed into; what it then holds.
  struct Box {
    int x, y;
    std::string typed, shown;
  };
  // These are the edge cases of the number boxes: a comma as the decimal mark, a letter among
  // digits, which the box drops so that "7x0000" shows 70000, a zero, and a box left blank.
  for (const Box& box : {Box{360, 68, "1,25", "1,25"}, Box{420, 169, "7x0000", "70000"},
                         Box{360, 92, "0", "0"}, Box{360, 348, "", ""}}) {
    SCOPED_TRACE(box.typed);
    // Looks for the value at the place that was clicked, because another box may hold the same
    // text. The height has four pixels of slack: for y = 68 a box fits if its top is at 72 or less
    // and its bottom at 64 or more.
    const auto holds = [&](const Json& w) {
      return GuiSession::node(w, [&](const Json& n) {
               const Json& r = n["rect"];
               return n["role"] == "text input" && n["value"] == box.shown &&
                      r[0].get<float>() <= box.x && r[2].get<float>() >= box.x &&
                      r[1].get<float>() <= box.y + 4 && r[3].get<float>() >= box.y - 4;
             }) != nullptr;
    };
    ASSERT_TRUE(jvr_test::until([&] {
      const std::string focused = focused_window(kSettings);
      if (focused.empty()) return false;
      session_->tool("xdotool", {"mousemove", "--window", focused, std::to_string(box.x),
                                 std::to_string(box.y), "click", "1"});
      // Each attempt empties the box first, so keys left from an attempt that failed halfway don't
      // mix with the new ones.
      key("ctrl+a");
      key("BackSpace");
      if (!box.typed.empty()) session_->tool("xdotool", {"type", "--delay", "30", box.typed});
      return session_
          ->wait_dump([&](const Json& d) {
            const Json* w = GuiSession::window(d, kSettings);
            return w && holds(*w);
          })
          .has_value();
    })) << read_or_empty(session_->dump_path());
  }
  const auto handler_box = [](const Json& n) {
    return n["role"] == "check box" && n["label"].is_string() &&
           n["label"].get<std::string>().starts_with("Open magnet links and .torrent files");
  };
  ASSERT_TRUE(jvr_test::until([&] {
    const std::string focused = focused_window(kSettings);
    if (focused.empty() || !click_node(kSettings, focused, handler_box)) return false;
    return dump_of(kSettings,
                   [&](const Json& w) {
                     const Json* n = GuiSession::node(w, handler_box);
                     return n && (*n)["selected"] == true;
                   })
        .has_value();
  }));
  // Return is sent while the window has the focus, and again if the window is still open, so it
  // can't land in another window.
  ASSERT_TRUE(jvr_test::until([&] {
    if (!focused_window(kSettings).empty()) key("Return");
    return window_gone(kSettings);
  }));
  Json settings;
  ASSERT_TRUE(jvr_test::until([&] {
    // The program writes this file on its own time. With exceptions off, a missing or half-written
    // one parses to a value that is no object, and the loop reads it again.
    const Json list = Json::parse(read_or_empty(data() / "downloads.json"), nullptr, false);
    if (!list.is_object()) return false;
    settings = list["settings"];
    return settings.value("torrent_handler", Json()) == true;
  })) << settings.dump();
  // The ratio is kept in hundredths, so 1,25 is saved as 125. The port 70000 is above the highest
  // one, 65535, and is saved as 0. The two remaining boxes are both saved as 1, though a 0 was
  // typed into one of them.
  EXPECT_EQ(settings["torrent_stop_ratio"], 125);
  EXPECT_EQ(settings["torrent_port"], 0);
  EXPECT_EQ(settings["torrent_stop_minutes"], 1);
  EXPECT_EQ(settings["torrent_upload_kb"], 1);
  EXPECT_TRUE(fs::exists(home_ / "share" / "applications" / "skerrydownloadmanager.desktop"));
  auto with = env();
  // The query runs with the test's own environment, so it reads the choice the program made under
  // the test's home folder and not that of the user who runs the tests.
  jvr_test::Child query("/usr/bin/xdg-mime", {"query", "default", "x-scheme-handler/magnet"},
                        jvr_test::Child::Options{.env = with});
  const std::string named = query.read_all();
  query.wait(60s);
  EXPECT_NE(named.find("skerrydownloadmanager.desktop"), std::string::npos) << named;
  close();
}

TEST_F(TorrentWindows, TheInstallersChoiceSettlesTheHandlerAndADrawnCaptionAddsItsHeight) {
  // The installer asked for the handler; no list has settled it yet.
  fs::create_directories(data());
  // Written before the start so that the program finds it when it comes up. The blanks around the
  // 1 are deliberate input: the value still has to count as a yes.
  std::ofstream(data() / "registry.json")
      << Json{{"Software\\SkerryDownloadManager", {{"InstallTorrents", " 1 "}}}}.dump();
  start(Json{{"show_progress", false},
             {"theme", "luna"},
             {"torrent_dht", false},
             {"torrent_lsd", false},
             {"torrent_upnp", false}});
  second_start_with({"/show", "torrent-settings"});
  const auto handler_box = [](const Json& n) {
    return n["role"] == "check box" && n["label"].is_string() &&
           n["label"].get<std::string>().starts_with("Open magnet links and .torrent files");
  };
  // No click or key is sent in this test, so the tick can come from nothing but the stored
  // installer's choice.
  EXPECT_TRUE(dump_of(kSettings, [&](const Json& w) {
    const Json* n = GuiSession::node(w, handler_box);
    return n && (*n)["selected"] == true;
  })) << log();
  // Luna draws the caption: 32 more than the body's height.
  const Geometry g =
      geometry(session_->find_window({"--onlyvisible", "--name", "^" + kSettings + "$"}));
  EXPECT_EQ(g.width, 470);
  // 492 + 32 = 524, with 492 being the height the same window has in the test before; the width
  // stays the same.
  EXPECT_EQ(g.height, 524);
  // The choice has to reach the saved settings too, without the window being confirmed.
  EXPECT_TRUE(jvr_test::until([&] {
    const Json list = Json::parse(read_or_empty(data() / "downloads.json"), nullptr, false);
    return list.is_object() && list["settings"].value("torrent_handler", Json()) == true;
  })) << read_or_empty(data() / "downloads.json");
  auto with = env();
  // The test before asks for magnet links; this one asks for the other type the program takes
  // over, .torrent files.
  jvr_test::Child query("/usr/bin/xdg-mime", {"query", "default", "application/x-bittorrent"},
                        jvr_test::Child::Options{.env = with});
  const std::string named = query.read_all();
  query.wait(60s);
  EXPECT_NE(named.find("skerrydownloadmanager.desktop"), std::string::npos) << named;
  close();
}

TEST_F(TorrentWindows, AddTrackersRefusesWhatIsNoPublicTrackerAndHandsOnTheRest) {
  Set set;
  start(Json{{"show_progress", false},
             {"start_immediately", false},
             {"torrent_dht", false},
             {"torrent_lsd", false},
             {"torrent_upnp", false}},
        Json::array({stopped_row(set)}));
  second_start_with({"/show", "add-trackers"});
  ASSERT_TRUE(dump_of(kTrackers, [](const Json& w) {
    return label_starts(w, "Kept with the torrent, after the trackers it has.");
  })) << log();
  const auto ok = [](const Json& n) { return n["label"] == "OK" && n["role"] == "button"; };
  struct Step {
    std::vector<std::string> lines;
    std::string said;  // the start of the message; empty: the window closes
  };
  // The order matters: a refused address leaves the window open for the next step, while the
  // accepted one closes it and so comes last. The last step has the same address twice with a
  // blank line between, and the log later says "1 tracker added": the blank line is passed over
  // and the repeat counts once.
  for (const Step& step :
       {Step{{"t:1"}, "Not a tracker address: t:1"},
        Step{{"udp://192.168.1.20:6969"},
             "A tracker on this computer or the local network is never contacted: "
             "udp://192.168.1.20:6969"},
        Step{{"udp://t:1", "", "udp://t:1"}, ""}}) {
    SCOPED_TRACE(step.lines.front());
    ASSERT_TRUE(jvr_test::until([&] {
      const std::string id = focused_window(kTrackers);
      if (id.empty() ||
          !click_node(kTrackers, id, [](const Json& n) { return n["role"] == "text input"; }))
        return false;
      key("ctrl+a");
      key("BackSpace");
      for (std::size_t i = 0; i < step.lines.size(); ++i) {
        // Return starts a new line in this box. It is sent between the lines and not after the
        // last one, so the text has no line break at its end.
        if (i > 0) key("Return");
        if (!step.lines[i].empty())
          session_->tool("xdotool", {"type", "--delay", "80", step.lines[i]});
      }
      // OK only once the box holds every key typed, so that none lands with the click.
      std::string typed;
      for (std::size_t i = 0; i < step.lines.size(); ++i)
        typed += (i > 0 ? "\n" : "") + step.lines[i];
      if (!dump_of(kTrackers, [&](const Json& w) {
            return GuiSession::node(w, [&](const Json& n) {
                     return n["role"] == "text input" && n["value"] == typed;
                   }) != nullptr;
          }))
        return false;
      click_node(kTrackers, id, ok);
      // A closed window is the sign of success here; for a refused address the window has to show
      // the message instead. If neither is seen, the whole step is typed again from an empty box.
      if (step.said.empty()) return window_gone(kTrackers);
      return dump_of(kTrackers,
                     [&](const Json& w) {
                       return GuiSession::node(w, [&](const Json& n) {
                                return n["label"].is_string() &&
                                       without_isolates(n["label"]) == step.said;
                              }) != nullptr;
                     })
          .has_value();
    })) << log();
  }
  const Json added = saved_row("set", [](const Json& r) {
    for (const Json& line : r.value("log", Json::array()))
      if (line.is_array() && line.size() >= 2 && line[1] == "1 tracker added") return true;
    return false;
  });
  EXPECT_FALSE(added.is_null()) << items().dump() << log();
  close();
}

TEST_F(TorrentWindows, FilesAlreadyThereAreAskedAboutAndNoKeepsTheWindow) {
  Set set;
  start_quiet();
  const fs::path folder = downloads() / "Torrents" / "set";
  fs::create_directories(folder);
  // Two of the three files are put where the torrent would go. The question names one of them,
  // which leaves "and 1 other file" to look for.
  for (const std::string name : {"A.bin", "b.bin"})
    std::ofstream(folder / name, std::ios::binary) << set.files[name];
  second_start(set.torrent.string());
  ASSERT_TRUE(dump_of(kAdd, [](const Json& w) { return rows(w).size() == 5; })) << log();
  // The window is confirmed with its button: Return looks the torrent up again while the
  // Torrent box holds the focus, which it takes when the look-up ended before the first frame.
  // Each wait is short enough that a click the loaded machine swallowed is made again.
  const auto shown = [&](std::chrono::seconds limit) {
    return session_
        ->wait_dump(
            [](const Json& d) {
              const Json* w = GuiSession::window(d, kThere);
              return w && label_starts(*w, "and 1 other file");
            },
            limit)
        .has_value();
  };
  // Brings up the question, in at most five attempts. The one-second look comes first, so that a
  // question already open, perhaps from a click that took effect late, isn't met with another
  // click. After a click the wait is 30 seconds, so a full failure takes about two and a half
  // minutes.
  const auto asked = [&] {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (shown(std::chrono::seconds(1))) return true;
      if (const std::string id = focused_window(kAdd); !id.empty())
        click_node(kAdd, id, [](const Json& n) { return n["label"] == "Download Now"; });
      if (shown(std::chrono::seconds(30))) return true;
    }
    return false;
  };
  ASSERT_TRUE(asked()) << log();
  // Return is No: the add-torrent window stays and nothing is added.
  ASSERT_TRUE(jvr_test::until([&] {
    if (!focused_window(kThere).empty()) key("Return");
    return window_gone(kThere);
  }));
  EXPECT_TRUE(dump_of(kAdd, [](const Json&) { return true; }));
  // The list is still empty, so the answer No hasn't left a row behind.
  EXPECT_TRUE(items().empty()) << items().dump();

  // The same window is asked again, which shows that No left it usable. This time Yes is clicked,
  // and both windows have to close and the row has to be there.
  ASSERT_TRUE(asked()) << log();
  ASSERT_TRUE(jvr_test::until([&] {
    const std::string id = focused_window(kThere);
    if (!id.empty()) click_node(kThere, id, [](const Json& n) { return n["label"] == "Yes"; });
    return window_gone(kThere);
  }));
  EXPECT_FALSE(torrent_row([](const Json&) { return true; }).is_null()) << log();
  EXPECT_TRUE(window_gone(kAdd));

  // The question by name, with sample files.
  second_start_with({"/show", "existing-files"});
  EXPECT_TRUE(dump_of(kThere, [](const Json& w) { return label_starts(w, "and 2 other files"); }))
      << log();
  close();
}

// A look-up nobody answers must not hold the program past SIGTERM.
TEST_F(TorrentWindows, SigtermEndsTheProgramWhileAddTorrentLooksForPeers) {
  Set set;
  // Nothing is started on this port, so the peer in the magnet can't answer and the look-up stays
  // busy.
  const std::uint16_t port = jvr_test::free_loopback_port();
  start_quiet();
  second_start_with(
      {"magnet:?xt=urn:btih:" + set.hash + "&dn=set&x.pe=127.0.0.1:" + std::to_string(port)});
  // The signal has to arrive during the look-up; without this check the test could pass on an idle
  // program.
  ASSERT_TRUE(dump_of(kAdd, looking_up)) << log();
  program_->kill(SIGTERM);
  // Exit code 0 means that the program caught the signal and ended in order, since a process
  // killed by it would have no such code. The test has no close() at its end because the program
  // is gone by then.
  EXPECT_EQ(program_->wait(60s), 0) << log();
  // The list must still be whole after the exit: a file cut off in mid-write would not parse to an
  // object.
  const Json list = Json::parse(read_or_empty(data() / "downloads.json"), nullptr, false);
  EXPECT_TRUE(list.is_object()) << read_or_empty(data() / "downloads.json");
}

TEST_F(TorrentWindows, AMagnetLookUpStoppedAndAskedAgainFindsItsPeer) {
  Set set;
  // The port is picked now, but its seeder starts only after the look-up was stopped. The magnet
  // names it from the beginning, so the same link fails at first and works later.
  const std::uint16_t port = jvr_test::free_loopback_port();
  start_quiet();
  second_start("magnet:?xt=urn:btih:" + set.hash +
               "&dn=set&x.pe=127.0.0.1:" + std::to_string(port));
  const auto button = [](const std::string& label) {
    return [label](const Json& n) { return n["label"] == label && n["role"] == "button"; };
  };
  // No peer answers yet: the look-up runs until it is stopped.
  ASSERT_TRUE(dump_of(kAdd, looking_up)) << log();
  // "Look up" appearing in place of "Stop" shows that the look-up has ended. Both matchers compare
  // the full label, so a late second attempt finds no "Stop" and can't start the look-up anew.
  ASSERT_TRUE(jvr_test::until([&] {
    const std::string id = focused_window(kAdd);
    if (!id.empty()) click_node(kAdd, id, button("Stop"));
    return dump_of(kAdd, [&](const Json& w) { return GuiSession::node(w, button("Look up")); })
        .has_value();
  })) << log();
  auto seed = jvr_test::aria2_seed(set.dir / "seed", set.torrent, port);
  ASSERT_TRUE(seed);
  // The window still holds the magnet. The five rows need the file list, which can come from
  // nowhere but the seeder just started.
  ASSERT_TRUE(jvr_test::until([&] {
    const std::string id = focused_window(kAdd);
    if (!id.empty()) click_node(kAdd, id, button("Look up"));
    return dump_of(kAdd, [](const Json& w) { return rows(w).size() == 5; }).has_value();
  })) << log()
      << read_or_empty(session_->dump_path());
  close();
}

TEST_F(TorrentWindows, AClipboardMagnetFillsTheEmptyWindowThatTellsWhyNoPeerComes) {
  start_quiet();
  // A torrent nobody shares, named by no tracker and no peer, with the DHT off.
  const std::string magnet = "magnet:?xt=urn:btih:" + std::string(40, 'c') + "&dn=lone";
  // Kept in a variable to the end of the test: the clipboard would lose the text along with its
  // xclip.
  const auto held = hold_clipboard(magnet);
  // Tasks > Add magnet link... opens the window without a source: the clipboard fills it.
  ASSERT_TRUE(jvr_test::until([&] {
    if (focused_window(kTitle).empty()) return false;
    key("alt+t");
    if (!dump_of(kMenu0, [](const Json& w) { return labelled(w, "Add magnet link..."); }))
      return false;
    key("m");
    return dump_of(kAdd,
                   [&](const Json& w) {
                     return GuiSession::node(w, [&](const Json& n) {
                       return n["role"] == "text input" && n["value"] == magnet;
                     });
                   })
        .has_value();
  })) << log();
  // Compares the end of a label, so the text above the last line may change, such as a count of
  // seconds. The line break at the start of the first text makes it a full line of its own.
  const auto says = [](const std::string& end) {
    return [end](const Json& w) {
      return GuiSession::node(w, [&](const Json& n) {
               return n["label"].is_string() && n["label"].get<std::string>().ends_with(end);
             }) != nullptr;
    };
  };
  EXPECT_TRUE(dump_of(kAdd, says("\nNo trackers   \u00b7   DHT off")))
      << read_or_empty(session_->dump_path());
  // After half a minute the hint says why.
  EXPECT_TRUE(dump_of(kAdd, says("This magnet link names no trackers and the DHT is off, so no "
                                 "peer can be found.")))
      << read_or_empty(session_->dump_path());
  ASSERT_TRUE(jvr_test::until([&] {
    if (!focused_window(kAdd).empty()) key("Escape");
    return window_gone(kAdd);
  }));
  // Escape has closed the window, and the link that was filled in must not have become a row.
  EXPECT_TRUE(items().empty()) << items().dump();
  close();
}

TEST_F(TorrentWindows, TheRenameRowSplitsTheNameAndRefusesAnUnsafeOne) {
  jvr_test::TempDir src;
  const fs::path torrent =
      jvr_test::single_file_torrent(src / "seed", "movie.part.1.mkv", jvr_test::payload(40000));
  start_quiet();
  second_start(torrent.string());
  const auto box = [](const std::string& label) {
    return [label](const Json& n) { return n["role"] == "text input" && n["label"] == label; };
  };
  // The name is split at its last dot: "movie.part.1.mkv" gives the stem "movie.part.1" and, in
  // the box labelled ".", the ending "mkv". The dots inside the stem stay.
  const auto d = dump_of(kAdd, [&](const Json& w) {
    const Json* stem = GuiSession::node(w, box("Rename"));
    return stem && (*stem)["value"] == "movie.part.1";
  });
  ASSERT_TRUE(d) << log();
  const Json* ext = GuiSession::node(*GuiSession::window(*d, kAdd), box("."));
  ASSERT_TRUE(ext);
  EXPECT_EQ((*ext)["value"], "mkv");

  const auto now_enabled = [](const Json& w) {
    const Json* b = GuiSession::node(w, [](const Json& n) { return n["label"] == "Download Now"; });
    return b && (*b)["enabled"] == true;
  };
  // A stem with a folder in it is refused; an emptied one gives the torrent's own name back.
  for (const auto& [typed, refused] :
       {std::pair<std::string, bool>{"a/b", true}, std::pair<std::string, bool>{"", false}}) {
    SCOPED_TRACE(typed);
    ASSERT_TRUE(jvr_test::until([&] {
      const std::string id = focused_window(kAdd);
      if (id.empty() || !click_node(kAdd, id, box("Rename"))) return false;
      key("ctrl+a");
      key("BackSpace");
      if (!typed.empty()) session_->tool("xdotool", {"type", "--delay", "30", typed});
      return dump_of(kAdd,
                     [&](const Json& w) {
                       const Json* stem = GuiSession::node(w, box("Rename"));
                       // The button has to be the opposite of refused: greyed for "a/b", enabled
                       // for the other one. The line that says where files go must be there in
                       // both cases, and in the accepted one the torrent's full name ends a label
                       // again.
                       return stem && (*stem)["value"] == typed && now_enabled(w) != refused &&
                              label_starts(w, "Files go to: ") &&
                              (refused || GuiSession::node(w, [](const Json& n) {
                                 return n["label"].is_string() &&
                                        without_isolates(n["label"]).ends_with("movie.part.1.mkv");
                               }));
                     })
          .has_value();
    })) << read_or_empty(session_->dump_path());
  }
  close();
}

// The Done texts of the file window's rows, by the row's file name.
std::map<std::string, std::string> done_texts(const Json& w) {
  std::map<std::string, std::string> out;
  std::function<void(const Json&)> walk = [&](const Json& n) {
    const std::string label = n["label"].is_string() ? n["label"].get<std::string>() : "";
    if (n.value("role", "") == "list box option" && label.find(", ") != label.rfind(", "))
      out[label.substr(0, label.find(", "))] = label.substr(label.rfind(", ") + 2);
    for (const Json& c : n.value("children", Json::array()))
      walk(c);
  };
  for (const Json& n : w.value("nodes", Json::array()))
    walk(n);
  return out;
}

// A finished download with b.bin left out: ticking it in the file list fetches it from the
// seeder, and the window never shows it done before its bytes came.
TEST_F(TorrentWindows, AFileTickedAfterTheDownloadFinishedIsFetchedFromItsPeer) {
  Set set;
  const std::uint16_t port = jvr_test::free_loopback_port();
  auto seed = jvr_test::aria2_seed(set.dir / "seed", set.torrent, port);
  ASSERT_TRUE(seed);
  // Starts from the stopped row and turns it into a finished one without b.bin. Status, size,
  // bytes and chosen indexes have to agree with the two files written to disk: 204817 + 102405 =
  // 307222.
  Json row = stopped_row(set);
  const std::uint64_t have = set.files["A.bin"].size() + set.files["extra/c.bin"].size();
  for (const std::string name : {"A.bin", "extra/c.bin"}) {
    fs::create_directories((downloads() / "set" / name).parent_path());
    std::ofstream(downloads() / "set" / name, std::ios::binary) << set.files[name];
  }
  row["status"] = "Complete";
  row["size"] = have;
  row["downloaded"] = have;
  row["torrent"]["files"] = set.indexes_but("b.bin");
  start(Json{{"show_progress", false},
             {"start_immediately", false},
             {"torrent_keep_sharing", true},
             {"torrent_dht", false},
             {"torrent_lsd", false},
             {"torrent_upnp", false}},
        Json::array({row}), Json::object(),
        {{"JVR_OFFSCREEN", "1"},
         {"JVR_OFFSCREEN_AT", "20,20"},
         {"JVR_LAB_PEERS", "127.0.0.1:" + std::to_string(port)}});
  ASSERT_TRUE(open_file_list()) << log();
  ASSERT_TRUE(dump_of(kFiles, [](const Json& w) { return done_texts(w)["b.bin"] == "Skipped"; }))
      << log();
  // The click is made while "Select all" is unticked, so a repeated attempt can't clear the choice
  // again after an earlier click took effect.
  ASSERT_TRUE(jvr_test::until([&] {
    const std::string id = focused_window(kFiles);
    if (!id.empty())
      click_node(kFiles, id, [](const Json& n) {
        return n["label"] == "Select all" && n["selected"] == false;
      });
    return dump_of(kFiles, [&](const Json& w) { return done_texts(w)["b.bin"] != "Skipped"; })
        .has_value();
  })) << log();
  // A row that is absent reads as an empty text, which also differs from "Skipped". This asks for
  // a dump with rows in it before the state of b.bin is judged.
  const auto shown = dump_of(kFiles, [](const Json& w) { return !done_texts(w).empty(); });
  ASSERT_TRUE(shown);
  EXPECT_NE(done_texts(*GuiSession::window(*shown, kFiles))["b.bin"], "100.0%");
  // The open window follows the file as it comes, without being opened again.
  EXPECT_TRUE(dump_of(kFiles, [](const Json& w) { return done_texts(w)["b.bin"] == "100.0%"; }))
      << log();

  // With all files ticked the row goes back to a null choice, and its count becomes the full
  // 614422 bytes: the 307222 it had and the 307200 of b.bin.
  const Json done = saved_row("set", [&](const Json& r) {
    return r["status"] == "Complete" && r["torrent"]["files"].is_null() &&
           r["downloaded"] == 600 * 1024 + 22;
  });
  ASSERT_FALSE(done.is_null()) << items().dump() << log();
  EXPECT_EQ(read_or_empty(downloads() / "set" / "b.bin"), set.files["b.bin"]);
  // A.bin was there from the start and has to come through the later download unchanged.
  EXPECT_EQ(read_or_empty(downloads() / "set" / "A.bin"), set.files["A.bin"]);
  close();
}

}  // namespace
