// Queues that run by themselves in the real headless program: start and stop times, files at
// once, retries and the when-done exit, keeping the computer awake, the wake timer and the
// queue's sound.
#include <gtest/gtest.h>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "headless_run.hpp"
#include "jvr_test/gui_session.hpp"

namespace {

using namespace headless_run;
using Json = nlohmann::json;

// At the 8 KiB a second of SlowFiles, 4 MiB take 512 seconds, far longer than a test watches.
constexpr std::uint64_t kSlowSize = 4 * 1024 * 1024;

jvr_test::Child::Options queue_env(const fs::path& data,
                                   std::map<std::string, std::string> more = {}) {
  // The program and the command line both get their folder from here. The zone is fixed to UTC
  // because time_ahead writes UTC times into the list file, which the program reads as local ones.
  more["JVR_DATA_DIR"] = data.string();
  more["TZ"] = "UTC";
  home_beside(data, more);
  return clean_env(std::move(more));
}

// The downloads by status, as the command line's status lists them; none when it fails.
std::optional<std::map<std::string, int>> statuses(const fs::path& data) {
  jvr_test::Child child("/bin/sh",
                        {"-c", "exec \"$0\" \"$@\" 2>&1", JVR_CLI_LAUNCHER, "status", "--json"},
                        queue_env(data));
  // The output is read to its end before the wait; a child with a full pipe would otherwise never
  // get to exit.
  const std::string out = child.read_all(kGenerous);
  if (child.wait(kGenerous) != 0) return std::nullopt;
  // Parsing is told not to throw. Text that is not JSON gives a discarded value, which is no
  // object, so it ends as "no answer" like a failed command.
  const Json list = Json::parse(out, nullptr, false);
  if (!list.is_object()) return std::nullopt;
  // A status that no download has is missing from the map. Callers read it with [], which adds it
  // as 0; that is why their predicates take the map by non-const reference.
  std::map<std::string, int> by_status;
  for (const Json& d : list["downloads"])
    ++by_status[d["status"].get<std::string>()];
  return by_status;
}

// Asks the status until `done` holds for it.
bool status_until(const fs::path& data,
                  const std::function<bool(std::map<std::string, int>&)>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kGenerous;
  while (std::chrono::steady_clock::now() < deadline) {
    // A status call that fails counts as "not yet" and is tried again, so a program still starting
    // up does not fail the test.
    if (auto now = statuses(data); now && done(*now)) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

// A program run with its log read from the data folder.
struct Program {
  // Must stay declared before `program`: members are initialised in this order, and the program's
  // start reads `data` after `folder` has been moved from.
  fs::path data;
  std::unique_ptr<jvr_test::Child> program;

  Program(fs::path folder, std::map<std::string, std::string> env = {})
      : data(std::move(folder)), program(start({"--data", data.string()}, queue_env(data, env))) {}
  std::string log() const { return jvr_test::read_file(data / "logs" / "jvr.log"); }
  bool logged(const std::string& line) const {
    const auto deadline = std::chrono::steady_clock::now() + kGenerous;
    // The whole log is searched again on each pass, so a line written before the call is found as
    // well. A test that reuses a folder has to delete the old log first.
    while (log().find(line) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }
  void stop() {
    jvr_ipc::Command exit;
    exit.exit = true;
    // The exit goes over the program's own channel, and the wait then makes sure that it has ended
    // and let go of its files before the caller goes on.
    ASSERT_TRUE(jvr_ipc::send_at(data / "ipc.json", exit).has_value());
    EXPECT_EQ(program->wait(kGenerous), 0);
  }
};

// A data folder whose first queue holds the addresses, not started, with the list file then
// changed by `edit` for the next start.
void prepare(const fs::path& data, const std::vector<std::string>& urls,
             const std::function<void(Json& list)>& edit) {
  // The first run exists to write a valid list file; the tests then change just the fields they
  // care about.
  Program first(data);
  ASSERT_TRUE(appears(data / "ipc.json"));
  ASSERT_TRUE(switch_api_on(data));
  for (const std::string& url : urls)
    add(data, url);
  // The file may be read only once all addresses are in the list. With no addresses the condition
  // is 0 == 0 and holds at once.
  ASSERT_TRUE(status_until(data, [&](auto& by) { return by["Queued"] == int(urls.size()); }));
  // The program must have ended before the file is edited, or it could write its own list over the
  // change.
  first.stop();
  Json list = Json::parse(jvr_test::read_file(data / "downloads.json"));
  edit(list);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // any next start reads the file.
  std::ofstream(data / "downloads.json", std::ios::trunc) << list.dump();
}

// The UTC time of day `ahead` from now, as the list file writes a start or stop time.
Json time_ahead(std::chrono::seconds ahead) {
  const auto t = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) + ahead;
  // Taking the day's floor away from the sum itself makes the time wrap at midnight: 10 seconds
  // ahead of 23:59:55 gives 5, thus [0, 0, 5].
  const auto secs = (t - std::chrono::floor<std::chrono::days>(t)).count();
  // Hours, minutes and seconds: 29130 gives 29130 / 3600 = 8, 29130 / 60 % 60 = 5 and 29130 % 60 =
  // 30, thus 8:05:30.
  return Json::array({secs / 3600, secs / 60 % 60, secs % 60});
}

// Programs of the test's own first on PATH, each appending what it is called with to a file,
// and a server of one small file.
struct StandIns {
  // First of the members, since the shim folder and the search path below are built from it in
  // this order.
  jvr_test::TempDir tmp;
  fs::path shims = tmp / "bin";
  // The shim folder comes before the inherited PATH, so a shim hides the real program of its name
  // while the other tools are still found.
  std::string path = shims.string() + ":" + std::getenv("PATH");
  jvr_test::HttpServer server;

  StandIns() {
    fs::create_directories(shims);
    jvr_test::FileResource small;
    small.body = jvr_test::Body::pattern(16 * 1024);
    server.on_file("/small.bin", small);
  }
  // A program of that name that appends what `say` prints to the file it returns.
  fs::path recording(const std::string& name, const std::string& say) {
    // Returned but not created: the file comes into being with the first call, so a test can take
    // its absence as "was never called".
    const fs::path record = tmp / (name + "-called");
    {
      // The block closes the script before anyone runs it; Linux refuses to execute a file that is
      // still open for writing.
      std::ofstream shim(shims / name);
      shim << "#!/bin/sh\n" << say << " >> '" << record.string() << "'\n";
    }
    fs::permissions(shims / name, fs::perms::owner_all);
    return record;
  }
};

// Files served slowly, so that they keep running while the test looks.
struct SlowFiles {
  jvr_test::HttpServer server;
  // Atomic because the request handlers that read it run apart from the test's own thread.
  std::atomic<bool> slow{true};

  std::string file(const std::string& path) {
    // The handler keeps a pointer to this object, so a SlowFiles must stay where it is for as long
    // as its server answers.
    server.on(path, [this](const jvr_test::HttpRequest& request) {
      jvr_test::FileResource file;
      file.body = jvr_test::Body::pattern(kSlowSize);
      file.etag = "\"v1\"";
      if (slow) file.delivery.bytes_per_second = 8 * 1024;
      return jvr_test::file_response(file, request);
    });
    return server.url(path);
  }
};

// Five slow files and a limit of two show both halves: the start time sets exactly two going, and
// a later start of the program does not make up for the time that has passed.
TEST(ScheduledQueues, AStartTimeStartsTwoAtOnceAndIsNotMadeUpLater) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  SlowFiles files;
  std::vector<std::string> urls;
  for (int i = 1; i <= 5; ++i)
    urls.push_back(files.file("/f" + std::to_string(i) + ".bin"));
  // Counted from the moment the list is edited, not from the start of the test, since the first
  // run inside prepare takes time of its own.
  const auto lead = 10s;
  std::chrono::system_clock::time_point starts;
  prepare(data, urls, [&](Json& list) {
    list["queues"][0]["files_at_once"] = 2;
    starts = std::chrono::system_clock::now() + lead;
    list["queues"][0]["schedule"]["start_at"] = time_ahead(lead);
  });
  {
    Program run(data);
    ASSERT_TRUE(switch_api_on(data));
    // Taken before the question is sent. On a slow machine the answer may come after the start
    // time, and then says nothing about what was before it.
    const auto asked = std::chrono::system_clock::now();
    auto before = statuses(data);
    ASSERT_TRUE(before);
    // Only an answer asked for before the start time says what was before it.
    if (asked + 1s < starts) {
      EXPECT_EQ((*before)["Downloading"], 0);
    }
    ASSERT_TRUE(status_until(data, [](auto& by) { return by["Downloading"] > 0; }));
    // The two downloads need not begin together, so the count may pass through 1 on its way to 2.
    EXPECT_TRUE(status_until(data, [](auto& by) { return by["Downloading"] == 2; }));
    for (int i = 0; i < 5; ++i) {
      auto now = statuses(data);
      ASSERT_TRUE(now);
      EXPECT_EQ((*now)["Downloading"], 2);
      // All five are accounted for by these three states, so none has failed or finished while the
      // limit was being watched.
      EXPECT_EQ((*now)["Downloading"] + (*now)["Queued"] + (*now)["Stopped"], 5);
    }
    run.stop();
  }
  // Started again after its time, the queue stays stopped.
  Program again(data);
  ASSERT_TRUE(switch_api_on(data));
  // Several looks in a row, because a single one could come before the program had a chance to
  // start something wrongly.
  for (int i = 0; i < 10; ++i) {
    auto now = statuses(data);
    ASSERT_TRUE(now);
    EXPECT_EQ((*now)["Downloading"], 0);
  }
  again.stop();
}

TEST(ScheduledQueues, AFailingDownloadIsTriedAgainAfterTheOthersThenTheProgramExits) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  jvr_test::HttpServer server;
  // Guards `asked`, which the server's handlers fill from their own threads.
  std::mutex lock;
  std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> asked;
  const auto note = [&](const std::string& what) {
    std::lock_guard guard(lock);
    asked.emplace_back(what, std::chrono::steady_clock::now());
  };
  server.on("/broken.bin", [&](const jvr_test::HttpRequest&) {
    note("broken");
    return jvr_test::HttpResponse::text(500, "no");
  });
  server.on("/fine.bin", [&](const jvr_test::HttpRequest& request) {
    note("fine");
    jvr_test::FileResource file;
    file.body = jvr_test::Body::pattern(64 * 1024);
    return jvr_test::file_response(file, request);
  });
  prepare(data, {server.url("/broken.bin"), server.url("/fine.bin")}, [](Json& list) {
    auto& q = list["queues"][0];
    // With one file at a time the order of the requests shows the order in which the queue took
    // its downloads.
    q["files_at_once"] = 1;
    q["schedule"]["start_on_startup"] = true;
    q["schedule"]["retries"] = 2;
    q["schedule"]["exit_when_done"] = true;
  });
  Program run(data);
  // The program is to end by itself. The long limit leaves room for the half-minute pauses before
  // the retries.
  EXPECT_EQ(run.program->wait(std::chrono::seconds(300)), 0);
  EXPECT_NE(run.log().find("when done: exit"), std::string::npos) << run.log();

  std::lock_guard guard(lock);
  std::vector<std::chrono::steady_clock::time_point> broken;
  std::optional<std::chrono::steady_clock::time_point> fine;
  for (const auto& [what, when] : asked) {
    if (what == "fine" && !fine) fine = when;
    if (what == "broken") broken.push_back(when);
  }
  ASSERT_TRUE(fine);
  ASSERT_GE(broken.size(), 2u);
  // The second try comes half a minute after the first failed, behind the other download.
  const auto second = std::ranges::find_if(
      broken, [&](auto when) { return when - broken.front() >= std::chrono::seconds(30); });
  ASSERT_NE(second, broken.end());
  // Had the queue waited out the pause with its one place blocked, the good file would have been
  // asked for after the second try.
  EXPECT_LT(*fine, *second);
}

TEST(ScheduledQueues, AStopTimeCancelsTheQueuesRunningDownloadsAlsoOneStartedByHand) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  SlowFiles files;
  const std::vector<std::string> urls{files.file("/a.bin"), files.file("/b.bin"),
                                      files.file("/c.bin")};
  // Room for a loaded machine to start both before the stop.
  const auto lead = 45s;
  prepare(data, urls, [&](Json& list) {
    auto& q = list["queues"][0];
    q["files_at_once"] = 1;
    q["schedule"]["start_on_startup"] = true;
    // The time is fixed while the list is edited, so the 45 seconds also have to cover the
    // program's start and the start by hand.
    q["schedule"]["stop_at"] = time_ahead(lead);
  });
  Program run(data);
  ASSERT_TRUE(switch_api_on(data));
  ASSERT_TRUE(status_until(data, [](auto& by) { return by["Downloading"] == 1; }));
  // The last one started by hand, beside the queue's own.
  const auto list = list_now(data);
  ASSERT_TRUE(list);
  std::optional<std::uint64_t> waiting;
  // Each match overwrites the one before, so the last waiting download is picked, not the one that
  // the queue would take next.
  for (const auto& d : list->downloads)
    if (d.status == "Queued") waiting = d.id;
  ASSERT_TRUE(waiting);
  jvr_ipc::Command start;
  start.action = "start";
  start.ids = {*waiting};
  ASSERT_TRUE(jvr_ipc::exchange_at(data / "ipc.json", start, 30s));
  // Two run although files_at_once is 1: a start by hand is not held back by the queue's limit.
  ASSERT_TRUE(status_until(data, [](auto& by) { return by["Downloading"] == 2; }));
  EXPECT_TRUE(status_until(data, [](auto& by) { return by["Downloading"] == 0; }));
  auto after = statuses(data);
  ASSERT_TRUE(after);
  // Just the two that ran are stopped. The third never started, and the queue did not use the
  // freed place for it.
  EXPECT_EQ((*after)["Stopped"], 2);
  run.stop();
}

