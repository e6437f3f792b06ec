// The batch window, the batch from the clipboard, Verify checksum and the Help menu's windows
// in the real program under Xvfb and openbox, with xclip for the clipboard and an `xdg-open`
// on PATH that logs what it is asked to open.
#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <map>

#include "../feed_server.hpp"
#include "jvr_engine/verify/digest.hpp"
#include "jvr_platform/makers_site.hpp"
#include "jvr_test/ports.hpp"
#include "program_fixture.hpp"

namespace {

using namespace program_test;

// The helpers look windows up by these titles, so they must agree to the letter with what the
// program shows.
const std::string kBatch = "Batch download";
const std::string kVerify = "Verify checksum";
const std::string kAbout = "About Skerry Download Manager";
const std::string kShortcuts = "Keyboard shortcuts";
const std::string kFriend = "Tell a friend";

// Runs the program with a scripted xdg-open and reads its windows from the session's dump, in
// which a window is a tree of nodes with a role, label, value and rectangle. The VerifyChecksum
// and Updates suites derive from this class to use the same helpers.
class BatchAndHelp : public ProgramTest {
 protected:
  fs::path opened_log() const { return home_ / "xdg-open.log"; }
  // An `xdg-open` that logs its argument, and fails while the file "fail" is there.
  void shim() {
    const fs::path bin = home_ / "bin";
    fs::create_directories(bin);
    // The script logs before it looks for the "fail" file, so a call that fails is in the log as
    // well.
    jvr_test::write_file(bin / "xdg-open", "#!/bin/sh\necho \"$*\" >> '" + opened_log().string() +
                                               "'\n[ -e '" + (home_ / "fail").string() +
                                               "' ] && exit 3\nexit 0\n");
    ::chmod((bin / "xdg-open").c_str(), 0755);
  }
  void start_shimmed(Json settings, Json rows = Json::array(),
                     const std::map<std::string, std::string>& more_env = {}) {
    // The script and the list file have to be in place before the program starts, because it meets
    // both from then on.
    shim();
    // These three are set over whatever the caller passed, so that no progress window, clipboard
    // watch or download starting by itself disturbs what a test looks at.
    settings["show_progress"] = false;
    settings["clipboard_autostart"] = false;
    settings["start_immediately"] = false;
    write_list(std::move(settings), std::move(rows));
    auto with = env();
    const char* path = std::getenv("PATH");
    // The script's folder goes first, so it is found before the computer's own xdg-open. getenv
    // gives null when PATH is unset, and a string can't be made from null, hence the usual folders
    // as a fallback.
    with["PATH"] = (home_ / "bin").string() + ":" + (path ? path : "/usr/bin:/bin");
    for (const auto& [name, value] : more_env)
      with[name] = value;
    program_ = session_->start(JVR_APP_PROGRAM, {}, with);
    // A failed ASSERT in a helper leaves only the helper: the test body goes on, and its own first
    // check of a window has to stop it.
    ASSERT_TRUE(log_has("first frame drawn, ")) << log();
    window_ = session_->find_window({"--onlyvisible", "--name", "^" + kTitle + "$"});
    ASSERT_FALSE(window_.empty());
  }
  // A second start of the program passes the name on to the one already running, so a window opens
  // without a way through the menus.
  void show(const std::string& name) { second_start_with({"/show", name}); }
  // The script appends, so this is everything opened since the test began; a check must look for
  // something that no earlier step has opened.
  std::string opened() const { return read_or_empty(opened_log()); }

