/*
 * Checks how delivered gets a command to the GUI program: it sends once, starts the program if
 * none is running, and sends again until it is answered, refused or out of time. FakeWorld stands
 * in for the channel, the process and the clock. Its sleep only moves the clock on, so a 20 s wait
 * takes no real time and the moment of giving up can be compared exactly. The last tests cover the
 * choice of the program to start.
 */
#include "skerrydownloadmanager_nmhost/delivery.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jvr_test/temp_dir.hpp"

namespace skerrydownloadmanager_nmhost {
namespace {

namespace fs = std::filesystem;
using jvr_ipc::SendError;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A GUI program on a fake clock: it answers the way `answer` says at each moment, and the
// started process ends at `ends_after` (never by default).
struct FakeWorld {
  Clock::time_point now{};
  int sends = 0;
  std::vector<fs::path> started;
  std::optional<std::string> start_error;
  std::optional<Clock::duration> ends_after;
  // Equal to now until a start, so the time since the start is 0 before one; the running flag
  // tells the two cases apart.
  Clock::time_point started_at{};
  // Must be set before the launcher sends, as calling an empty std::function throws.
  std::function<std::expected<void, SendError>(Clock::duration since_start, bool running)> answer;
  fs::path folder = "/opt/skerry";

  // The functions hold a pointer to this world, so it has to outlive the launcher and stay in
  // place. They read its fields when called, so later changes count.
  Launcher launcher() {
    Launcher l;
    l.send = [this](const jvr_ipc::Command&) {
      ++sends;
      return answer(now - started_at, !started.empty());
    };
    l.exe_dir = [this]() -> std::expected<fs::path, std::string> { return folder; };
    l.this_program = [this]() -> std::expected<fs::path, std::string> {
      return folder / "skerrydownloadmanager-nmhost";
    };
    l.start = [this](const fs::path& program,
                     const std::vector<std::string>&) -> std::expected<pid_t, std::string> {
      // A failed start leaves started and started_at alone, so the program still counts as not
      // running.
      if (start_error) return std::unexpected(*start_error);
      started.push_back(program);
      started_at = now;
      return 4242;
    };
    l.ended = [this](pid_t) { return ends_after && now - started_at >= *ends_after; };
    l.now = [this] { return now; };
    l.sleep = [this](std::chrono::milliseconds d) { now += d; };
    return l;
  }
};

// delivered treats the two kinds of failure differently: NotRunning leads to a start and more
// sends, Refused ends the delivery.
std::expected<void, SendError> not_running() {
  return std::unexpected(SendError{SendError::Kind::NotRunning, "Connection refused"});
}
std::expected<void, SendError> refused(std::string text) {
  return std::unexpected(SendError{SendError::Kind::Refused, std::move(text)});
}

TEST(Delivery, ARunningProgramGetsOneSendAndNothingStarts) {
  FakeWorld w;
  w.answer = [](auto, bool) -> std::expected<void, SendError> { return {}; };
  EXPECT_EQ(delivered({}, w.launcher()), done());
  EXPECT_EQ(w.sends, 1);
  EXPECT_TRUE(w.started.empty());
}

TEST(Delivery, RefusalsAreAnsweredAtOnce) {
  // "too-large" in front of the text becomes the reason; the other texts get "refused". The whole
  // text stays as the error.
  struct Case {
    std::string answer;
    Reply reply;
  } cases[] = {
      {"denied", Reply::failed("refused", "denied")},
      {"no answer", Reply::failed("refused", "no answer")},
      {"too-large: 3000000 bytes", Reply::failed("too-large", "too-large: 3000000 bytes")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    FakeWorld w;
    w.answer = [&](auto, bool) { return refused(c.answer); };
    EXPECT_EQ(delivered({}, w.launcher()), c.reply);
    EXPECT_TRUE(w.started.empty());
  }
}

TEST(Delivery, StartsTheProgramAndRetriesUntilItAnswers) {
  FakeWorld w;
  // After the start a sleep comes before the next send. The sends are thus one at 0 and thirty
  // from 100 to 3000 ms.
  w.answer = [](Clock::duration since, bool running) -> std::expected<void, SendError> {
    if (running && since >= 3s) return {};
    return not_running();
  };
  EXPECT_EQ(delivered({}, w.launcher()), done());
  ASSERT_EQ(w.started.size(), 1u);
  EXPECT_EQ(w.started[0], w.folder / "skerrydownloadmanager");
  EXPECT_EQ(w.sends, 31) << "the first send, then one every 100 ms for 3 s";
}

TEST(Delivery, ARefusalWhileWaitingEndsTheWait) {
  FakeWorld w;
  // The program is up after 1 s but says no, so no further send is made although time is left.
  w.answer = [](Clock::duration since, bool running) {
    return running && since >= 1s ? refused("gone") : not_running();
  };
  EXPECT_EQ(delivered({}, w.launcher()), Reply::failed("refused", "gone"));
}

TEST(Delivery, GivesUpOnAProgramThatEndedOrNeverAnswers) {
  // An ended process is not given up at once: at 5000 ms the wait still goes on, and the next 100
  // ms step ends it. One that ends at 8 s is past that point and is given up right then. One that
  // keeps running gets 20 s.
  struct Case {
    const char* name;
    std::optional<Clock::duration> ends_after;
    Clock::duration gives_up_after;
  } cases[] = {
      {"ends at once", 0s, 5100ms},
      {"ends after 8 s", 8s, 8s},
      {"keeps running", std::nullopt, 20s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWorld w;
    w.ends_after = c.ends_after;
    w.answer = [](auto, bool) { return not_running(); };
    EXPECT_EQ(delivered({}, w.launcher()),
              Reply::failed("not-running", "Skerry Download Manager did not start"));
    EXPECT_EQ(w.now - w.started_at, c.gives_up_after);
  }
}

TEST(Delivery, AProgramThatCannotStartIsReportedWithoutWaiting) {
  FakeWorld w;
  w.start_error = "No such file or directory";
  w.answer = [](auto, bool) { return not_running(); };
  Reply r = delivered({}, w.launcher());
  EXPECT_EQ(r, Reply::failed("not-running",
                             "cannot start /opt/skerry/skerrydownloadmanager: "
                             "No such file or directory"));
  // The clock has not moved, so there was no sleep.
  EXPECT_EQ(w.now, Clock::time_point{});
}

TEST(Delivery, SafariStartsTheEnclosingApp) {
  FakeWorld w;
  w.answer = [](auto, bool) { return not_running(); };
  Launcher l = w.launcher();
  l.safari = true;
  Reply r = delivered({}, l);
  EXPECT_EQ(r.why, "not-running");
  EXPECT_TRUE(r.error->ends_with(" is in no app")) << *r.error;

  // The first folder lies in no .app, so nothing could be started. This one does, and the start
  // goes through macOS's open command instead of the program's own path.
  w.folder = "/Applications/Skerry.app/Contents/MacOS";
  l = w.launcher();
  l.safari = true;
  w.answer = [](Clock::duration since, bool running) -> std::expected<void, SendError> {
    if (running && since >= 500ms) return {};
    return not_running();
  };
  EXPECT_EQ(delivered({}, l), done());
  EXPECT_EQ(w.started.at(0), "/usr/bin/open");
}

// Without "app-path", or with only white space in it, the program beside is used. Otherwise the
// line end is trimmed and the space inside the path is kept.
TEST(ProgramToStart, AppPathTrimmedElseTheProgramBeside) {
  jvr_test::TempDir dir;
  EXPECT_EQ(program_to_start(dir.path()), dir / "skerrydownloadmanager");
  jvr_test::write_file(dir / "app-path", " \n\t");
  EXPECT_EQ(program_to_start(dir.path()), dir / "skerrydownloadmanager");
  jvr_test::write_file(dir / "app-path", "/opt/other/start app\r\n");
  EXPECT_EQ(program_to_start(dir.path()), "/opt/other/start app");
}

// The path may be the bundle itself. A folder named "app" without the dot doesn't count.
TEST(BundleOf, NearestAppFolder) {
  EXPECT_EQ(bundle_of("/Applications/S.app/Contents/MacOS/host"), "/Applications/S.app");
  EXPECT_EQ(bundle_of("/x/A.app"), "/x/A.app");
  EXPECT_EQ(bundle_of("/x/app/host"), std::nullopt);
}

}  // namespace
}  // namespace skerrydownloadmanager_nmhost
