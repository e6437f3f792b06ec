// Speed limits, the download limit and the turn-off of the computer in the real program under
// Xvfb and openbox: the Speed Limiter settings, the download-limit notice, the countdown after
// a queue with a power action and its call through a stand-in `systemctl` on PATH, and the Find
// window's remembered query.
#include <sys/stat.h>

#include <regex>
#include <sstream>
#include <thread>

#include "jvr_test/http_server.hpp"
#include "jvr_test/nginx.hpp"
#include "program_fixture.hpp"

namespace {

using namespace program_test;

const std::string kSpeed = "Speed Limiter settings";
const std::string kLimits = "Download limits";
using program_test::kFileInfo;
const std::string kCountdown = "Skerry Download Manager";
using program_test::kMenu0;
using program_test::kMenu1;

using jvr_test::paced;

// The queue starts with the program, so a test needs no click to reach the power action.
// `turn_off` names the action, such as "Sleep", and `force` asks for the forced form of it.
Json schedule(const std::string& turn_off, bool force) {
  return Json{{"start_on_startup", true},
              {"start_at", nullptr},
              {"days", Json::array({true, true, true, true, true, true, true})},
              {"stop_at", nullptr},
              {"retries", nullptr},
              {"once", nullptr},
              {"open_when_done", nullptr},
              {"hang_up", false},
              {"exit_when_done", false},
              {"turn_off", turn_off},
              {"force_close", force},
              {"wake", false}};
}

class SpeedAndPower : public ProgramTest {
 protected:
  fs::path shim_log() const { return home_ / "systemctl.log"; }
  // A `systemctl` that logs its arguments, or fails with `failure` on its error output.
  void shim(const std::string& failure = {}) {
    const fs::path bin = home_ / "bin";
    fs::create_directories(bin);
    // The arguments are joined by spaces on one line, so `systemctl poweroff -i` is logged as
    // "poweroff -i". Logging comes before the failure below, so a failing call leaves its line
    // too.
    std::string script = "#!/bin/sh\necho \"$*\" >> '" + shim_log().string() + "'\n";
    // The text is pasted between single quotes in the script and so must not contain one itself.
    if (!failure.empty()) script += "echo '" + failure + "' >&2\nexit 1\n";
    // The file also needs its execute bit: without it the search along PATH would pass over this
    // file and go on to the system's own `systemctl`.
    jvr_test::write_file(bin / "systemctl", script);
    ::chmod((bin / "systemctl").c_str(), 0755);
  }
  // Takes its arguments by value because it changes the settings and moves all three into the list
  // file. The file has to be written before the program starts and reads it.
  void start_with_path(Json settings, Json rows, Json extra) {
    // These two are set last and override whatever the caller passed.
    settings["show_progress"] = false;
    settings["clipboard_autostart"] = false;
    write_list(std::move(settings), std::move(rows), std::move(extra));
    auto with = env();
    const char* path = std::getenv("PATH");
    with["PATH"] = (home_ / "bin").string() + ":" + (path ? path : "/usr/bin:/bin");
    program_ = session_->start(JVR_APP_PROGRAM, {}, with);
    ASSERT_TRUE(log_has("first frame drawn, ")) << log();
    // The anchors demand the whole title, so that a window whose title merely contains it is not
    // taken for the main window.
    window_ = session_->find_window({"--onlyvisible", "--name", "^" + kTitle + "$"});
    ASSERT_FALSE(window_.empty());
  }
  // One small download in the main queue, which starts with the program and turns the computer
  // off as `turn_off` says when it is done.
  void start_queue_run(jvr_test::HttpServer& server, const std::string& turn_off, bool force,
                       bool show_complete = false) {
    jvr_test::FileResource small;
    small.body = jvr_test::Body::pattern(4096);
    // Registered before the program starts, since the queue asks for the file without further
    // prompting.
    server.on_file("/small.bin", small);
    const fs::path dest = downloads() / "small.bin";
    const Json row{{"id", 1},
                   {"url", server.url("/small.bin")},
                   {"file_name", "small.bin"},
                   {"dest", dest.string()},
                   {"size", nullptr},
                   {"downloaded", 0},
                   {"status", "Queued"},
                   {"category", "General"},
                   {"description", ""},
                   {"last_try", nullptr},
                   {"error", nullptr},
                   {"resumable", true},
                   {"checksum", nullptr},
                   {"added", "Dec 10 08:00:00 2026"},
                   {"own_limit", nullptr},
                   {"video", nullptr},
                   {"torrent", nullptr},
                   {"log", Json::array()}};
    // The main queue holds download 1, whose end triggers the power action. The synchronization
    // queue is empty and does not get `force`.
    const Json queues = Json::array({Json{{"name", "Main download queue"},
                                          {"files_at_once", 4},
                                          {"items", Json::array({1})},
                                          {"sync", false},
                                          {"schedule", schedule(turn_off, force)}},
                                     Json{{"name", "Synchronization queue"},
                                          {"files_at_once", 4},
                                          {"items", Json::array()},
                                          {"sync", true},
                                          {"schedule", schedule(turn_off, false)}}});
    // Unless asked for, no Download complete notice comes between the countdown and the keys.
    start_with_path(Json{{"show_complete", show_complete}}, Json::array({row}),
                    Json{{"queues", queues}});
  }
  // The countdown's text once the window shows it.
  std::string countdown_text() {
    // The predicate copies the text out while it searches, as the dump it reads does not outlive
    // the call. The result is empty if the countdown does not appear in time, and the number in it
    // can be any second still left.
    std::string text;
    dump_of(kCountdown, [&](const Json& w) {
      const Json* n = GuiSession::node(w, [](const Json& n) {
        // The type is tested first because `get<std::string>()` throws on a label that is not a
        // string.
        return n["label"].is_string() &&
               n["label"].get<std::string>().starts_with("The computer will ");
      });
      if (n) text = (*n)["label"].get<std::string>();
      return n != nullptr;
    });
    return text;
  }
  bool click_label(const std::string& title, const std::string& label) {
    // The label alone decides, whatever the node's role. False means that the window got no focus
    // or the click found no such node.
    const std::string id = focused_window(title);
    return !id.empty() && click_node(title, id, [&](const Json& n) { return n["label"] == label; });
  }
  // Downloads ▸ Speed Limiter ▸ Settings... from the main window's keyboard.
  std::string open_speed_settings() {
    session_->tool("xdotool", {"windowactivate", "--sync", window_});
    key("alt+d");
    // Each letter is sent only after its menu is on screen; sent earlier, it would go to the main
    // window. The submenu is a window of its own, hence the second title. An empty result means
    // that one of the steps failed.
    if (!dump_of(kMenu0, [](const Json& w) { return labelled(w, "Speed Limiter"); })) return {};
    key("l");
    if (!session_->wait_dump([](const Json& d) {
          const Json* w = GuiSession::window(d, kMenu1);
          return w && labelled(*w, "Settings...");
        }))
      return {};
    key("e");
    return focused_window(kSpeed);
  }
  static const Json* button(const Json& w, const std::string& label) {
    return GuiSession::node(
        w, [&](const Json& n) { return n["label"] == label && n["role"] == "button"; });
  }
  void type(const std::string& text) { session_->tool("xdotool", {"type", "--delay", "50", text}); }
  Json saved() const {
    // A missing or half-written file gives a discarded value and no exception, which `saved_fits`
    // sorts out with its object check.
    return Json::parse(read_or_empty(data() / "downloads.json"), nullptr, false);
  }
  bool saved_fits(const std::function<bool(const Json&)>& fits) const {
    return jvr_test::until([&] {
      const Json list = saved();
      return list.is_object() && fits(list);
    });
  }
};

TEST_F(SpeedAndPower, TheSpeedLimiterSettingsTakeALimitAndRefuseAText) {
  start_with_path(Json::object(), Json::array(), Json::object());
  const std::string dialog = open_speed_settings();
  ASSERT_FALSE(dialog.empty()) << log();
  const Geometry g = geometry(dialog);
  EXPECT_EQ(g.width, 453);
  EXPECT_EQ(g.height, 197);
  // The per-file box has the keyboard with its text selected.
  type("12a");
  // The box keeps the refused text as typed, and only OK shows that it is no valid limit.
  ASSERT_TRUE(dump_of(kSpeed, [](const Json& w) {
    const Json* ok = button(w, "OK");
    return ok && (*ok)["enabled"] == false &&
           GuiSession::node(w, [](const Json& n) { return n["value"] == "12a"; });
  })) << "OK stayed enabled beside 12a";
  // With OK disabled, Return must leave the dialog open: the keys that follow still need its box.
  key("Return");
  key("ctrl+a");
  // A leading plus sign is accepted, and "+250" is saved as the number 250.
  type("+250");
  ASSERT_TRUE(dump_of(kSpeed, [](const Json& w) {
    const Json* ok = button(w, "OK");
    return ok && (*ok)["enabled"] == true;
  }));
  key("Return");
  ASSERT_TRUE(window_gone(kSpeed));
  // Confirming the dialog stores the amount only. The limiter was off before and stays off.
  EXPECT_TRUE(saved_fits([](const Json& l) {
    return l["settings"]["speed_limit_kb"] == 250 && l["settings"]["speed_limit_on"] == false;
  })) << saved().dump();
  close();
}

TEST_F(SpeedAndPower, TheChosenLimitHoldsADownloadFromNginx) {
  if (!jvr_test::Nginx::installed()) GTEST_SKIP() << "nginx is not installed";
  jvr_test::TempDir root;
  // 64 MiB at 250 KB a second takes over four minutes, so the download cannot end while it is
  // being measured.
  jvr_test::write_pattern_file(root / "big.bin", 64ull << 20);
  jvr_test::Nginx nginx({.root = root.path()});
  ASSERT_TRUE(nginx.up()) << nginx.errors();
  // The limiter is on from the start, so the amount typed below takes effect without a further
  // click.
  start_with_path(Json{{"speed_limit_on", true}, {"start_immediately", false}}, Json::array(),
                  Json::object());
  ASSERT_FALSE(open_speed_settings().empty()) << log();
  key("ctrl+a");
  type("250");
  key("Return");
  ASSERT_TRUE(window_gone(kSpeed));
  second_start(nginx.url("/big.bin"));
  ASSERT_FALSE(focused_window(kFileInfo).empty()) << log();
  key("Return");
  // Disk blocks of the part file: what the download has written.
  const fs::path part = downloads() / "big.bin.jvr.part";
  const auto written = [&]() -> std::uint64_t {
    // `st_blocks` counts units of 512 bytes that are really allocated, whereas the file's length
    // would include holes not written yet. A file that does not exist yet counts as 0.
    struct stat st {};
    return ::stat(part.c_str(), &st) == 0 ? std::uint64_t(st.st_blocks) * 512 : 0;
  };
  // Past the first buffers, the pace is the limiter's.
  ASSERT_TRUE(jvr_test::until([&] { return written() >= (512u << 10); })) << log();
  const std::uint64_t before = written();
  std::this_thread::sleep_for(std::chrono::seconds(10));
  // Should the part file vanish meanwhile, `written()` gives 0 and the unsigned difference wraps
  // to a huge number, which the upper bound rejects.
  const std::uint64_t grown = written() - before;
  EXPECT_GT(grown, 0u);
  // 250 KB a second for 10 s is 2,560,000 bytes. The bound of about 2,831,000 leaves a tenth for
  // bursts and timing, and the check above it rules out a download that stands still.
  EXPECT_LE(grown, std::uint64_t(2.7 * 1048576)) << "grew " << grown << " bytes in 10 s";
  close();
}

TEST_F(SpeedAndPower, TheDownloadLimitStopsTheDownloadAndSaysWhenItResumes) {
  jvr_test::HttpServer server;
  // Three times the limit of 1 MB, so the limit is reached while the file is unfinished.
  server.on_file("/three.bin", paced(3 << 20, 200 << 10));
  start_with_path(Json{{"limits_on", true},
                       {"limits_mb", 1},
                       {"limits_hours", 5},
                       {"limits_warn", true},
                       {"start_immediately", false}},
                  Json::array(), Json::object());
  second_start(server.url("/three.bin"));
  ASSERT_FALSE(focused_window(kFileInfo).empty()) << log();
  key("Return");
  const auto notice = dump_of(kLimits, [](const Json& w) {
    return labelled(w, "The download limit (1 MBytes every 5 hours) has been reached.");
  });
  ASSERT_TRUE(notice) << log();
  // The pointer leads into `notice`, which therefore has to stay alive until the check below.
  const Json* second = GuiSession::node(*GuiSession::window(*notice, kLimits), [](const Json& n) {
    return n["label"].is_string() &&
           std::regex_match(n["label"].get<std::string>(),
                            std::regex("Downloads stopped and will resume automatically at "
                                       "(1[0-2]|[1-9]):[0-5][0-9] (AM|PM)\\."));
  });
  EXPECT_NE(second, nullptr) << "no resume time";
  ASSERT_FALSE(focused_window(kLimits).empty());
  key("Return");
  ASSERT_TRUE(window_gone(kLimits));
  // The download must be left as "Queued" and not as stopped by hand, which goes with the promise
  // to resume it automatically.
  EXPECT_FALSE(
      saved_row("three.bin", [](const Json& r) { return r.value("status", "") == "Queued"; })
          .is_null())
      << saved().dump();
  close();
}

TEST_F(SpeedAndPower, ASleepAfterTheQueueCountsDownAndRunsWhenLeftAlone) {
  shim();
  jvr_test::HttpServer server;
  start_queue_run(server, "Sleep", false);
  // Kept in a variable because the match results below point into this string.
  const std::string text = countdown_text();
  std::smatch m;
  ASSERT_TRUE(
      std::regex_match(text, m, std::regex("The computer will go to sleep in ([0-9]+) seconds\\.")))
      << "countdown: " << text << "\n"
      << log();
  // The dump may catch the countdown some seconds late, so the text gives only an upper bound. The
  // full 30 seconds are checked in the log.
  EXPECT_LE(std::stoi(m[1]), 30);
  EXPECT_TRUE(log_has("when done: the computer will go to sleep in 30 seconds"));
  // The wait has to outlast the countdown of 30 s. Comparing the whole file shows that there was
  // exactly one call, with "suspend" as its only argument.
  ASSERT_TRUE(jvr_test::until([&] { return read_or_empty(shim_log()) == "suspend\n"; }, 120s))
      << read_or_empty(shim_log()) << log();
  EXPECT_TRUE(window_gone(kCountdown));
  close();
}

TEST_F(SpeedAndPower, TheCountdownStaysAboveTheDownloadCompleteNotice) {
  shim();
  jvr_test::HttpServer server;
  start_queue_run(server, "Sleep", false, true);
  ASSERT_FALSE(countdown_text().empty()) << log();
  const std::string countdown =
      session_->find_window({"--onlyvisible", "--name", "^" + kCountdown + "$"});
  const std::string complete =
      session_->find_window({"--onlyvisible", "--name", "^Download complete$"});
  ASSERT_FALSE(countdown.empty());
  ASSERT_FALSE(complete.empty()) << log();
  // The window manager's stacking order, bottom first, as window numbers.
  const auto position = [&](const std::string& stacking, const std::string& window) {
    // The window search gives decimal numbers while xprop prints hexadecimal ones: 10485763
    // becomes 0xa00003.
    std::ostringstream hex;
    hex << "0x" << std::hex << std::stoul(window);
    // The comma or line end behind the number keeps a shorter number from matching the start of a
    // longer one, as 0xa0000 would in 0xa00003. The line break added to the output below ends the
    // last entry.
    const auto at = stacking.find(hex.str() + ",");
    return at != std::string::npos ? at : stacking.find(hex.str() + "\n");
  };
  // Polled because the window manager restacks in its own time. The list runs from bottom to top,
  // so the window found later in the text is the higher one.
  EXPECT_TRUE(jvr_test::until([&] {
    const std::string stacking =
        session_->tool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"}) + "\n";
    const auto below = position(stacking, complete);
    const auto above = position(stacking, countdown);
    return below != std::string::npos && above != std::string::npos && above > below;
  })) << session_->tool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"})
      << " countdown " << countdown << ", complete " << complete;
  key("Return");
  ASSERT_TRUE(window_gone(kCountdown));
  close();
}

TEST_F(SpeedAndPower, ReturnCancelsTheCountdownAndNothingRuns) {
  shim();
  jvr_test::HttpServer server;
  start_queue_run(server, "Sleep", false);
  ASSERT_FALSE(countdown_text().empty()) << log();
  ASSERT_FALSE(focused_window(kCountdown).empty());
  key("Return");
  ASSERT_TRUE(window_gone(kCountdown));
  // The log line is awaited first, so the check for the missing file comes after the decision and
  // not in the middle of the countdown.
  EXPECT_TRUE(log_has("turn off: cancelled")) << log();
  EXPECT_FALSE(fs::exists(shim_log())) << read_or_empty(shim_log());
  close();
}

TEST_F(SpeedAndPower, AForcedShutDownIgnoresInhibitorsOnly) {
  shim();
  jvr_test::HttpServer server;
  start_queue_run(server, "ShutDown", true);
  ASSERT_TRUE(std::regex_match(countdown_text(),
                               std::regex("The computer will shut down in [0-9]+ seconds\\.")))
      << log();
  ASSERT_TRUE(click_label(kCountdown, "Turn off now"));
  // `-i` makes systemctl ignore inhibitor locks. The exact comparison also rules out a further
  // option such as `--force`, which would skip the orderly stop of services.
  ASSERT_TRUE(jvr_test::until([&] { return read_or_empty(shim_log()) == "poweroff -i\n"; }))
      << read_or_empty(shim_log()) << log();
  close();
}

TEST_F(SpeedAndPower, AFailedTurnOffIsToldInANotice) {
  shim("Interactive authentication required.");
  jvr_test::HttpServer server;
  start_queue_run(server, "Hibernate", false);
  ASSERT_FALSE(countdown_text().empty()) << log();
  ASSERT_TRUE(click_label(kCountdown, "Turn off now"));
  // The notice quotes what the command wrote to its error output, so the text given to `shim()`
  // must come back after the colon.
  EXPECT_TRUE(dump_of("Turn off computer", [](const Json& w) {
    return labelled(w,
                    "The computer could not be turned off: Interactive authentication required.");
  })) << log();
  // A single line shows that the failed call was not repeated.
  EXPECT_EQ(read_or_empty(shim_log()), "hibernate\n");
  close();
}

TEST_F(SpeedAndPower, AConfirmedFindKeepsItsTextAndAClosedOneLeavesIt) {
  start_with_path(Json::object(), Json::array(), Json::object());
  session_->tool("xdotool", {"windowactivate", "--sync", window_});
  key("ctrl+f");
  ASSERT_FALSE(focused_window("Find file").empty()) << log();
  type("zzz");
  key("Return");
  ASSERT_TRUE(dump_of("Find file", [](const Json& w) {
    return labelled(w, "Cannot find \"zzz\"");
  })) << log();
  ASSERT_FALSE(focused_window("Find file").empty());
  key("Return");
  // The notice has the same title as the Find window, so its closing is read from the log and not
  // from a vanished title.
  ASSERT_TRUE(log_has("window closed: notice"));
  // Used twice: after the confirmed search and after the abandoned one. A search attempt of 10 s
  // decides whether the key has to be pressed again, and the remembered text is checked once the
  // window is there.
  const auto opens_with_zzz = [&] {
    // A loaded window manager may hand the key to the window that just closed: press again.
    for (int attempt = 0; attempt < 5; ++attempt) {
      session_->tool("xdotool", {"windowactivate", "--sync", window_});
      key("ctrl+f");
      if (!session_->find_window({"--onlyvisible", "--name", "^Find file$"}, 10s).empty()) break;
    }
    return !focused_window("Find file").empty() &&
           dump_of("Find file", [](const Json& w) {
             return GuiSession::node(w, [](const Json& n) { return n["value"] == "zzz"; });
           }).has_value();
  };
  ASSERT_TRUE(opens_with_zzz());
  // Closed without a find: the next window still starts from the last confirmed one.
  key("ctrl+a");
  // Replaces the remembered "zzz" in the box without confirming it; the reopened window must not
  // show "other".
  type("other");
  key("Escape");
  ASSERT_TRUE(window_gone("Find file"));
  EXPECT_TRUE(opens_with_zzz());
  close();
}

}  // namespace