  // Compares whole texts, never parts. Labels and typed values are separate fields of a node, so
  // both are looked at; a test that needs only a part of a label searches for it itself.
  static bool shows(const Json& w, const std::string& text) {
    return GuiSession::node(w, [&](const Json& n) {
             return n["label"] == text || n["value"] == text;
           }) != nullptr;
  }
  // What the window shows, for a failure's message.
  std::string seen(const std::string& title) {
    std::string out;
    // The callback accepts the very first dump, so this takes the window as it is now and doesn't
    // wait for a state.
    session_->wait_dump([&](const Json& d) {
      if (const Json* w = GuiSession::window(d, title)) {
        out = "tooltip " + w->value("tooltip", Json()).dump();
        GuiSession::node(*w, [&](const Json& n) {
          out += " [" + n.value("role", "") + " " + n["label"].dump() + " " + n["value"].dump() +
                 (n["focused"] == true ? " focused" : "") + "]";
          // Answering false makes the search go on to the next node, which turns it into a walk
          // over the whole window.
          return false;
        });
      }
      return true;
    });
    return out;
  }
  bool waits_for(const std::string& title, const std::string& text) {
    return dump_of(title, [&](const Json& w) { return shows(w, text); }).has_value();
  }
  // Clicks the field showing `from` and types `to` over its text.
  bool type_over(const std::string& title, const std::string& from, const std::string& to) {
    const std::string id = focused_window(title);
    if (id.empty()) return false;
    // False means that the window or the field was not there. True says only that the keys were
    // sent; retype is the one that checks what arrived.
    if (!click_node(title, id,
                    [&](const Json& n) { return n["role"] == "text input" && n["value"] == from; }))
      return false;
    // Selecting the whole text first makes the typed text replace it instead of adding to it.
    key("ctrl+a");
    session_->tool("xdotool", {"type", "--delay", "30", to});
    return true;
  }
  // Types over the field showing `from` until it shows `to`; a lost click is clicked again.
  bool retype(const std::string& title, const std::string& from, const std::string& to) {
    // Each try finds the field by its old text, so `from` must be a text that no other input of
    // the window shows at that moment, or the click may go to the wrong box.
    for (int attempt = 0; attempt < 4; ++attempt) {
      if (!type_over(title, from, to)) continue;
      if (dump_of(title, [&](const Json& w) {
            return GuiSession::node(w, [&](const Json& n) {
                     return n["role"] == "text input" && n["value"] == to;
                   }) != nullptr;
          }))
        return true;
    }
    return false;
  }
  // The whole label has to match: version 1.0.10 and then seven hex digits in brackets, so a new
  // version number must be entered here too. The pointer leads into the dump passed in and is good
  // only as long as that dump.
  static const Json* version_line(const Json& w) {
    return GuiSession::node(w, [](const Json& n) {
      return n["label"].is_string() &&
             std::regex_match(n["label"].get<std::string>(),
                              std::regex("Version 1\\.0\\.10 \\([0-9a-f]{7}\\)"));
    });
  }
  const Json* button(const Json& w, const std::string& label) {
    return GuiSession::node(
        w, [&](const Json& n) { return n["label"] == label && n["role"] == "button"; });
  }
  // Hovers the button until the window's tooltip reads `reason`.
  bool hover_says(const std::string& title, const std::string& label, const std::string& reason) {
    const std::string id = focused_window(title);
    const auto d = dump_of(title, [&](const Json& w) { return button(w, label) != nullptr; });
    if (!d) return false;
    // The rectangle is left, top, right and bottom, so the middle is the mean of the first and
    // third numbers and of the second and fourth: edges at 100 and 180 give 140.
    const Json& r = (*button(*GuiSession::window(*d, title), label))["rect"];
    const int x = int((r[0].get<float>() + r[2].get<float>()) / 2);
    const int y = int((r[1].get<float>() + r[3].get<float>()) / 2);
    for (int attempt = 0; attempt < 3; ++attempt) {
      // Each try goes one pixel further, because a pointer moved to where it already is causes no
      // motion and so could not bring up a tooltip.
      session_->tool("xdotool",
                     {"mousemove", "--window", id, std::to_string(x + attempt), std::to_string(y)});
      if (dump_of(title, [&](const Json& w) {
            const Json* b = button(w, label);
            // The button must be disabled as well: the right words over a button that still works
            // would not do.
            return b && (*b)["enabled"] == false && w.value("tooltip", Json()) == reason;
          }))
        return true;
    }
    return false;
  }
  // A complete row of a real file in the downloads folder.
  Json complete_row(const std::string& name, const std::string& status) {
    // Size and progress follow the status: 4096 of 4096 bytes for Complete, otherwise 0. The files
    // the checksum tests write have the same length. The id is fixed at 1, so a list can hold only
    // one such row.
    return Json{{"id", 1},
                {"url", "http://127.0.0.1:9/" + name},
                {"file_name", name},
                {"dest", (downloads() / name).string()},
                {"size", 4096},
                {"downloaded", status == "Complete" ? 4096 : 0},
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
  std::unique_ptr<jvr_test::Child> hold_clipboard(const std::string& text) {
    // Under X11 the text of the clipboard stays with the program that owns it, so xclip has to
    // keep running. The caller must hold on to the returned child for as long as the text is
    // needed.
    auto xclip = std::make_unique<jvr_test::Child>(
        jvr_test::find_tool("xclip"),
        std::vector<std::string>{"-quiet", "-selection", "clipboard", "-i"},
        jvr_test::Child::Options{.env = {{"DISPLAY", session_->display()}}});
    xclip->write_input(text);
    // xclip reads its input to the end before it offers the text, so the input has to be closed.
    xclip->close_input();
    // Taking over the clipboard takes a moment, and the program must not read it before, so this
    // waits until the text can be read back.
    EXPECT_TRUE(jvr_test::until([&] { return clipboard() == text; }))
        << "xclip never held " << text;
    return xclip;
  }
  std::string clipboard() { return session_->tool("xclip", {"-selection", "clipboard", "-o"}); }
};

TEST_F(BatchAndHelp, TheBatchWindowPreviewsTheRangeAndAddsOneGroupPutOff) {
  // With the queue panel off for batches, Return is expected to add the files with no further
  // window in between.
  start_shimmed(Json{{"queue_panel_batch", false}});
  show("batch");
  const std::string id = focused_window(kBatch);
  ASSERT_FALSE(id.empty()) << log();
  const Geometry g = geometry(id);
  EXPECT_EQ(g.width, 474);
  EXPECT_EQ(g.height, 387);

  // The address box has the keyboard first.
  session_->tool("xdotool", {"type", "--delay", "30", "http://127.0.0.1:9/a*.bin"});
  ASSERT_TRUE(waits_for(kBatch, "http://127.0.0.1:9/a*.bin")) << seen(kBatch);
  // To becomes 11, From becomes 8 and the number of digits becomes 2. From 8 to 11 makes 4 files,
  // and two digits turn 8 into a08.bin while 11 stays as it is.
  ASSERT_TRUE(retype(kBatch, "10", "11")) << seen(kBatch);
  ASSERT_TRUE(retype(kBatch, "0", "8")) << seen(kBatch);
  ASSERT_TRUE(retype(kBatch, "1", "2")) << seen(kBatch);
  ASSERT_TRUE(dump_of(kBatch, [](const Json& w) {
    return shows(w, "a08.bin") && shows(w, "a09.bin") && shows(w, "a11.bin") && shows(w, "4 files");
  })) << seen(kBatch);

  // Called for its effect: the window must have the keyboard before the key is sent.
  focused_window(kBatch);
  key("Return");
  ASSERT_TRUE(window_gone(kBatch));
  Json rows;
  // The rows reach the saved list some time after the window has closed, so it is read again until
  // all four are in it.
  ASSERT_TRUE(jvr_test::until([&] {
    rows = items();
    return rows.size() == 4;
  })) << rows.dump()
      << log();
  const Json list = Json::parse(read_or_empty(data() / "downloads.json"));
  std::vector<std::uint64_t> ids;
  for (const Json& r : rows) {
    ids.push_back(r["id"]);
    EXPECT_EQ(r["status"], "Queued") << r.dump();
    // Each row is compared with the first one. The next check is needed as well, because four rows
    // without a group would be equal too.
    EXPECT_EQ(r["group"], rows[0]["group"]);
    EXPECT_FALSE(r["group"].is_null());
    ASSERT_FALSE(r["log"].empty());
    EXPECT_TRUE(r["log"][0][1].get<std::string>().starts_with("Added by batch download"))
        << r["log"].dump();
  }
  // The queue holds these four and nothing else, in the same order as the rows.
  EXPECT_EQ(list["queues"][0]["items"], Json(ids));
  EXPECT_EQ(rows[3]["file_name"], "a11.bin");
  close();
}

TEST_F(BatchAndHelp, BatchErrorsDisableOkWithTheReasonAndTheWindowGoesOn) {
  start_shimmed(Json::object());
  show("batch");
  ASSERT_FALSE(focused_window(kBatch).empty()) << log();
  session_->tool("xdotool", {"type", "--delay", "30", "http://127.0.0.1:9/p*.bin"});
  ASSERT_TRUE(waits_for(kBatch, "http://127.0.0.1:9/p*.bin")) << seen(kBatch);
  // The typed number is far past the range: the window refuses it and stays live.
  // The box keeps as many digits as its largest number has.
  ASSERT_TRUE(type_over(kBatch, "10", "18446744073709551615")) << seen(kBatch);
  // The wait is for the reason on OK and not for the typed number, which the box never shows in
  // full. That is also why the line above uses type_over: retype would wait for the whole text.
  EXPECT_TRUE(hover_says(kBatch, "OK", "That is more than 100,000 files: make the range smaller"))
      << seen(kBatch);

  const std::string id = focused_window(kBatch);
  ASSERT_TRUE(click_node(kBatch, id, [](const Json& n) { return n["label"] == "Letters"; }));
  ASSERT_TRUE(waits_for(kBatch, "z")) << seen(kBatch);
  // From and To are to change places. A field is found by its text, so From goes by way of "q":
  // turning "a" straight into "z" would leave two boxes with "z" and no telling which one is meant
  // next.
  ASSERT_TRUE(retype(kBatch, "a", "q")) << seen(kBatch);
  ASSERT_TRUE(retype(kBatch, "z", "a")) << seen(kBatch);
  ASSERT_TRUE(retype(kBatch, "q", "z")) << seen(kBatch);
  EXPECT_TRUE(hover_says(kBatch, "OK", "From must come before To")) << seen(kBatch);

  ASSERT_TRUE(retype(kBatch, "http://127.0.0.1:9/p*.bin", "http://127.0.0.1:9/*p*.bin"))
      << seen(kBatch);
  // The letters still run from z to a, yet the reason given is now the second *, so a fault in the
  // address is told before one in the range.
  EXPECT_TRUE(hover_says(kBatch, "OK", "Use one * only")) << seen(kBatch);
  focused_window(kBatch);
  key("Escape");
  EXPECT_TRUE(window_gone(kBatch));
  EXPECT_TRUE(items().empty());
  close();
}

TEST_F(BatchAndHelp, TheClipboardOpensTheBatchTheGrabberOrTellsWhyNot) {
  start_shimmed(Json::object());
  {
    // Each block keeps its own xclip, which ends with the block, so the next text has a new owner.
    auto held = hold_clipboard("http://127.0.0.1/photos/img007.jpg");
    show("batch-clipboard");
    // The digits at the end of the name become the *: 007 gives a width of 3 and the number 7.
    const auto d = dump_of(kBatch, [](const Json& w) {
      return shows(w, "http://127.0.0.1/photos/img*.jpg") && shows(w, "3") &&
             GuiSession::node(
                 w, [](const Json& n) { return n["value"] == "7" && n["focused"] == true; });
    });
    ASSERT_TRUE(d) << seen(kBatch) << log();
    // From and To both read 7; the keyboard is in the one to the right.
    std::vector<float> sevens;
    const Json* focused = nullptr;
    // Walks all nodes by answering false each time, noting the left edge of each box that reads 7.
    // The pointer to the focused one leads into d, which lives to the end of the block.
    GuiSession::node(*GuiSession::window(*d, kBatch), [&](const Json& n) {
      if (n["value"] == "7") {
        sevens.push_back(n["rect"][0].get<float>());
        if (n["focused"] == true) focused = &n;
      }
      return false;
    });
    ASSERT_EQ(sevens.size(), 2u);
    ASSERT_NE(focused, nullptr);
    // The larger left edge belongs to the box further right.
    EXPECT_EQ((*focused)["rect"][0].get<float>(), std::max(sevens[0], sevens[1]));
    focused_window(kBatch);
    key("Escape");
    ASSERT_TRUE(window_gone(kBatch));
  }
  {
    auto held =
        hold_clipboard("http://127.0.0.1/a.bin\nhttp://127.0.0.1/b.bin\nhttp://127.0.0.1/c.bin\n");
    show("batch-clipboard");
    // The links go to the link grabber.
    EXPECT_TRUE(log_has("add batch download from clipboard: 3 links")) << log();
    ASSERT_TRUE(dump_of("Link grabber", [](const Json& w) {
      return labelled(w, "Source: Clipboard") && labelled(w, "3 of 3 selected");
    })) << seen("Link grabber");
    // The grabber has to be gone before the next block, so that the next message comes to a
    // program with no links waiting.
    session_->act({{"window", "Link grabber"}, {"label", "Cancel"}, {"action", "click"}});
    ASSERT_TRUE(window_gone("Link grabber")) << seen("Link grabber");
  }
  {
    auto held = hold_clipboard("");
    show("batch-clipboard");
    // Looks for the sentence inside the label, as the label may hold more than that.
    EXPECT_TRUE(dump_of("Add batch download from clipboard", [](const Json& w) {
      return GuiSession::node(w, [](const Json& n) {
               return n["label"].is_string() &&
                      n["label"].get<std::string>().find(
                          "The clipboard holds no text. Copy some links, or a text with links in "
                          "it, and try again.") != std::string::npos;
             }) != nullptr;
    })) << seen("Add batch download from clipboard");
    EXPECT_TRUE(log_has("add batch download from clipboard: nothing to download"));
  }
  close();
}

}  // namespace

namespace {

using namespace program_test;

std::string sha256_of(const fs::path& file) {
  std::atomic<std::uint64_t> counted{0};
  // The function wants a counter for the bytes it has read; nobody watches it here.
  const auto hash =
      jvr_engine::verify::digest_counted(file, jvr_engine::verify::Algo::Sha256, counted);
  std::string hex = hash ? hash->display() : std::string();
  // The text has the algorithm's name, a colon and the digits, so this keeps what follows the
  // colon. After a failed read the text is empty: find gives npos, adding 1 wraps it to 0, and the
  // result is an empty string, which the size check in the first test catches.
  return hex.substr(hex.find(':') + 1);
}

// Adds nothing of its own: the name alone makes these tests a suite that can be picked out and run
// by itself.
class VerifyChecksum : public BatchAndHelp {};

TEST_F(VerifyChecksum, MatchesKeepsTheChecksumAndTellsAMismatchWithTheFilesOwn) {
  fs::create_directories(downloads());
  jvr_test::write_file(downloads() / "ok.bin", std::string(4096, 'x'));
  // The digest is worked out from the file just written, so the content can change without a
  // constant to follow it.
  const std::string digest = sha256_of(downloads() / "ok.bin");
  ASSERT_EQ(digest.size(), 64u);
  start_shimmed(Json::object(), Json::array({complete_row("ok.bin", "Complete")}));
  show("checksum");
  std::string id = focused_window(kVerify);
  ASSERT_FALSE(id.empty()) << log();
  EXPECT_EQ(geometry(id).height, 118);
  session_->tool("xdotool", {"type", "--delay", "10", digest});
  // The digest is typed without a prefix, so the window has to tell the algorithm by the 64
  // digits.
  ASSERT_TRUE(waits_for(kVerify, "SHA-256 checksum")) << seen(kVerify);
  key("Return");
  ASSERT_TRUE(waits_for(kVerify, "The file matches (SHA-256)")) << seen(kVerify);
  key("Escape");
  ASSERT_TRUE(window_gone(kVerify));
  // The row was written with a null checksum, so an object in its place shows that the new one has
  // been saved.
  const Json kept = saved_row("ok.bin", [](const Json& r) { return r["checksum"].is_object(); });
  ASSERT_FALSE(kept.is_null()) << items().dump();
  EXPECT_EQ(kept["checksum"], (Json{{"algo", "Sha256"}, {"value", digest}}));
  EXPECT_EQ(kept["log"].back()[1], "Expected checksum set (SHA-256)");

  // Again: the box starts with the kept checksum; a wrong one shows the file's own.
  show("checksum");
  ASSERT_TRUE(waits_for(kVerify, "sha256:" + digest)) << seen(kVerify);
  // This has the length of a SHA-256, so it is read as a checksum and leads to a mismatch, not to
  // the message about text that can't be read.
  const std::string wrong(64, '0');
  ASSERT_TRUE(retype(kVerify, "sha256:" + digest, wrong)) << seen(kVerify);
  focused_window(kVerify);
  key("Return");
  ASSERT_TRUE(waits_for(kVerify, "The file does NOT match (SHA-256)")) << seen(kVerify);
  ASSERT_TRUE(waits_for(kVerify, "sha256:" + digest)) << seen(kVerify);
  id = focused_window(kVerify);
  // The file's own checksum, 71 characters, is too long for one line of its box: the box
  // takes a line more rather than cutting it, and the window grows by as much.
  const auto own = dump_of(kVerify, [&](const Json& w) {
    // The file's own checksum is found under its label, while the box for typing carries its text
    // as a value, so the two text inputs are not mixed up.
    return GuiSession::node(w, [&](const Json& n) {
      return n["role"] == "text input" && n["label"] == "sha256:" + digest;
    });
  });
  ASSERT_TRUE(own) << seen(kVerify);
  const Json& box = (*GuiSession::node(*GuiSession::window(*own, kVerify), [&](const Json& n) {
    return n["role"] == "text input" && n["label"] == "sha256:" + digest;
  }))["rect"];
  // The edges are fractions and the window's height is a whole number of pixels, so the height of
  // the box is rounded before the two are compared.
  const int box_height = int(std::lround(box[3].get<float>() - box[1].get<float>()));
  // A box of one line is 23 high and a further line adds 13, so two lines need at least 36.
  EXPECT_GE(box_height, 23 + 13) << "the checksum is cut to one line";
  // The window grows by what the box has gained over 23: a box 36 high makes it 148 + 36 - 23 =
  // 161. The new size may come a moment after the text, hence the wait.
  EXPECT_TRUE(jvr_test::until([&] { return geometry(id).height == 148 + box_height - 23; }))
      << geometry(id).height;
  // An edit makes the old result describe nothing.
  ASSERT_TRUE(retype(kVerify, wrong, wrong.substr(1) + "1")) << seen(kVerify);
  // Dropping the first digit and adding a 1 at the end keeps 64 digits. The text is still a
  // SHA-256, so the only thing that has to go is the old result.
  EXPECT_TRUE(dump_of(kVerify, [&](const Json& w) {
    return shows(w, "SHA-256 checksum") && !shows(w, "sha256:" + digest);
  })) << seen(kVerify);
  ASSERT_TRUE(retype(kVerify, wrong.substr(1) + "1", "xyz")) << seen(kVerify);
  ASSERT_TRUE(waits_for(kVerify, "Not a checksum this can read")) << seen(kVerify);
  // With nothing readable in the box the button is disabled, and its tooltip says what to paste.
  EXPECT_TRUE(hover_says(kVerify, "Verify", "Paste the checksum the download's page gives"))
      << seen(kVerify);
  close();
}

TEST_F(VerifyChecksum, ClosingWhileCheckingKeepsTheChecksumAndTellsTheResultLater) {
  fs::create_directories(downloads());
  const std::string content(4096, 'y');
  // The digest comes from an ordinary file with the same bytes, because bytes read from the pipe
  // are gone and would be missing from the check itself.
  jvr_test::write_file(home_ / "same.bin", content);
  const std::string digest = sha256_of(home_ / "same.bin");
  // The file is a pipe that gives its bytes only after the window closed.
  ASSERT_EQ(::mkfifo((downloads() / "slow.bin").c_str(), 0644), 0);
  start_shimmed(Json::object(), Json::array({complete_row("slow.bin", "Complete")}));
  show("checksum");
  ASSERT_FALSE(focused_window(kVerify).empty()) << log();
  session_->tool("xdotool", {"type", "--delay", "10", digest});
  ASSERT_TRUE(waits_for(kVerify, "SHA-256 checksum")) << seen(kVerify);
  key("Return");
  // Opening a pipe for reading waits for someone who writes to it, so the check stays at this
  // point for as long as the test needs.
  ASSERT_TRUE(waits_for(kVerify, "Checking...")) << seen(kVerify);
  key("Escape");
  ASSERT_TRUE(window_gone(kVerify));
  // The pipe has given nothing yet, so the checksum must have been kept without waiting for the
  // result.
  const Json kept = saved_row("slow.bin", [](const Json& r) { return r["checksum"].is_object(); });
  ASSERT_FALSE(kept.is_null()) << items().dump();
  EXPECT_EQ(kept["checksum"]["value"], digest);

  {
    // Opening the pipe lets the waiting reader go on, and closing it at the end of this block
    // gives the reader the end of the file. Without the block the check would never finish.
    std::ofstream pipe(downloads() / "slow.bin", std::ios::binary);
    pipe << content;
  }
  // The result comes up under the same title as the closed window. Something stands before the
  // colon, so only the part after it is looked for.
  EXPECT_TRUE(dump_of(kVerify, [](const Json& w) {
    return GuiSession::node(w, [](const Json& n) {
             return n["label"].is_string() &&
                    n["label"].get<std::string>().find(
                        ": the file matches its checksum (SHA-256)") != std::string::npos;
           }) != nullptr;
  })) << seen(kVerify);
  close();
}

TEST_F(VerifyChecksum, AnUnfinishedDownloadKeepsTheChecksumForLater) {
  start_shimmed(Json::object(), Json::array({complete_row("later.bin", "Stopped")}));
  show("checksum");
  ASSERT_FALSE(focused_window(kVerify).empty()) << log();
  // The letter a is a hex digit, so 64 of them read as a SHA-256. No file is compared with it in
  // this test.
  const std::string digest(64, 'a');
  session_->tool("xdotool", {"type", "--delay", "10", digest});
  ASSERT_TRUE(dump_of(kVerify, [](const Json& w) {
    return shows(w, "SHA-256: checked when the download finishes") &&
           GuiSession::node(w, [](const Json& n) { return n["label"] == "Cancel"; });
  })) << seen(kVerify);
  // For an unfinished row Return keeps the checksum and closes the window at once, with no check
  // in between.
  key("Return");
  ASSERT_TRUE(window_gone(kVerify));
  const Json kept = saved_row("later.bin", [](const Json& r) { return r["checksum"].is_object(); });
  ASSERT_FALSE(kept.is_null()) << items().dump();
  EXPECT_EQ(kept["checksum"]["value"], digest);
  close();
}

TEST_F(BatchAndHelp, AboutShortcutsAndTellAFriend) {
  start_shimmed(Json::object());
  show("about");
  ASSERT_FALSE(focused_window(kAbout).empty()) << log();
  // The dump is kept, because the links below are looked up in it and not in a new one.
  const auto about = dump_of(kAbout, [](const Json& w) { return version_line(w) != nullptr; });
  ASSERT_TRUE(about) << seen(kAbout);
  for (const char* link :
       {"Home page", "Source code", "Licenses and credits", "Support Skerry Download Manager"})
    EXPECT_TRUE(shows(*GuiSession::window(*about, kAbout), link)) << link;
  const std::string about_id = focused_window(kAbout);
  // Only a build with a site has a page to open.
  if (const auto site = jvr_platform::makers_site()) {
    // The click is repeated until the page shows up in the log, as a single one can get lost. A
    // page opened twice does no harm: only its presence is checked.
    ASSERT_TRUE(jvr_test::until([&] {
      click_node(kAbout, about_id, [](const Json& n) { return n["label"] == "Source code"; });
      return opened().find(*site + "/licenses.html") != std::string::npos;
    })) << opened();
  }
  focused_window(kAbout);
  key("Return");
  EXPECT_TRUE(window_gone(kAbout));

  show("shortcuts");
  ASSERT_FALSE(focused_window(kShortcuts).empty()) << log();
  EXPECT_TRUE(dump_of(kShortcuts, [](const Json& w) {
    return shows(w, "Ctrl+N") && shows(w, "Add a download (Add URL)") && shows(w, "Ctrl+0") &&
           shows(w, "Everything at its normal size (100%)");
  })) << seen(kShortcuts);
  key("Escape");
  EXPECT_TRUE(window_gone(kShortcuts));

  show("tell-a-friend");
  ASSERT_FALSE(focused_window(kFriend).empty()) << log();
  key("Return");
  ASSERT_TRUE(waits_for(kFriend, "Copied to the clipboard.")) << seen(kFriend);
  // The makers' site is named only by a build with one.
  const auto site = jvr_platform::makers_site();
  // The site follows after one blank, and without a site the text ends at the full stop, so the
  // comparison is exact for both kinds of build.
  const std::string message =
      "I download with Skerry Download Manager: fast, free, and it looks like the download "
      "manager you already know." +
      (site ? " " + *site : std::string());
  EXPECT_TRUE(jvr_test::until([&] { return clipboard() == message; })) << clipboard();
  const std::string friend_id = focused_window(kFriend);
  // Waits for the scheme first. The full text is compared after that, so a wrong encoding is told
  // apart from a click that did nothing.
  ASSERT_TRUE(jvr_test::until([&] {
    click_node(kFriend, friend_id, [](const Json& n) { return n["label"] == "Email"; });
    return opened().find("mailto:") != std::string::npos;
  })) << opened();
  EXPECT_TRUE(jvr_test::until([&] {
    return opened().find(
               "mailto:?subject=Skerry%20Download%20Manager&body=I%20download%20with%"
               "20Skerry%20Download%20Manager%3A%20fast") != std::string::npos;
  })) << opened();
  // Blanks have to be written as %20: in a mailto address a plus is a plain plus sign and would
  // appear in the mail as one.
  EXPECT_EQ(opened().find('+'), std::string::npos) << opened();
  // From here on the script reports failure, so the next click on Email has to fall back to the
  // message about copying.
  jvr_test::write_file(home_ / "fail", "");
  ASSERT_TRUE(jvr_test::until([&] {
    click_node(kFriend, friend_id, [](const Json& n) { return n["label"] == "Email"; });
    return dump_of(kFriend,
                   [](const Json& w) {
                     return shows(w, "No mail app: the message is copied, paste it in your mail.");
                   })
        .has_value();
  })) << seen(kFriend);
  close();
}

TEST_F(BatchAndHelp, AboutInARightToLeftLanguageIsMirrored) {
  // A test build lays the windows out right to left while no such catalog ships.
  start_shimmed(Json{{"language", "ar"}}, Json::array(), {{"JVR_TEST_MIRROR", "1"}});
  show("about");
  ASSERT_FALSE(focused_window(kAbout).empty()) << log();
  // OK, at the right edge left to right, sits at the left edge.
  const auto d = dump_of(kAbout, [&](const Json& w) {
    // The return value is true only when all parts are there at once: the button at the left, the
    // credits link and the version line, which the code below dereferences.
    const Json* ok = button(w, "OK");
    return ok && (*ok)["rect"][0].get<float>() < 40 && shows(w, "Licenses and credits") &&
           version_line(w);
  });
  ASSERT_TRUE(d) << seen(kAbout);
  // The version line names the commit built: it is painted over on both sides.
  const Json& r = (*version_line(*GuiSession::window(*d, kAbout)))["rect"];
  // Cuts the edges to whole pixels for the drawing command: 20.5, 40, 180 and 53 give "rectangle
  // 20,40 180,53".
  const auto whole = [&](int i) { return std::to_string(int(r[i].get<float>())); };
  const std::string box =
      "rectangle " + whole(0) + "," + whole(1) + " " + whole(2) + "," + whole(3);
  const fs::path shot = session_->dir() / "shot-About_Skerry_Download_Manager.png";
  const fs::path masked = home_ / "about-masked.png";
  ::testing::AssertionResult same = ::testing::AssertionFailure() << "no screenshot " << shot;
  jvr_test::until([&] {
    // The masked picture of the round before is removed first, so that a failed convert can't pass
    // off the old one as new.
    fs::remove(masked);
    session_->tool("convert", {shot.string(), "-fill", "#ff00ff", "-draw", box, masked.string()});
    if (!fs::exists(masked)) return false;
    // The screenshot may be older than the dump, so a mismatch only leads to another round. The
    // last result is kept outside the loop, and its reason is what the final check reports.
    same = jvr_test::matches_reference(masked, fs::path(APP_REFS) / "about-rtl.png", APP_KEEP);
    return bool(same);
  });
  EXPECT_TRUE(same);
  close();
}

}  // namespace

namespace {

using namespace program_test;

// Shares the script and the window helpers, but each test starts the program itself, because each
// needs an environment of its own.
class Updates : public BatchAndHelp {};

TEST_F(Updates, ABuildWithoutASiteSaysItHasNoUpdateFeed) {
  if (jvr_platform::makers_site()) GTEST_SKIP() << "this build has the makers' feed";
  const std::string kUpdates = "Check for updates";
  shim();
  write_list(Json{{"show_progress", false}, {"clipboard_autostart", false}});
  program_ = session_->start(JVR_APP_PROGRAM, {}, env());
  ASSERT_TRUE(log_has("first frame drawn, ")) << log();
  show("updates");
  ASSERT_TRUE(waits_for(kUpdates, "Updates could not be checked: this build has no update feed"))
      << seen(kUpdates);
  close();
}

TEST_F(Updates, ALongErrorWrapsInsideTheWindow) {
  const std::string kUpdates = "Check for updates";
  const std::string kFailed = "Updates could not be checked: ";
  shim();
  // With the check at the start turned off, the one the window makes is the only one, and its
  // error can't be mixed up with an earlier one.
  write_list(
      Json{{"show_progress", false}, {"clipboard_autostart", false}, {"update_check", false}});
  auto with = env();
  // Nothing listens there: the error tells of the refused connection, at more than a line.
  with["JVR_UPDATE_FEED"] =
      "https://127.0.0.1:" + std::to_string(jvr_test::free_loopback_port()) + "/update.json";
  program_ = session_->start(JVR_APP_PROGRAM, {}, with);
  ASSERT_TRUE(log_has("first frame drawn, ")) << log();
  show("updates");
  // Looks only at the start of the label, since the rest is the error's own text. The pointer
  // leads into the dump it was given.
  const auto error_of = [&](const Json& w) {
    return GuiSession::node(w, [&](const Json& n) {
      return n["label"].is_string() && n["label"].get<std::string>().starts_with(kFailed);
    });
  };
  const auto d = dump_of(kUpdates, [&](const Json& w) { return error_of(w) != nullptr; });
  ASSERT_TRUE(d) << seen(kUpdates);
  const std::string id = focused_window(kUpdates);
  ASSERT_FALSE(id.empty());
  const Json& text = *error_of(*GuiSession::window(*d, kUpdates));
  const std::string said = text["label"].get<std::string>();
  const Json& r = text["rect"];
  const Geometry g = geometry(id);
  // Puts the error's text into each failure below, as whether it wraps depends on its length.
  SCOPED_TRACE(said);
  // A line that didn't wrap would run past the right edge, so the text's rectangle has to lie
  // between 0 and the window's width.
  EXPECT_GE(r[0].get<float>(), 0.f);
  EXPECT_LE(r[2].get<float>(), float(g.width));
  // A line is 13 high, so anything under 26 means that the text stands on a single line.
  EXPECT_GE(r[3].get<float>() - r[1].get<float>(), 2 * 13.f) << "one line";
  // Above the buttons' row: the window grows when the lines need it.
  EXPECT_LE(r[3].get<float>(), float(g.height - 32));
  // Nothing is drawn in the window's right margin along the text.
  const fs::path shot = session_->dir() / "shot-Check_for_updates.png";
  // The crop is width x height + left + top. It takes the last 10 pixels of the window along the
  // height of the text: with a width of 440 it begins at 430.
  const std::string strip = "10x" + std::to_string(int(r[3].get<float>() - r[1].get<float>())) +
                            "+" + std::to_string(g.width - 10) + "+" +
                            std::to_string(int(r[1].get<float>()));
  std::string colours;
  EXPECT_TRUE(jvr_test::until([&] {
    // %k gives the number of different colours in the strip, so 1 means bare background, while any
    // piece of a letter would add more. The round repeats because the screenshot can lag behind
    // the dump.
    colours = session_->tool("convert",
                             {shot.string(), "-crop", strip, "+repage", "-format", "%k", "info:"});
    return colours == "1";
  })) << colours
      << " colours in " << strip;
  close();
}

TEST_F(Updates, RetryAfterAFailedCheckThenTheOfferOpensTheReleasePage) {
  const std::string kUpdates = "Check for updates";
  feed_server::FeedServer feed;
  ASSERT_TRUE(feed.up());
  shim();
  // The setting starts out off, so the tick further down has something to change, and no check at
  // the start comes before the window's own.
  Json settings{{"show_progress", false}, {"clipboard_autostart", false}, {"update_check", false}};
  write_list(settings);
  auto with = env();
  const char* path = std::getenv("PATH");
  with["PATH"] = (home_ / "bin").string() + ":" + (path ? path : "/usr/bin:/bin");
  with["JVR_UPDATE_FEED"] = feed.url("/update.json");
  // The feed's certificate is signed by an authority made for the test, so the program has to be
  // told where to find it; otherwise the connection would fail before any answer.
  with["SSL_CERT_FILE"] = feed.ca().string();
  program_ = session_->start(JVR_APP_PROGRAM, {}, with);
  ASSERT_TRUE(log_has("first frame drawn, ")) << log();

  // No feed yet: the server answers 404.
  show("updates");
  ASSERT_TRUE(
      waits_for(kUpdates, "Updates could not be checked: the update feed is missing on the server"))
      << seen(kUpdates);
  std::string id = focused_window(kUpdates);
  EXPECT_EQ(geometry(id).width, 440);
  EXPECT_EQ(geometry(id).height, 96);

  const std::string page = feed.url("/release.html");
  // The feed is filled only after the first check has failed, which gives Retry something new to
  // find. 9.0.0 is above the program's 1.0.10, so it counts as an offer, and only the day of the
  // date is shown.
  feed.put("/update.json", Json{{"version", "9.0.0"},
                                {"date", "2026-11-16T10:00:00Z"},
                                {"page", page},
                                {"notes_text", "- Faster starts"}}
                               .dump());
  // Each round clicks Retry again if the button is still there, and then waits for the offer.
  ASSERT_TRUE(jvr_test::until([&] {
    click_node(kUpdates, focused_window(kUpdates),
               [](const Json& n) { return n["label"] == "Retry"; });
    return dump_of(kUpdates,
                   [](const Json& w) {
                     return shows(
                         w, "Skerry Download Manager 9.0.0 is available (released 2026-11-16).");
                   })
        .has_value();
  })) << seen(kUpdates);
  id = focused_window(kUpdates);
  // The window grows from 96 to 250 to make room for the notes and the box; this may come a moment
  // after the text, so it is waited for.
  EXPECT_TRUE(jvr_test::until([&] { return geometry(id).height == 250; })) << geometry(id).height;

  // The box is the setting's copy; it is saved at once.
  ASSERT_TRUE(jvr_test::until([&] {
    click_node(kUpdates, id,
               [](const Json& n) { return n["label"] == "Check for updates at every start"; });
    // The file may be read in the middle of a save. With exceptions turned off, text that doesn't
    // parse gives a value that is no object, and the next round reads again.
    const Json list = Json::parse(read_or_empty(data() / "downloads.json"), nullptr, false);
    return list.is_object() && list["settings"].value("update_check", false);
  })) << read_or_empty(data() / "downloads.json");

  ASSERT_TRUE(jvr_test::until([&] {
    click_node(kUpdates, id, [](const Json& n) { return n["label"] == "Download"; });
    return opened().find(page) != std::string::npos;
  })) << opened();
  // No key is sent here: opening the page has to close the window by itself.
  EXPECT_TRUE(window_gone(kUpdates));
  close();
}

}  // namespace