// A private system bus with the stand-in logind on it.
struct StandInLogind {
  std::optional<jvr_test::Child> bus;
  std::optional<jvr_test::Child> logind;
  std::string address;

  // The checks in here end just this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
  // end the test too.
  void start() {
    bus.emplace("/usr/bin/dbus-daemon",
                std::vector<std::string>{"--session", "--nofork", "--print-address"});
    const auto line = bus->read_line(30s);
    ASSERT_TRUE(line) << "dbus-daemon gave no address";
    address = *line;
    logind.emplace(JVR_STAND_IN_LOGIND, std::vector<std::string>{address});
    ASSERT_EQ(logind->read_line(30s), "ready");
  }
  std::string said() { return logind->read_line(kGenerous).value_or("(nothing)"); }
};

TEST(ScheduledQueues, ARunningDownloadOrWakingQueueKeepsTheComputerAwakeUntilItStops) {
  struct Case {
    const char* what;
    bool wake;
    const char* start;  // the action that starts it
    const char* reason;
    bool paused;  // else the program ends while it runs
  };
  const Case cases[] = {
      {"a download started by hand", false, "start", "Skerry Download Manager is downloading",
       true},
      {"a waking queue started by command", true, "start_queue",
       "Skerry Download Manager is running the queue \"Main download queue\"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StandInLogind logind;
    ASSERT_NO_FATAL_FAILURE(logind.start());
    jvr_test::TempDir tmp;
    const fs::path data = tmp / "data";
    SlowFiles files;
    prepare(data, {files.file("/a.bin")},
            [&](Json& list) { list["queues"][0]["schedule"]["wake"] = c.wake; });
    // The variable sends the program to the private bus, so the machine's own logind is neither
    // asked nor held awake.
    Program run(data, {{"DBUS_SYSTEM_BUS_ADDRESS", logind.address}});
    ASSERT_TRUE(switch_api_on(data));
    const auto list = list_now(data);
    ASSERT_TRUE(list && list->downloads.size() == 1);
    const auto act = [&](const char* action) {
      jvr_ipc::Command command;
      command.action = action;
      // A queue start carries no download ids, while start and pause name the one download of the
      // list.
      if (std::string_view(action) != "start_queue") command.ids = {list->downloads[0].id};
      EXPECT_TRUE(jvr_ipc::exchange_at(data / "ipc.json", command, 30s));
    };
    act(c.start);
    // The whole line is compared: what is held off, who asks, why, and the mode. The reason must
    // name the download or the queue, depending on what was started.
    EXPECT_EQ(logind.said(),
              std::string("inhibit sleep Skerry Download Manager ") + c.reason + " block");
    EXPECT_TRUE(run.logged(std::string("wake: keeping the computer awake: ") + c.reason));
    if (c.paused) {
      act("pause");
      EXPECT_EQ(logind.said(), "released");
      EXPECT_TRUE(run.logged("wake: no longer keeping the computer awake"));
      run.stop();
    } else {
      // Once the program has ended the inhibitor is gone.
      run.stop();
      // No release is asked for here. The lock ends with the process, and run.stop() has already
      // waited for that.
      EXPECT_EQ(logind.said(), "released");
    }
  }
}

// The process's timer descriptors on the clock: 8 the alarm clock, 0 the wall clock (the wake
// timer without CAP_WAKE_ALARM).
int timers_on(pid_t pid, int clockid) {
  int found = 0;
  // For a process that is already gone the listing fails into `ec` and is empty, so the answer is
  // 0 and nothing is thrown.
  std::error_code ec;
  // The line end belongs to the mark: without it a search for clock 1 would also match 10 or 11.
  const std::string mark = "clockid: " + std::to_string(clockid) + "\n";
  for (const auto& entry :
       fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fdinfo", ec)) {
    // A descriptor the program closed since the listing is no timer of its own.
    std::ifstream info(entry.path());
    const std::string text((std::istreambuf_iterator<char>(info)),
                           std::istreambuf_iterator<char>());
    if (text.find(mark) != std::string::npos) ++found;
  }
  return found;
}

TEST(ScheduledQueues, AWakingQueueArmsTheAlarmClockOnlyWhereItMay) {
  // Tried in the test's own process first: where the kernel refuses an alarm clock timer, the
  // program under test could not arm one either.
  const int probe = ::timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC);
  if (probe < 0) GTEST_SKIP() << "no alarm clock timer for this process: " << std::strerror(errno);
  ::close(probe);
  // Without a wake alarm on the machine the program would arm nothing; the off-screen stand-in
  // answer still arms the timer.
  std::map<std::string, std::string> armed_env;
  if (!fs::exists("/sys/class/rtc/rtc0/wakealarm"))
    armed_env = {{"JVR_OFFSCREEN", "1"}, {"JVR_TEST_WAKE", "timers-off"}};
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  prepare(data, {}, [](Json& list) {
    // Two hours ahead, so the queue has something to wake for but does not start while the test
    // runs.
    list["queues"][0]["schedule"]["start_at"] = time_ahead(std::chrono::hours(2));
    list["queues"][0]["schedule"]["wake"] = true;
  });
  {
    Program run(data, armed_env);
    ASSERT_TRUE(switch_api_on(data));
    // Waiting for this part of the text also gives the program time to arm the timer before the
    // descriptors are counted.
    EXPECT_TRUE(run.logged(" UTC for the queue \"Main download queue\""));
    EXPECT_NE(run.log().find("wake: the computer wakes at "), std::string::npos);
    // Exactly one: an arming repeated on later passes must not leave further timers behind.
    EXPECT_EQ(timers_on(run.program->pid(), 8), 1);
    run.stop();
  }
  struct Case {
    const char* what;
    bool drop_capability;
    std::map<std::string, std::string> env;
  };
  const Case cases[] = {
      {"without CAP_WAKE_ALARM", true, {}},
      {"told off-screen that only an administrator may",
       false,
       {{"JVR_OFFSCREEN", "1"}, {"JVR_TEST_WAKE", "needs-admin"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first run logged the very line that must be absent below, so its log has to go.
    fs::remove_all(data / "logs");
    std::unique_ptr<jvr_test::Child> program;
    auto env = c.env;
    env["JVR_DATA_DIR"] = data.string();
    env["TZ"] = "UTC";
    home_beside(data, env);
    if (c.drop_capability) {
      const auto capsh = jvr_test::find_tool("capsh");
      if (capsh.empty()) GTEST_SKIP() << "capsh is not installed";
      // capsh gives up the capability and then runs a shell that replaces itself with the program.
      // The process id stays the same throughout, so program->pid() is the program's own and
      // timers_on looks at the right process.
      program = std::make_unique<jvr_test::Child>(
          capsh,
          std::vector<std::string>{"--drop=cap_wake_alarm", "--", "-c", "exec \"$0\" \"$@\" 2>&1",
                                   JVR_APP_PROGRAM, "--headless", "--data", data.string()},
          clean_env(env));
    } else {
      program = start({"--data", data.string()}, clean_env(env));
    }
    ASSERT_TRUE(switch_api_on(data));
    // A few passes of the loop later nothing is armed.
    for (int i = 0; i < 5; ++i)
      ASSERT_TRUE(list_now(data));
    EXPECT_EQ(timers_on(program->pid(), 8), 0);
    // The wall clock is checked as well: a timer there would run out but could not wake the
    // machine, so the program must not fall back on it.
    EXPECT_EQ(timers_on(program->pid(), 0), 0);
    EXPECT_EQ(jvr_test::read_file(data / "logs" / "jvr.log").find("wake: the computer wakes at "),
              std::string::npos);
    jvr_ipc::Command exit;
    exit.exit = true;
    ASSERT_TRUE(jvr_ipc::send_at(data / "ipc.json", exit).has_value());
    EXPECT_EQ(program->wait(kGenerous), 0);
  }
}

TEST(ScheduledQueues, EachEventOfAQueueRunPlaysItsSoundOnceAndNothingOffScreen) {
  StandIns stand_ins;
  const fs::path& tmp = stand_ins.tmp.path();
  // The shim writes its first argument, the sound file, on a line of its own, so each call to the
  // player is one line of the record.
  const fs::path played = stand_ins.recording("paplay", "printf '%s\\n' \"$1\"");
  const std::string& path = stand_ins.path;
  jvr_test::HttpServer& server = stand_ins.server;
  server.on("/missing.bin", jvr_test::HttpResponse::text(404, "gone"));

  for (const bool offscreen : {false, true}) {
    SCOPED_TRACE(offscreen ? "off-screen" : "on screen");
    const fs::path data = tmp / (offscreen ? "data-off" : "data-on");
    prepare(data, {server.url("/small.bin"), server.url("/missing.bin")}, [](Json& list) {
      // Four pairs of a switch and a file, for complete, failed, started and ended in this order.
      // Different files let the record show which event was played.
      list["settings"]["sounds"] = Json::array(
          {Json::array({true, "/sounds/complete.wav"}), Json::array({true, "/sounds/failed.wav"}),
           Json::array({true, "/sounds/started.wav"}), Json::array({true, "/sounds/ended.wav"})});
      // Without retries the missing file fails for good at once, so the failure sounds a single
      // time and the queue can end.
      list["queues"][0]["schedule"]["retries"] = 0;
      list["queues"][0]["schedule"]["exit_when_done"] = true;
    });
    std::map<std::string, std::string> env{{"PATH", path}};
    if (offscreen) env["JVR_OFFSCREEN"] = "1";
    Program run(data, env);
    ASSERT_TRUE(switch_api_on(data));
    jvr_ipc::Command start_queue;
    start_queue.action = "start_queue";
    ASSERT_TRUE(jvr_ipc::exchange_at(data / "ipc.json", start_queue, 30s));
    // exit_when_done ends the program after the queue's last event, so nothing is added to the
    // events once this returns.
    EXPECT_EQ(run.program->wait(kGenerous), 0);
    if (offscreen) {
      // The record is made by the first call to the shim, so its absence means that no player was
      // started at all.
      EXPECT_FALSE(fs::exists(played)) << jvr_test::read_file(played);
    } else {
      // Each player runs on its own; their lines come when they come, in any order.
      const auto lines = [&] {
        std::vector<std::string> out;
        std::istringstream in(jvr_test::read_file(played));
        for (std::string line; std::getline(in, line);)
          out.push_back(line);
        std::ranges::sort(out);
        return out;
      };
      const auto deadline = std::chrono::steady_clock::now() + kGenerous;
      // The players may outlive the program, hence the wait for four lines. The comparison
      // afterwards also fails on a fifth, so a sound played twice is noticed.
      while (lines().size() < 4 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
      EXPECT_EQ(lines(), (std::vector<std::string>{"/sounds/complete.wav", "/sounds/ended.wav",
                                                   "/sounds/failed.wav", "/sounds/started.wav"}));
      // Cleared for the off-screen pass, which looks for the absence of this same file.
      fs::remove(played);
    }
  }
}

// Without a window the controller runs the turn-off's countdown itself: the service manager
// is called once it has run out, unless a stop over the channel called the queue's work off.
TEST(ScheduledQueues, AHeadlessQueueThatTurnsTheComputerOffDoesSoUnlessStopped) {
  StandIns stand_ins;
  const fs::path& tmp = stand_ins.tmp.path();
  // The shim takes the place of the real systemctl. Without it on the program's PATH, the case
  // that runs out would turn off the machine the test runs on.
  const fs::path called = stand_ins.recording("systemctl", "echo \"$@\"");
  jvr_test::HttpServer& server = stand_ins.server;

  struct Case {
    const char* what;
    bool stopped;
  };
  for (const Case c : {Case{"left to run out", false}, Case{"stopped over the channel", true}}) {
    SCOPED_TRACE(c.what);
    // Removed at the start of each case, since the first one leaves a record and the second needs
    // to see that none is made.
    fs::remove(called);
    const fs::path data = tmp / (c.stopped ? "data-stopped" : "data-run-out");
    prepare(data, {server.url("/small.bin")}, [](Json& list) {
      list["queues"][0]["schedule"]["retries"] = 0;
      list["queues"][0]["schedule"]["turn_off"] = "ShutDown";
    });
    Program run(data, {{"PATH", stand_ins.path}});
    ASSERT_TRUE(switch_api_on(data));
    jvr_ipc::Command start_queue;
    start_queue.action = "start_queue";
    ASSERT_TRUE(jvr_ipc::exchange_at(data / "ipc.json", start_queue, 30s));
    ASSERT_TRUE(run.logged("when done: the computer will shut down in 30 seconds"));
    // Read after the log line was seen, so it is no earlier than the true start of the countdown,
    // and 35 seconds from here is surely past its 30.
    const auto armed = std::chrono::steady_clock::now();
    const auto pending = list_now(data);
    ASSERT_TRUE(pending);
    ASSERT_TRUE(pending->turn_off.has_value());
    EXPECT_EQ(pending->turn_off->action, "ShutDown");
    // Some seconds may have gone by since the log line, so the remaining time is checked against
    // an upper bound and not an exact value.
    EXPECT_LE(pending->turn_off->seconds, 30u);
    EXPECT_FALSE(pending->turn_off->force);

    if (!c.stopped) {
      ASSERT_TRUE(appears(called)) << run.log();
      EXPECT_TRUE(run.logged("turn off: ShutDown"));
      // Comparing the whole file shows a single call with this one argument; a forced turn-off or
      // a repeated call would add text.
      EXPECT_EQ(jvr_test::read_file(called), "poweroff\n");
      const auto after = list_now(data);
      ASSERT_TRUE(after);
      // Once the call is made the countdown must be gone from the list, or clients would go on
      // showing a turn-off that has already happened.
      EXPECT_FALSE(after->turn_off.has_value());
    } else {
      jvr_ipc::Command stop_queue;
      stop_queue.action = "stop_queue";
      const auto answer = jvr_ipc::exchange_at(data / "ipc.json", stop_queue, 30s);
      ASSERT_TRUE(answer);
      EXPECT_TRUE(jvr_ipc::api::read<jvr_ipc::api::ActAnswer>(*answer)) << *answer;
      EXPECT_TRUE(run.logged("turn off: cancelled"));
      const auto after = list_now(data);
      ASSERT_TRUE(after);
      EXPECT_FALSE(after->turn_off.has_value());
      // Past the deadline the stopped countdown has still called nothing.
      std::this_thread::sleep_until(armed + 35s);
      // The program still has to answer here. Otherwise the missing call could just mean that it
      // had ended before the countdown ran out.
      ASSERT_TRUE(list_now(data));
      EXPECT_FALSE(fs::exists(called)) << jvr_test::read_file(called);
    }
    run.stop();
  }
}

}  // namespace
