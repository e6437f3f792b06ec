// The questions before addresses join and rows leave the list, in the real program under Xvfb
// and openbox: Add URL with the clipboard, the history and the site login; the duplicate
// question; deleting downloads and categories; downloading again from the start.
#include <signal.h>

#include "jvr_test/http_server.hpp"
#include "program_fixture.hpp"

namespace {

using namespace program_test;

const std::string kAddUrl = "Enter new address to download";
using program_test::kFileInfo;
const std::string kDuplicate = "Duplicate download link";
const std::string kConfirmDelete = "Confirm deletion of downloads";
const std::string kMenu = "skerrydownloadmanager menu 0";

// The status sets the byte count: "Complete" gives 4096 of 4096, any other status 1024 of 4096.
// The category is a plain name such as "General", or an object such as {"Custom": 1} for one of
// the user's own.
Json row_json(std::uint64_t id, const std::string& url, const fs::path& dest,
              const std::string& status, const Json& category = "General") {
  const bool done = status == "Complete";
  return Json{{"id", id},
              {"url", url},
              {"file_name", dest.filename().string()},
              {"dest", dest.string()},
              {"size", 4096},
              {"downloaded", done ? 4096 : 1024},
              {"status", status},
              {"category", category},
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

// The tests act through real keys and clicks sent by xdotool, read what is drawn from the window
// dumps, and read what was kept from downloads.json. Input goes to whichever window has the
// keyboard, so the helpers wait for a window to be focused or drawn before the next key is sent.
class ListQuestions : public ProgramTest {
 protected:
  // Starts the program and gives its main window the keyboard.
  void start_focused(Json settings, Json rows = Json::array(), Json extra = Json::object()) {
    // The clipboard is the tests' own: no watch takes what they put there.
    settings["clipboard_autostart"] = false;
    // A download these questions start would open its progress window over the main window.
    if (!settings.contains("show_progress")) settings["show_progress"] = false;
    // The scripts' folder comes first, so they are found before an installed yt-dlp or gallery-dl,
    // while other tools are still found on the rest of the path.
    start(std::move(settings), std::move(rows), std::move(extra),
          {{"PATH", scripted_helpers().string() + ":" + std::getenv("PATH")}});
    // Keys sent before the main window has the focus would be lost or land elsewhere, so the start
    // only ends once a dump shows it focused.
    session_->tool("xdotool", {"windowactivate", "--sync", window_});
    ASSERT_TRUE(dump_of(kTitle, [](const Json& w) { return w["focused"] == true; }));
  }
  // A yt-dlp and a gallery-dl that ask no network: the look-up finds nothing, the gallery is
  // one gallery-dl reads.
  fs::path scripted_helpers() const {
    // Each call writes both scripts afresh, so it can run for every start of the program. Both
    // answer --version with success; for anything else yt-dlp fails with an error and gallery-dl
    // prints one category line.
    const fs::path bin = home_ / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "yt-dlp") << "#!/bin/sh\n"
                                     "[ \"$1\" = --version ] && { echo 2025.01.15; exit 0; }\n"
                                     "echo 'ERROR: Unsupported URL: scripted' >&2\nexit 1\n";
    std::ofstream(bin / "gallery-dl") << "#!/bin/sh\n"
                                         "[ \"$1\" = --version ] && { echo 1.30.2; exit 0; }\n"
                                         "echo 'Category / Subcategory: scripted / album'\n";
    // A file made by a stream is not executable, so without this the scripts could not be run.
    // Each stream is a temporary closed at the end of its own statement, so the text is complete
    // by now.
    fs::permissions(bin / "yt-dlp", fs::perms::owner_all);
    fs::permissions(bin / "gallery-dl", fs::perms::owner_all);
    return bin;
  }
  // The command line against the running program; it must end well.
  void cli(const std::vector<std::string>& args) {
    jvr_test::Child run(JVR_CLI_LAUNCHER, args, jvr_test::Child::Options{.env = env()});
    const auto status = run.wait(60s);
    EXPECT_EQ(status, 0) << "skerrydownloadmanager-cli: " << run.read_all();
  }
  // xclip owns the clipboard while it runs.
  std::unique_ptr<jvr_test::Child> hold_clipboard(const std::string& text) {
    // `-quiet` keeps xclip in the foreground, so the child held here is the process that owns the
    // clipboard. Callers keep the result in a variable for as long as the text has to stay there.
    auto xclip = std::make_unique<jvr_test::Child>(
        jvr_test::find_tool("xclip"),
        std::vector<std::string>{"-quiet", "-selection", "clipboard", "-i"},
        jvr_test::Child::Options{.env = {{"DISPLAY", session_->display()}}});
    xclip->write_input(text);
    // xclip reads its input to the end before it offers the text, so the input has to be closed
    // before the wait below.
    xclip->close_input();
    // A second xclip reads the text back, so the window under test is not opened before the
    // clipboard really holds it, spaces and line breaks included.
    EXPECT_TRUE(jvr_test::until([&] {
      return session_->tool("xclip", {"-selection", "clipboard", "-o"}) == text;
    })) << "xclip never held "
        << text;
    return xclip;
  }
  // Ctrl+N in the main window: the Add URL window with the keyboard.
  std::string open_add_url() {
    // An earlier step may have left the keyboard with another window, which would then get the
    // Ctrl+N.
    session_->tool("xdotool", {"windowactivate", "--sync", window_});
    key("ctrl+n");
    return focused_window(kAddUrl);
  }
  static const Json* with_label(const Json& w, const std::string& label) {
    return GuiSession::node(w, [&](const Json& n) { return n["label"] == label; });
  }
  // The newest address of the saved history, null when there is none.
  static Json newest_address(const Json& list) {
    // Index 0 is the newest entry. Asking `contains` first matters because reading a missing path
    // of a const value throws.
    const Json::json_pointer at("/settings/url_history/0");
    return list.contains(at) ? list[at] : Json();
  }
  static const Json* valued(const Json& w, const std::string& value) {
    return GuiSession::node(w, [&](const Json& n) { return n["value"] == value; });
  }
  bool shows_value(const std::string& title, const std::string& value) {
    return dump_of(title, [&](const Json& w) { return valued(w, value) != nullptr; }).has_value();
  }
  // Frames drawn after this moment, moved on by the pointer over the window.
  std::optional<Json> frames_later(const std::string& window, int frames) {
    // Used to show that something did not happen, which cannot be waited for directly. From frame
    // 50 with `frames` 5, the first dump taken is that of frame 56. Each look moves the pointer
    // between x 100 and x 140, so that the program has a reason to go on drawing. Null when the
    // frames never come.
    const auto now = session_->wait_dump([](const Json&) { return true; });
    if (!now) return std::nullopt;
    const int frame = (*now)["frame"].get<int>();
    int step = 0;
    return session_->wait_dump([&](const Json& d) {
      session_->tool("xdotool", {"mousemove", "--window", window,
                                 std::to_string(100 + (step++ % 2) * 40), "20"});
      return d["frame"].get<int>() > frame + frames;
    });
  }
  // Goes to the window with the keyboard, unlike a call with --window, so the box must be focused
  // first. The delay is 30 milliseconds between keys.
  void type(const std::string& text) { session_->tool("xdotool", {"type", "--delay", "30", text}); }
  Json saved() const {
    // A missing or half-written file gives a discarded value, not an exception. Look into the
    // result only after `close()` or once `saved_fits` has succeeded.
    return Json::parse(read_or_empty(data() / "downloads.json"), nullptr, false);
  }
  // The saved list once it fits.
  bool saved_fits(const std::function<bool(const Json&)>& fits) const {
    // Reads the file anew on each try and checks that it is an object first, so `fits` may index
    // it freely.
    return jvr_test::until([&] {
      const Json list = saved();
      return list.is_object() && fits(list);
    });
  }
  std::string seen() const {
    // Reads the last dump as it lies on disk and does not wait for a new one, so it still works in
    // a failure message when the program has stopped drawing.
    const Json d = Json::parse(read_or_empty(session_->dump_path()), nullptr, false);
    std::string out = "windows drawn last:";
    if (d.is_object())
      for (const Json& w : d["windows"]) {
        out += " \"" + w.value("title", "") + "\" {";
        // The predicate is used as a visitor: it always returns false, so the search never stops
        // early and passes every node of the window.
        GuiSession::node(w, [&](const Json& n) {
          if (n["label"].is_string() && !n["label"].get<std::string>().empty())
            out += " [" + n["label"].get<std::string>() + "]";
          if (n["value"].is_string()) out += " <" + n["value"].get<std::string>() + ">";
          return false;
        });
        out += " }";
      }
    return out + "\nsaved: " + saved().dump() + "\n";
  }
  // The list's row of that file.
  static const Json* list_row(const Json& w, const std::string& file) {
    // The comma after the name is part of the match, so "a.zip" does not find a row for
    // "a.zip.bak". The type is checked first because `get` throws on a label that is no string.
    return GuiSession::node(w, [&](const Json& n) {
      return n["role"] == "list box option" && n["label"].is_string() &&
             n["label"].get<std::string>().starts_with(file + ", ");
    });
  }
  bool row_selected(const std::string& file) {
    return dump_of(kTitle,
                   [&](const Json& w) {
                     const Json* r = list_row(w, file);
                     return r && (*r)["selected"] == true;
                   })
        .has_value();
  }
  // Clicks the list row of the file, with xdotool's modifier keys held when given.
  bool click_row(const std::string& file, const std::string& held = {}) {
    // The modifier is pressed and released by calls of their own around the click. It is released
    // even when the click failed, since a key left down would change all later input.
    if (!held.empty()) session_->tool("xdotool", {"keydown", held});
    const bool clicked = click_node(kTitle, window_, [&](const Json& n) {
      return n["role"] == "list box option" && n["label"].is_string() &&
             n["label"].get<std::string>().starts_with(file + ", ");
    });
    if (!held.empty()) session_->tool("xdotool", {"keyup", held});
    return clicked;
  }
  // The row's menu entry Redownload, answered Yes.
  bool redownload(const std::string& file) {
    // False means that the menu entry or the question never came. The question is answered with
    // its default button, so Return is enough.
    if (!menu_of(
            [&](const Json& n) {
              return n["role"] == "list box option" && n["label"].is_string() &&
                     n["label"].get<std::string>().starts_with(file + ", ");
            },
            "Redownload"))
      return false;
    if (focused_window("Redownload").empty()) return false;
    key("Return");
    return true;
  }
  // Opens the menu of a node of the main window with the right button and picks the entry.
  bool menu_of(const GuiSession::Predicate& fits, const std::string& entry) {
    const auto d = dump_of(kTitle, [&](const Json& w) { return GuiSession::node(w, fits); });
    if (!d) return false;
    // `rect` holds left, top, right and bottom, and the click goes to the middle: 10, 20, 110, 40
    // gives 60, 30. The numbers are relative to the main window, which is why the pointer is moved
    // with --window. `r` refers into `d`, which has to stay alive until here.
    const Json& r = (*GuiSession::node(*GuiSession::window(*d, kTitle), fits))["rect"];
    session_->tool("xdotool", {"mousemove", "--window", window_,
                               std::to_string(int((r[0].get<float>() + r[2].get<float>()) / 2)),
                               std::to_string(int((r[1].get<float>() + r[3].get<float>()) / 2)),
                               "click", "3"});
    // The menu is a window of its own in the dump. A greyed entry does not count, so a menu that
    // offers it disabled ends in false and not in a click without effect.
    const auto m = session_->wait_dump([&](const Json& all) {
      const Json* w = GuiSession::window(all, kMenu);
      const Json* e =
          w ? GuiSession::node(*w, [&](const Json& n) { return n["label"] == entry; }) : nullptr;
      return e && (*e)["enabled"] == true;
    });
    if (!m) return false;
    // xdotool takes the name as a regular expression; the anchors keep it from matching a longer
    // title.
    const std::string menu = session_->find_window({"--onlyvisible", "--name", "^" + kMenu + "$"});
    return !menu.empty() &&
           click_node(kMenu, menu, [&](const Json& n) { return n["label"] == entry; });
  }
  // The name is captured by value because the predicate outlives the argument. A label may carry
  // an addition in brackets: "Mine" fits "Mine" and "Mine (2)", but not "Mine too".
  static GuiSession::Predicate tree_item(const std::string& name) {
    return [name](const Json& n) {
      if (n["role"] != "tree item" || !n["label"].is_string()) return false;
      const std::string label = n["label"].get<std::string>();
      return label == name || label.starts_with(name + " (");
    };
  }
};

TEST_F(ListQuestions, AddUrlTakesAWholeAddressFromTheClipboardAndRefusesOneItCannotFetch) {
  start_focused(Json{{"start_immediately", false}});
  {
    // The address stands between spaces and a line break, and the box must show it without them.
    // The block ends this clipboard owner before the next one starts.
    auto held = hold_clipboard("  https://127.0.0.1:8000/a.zip \n");
    const std::string dialog = open_add_url();
    ASSERT_FALSE(dialog.empty()) << seen() << log();
    const Geometry g = geometry(dialog);
    EXPECT_EQ(g.width, 560);
    EXPECT_EQ(g.height, 93);
    EXPECT_TRUE(shows_value(kAddUrl, "https://127.0.0.1:8000/a.zip")) << seen();
    key("Escape");
    ASSERT_TRUE(window_gone(kAddUrl)) << seen();
  }
  {
    // Without its scheme the clipboard's text is no address: the box stays empty.
    auto held = hold_clipboard("127.0.0.1:8000/a.zip");
    const std::string dialog = open_add_url();
    ASSERT_FALSE(dialog.empty()) << seen();
    // An address that is wrongly taken might appear a little late, so ten more frames are drawn
    // before the box is judged empty.
    const auto later = frames_later(dialog, 10);
    ASSERT_TRUE(later);
    const Json* w = GuiSession::window(*later, kAddUrl);
    ASSERT_TRUE(w) << seen();
    EXPECT_FALSE(valued(*w, "127.0.0.1:8000/a.zip")) << seen();
    EXPECT_TRUE(valued(*w, "")) << seen();

    type("foo");
    ASSERT_TRUE(shows_value(kAddUrl, "foo")) << seen();
    key("Return");
    ASSERT_TRUE(dump_of(kAddUrl, [](const Json& w) { return labelled(w, "Invalid address"); }))
        << seen();
    // The message alone does not prove that the window stays: it could still be closing. Five
    // frames later it must be there.
    const auto kept = frames_later(dialog, 5);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(GuiSession::window(*kept, kAddUrl)) << "the window closed on a bad address";
    key("Escape");
    ASSERT_TRUE(window_gone(kAddUrl)) << seen();
  }
  close();
}

TEST_F(ListQuestions, AddUrlFillsTheSitesLoginAndTheDownloadKeepsNoneOfItsOwn) {
  jvr_test::HttpServer server;
  jvr_test::FileResource file;
  file.body = jvr_test::Body::pattern(4096);
  server.on_file("/s.bin", file);
  // The saved login is an address, a user and a password. The address has no port or path, and
  // still has to fit the test server's file.
  start_focused(
      Json{{"start_immediately", false},
           {"site_logins", Json::array({Json::array({"http://127.0.0.1/", "user", "secret"})})}});
  // This text is no address, so the box opens empty and what is typed next is all it holds.
  auto held = hold_clipboard("nothing to take");
  ASSERT_FALSE(open_add_url().empty()) << seen() << log();
  type(server.url("/s.bin"));
  ASSERT_TRUE(shows_value(kAddUrl, server.url("/s.bin"))) << seen();
  // The saved login is filled in and ticked.
  ASSERT_TRUE(shows_value(kAddUrl, "user")) << seen();
  EXPECT_TRUE(dump_of(kAddUrl, [](const Json& w) {
    const Json* box = with_label(w, "Use authorization");
    return box && (*box)["selected"] == true;
  })) << seen();
  key("Return");
  ASSERT_TRUE(window_gone(kAddUrl)) << seen();
  ASSERT_FALSE(focused_window(kFileInfo).empty()) << seen() << log();
  // The address is in the saved history while Download File Info is still open, so remembering it
  // does not depend on the download being confirmed.
  EXPECT_TRUE(saved_fits([&](const Json& l) { return newest_address(l) == server.url("/s.bin"); }))
      << seen();
  key("Return");
  // `back()` on an empty list is undefined, so the emptiness check has to come first.
  ASSERT_TRUE(saved_fits([](const Json& l) {
    return !l["items"].empty() && l["items"].back().value("status", "") == "Complete";
  })) << seen()
      << log();
  // The login belongs to the site's entry in the settings. The row must not carry a copy, though
  // the request below was sent with it.
  EXPECT_TRUE(saved()["items"].back()["login"].is_null()) << saved()["items"].dump();
  ASSERT_FALSE(server.requests().empty());
  // One request with the header is enough; others may have gone without it.
  bool authorized = false;
  for (const auto& r : server.requests())
    authorized = authorized || r.headers.get("Authorization").has_value();
  EXPECT_TRUE(authorized) << "the server never saw the saved login";
  close();
}

TEST_F(ListQuestions, EnterInTheOpenHistoryPicksAnAddressWithoutConfirming) {
  start_focused(Json{
      {"start_immediately", false},
      {"url_history", Json::array({"https://a.example/one.zip", "https://b.example/two.zip"})}});
  auto held = hold_clipboard("nothing to take");
  ASSERT_FALSE(open_add_url().empty()) << seen();
  key("alt+Down");
  // Waits for the open history, which is a window of its own. The second condition ends the wait
  // early if the key confirmed the box instead; the log check further down then fails the test.
  ASSERT_TRUE(jvr_test::until([&] {
    return !session_->tool("xdotool", {"search", "--onlyvisible", "--name", "menu"}).empty() ||
           log().find("window opened: file-info") != std::string::npos;
  }));
  key("Down");
  key("Return");
  // Either entry will do, since the test is about Enter choosing and not about which row Down
  // reaches. The second address is only looked for after the wait for the first has run out.
  ASSERT_TRUE(shows_value(kAddUrl, "https://a.example/one.zip") ||
              shows_value(kAddUrl, "https://b.example/two.zip"))
      << seen();
  // Enter chose the entry: the window is still open, nothing went on.
  const auto later = frames_later(focused_window(kAddUrl), 5);
  ASSERT_TRUE(later);
  EXPECT_TRUE(GuiSession::window(*later, kAddUrl)) << seen();
  EXPECT_EQ(log().find("window opened: file-info"), std::string::npos);
  key("Escape");
  EXPECT_TRUE(window_gone(kAddUrl)) << seen();
  close();
}

TEST_F(ListQuestions, AConfirmedMagnetIsRememberedAndOpensTheAddTorrentWindow) {
  start_focused(Json{{"start_immediately", false}});
  auto held = hold_clipboard("nothing to take");
  ASSERT_FALSE(open_add_url().empty()) << seen();
  const std::string magnet = "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567";
  type(magnet);
  ASSERT_TRUE(shows_value(kAddUrl, magnet)) << seen();
  key("Return");
  ASSERT_TRUE(shows_value("Add torrent", magnet)) << seen();
  EXPECT_TRUE(window_gone(kAddUrl));
  EXPECT_TRUE(saved_fits([&](const Json& l) { return newest_address(l) == magnet; })) << seen();
  EXPECT_EQ(log().find("window opened: file-info"), std::string::npos) << log();
  // Escape is sent only while Add torrent has the keyboard, so a repeat cannot close another
  // window. It is repeated because one press may not be enough.
  ASSERT_TRUE(jvr_test::until([&] {
    if (!focused_window("Add torrent").empty()) key("Escape");
    return window_gone("Add torrent");
  })) << seen();
  close();
}

TEST_F(ListQuestions, VideoAndGalleryPagesAreRememberedAndOpenNoFileInformation) {
  start_focused(Json{{"start_immediately", false}});
  auto held = hold_clipboard("nothing to take");
  // A page that is both goes to the video window.
  struct Case {
    std::string page;
    std::string name;   // the window's name
    std::string title;  // and its title
  };
  for (const Case& c :
       {Case{"https://www.youtube.com/watch?v=abc", "video-page", "Download video from a page"},
        Case{"https://www.flickr.com/photos/someone", "gallery-page", "Download a gallery"}}) {
    SCOPED_TRACE(c.page);
    ASSERT_FALSE(open_add_url().empty()) << seen();
    type(c.page);
    ASSERT_TRUE(shows_value(kAddUrl, c.page)) << seen();
    key("Return");
    // Both pages run in the same program and share its log. The window names differ, so the line
    // from the first page cannot satisfy the wait for the second.
    ASSERT_TRUE(log_has("window opened: " + c.name)) << log();
    ASSERT_TRUE(shows_value(c.title, c.page)) << seen();
    ASSERT_FALSE(focused_window(c.title).empty()) << seen();
    key("Escape");
    ASSERT_TRUE(window_gone(c.title)) << seen();
    EXPECT_TRUE(window_gone(kAddUrl));
    // The newest entry must be this page, so the second round also shows that a later address goes
    // in front of the earlier one.
    EXPECT_TRUE(saved_fits([&](const Json& l) { return newest_address(l) == c.page; })) << seen();
  }
  EXPECT_EQ(log().find("window opened: file-info"), std::string::npos) << log();
  close();
}

TEST_F(ListQuestions, TheDuplicateQuestionAddsBringsBackOrDropsTheNewDownload) {
  jvr_test::HttpServer server;
  jvr_test::FileResource file;
  file.body = jvr_test::Body::pattern(4096);
  server.on_file("/a.zip", file);
  const std::string url = server.url("/a.zip");
  struct Case {
    const char* what;
    std::vector<std::string> keys;  // in the question
    const char* file_info;          // the key for Download File Info, when it opens
    std::size_t rows_after;
  };
  // The question opens on its first answer, so Return alone takes answer 1 and each Down moves one
  // further. The list starts with two rows: only the numbered name makes it three, and replacing
  // leaves two because the old row goes when the new one is complete.
  const Case cases[] = {
      {"answer 3 brings the old download back", {"Down", "Down", "Return"}, nullptr, 2},
      {"closing it adds nothing", {"Escape"}, nullptr, 2},
      {"answer 1 adds a numbered name", {"Return"}, "Return", 3},
      {"answer 2 cancelled keeps the old download and its file", {"Down", "Return"}, "Escape", 2},
      {"answer 2 replaces the old download once the new file is complete",
       {"Down", "Return"},
       "Return",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = downloads() / "Compressed";
    fs::create_directories(folder);
    // Written again for each case, since a replacing case leaves other content. The three bytes
    // "old" cannot be confused with the 4096 the server sends.
    std::ofstream(folder / "a.zip") << "old";
    start_focused(
        Json{{"start_immediately", false}, {"duplicate_action", 0}},
        Json::array({row_json(1, url, folder / "a.zip", "Complete", "Compressed"),
                     row_json(2, "http://127.0.0.1:9/b.bin", downloads() / "b.bin", "Complete")}));
    // Puts the selection on the other row first, so that finding a.zip selected after answer 3
    // proves that the answer moved it.
    ASSERT_TRUE(click_row("b.bin"));
    ASSERT_TRUE(row_selected("b.bin")) << seen();
    second_start(url);
    const std::string question = focused_window(kDuplicate);
    ASSERT_FALSE(question.empty()) << seen() << log();
    const Geometry g = geometry(question);
    EXPECT_EQ(g.width, 460);
    EXPECT_EQ(g.height, 156);
    // The window manager's own state is asked, because a dump of the program cannot tell whether
    // the window is really kept above the others.
    const std::string state = session_->tool("xprop", {"-id", question, "_NET_WM_STATE"});
    EXPECT_NE(state.find("_NET_WM_STATE_ABOVE"), std::string::npos) << state;
    EXPECT_TRUE(dump_of(kDuplicate, [](const Json& w) { return labelled(w, "a.zip"); })) << seen();
    // Each arrow is seen to move the choice before the next key: a loaded machine can hand
    // the question two keys within one frame, or the next one before the first is drawn.
    static constexpr const char* kChoice[] = {
        "Add the duplicate with a numbered file name",
        "Add the duplicate and overwrite the existing file",
        "If existing file is complete, show download complete dialog; otherwise resume it."};
    // Counts the Down keys, so it is the index in `kChoice` of the answer that must now be
    // selected. Return and Escape are not followed this way because they close the question.
    std::size_t choice = 0;
    for (const std::string& k : c.keys) {
      key(k);
      if (k != "Down") continue;
      ++choice;
      EXPECT_TRUE(dump_of(kDuplicate, [&](const Json& w) {
        return GuiSession::node(w, [&](const Json& n) {
          return n.value("label", "") == kChoice[choice] && n.value("selected", Json()) == true;
        });
      })) << seen();
    }
    ASSERT_TRUE(window_gone(kDuplicate)) << seen();
    if (c.file_info) {
      ASSERT_FALSE(focused_window(kFileInfo).empty()) << seen() << log();
      key(c.file_info);
      ASSERT_TRUE(window_gone(kFileInfo)) << seen();
      const std::string name = c.rows_after == 3 ? "a (1).zip" : "a.zip";
      // The checks from here on are chosen by how the case's text begins, so rewording `what` in
      // the table changes what is tested.
      const bool replaces = std::string(c.what).starts_with("answer 2 replaces");
      if (c.rows_after == 3 || replaces) {
        EXPECT_TRUE(saved_fits([&](const Json& l) {
          // The old row is itself named a.zip and Complete, so in the replacing case it would
          // satisfy the search at once. The list only fits when id 1 is gone as well; in the other
          // cases this stays true.
          bool old_gone = true;
          for (const Json& i : l["items"])
            old_gone = old_gone && !(replaces && i.value("id", 0) == 1);
          for (const Json& i : l["items"])
            if (i.value("file_name", "") == name && i.value("status", "") == "Complete")
              return old_gone;
          return false;
        })) << seen();
      }
      // After a cancel the file on disk must still be "old"; after a replacement it must be the
      // server's 4096 bytes.
      if (std::string(c.what).starts_with("answer 2")) {
        EXPECT_EQ(read_or_empty(folder / "a.zip"),
                  replaces ? jvr_test::pattern_bytes(0, 4096) : "old");
      }
    } else {
      EXPECT_FALSE(GuiSession::window(*frames_later(window_, 5), kFileInfo));
    }
    if (std::string(c.what).starts_with("answer 3")) {
      EXPECT_TRUE(row_selected("a.zip")) << seen();
    }
    close();
    // Counted after the program has closed, so a row added or dropped late is included.
    EXPECT_EQ(saved()["items"].size(), c.rows_after) << saved()["items"].dump();
  }
}

TEST_F(ListQuestions, AQuestionWhoseOldDownloadIsGoneIsNeverShown) {
  jvr_test::HttpServer server;
  jvr_test::FileResource file;
  file.body = jvr_test::Body::pattern(4096);
  server.on_file("/a.zip", file);
  server.on_file("/b.zip", file);
  fs::create_directories(downloads());
  std::ofstream(downloads() / "a.zip") << "old";
  std::ofstream(downloads() / "b.zip") << "old";
  start_focused(
      Json{{"start_immediately", false}, {"duplicate_action", 0}, {"confirm_delete", false}},
      Json::array({row_json(1, server.url("/a.zip"), downloads() / "a.zip", "Complete"),
                   row_json(2, server.url("/b.zip"), downloads() / "b.zip", "Complete")}));
  // The first question shows; the second waits behind it.
  second_start(server.url("/a.zip"));
  // The second address is sent only when the first question is up, which fixes which of the two
  // has to wait.
  ASSERT_FALSE(focused_window(kDuplicate).empty()) << seen() << log();
  second_start(server.url("/b.zip"));
  // The old download of the waiting question leaves the list from the command line.
  cli({"api", "on"});
  cli({"remove", "2"});
  // The removal must have reached the saved list before the first question is closed, or the
  // waiting one would still have an old download to ask about.
  ASSERT_TRUE(saved_fits([](const Json& l) { return l["items"].size() == 1; })) << seen();
  ASSERT_FALSE(focused_window(kDuplicate).empty());
  key("Escape");
  // With nothing left to match, the new download goes on at once.
  ASSERT_TRUE(shows_value(kFileInfo, server.url("/b.zip"))) << seen() << log();
  // The search starts at the line that closes the first question, so the line that opened it does
  // not count. No second opening may follow.
  EXPECT_EQ(log().find("window opened: duplicate", log().find("window closed: duplicate")),
            std::string::npos)
      << log();
  close();
}

TEST_F(ListQuestions, DeletingThreeRowsAsksAndTheAnswerRemovesThemWithTheirFiles) {
  struct Case {
    const char* what;
    bool tick_files;
    bool tick_dont_ask;
    const char* answer;
  };
  const Case cases[] = {
      {"Escape removes nothing", false, false, "Escape"},
      {"yes with the files", true, false, "Return"},
      {"yes and never ask again", false, true, "Return"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(downloads());
    // Rows and files are made again for each case, since the one before may have removed them. The
    // fourth row is never chosen and shows what a deletion leaves alone.
    Json rows = Json::array();
    for (std::uint64_t id = 1; id <= 4; ++id) {
      const fs::path dest = downloads() / ("f" + std::to_string(id) + ".bin");
      std::ofstream(dest) << "data";
      rows.push_back(
          row_json(id, "http://127.0.0.1:9/" + dest.filename().string(), dest, "Complete"));
    }
    start_focused(Json{{"confirm_delete", true}, {"delete_files_too", false}}, rows);
    // A loaded machine can let the click reach the list before the held Shift does: the two
    // clicks are made again until the three rows are selected.
    const auto three_selected = [&] {
      // Waits 20 seconds at most, so a pair of clicks that went wrong is soon repeated; four
      // attempts are made in all.
      return session_
          ->wait_dump(
              [&](const Json& d) {
                const Json* w = GuiSession::window(d, kTitle);
                if (!w) return false;
                for (const char* file : {"f1.bin", "f2.bin", "f3.bin"}) {
                  const Json* r = list_row(*w, file);
                  if (!r || (*r)["selected"] != true) return false;
                }
                return true;
              },
              20s)
          .has_value();
    };
    bool selected = false;
    for (int attempt = 0; attempt < 4 && !selected; ++attempt) {
      ASSERT_TRUE(click_row("f1.bin"));
      ASSERT_TRUE(row_selected("f1.bin")) << seen();
      ASSERT_TRUE(click_row("f3.bin", "shift"));
      selected = three_selected();
    }
    ASSERT_TRUE(selected) << seen();
    key("Delete");
    ASSERT_FALSE(focused_window(kConfirmDelete).empty()) << seen() << log();
    // The number in the question also shows that the fourth row was not caught by the Shift click,
    // which the check above does not look at.
    ASSERT_TRUE(dump_of(kConfirmDelete, [](const Json& w) {
      return labelled(w,
                      "Are you sure you want to delete these 3 downloads from Skerry "
                      "Download Manager list of downloads?");
    })) << seen();
    const std::string question = focused_window(kConfirmDelete);
    // Waits until the box is drawn ticked, so that the answer key cannot be handled before the
    // click. The caption must be exact, with the number of files in it.
    const auto tick = [&](const std::string& caption) {
      ASSERT_TRUE(click_node(kConfirmDelete, question,
                             [&](const Json& n) { return n["label"] == caption; }));
      ASSERT_TRUE(dump_of(kConfirmDelete, [&](const Json& w) {
        const Json* box = with_label(w, caption);
        return box && (*box)["selected"] == true;
      })) << seen();
    };
    if (c.tick_files) tick("Also delete the 3 files from disk");
    if (c.tick_dont_ask) tick("Don't show this dialog again");
    key(c.answer);
    ASSERT_TRUE(window_gone(kConfirmDelete)) << seen();
    if (std::string(c.answer) == "Escape") {
      // A question that comes straight back would show within these frames.
      EXPECT_FALSE(GuiSession::window(*frames_later(window_, 5), kConfirmDelete));
      close();
      EXPECT_EQ(saved()["items"].size(), 4u);
      continue;
    }
    // The row after the deleted ones takes the selection, so the list is not left without one.
    EXPECT_TRUE(row_selected("f4.bin")) << seen();
    close();
    const Json list = saved();
    ASSERT_EQ(list["items"].size(), 1u) << list["items"].dump();
    EXPECT_EQ(list["items"][0]["file_name"], "f4.bin");
    // The rows are gone in both remaining cases, but the files only when their box was ticked:
    // "never ask again" leaves all three on disk.
    for (const char* name : {"f1.bin", "f2.bin", "f3.bin"})
      EXPECT_EQ(fs::exists(downloads() / name), !c.tick_files) << name;
    // Both ticks are kept as settings. The next case is not touched by them, as it starts with its
    // own values.
    EXPECT_EQ(list["settings"]["delete_files_too"], c.tick_files);
    EXPECT_EQ(list["settings"]["confirm_delete"], !c.tick_dont_ask);
  }
}

TEST_F(ListQuestions, DeletingACustomCategoryFromItsMenuRemovesItsStoppedDownloads) {
  jvr_test::HttpServer server;
  jvr_test::FileResource held;
  held.body = jvr_test::Body::pattern(8 << 20);
  // The body is 8 MiB (8388608 bytes) and the server stops after 65536, so the download can
  // neither finish nor leave the running state by itself.
  held.delivery.stall_after = 64 * 1024;  // the running download stays running
  server.on_file("/r.xyz", held);
  const fs::path folder = downloads() / "Mine";
  fs::create_directories(folder);
  std::ofstream(folder / "s.xyz") << "kept";
  // Refers to the custom category by its id, the 1 given in `custom_categories` below, not by its
  // name.
  const Json mine{{"Custom", 1}};
  start_focused(
      Json{{"custom_categories",
            Json::array(
                {Json{{"id", 1}, {"name", "Mine"}, {"types", "xyz"}, {"folder", nullptr}}})}},
      Json::array({row_json(1, "http://127.0.0.1:9/s.xyz", folder / "s.xyz", "Complete", mine),
                   row_json(2, server.url("/r.xyz"), folder / "r.xyz", "Stopped", mine)}));
  ASSERT_TRUE(click_row("r.xyz"));
  ASSERT_TRUE(row_selected("r.xyz")) << seen();
  ASSERT_TRUE(click_node(kTitle, window_, [](const Json& n) {
    return n["role"] == "button" && n["label"] == "Resume";
  }));
  // The request shows that the transfer began, the saved status that the list counts it as
  // running. Both come first because the deletion treats running and stopped downloads
  // differently.
  ASSERT_TRUE(server.wait_for_requests(1, 60s));
  ASSERT_TRUE(saved_fits([](const Json& l) {
    for (const Json& i : l["items"])
      if (i.value("file_name", "") == "r.xyz") return i.value("status", "") == "Downloading";
    return false;
  })) << seen();

  ASSERT_TRUE(menu_of(tree_item("Mine"), "Delete")) << seen();
  const std::string question = focused_window("Delete category");
  ASSERT_FALSE(question.empty()) << seen() << log();
  const std::string remove = "Remove its downloads from the list (running ones move to General)";
  ASSERT_TRUE(
      click_node("Delete category", question, [&](const Json& n) { return n["label"] == remove; }));
  // The choice must be seen selected before Return, or the question could be answered with another
  // one.
  ASSERT_TRUE(dump_of("Delete category", [&](const Json& w) {
    const Json* r = with_label(w, remove);
    return r && (*r)["selected"] == true;
  })) << seen();
  key("Return");
  ASSERT_TRUE(window_gone("Delete category")) << seen();
  EXPECT_TRUE(dump_of(kTitle, [](const Json& w) {
    return !GuiSession::node(w, tree_item("Mine"));
  })) << seen();
  close();
  const Json list = saved();
  ASSERT_EQ(list["items"].size(), 1u) << list["items"].dump();
  EXPECT_EQ(list["items"][0]["file_name"], "r.xyz");
  // The running download survives under General, while the finished one left the list although its
  // file stays on disk.
  EXPECT_EQ(list["items"][0]["category"], "General");
  EXPECT_TRUE(list["settings"]["custom_categories"].empty());
  EXPECT_EQ(list["settings"]["view"], "All");
  EXPECT_TRUE(fs::exists(folder / "s.xyz"));
}

TEST_F(ListQuestions, DeletingMusicAndKeepingItsDownloadsMovesThemToGeneral) {
  start_focused(Json::object(),
                Json::array({row_json(1, "http://127.0.0.1:9/t.mp3", downloads() / "t.mp3",
                                      "Complete", "Music")}));
  // Opens the question directly, without the tree's menu. A built-in category is given here by its
  // lower-case name.
  second_start_with({"/show", "category-delete:music"});
  ASSERT_FALSE(focused_window("Delete category").empty()) << seen() << log();
  // Moving the downloads is the choice already selected, so Return alone keeps them.
  EXPECT_TRUE(dump_of("Delete category", [](const Json& w) {
    const Json* r = with_label(w, "Move its downloads to General");
    return r && (*r)["selected"] == true;
  })) << seen();
  key("Return");
  ASSERT_TRUE(window_gone("Delete category")) << seen();
  close();
  const Json list = saved();
  ASSERT_EQ(list["items"].size(), 1u);
  EXPECT_EQ(list["items"][0]["category"], "General");
  // A built-in category keeps its entry in the settings and is marked deleted there, whereas a
  // custom one is taken out of its list.
  bool deleted = false;
  for (const Json& e : list["settings"]["builtin_categories"])
    deleted = deleted || (e["category"] == "Music" && e.value("deleted", false));
  EXPECT_TRUE(deleted) << list["settings"]["builtin_categories"].dump();
}

TEST_F(ListQuestions, AddCategoryRefusesATakenNameAndTakesAFolderFromThePicker) {
  if (jvr_test::find_tool("zenity").empty()) GTEST_SKIP() << "zenity is not installed";
  const fs::path picked = home_ / "picked";
  fs::create_directories(picked);
  start_focused(Json::object());
  second_start_with({"/show", "category"});
  const std::string editor = focused_window("Add category");
  ASSERT_FALSE(editor.empty()) << seen() << log();
  // Waits for the OK button to reach the wanted state, so it serves both for the refused name and
  // for the accepted one.
  const auto ok_enabled = [&](bool enabled) {
    return dump_of("Add category", [&](const Json& w) {
      const Json* ok = GuiSession::node(
          w, [](const Json& n) { return n["role"] == "button" && n["label"] == "OK"; });
      return ok && (*ok)["enabled"] == enabled;
    });
  };
  type("Music");
  EXPECT_TRUE(dump_of("Add category", [](const Json& w) {
    return labelled(w, "There is already a category with this name");
  })) << seen();
  EXPECT_TRUE(ok_enabled(false)) << seen();
  // Selects the refused name so that typing replaces it; otherwise the box would read
  // "MusicBoxes".
  key("ctrl+a");
  type("Boxes");
  ASSERT_TRUE(shows_value("Add category", "Boxes")) << seen();
  ASSERT_TRUE(ok_enabled(true)) << seen();

  // The real folder picker opens in the folder the box names, and is answered through its
  // location box.
  ASSERT_TRUE(click_node("Add category", editor, [](const Json& n) {
    return n["role"] == "text input" && n["label"] == "Folder";
  })) << seen();
  // This is the parent of the folder picked later, so a picker that only handed back its starting
  // folder would not pass.
  type(home_.path().string());
  ASSERT_TRUE(shows_value("Add category", home_.path().string())) << seen();
  ASSERT_TRUE(
      click_node("Add category", editor, [](const Json& n) { return n["label"] == "Browse..."; }));
  // The picker is not one of the windows in the program's dump, so it is found and driven through
  // xdotool alone.
  const std::string picker =
      session_->find_window({"--onlyvisible", "--name", "^Category folder$"});
  ASSERT_FALSE(picker.empty()) << "no folder picker";
  session_->tool("xdotool", {"windowactivate", "--sync", picker});
  // Ctrl+L is the GTK file chooser's key for typing a location.
  key("ctrl+l");
  type(picked.string());
  // A Return may go to the location's completion first: pressed again while the picker stays.
  const auto picker_shown = [&] {
    return !session_->tool("xdotool", {"search", "--onlyvisible", "--name", "^Category folder$"})
                .empty();
  };
  // At most six presses, each given 10 seconds to close the picker. The check before each one
  // matters: a Return too many would go to the category window behind it.
  for (int i = 0; i < 6 && picker_shown(); ++i) {
    session_->tool("xdotool", {"windowactivate", "--sync", picker});
    key("Return");
    jvr_test::until([&] { return !picker_shown(); }, 10s);
  }
  ASSERT_TRUE(shows_value("Add category", picked.string())) << seen();
  ASSERT_FALSE(focused_window("Add category").empty()) << seen();
  ASSERT_TRUE(click_node("Add category", editor, [](const Json& n) {
    return n["role"] == "button" && n["label"] == "OK";
  }));
  ASSERT_TRUE(window_gone("Add category")) << seen();
  EXPECT_TRUE(dump_of(kTitle, [](const Json& w) {
    return GuiSession::node(w, tree_item("Boxes"));
  })) << seen();
  ASSERT_TRUE(saved_fits([&](const Json& l) {
    for (const Json& c : l["settings"].value("custom_categories", Json::array()))
      if (c.value("name", "") == "Boxes") return true;
    return false;
  })) << saved()["settings"].dump();
  close();
  // Searched for in the text of all the settings, so the test does not depend on the key the
  // folder is saved under.
  EXPECT_NE(saved()["settings"].dump().find(picked.string()), std::string::npos)
      << saved()["settings"].dump();
}

TEST_F(ListQuestions, DeletingAQueueAboveTheShownOneKeepsShowingIt) {
  const Json schedule{{"start_on_startup", false},
                      {"start_at", nullptr},
                      {"days", Json::array({true, true, true, true, true, true, true})},
                      {"stop_at", nullptr},
                      {"retries", nullptr},
                      {"once", nullptr},
                      {"open_when_done", nullptr},
                      {"hang_up", false},
                      {"exit_when_done", false},
                      {"turn_off", nullptr},
                      {"force_close", false},
                      {"wake", false}};
  Json queues = Json::array();
  // The order gives the indexes the view refers to: the main queue is 0, Two is 2, Three is 3 and
  // Four is 4.
  for (const char* name : {"Main download queue", "Synchronization queue", "Two", "Three", "Four"})
    queues.push_back({{"name", name},
                      {"files_at_once", 1},
                      {"items", Json::array()},
                      {"sync", false},
                      {"schedule", schedule}});
  start_focused(
      Json{{"view", {{"Queue", 4}}}, {"branches", Json::array({false, false, false, true})}},
      Json::array(), Json{{"queues", queues}});
  const auto selected = [&](const std::string& name) {
    return dump_of(kTitle, [&](const Json& w) {
      const Json* n = GuiSession::node(w, tree_item(name));
      return n && (*n)["selected"] == true;
    });
  };
  ASSERT_TRUE(selected("Four")) << seen();

  ASSERT_TRUE(menu_of(tree_item("Two"), "Delete")) << seen();
  ASSERT_FALSE(focused_window("Delete queue").empty()) << seen() << log();
  key("Return");
  ASSERT_TRUE(window_gone("Delete queue")) << seen();
  EXPECT_TRUE(dump_of(kTitle, [](const Json& w) { return !GuiSession::node(w, tree_item("Two")); }))
      << seen();
  // A view that kept its old index would point past the end now, so the row has to be followed by
  // what it stands for.
  EXPECT_TRUE(selected("Four")) << seen();
  ASSERT_TRUE(saved_fits([](const Json& l) { return l["queues"].size() == 4; })) << seen();
  close();
  // Removing index 2 moves Three from 3 to 2 and Four from 4 to 3, so the saved view must have
  // gone down by one.
  EXPECT_EQ(saved()["settings"]["view"], Json({{"Queue", 3}}));
}

TEST_F(ListQuestions, DownloadingAgainDropsThePartAndStartsFromTheFirstByte) {
  jvr_test::HttpServer server;
  jvr_test::FileResource file;
  file.body = jvr_test::Body::pattern(64 * 1024);
  server.on_file("/p.bin", file);
  fs::create_directories(downloads());
  const fs::path dest = downloads() / "p.bin";
  // 1024 bytes match what `row_json` gives a stopped row as downloaded. They equal the start of
  // the server's file, so a resumed download would end with the same content; only the requests
  // can tell the two apart.
  std::ofstream(dest.string() + ".jvr.part") << jvr_test::pattern_bytes(0, 1024);
  std::ofstream(dest.string() + ".jvr.json") << "{}";
  start_focused(Json{{"show_progress", false}},
                Json::array({row_json(1, server.url("/p.bin"), dest, "Stopped")}));
  ASSERT_TRUE(redownload("p.bin")) << seen() << log();
  ASSERT_TRUE(saved_fits([](const Json& l) {
    return l["items"].size() == 1 && l["items"][0].value("status", "") == "Complete";
  })) << seen()
      << log();
  close();
  const Json row = saved()["items"][0];
  EXPECT_NE(row["log"].dump().find("Downloading again from the start"), std::string::npos)
      << row["log"].dump();
  // Going on from the part would ask for a range, so no request may carry that header.
  for (const auto& r : server.requests())
    EXPECT_FALSE(r.headers.get("Range").has_value()) << r.target;
  EXPECT_EQ(fs::file_size(dest), 64u * 1024);
}

TEST_F(ListQuestions, DownloadingAFinishedFileAgainReplacesItUnderItsOwnName) {
  constexpr std::uint64_t kSize = 300 * 1024;
  jvr_test::HttpServer server;
  jvr_test::FileResource file;
  file.body = jvr_test::Body::pattern(kSize);
  server.on_file("/big.bin", file);
  fs::create_directories(downloads());
  const fs::path dest = downloads() / "big.bin";
  // The old file has the same size as the new one, 307200 bytes, but other content, so only
  // comparing the bytes shows that it was replaced.
  std::ofstream(dest, std::ios::binary) << std::string(kSize, 'o');
  Json row = row_json(1, server.url("/big.bin"), dest, "Complete");
  // `row_json` writes 4096 for both; the row has to agree with the file on disk to pass for a
  // finished download.
  row["size"] = kSize;
  row["downloaded"] = kSize;
  start_focused(Json{{"show_progress", false}}, Json::array({row}));
  ASSERT_TRUE(redownload("big.bin")) << seen() << log();
  // The row is Complete under this name from the start, so those checks alone would pass before
  // anything happened. The line in its log is what shows that the new download has finished.
  ASSERT_TRUE(saved_fits([](const Json& l) {
    return l["items"].size() == 1 && l["items"][0].value("status", "") == "Complete" &&
           l["items"][0].value("file_name", "") == "big.bin" &&
           l["items"][0]["log"].dump().find("Replaced the earlier file") != std::string::npos;
  })) << seen()
      << log();
  close();
  EXPECT_EQ(saved()["items"][0].value("dest", ""), dest.string());
  EXPECT_EQ(read_or_empty(dest), jvr_test::pattern_bytes(0, kSize));
  // The folder must hold this one file: no numbered copy, no part and no state file may be left
  // beside it.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(downloads()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"big.bin"});
}

}  // namespace
