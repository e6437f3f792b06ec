// The File Properties window of the real program under Xvfb and openbox: opened from the list
// with Alt+Enter, raised rather than opened twice, its type names, its refusal of an address the
// engine cannot fetch, a corrected address that the next start uses, what a running download
// may not change, Move through the folder picker, and a torrent row's window and details.
#include <gtest/gtest.h>

#include "jvr_test/http_server.hpp"
#include "program_fixture.hpp"

namespace {

using namespace program_test;

using program_test::kProps;
// Both the check that the refusal appears and the check that an edit removes it use this one text.
const std::string kBad = "The address must be an http(s) or ftp(s) address";

// Builds one entry of the saved download list in the shape the program reads at its start. No file
// is created: `dest` is only the folder and name joined, so a test that needs the file on disk
// writes it itself. The size is 4096 for every row, which is why most tests serve or write 4096
// bytes, and `downloaded` has to be passed for a partly or wholly finished row.
Json row(std::uint64_t id, const std::string& name, const std::string& status,
         const std::string& url, const fs::path& folder, std::uint64_t downloaded = 0) {
  return Json{{"id", id},
              {"url", url},
              {"file_name", name},
              {"dest", (folder / name).string()},
              {"size", 4096},
              {"downloaded", downloaded},
              {"status", status},
              {"category", "Documents"},
              {"description", ""},
              {"last_try", "Dec 10 08:05:00 2026"},
              {"error", nullptr},
              {"resumable", true},
              {"checksum", nullptr},
              {"added", "Dec 10 08:00:00 2026"},
              {"own_limit", nullptr},
              {"video", nullptr},
              {"torrent", nullptr},
              {"log", Json::array()}};
}

using jvr_test::paced;

// The tests look at the program through dumps of its windows and act on it with real clicks and
// keys. The helpers return bool or optional instead of asserting, so that each test can add the
// log or `seen()` to its failure message.
class Properties : public ProgramTest {
 protected:
  // A row's label is the file name, then a comma and more text. Matching up to the comma keeps
  // "notes" from also finding a row such as "notes.txt". The string check comes first because
  // `get<std::string>()` throws on any other type.
  static bool list_row(const Json& n, const std::string& file) {
    return n["role"] == "list box option" && n["label"].is_string() &&
           n["label"].get<std::string>().starts_with(file + ", ");
  }
  // Selects the row alone and asks for its Properties with Alt+Enter.
  bool open_for(const std::string& file) {
    // An attempt starts over from activating the window when the selection or the key press had no
    // effect. A row that can't be clicked at all ends the search at once.
    for (int attempt = 0; attempt < 4; ++attempt) {
      session_->tool("xdotool", {"windowactivate", "--sync", window_});
      if (!click_node(kTitle, window_, [&](const Json& n) { return list_row(n, file); }))
        return false;
      // Alt+Enter acts on the selection, so it waits until a dump shows this very row selected;
      // pressed sooner it could open another row's Properties or none.
      if (!dump_of(kTitle, [&](const Json& w) {
            const Json* r = GuiSession::node(w, [&](const Json& n) { return list_row(n, file); });
            return r && (*r)["selected"] == true;
          }))
        continue;
      key("alt+Return");
      // Any content will do here: the point is only that the window has come up in a dump. What it
      // shows is checked by the caller.
      if (dump_of(kProps, [](const Json&) { return true; })) return true;
    }
    return false;
  }
  std::optional<Json> props(const GuiSession::Predicate& pred) { return dump_of(kProps, pred); }
  // Polls until a visible window has exactly this title, the anchors leaving out longer titles
  // that contain it. The id is empty if none came in time. Most callers drop the result and use
  // the call as a wait before they ask for the focus.
  std::string props_window() {
    std::string id;
    jvr_test::until([&] {
      id = session_->find_window({"--onlyvisible", "--name", "^" + kProps + "$"});
      return !id.empty();
    });
    return id;
  }
  // Compares the whole value, so a text shown only as a label doesn't count. The tests use this to
  // tell an editable address from a read-only one.
  static bool valued(const Json& w, const std::string& value) {
    return GuiSession::node(w, [&](const Json& n) { return n["value"] == value; }) != nullptr;
  }
  // The key press names no window, so Properties must exist and have the focus before Escape is
  // sent; otherwise another window could take it.
  bool close_props() {
    props_window();
    focused_window(kProps);
    key("Escape");
    return window_gone(kProps);
  }
  // Types over the editable address; true once the field shows the text.
  bool retype_address(const std::string& from, const std::string& to) {
    // `from` has to be exactly what the field holds now, as the field is found by its value and
    // not by a name. Ctrl+A selects the old text so that typing replaces it. The result compares
    // the whole text, so one lost character gives false.
    props_window();
    const std::string id = focused_window(kProps);
    if (!click_node(kProps, id, [&](const Json& n) { return n["value"] == from; })) return false;
    key("ctrl+a");
    session_->tool("xdotool", {"type", "--delay", "30", to});
    return props([&](const Json& w) { return valued(w, to); }).has_value();
  }
  // What the window shows, for a failure's message.
  std::string seen() {
    std::string out;
    // The outer predicate accepts the first dump, so the text is gathered once. The result is
    // empty if that dump has no Properties window.
    session_->wait_dump([&](const Json& d) {
      if (const Json* w = GuiSession::window(d, kProps))
        GuiSession::node(*w, [&](const Json& n) {
          // The inner predicate always answers false, which keeps `node` walking through the whole
          // tree instead of stopping at a match. `dump()` prints a null label or value as well as
          // a string.
          out += " [" + n.value("role", "") + " " + n["label"].dump() + " " + n["value"].dump() +
                 (n["focused"] == true ? " focused" : "") + "]";
          return false;
        });
      return true;
    });
    return out;
  }
  bool click_ok() {
    props_window();
    const std::string id = focused_window(kProps);
    return click_node(kProps, id,
                      [](const Json& n) { return n["label"] == "OK" && n["role"] == "button"; });
  }
  // Looks through the whole log since the program started, so the command that first opened the
  // window is the first of the two. The second search begins one character further on, or it would
  // find the same place again.
  bool asked_twice() const {
    const std::string text = log();
    const auto first = text.find("command Properties");
    return first != std::string::npos &&
           text.find("command Properties", first + 1) != std::string::npos;
  }
  // Takes the text from the second element of each log line and passes over lines of another
  // shape. A row without a log gives an empty list.
  static std::vector<std::string> notes(const Json& r) {
    std::vector<std::string> out;
    for (const Json& line : r.value("log", Json::array()))
      if (line.is_array() && line.size() >= 2 && line[1].is_string()) out.push_back(line[1]);
    return out;
  }
};

// The three rows cover a known extension, an unknown one and a name with none. They stay stopped,
// so the window has only the saved row to go by.
TEST_F(Properties, AltEnterOpensTheWindowOnceWithTheFilesType) {
  start(Json{{"start_immediately", false}, {"show_progress", false}},
        // A folder of a fixed name, so that the screenshot shows the same path in every run.
        Json::array({row(1, "x.pdf", "Stopped", "http://127.0.0.1:9/x.pdf", "/srv/files", 1024),
                     row(2, "x.qqq", "Stopped", "http://127.0.0.1:9/x.qqq", downloads()),
                     row(3, "notes", "Stopped", "http://127.0.0.1:9/notes", downloads())}));
  ASSERT_TRUE(open_for("x.pdf")) << log();
  // The address must be a value, because a stopped download may still be edited. The "known once
  // it has run" text stands where a download that has not run has nothing to tell yet.
  ASSERT_TRUE(props([](const Json& w) {
    return labelled(w, "PDF document") && labelled(w, "known once it has run") &&
           valued(w, "http://127.0.0.1:9/x.pdf");
  }));
  EXPECT_TRUE(matches_shot("shot-File_Properties.png", fs::path(PROPS_REFS) / "properties.png",
                           fs::path(PROPS_KEEP)));

  // Asked again, the one window comes forward. The keys wait for the program to see the
  // focus: keys sent before it can part from their Alt, and a lone Alt opens the menu.
  ASSERT_FALSE(focused_window(kTitle).empty());
  key("alt+Return");
  // The second command must be in the log before the windows are counted. Counted earlier, there
  // would be one window even if another was about to open.
  ASSERT_TRUE(jvr_test::until([&] { return asked_twice(); })) << log();
  // This search takes in hidden windows too, and xdotool prints one id to a line, so a single
  // newline means a single window.
  const std::string found = session_->tool("xdotool", {"search", "--name", "^" + kProps + "$"});
  EXPECT_EQ(std::ranges::count(found, '\n'), 1) << found;
  ASSERT_TRUE(close_props());

  ASSERT_TRUE(open_for("x.qqq"));
  // An extension without a known type is shown in capitals before "File": "qqq" becomes "QQQ
  // File". The row "notes" has no extension and gets "File" alone.
  EXPECT_TRUE(props([](const Json& w) { return labelled(w, "QQQ File"); }));
  ASSERT_TRUE(close_props());
  ASSERT_TRUE(open_for("notes"));
  EXPECT_TRUE(props([](const Json& w) { return labelled(w, "File"); }));
  ASSERT_TRUE(close_props());
  close();
}

// The row starts with an address where the test serves nothing. The wrong address is tried first
// and the good one second in the same window, so the test also covers recovering from a refusal.
TEST_F(Properties, AnAddressItCannotFetchIsRefusedAndACorrectedOneIsUsed) {
  jvr_test::HttpServer server;
  // The body is 4096 bytes, the size in the row, and the finished file is measured against it at
  // the end.
  server.on_file("/y.bin", paced(4096, 1 << 20));
  start(Json{{"start_immediately", false}, {"show_progress", false}},
        Json::array({row(1, "y.bin", "Stopped", "http://127.0.0.1:9/y.bin", downloads())}));
  ASSERT_TRUE(open_for("y.bin"));
  ASSERT_TRUE(retype_address("http://127.0.0.1:9/y.bin", "file:///x")) << seen();
  key("Return");
  ASSERT_TRUE(props([](const Json& w) { return labelled(w, kBad); })) << seen();
  // The window stays; any edit takes the message away.
  session_->tool("xdotool", {"type", "--delay", "30", "y"});
  ASSERT_TRUE(props([](const Json& w) { return valued(w, "file:///xy") && !labelled(w, kBad); }));

  ASSERT_TRUE(retype_address("file:///xy", server.url("/y.bin")));
  key("Return");
  ASSERT_TRUE(window_gone(kProps));
  const Json saved =
      saved_row("y.bin", [&](const Json& r) { return r["url"] == server.url("/y.bin"); });
  ASSERT_FALSE(saved.is_null()) << items().dump();
  EXPECT_EQ(std::ranges::count(notes(saved), "Address changed to 127.0.0.1"), 1);

  // Start fetches from the new server.
  session_->tool("xdotool", {"windowactivate", "--sync", window_});
  ASSERT_TRUE(click_node(kTitle, window_, [](const Json& n) {
    return n["label"] == "Resume" && n["role"] == "button";
  }));
  // Waits for the list to say Complete before the file is measured, since a file still being
  // written could be shorter.
  const Json done = saved_row("y.bin", [](const Json& r) { return r["status"] == "Complete"; });
  ASSERT_FALSE(done.is_null()) << items().dump() << log();
  EXPECT_EQ(fs::file_size(downloads() / "y.bin"), 4096u);
  close();
}

// The address and the place on disk must be fixed while data is coming in, so the test first makes
// sure that the download really runs and only then opens Properties.
TEST_F(Properties, ARunningDownloadKeepsItsAddressAndPlace) {
  jvr_test::HttpServer server;
  // The body is 200 MiB and sent at a set pace, so that the download is still running when the
  // window is looked at.
  server.on_file("/slow.bin", paced(200ull << 20, 64 << 10));
  start(Json{{"start_immediately", false}, {"show_progress", false}},
        Json::array({row(1, "slow.bin", "Stopped", server.url("/slow.bin"), downloads())}));
  // A loaded window manager may swallow a click while it activates the window: click the row
  // again until the list shows it selected.
  bool selected = false;
  for (int attempt = 0; attempt < 5 && !selected; ++attempt) {
    session_->tool("xdotool", {"windowactivate", "--sync", window_});
    ASSERT_TRUE(click_node(kTitle, window_, [](const Json& n) { return list_row(n, "slow.bin"); }));
    selected = session_
                   ->wait_dump(
                       [](const Json& d) {
                         const Json* w = GuiSession::window(d, kTitle);
                         const Json* r =
                             w ? GuiSession::node(
                                     *w, [](const Json& n) { return list_row(n, "slow.bin"); })
                               : nullptr;
                         return r && (*r)["selected"] == true;
                       },
                       15s)
                   .has_value();
  }
  ASSERT_TRUE(selected) << log();
  // Reads the status from the saved list, and a missing row counts as not downloading. The loop
  // asks this before each click, so Resume isn't clicked again once the status has changed.
  const auto downloading = [&] {
    for (const Json& i : items())
      if (i.value("file_name", "") == "slow.bin") return i.value("status", "") == "Downloading";
    return false;
  };
  for (int attempt = 0; attempt < 5 && !downloading(); ++attempt) {
    ASSERT_TRUE(click_node(kTitle, window_, [](const Json& n) {
      return n["label"] == "Resume" && n["role"] == "button";
    }));
    jvr_test::until(downloading, 15s);
  }
  ASSERT_TRUE(downloading()) << items().dump() << log();
  ASSERT_TRUE(open_for("slow.bin"));
  const auto shown = props([&](const Json& w) {
    // The address is read-only, and the request's fields are off (a password box shows no
    // value, so the boxes are counted by their role).
    std::size_t off = 0;
    // The predicate answers false for each node so that all of them are visited and counted.
    GuiSession::node(w, [&](const Json& n) {
      if (n["role"] == "text input" && n["enabled"] == false) ++off;
      return false;
    });
    // Read-only means that the address is found as a label and not as a value. Both halves are
    // needed: a field that is merely empty would pass the second one alone.
    return labelled(w, server.url("/slow.bin")) && !valued(w, server.url("/slow.bin")) && off >= 3;
  });
  ASSERT_TRUE(shown) << log();
  props_window();
  const std::string id = focused_window(kProps);
  const auto move = [](const Json& n) { return n["label"] == "Move" && n["role"] == "button"; };
  // The dump is kept in `d` because `button` and `r` below point into it. `window` can't give null
  // here, as the same dump has just matched inside that window.
  const auto d = props([&](const Json& w) { return GuiSession::node(w, move) != nullptr; });
  ASSERT_TRUE(d);
  const Json* button = GuiSession::node(*GuiSession::window(*d, kProps), move);
  EXPECT_EQ((*button)["enabled"], false);
  const Json& r = (*button)["rect"];
  // The rect holds left, top, right and bottom relative to the window, so half the sum of each
  // pair is the middle. A button at [100, 40, 180, 64] is pointed at in 140, 52. Nothing is
  // clicked; resting there brings up the tooltip.
  session_->tool("xdotool", {"mousemove", "--window", id,
                             std::to_string(int((r[0].get<float>() + r[2].get<float>()) / 2)),
                             std::to_string(int((r[1].get<float>() + r[3].get<float>()) / 2))});
  EXPECT_TRUE(props(
      [](const Json& w) { return w.value("tooltip", Json()) == "Pause the download first"; }));
  close();
}

// Unlike the other tests, this one needs a real file and an extra environment variable, so it
// writes the list and starts the program itself instead of calling `start`.
TEST_F(Properties, MoveTakesAFinishedFileToThePickedFolder) {
  const fs::path target = home_ / "moved";
  fs::create_directories(target);
  fs::create_directories(downloads());
  jvr_test::write_file(downloads() / "done.bin", std::string(4096, 'd'));
  write_list(Json{{"start_immediately", false}, {"show_progress", false}},
             Json::array({row(1, "done.bin", "Complete", "http://127.0.0.1:9/done.bin", downloads(),
                              4096)}));
  auto with = env();
  // The test works no folder dialog: the picked folder reaches the program through this variable,
  // which therefore has to be set before the start.
  with["JVR_TEST_MOVE_TO"] = target.string();
  program_ = session_->start(JVR_APP_PROGRAM, {}, with);
  ASSERT_TRUE(log_has("first frame drawn, ")) << log();
  // `open_for` activates and clicks in `window_`, so it must be filled in by hand here, after the
  // first frame.
  window_ = session_->find_window({"--onlyvisible", "--name", "^" + kTitle + "$"});
  ASSERT_FALSE(window_.empty());

  ASSERT_TRUE(open_for("done.bin"));
  props_window();
  const std::string id = focused_window(kProps);
  ASSERT_TRUE(click_node(kProps, id, [](const Json& n) {
    return n["label"] == "Move" && n["role"] == "button" && n["enabled"] == true;
  }));
  // The new path has to show before OK is clicked; an earlier OK could close the window with the
  // old folder still in it.
  ASSERT_TRUE(props([&](const Json& w) { return labelled(w, (target / "done.bin").string()); }))
      << log() << seen();
  ASSERT_TRUE(click_ok());
  ASSERT_TRUE(window_gone(kProps)) << seen();
  const Json moved = saved_row(
      "done.bin", [&](const Json& r) { return r["dest"] == (target / "done.bin").string(); });
  ASSERT_FALSE(moved.is_null()) << items().dump() << log();
  // The file is polled for, as the saved row and the file on disk needn't change at the same
  // moment. The old place is looked at only after the new file is there.
  EXPECT_TRUE(jvr_test::until([&] { return fs::exists(target / "done.bin"); }));
  EXPECT_FALSE(fs::exists(downloads() / "done.bin"));
  close();
}

// The row is a torrent that is stopped, so its windows have only the saved list to draw on.
TEST_F(Properties, ATorrentRowWithoutASessionShowsWhatItCan) {
  const std::string hash = "0123456789abcdef0123456789abcdef01234567";
  Json t = row(1, "t.bin", "Stopped", "magnet:?xt=urn:btih:" + hash + "&dn=t.bin", downloads());
  // `row` makes a plain web download; the category and the `torrent` object turn it into a
  // torrent. `files` stays null, so no file list is known.
  t["category"] = "Torrents";
  t["torrent"] = Json{{"hash", hash},      {"files", nullptr},  {"folder", downloads().string()},
                      {"uploaded", 0},     {"seeded_secs", 0},  {"upload_limit", nullptr},
                      {"in_order", false}, {"ends_first", true}};
  // The three torrent switches keep the program from looking for peers on the network and from
  // asking a router for an open port.
  start(Json{{"start_immediately", false},
             {"show_progress", false},
             {"torrent_dht", false},
             {"torrent_lsd", false},
             {"torrent_upnp", false}},
        Json::array({t}));
  // The program is started a second time with these arguments, and the window is then expected in
  // the dump of the first one.
  second_start_with({"/show", "progress:files"});
  const std::regex title("^([0-9]+% )?t\\.bin$");
  // This title may carry a percentage, as in "0% t.bin", so every window of the dump is tried
  // against the pattern instead of asking for one fixed title.
  ASSERT_TRUE(session_->wait_dump([&](const Json& d) {
    for (const Json& w : d.value("windows", Json::array()))
      if (std::regex_match(w.value("title", ""), title) &&
          labelled(w, "Shown while the torrent is downloading."))
        return true;
    return false;
  })) << log();

  second_start_with({"/show", "properties"});
  ASSERT_TRUE(props([&](const Json& w) {
    const bool files = GuiSession::node(w, [](const Json& n) {
                         return n["label"] == "Files..." && n["role"] == "button";
                       }) != nullptr;
    // The address shows read-only: a field without a value of its own.
    const bool address =
        GuiSession::node(w, [&](const Json& n) {
          // Only the start of the label is compared, up to the end of the hash, which leaves the
          // name part of the link free.
          return n["role"] == "text input" && n["value"].is_null() && n["label"].is_string() &&
                 n["label"].get<std::string>().starts_with("magnet:?xt=urn:btih:" + hash);
        }) != nullptr;
    return files && address && labelled(w, "not one server (peers, or a helper's)");
  })) << log()
      << seen();
  close();
}

}  // namespace
