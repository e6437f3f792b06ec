// The program's side: what the reporter puts on the monitor's socket, a monitor that will not
// run, and the panic path in a child that really panics.
#include "jvr_crash/client/reporter.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <source_location>
#include <string>
#include <vector>

#include "jvr_crash/dump/wire.hpp"
#include "jvr_crash/panic.hpp"
#include "jvr_test/temp_dir.hpp"

namespace jvr_crash::client {
namespace {

struct Pair {
  kiln_os::UniqueFd program;
  kiln_os::UniqueFd monitor;
  Pair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
      program.reset(fds[0]);
      monitor.reset(fds[1]);
    }
  }
};

TEST(Reporter, TheStateGoesOutOnlyWhenOneOfItsValuesChanged) {
  Pair pair;
  const protocol::AppState first{3, 1, 2, {"main"}, 1.0f};
  protocol::AppState scaled = first;
  scaled.scale = 1.5f;
  {
    Reporter reporter(std::move(pair.program));
    for (const protocol::AppState& state : {first, first, first, scaled, scaled, first})
      reporter.state(state);
  }
  std::vector<protocol::AppState> sent;
  for (;;) {
    auto frame = dump::read_frame(pair.monitor.get());
    if (!frame) break;  // the reporter's end
    ASSERT_EQ(frame->kind, protocol::kAppStateNote + dump::kFirstNote);
    auto state = protocol::read_app_state(frame->body);
    ASSERT_TRUE(state) << state.error();
    sent.push_back(*state);
  }
  EXPECT_EQ(sent, (std::vector<protocol::AppState>{first, scaled, first}));
}

TEST(Reporter, AMonitorThatEndsBeforeItListensGivesNone) {
  jvr_test::TempDir dir;
  // Neither takes the monitor's line: one refuses its options, the other does not exist.
  for (const char* program : {"/bin/true", "/nonexistent/skerrydownloadmanager"}) {
    SCOPED_TRACE(program);
    EXPECT_EQ(Reporter::start(program, dir.path()), nullptr);
  }
}

// What the pipe's read end gives until every writer has closed; the write end is closed here.
std::string read_to_end(const int (&pipe)[2]) {
  ::close(pipe[1]);
  std::string got;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
    got.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe[0]);
  return got;
}

TEST(Panic, TheHookInForceRunsOnceOnThePanickingThreadThenTheProcessAborts) {
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    jvr::set_panic_hook([fd = out[1]](const jvr::PanicInfo& info) {
      const std::string line = std::string(info.message) + " at line " +
                               std::to_string(info.location.line()) + " on " + jvr::thread_name() +
                               "\n";
      (void)::write(fd, line.data(), line.size());
      // A panic inside the hook ends the process without a second round.
      jvr::panic("again");
    });
    jvr::panic("on purpose");
  }
  const std::string got = read_to_end(out);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  EXPECT_TRUE(got.starts_with("on purpose at line ")) << got;
  EXPECT_TRUE(got.ends_with(" on main\n")) << got;
  EXPECT_EQ(got.find("again"), std::string::npos);
}

TEST(Panic, ThePlaceOfAPanicIsNamedFromTheSourceTreeDown) {
  const std::string here = std::source_location::current().file_name();
  const std::string tree = here.substr(0, here.rfind("/crates/") + 1);
  ASSERT_FALSE(tree.empty()) << here;
  EXPECT_TRUE(jvr::source_place(std::source_location::current())
                  .starts_with("crates/crash/tests/reporter_test.cpp:"));
  // The default hook's line on the standard error, as a panic before any other hook prints it.
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(out[1], 2);
    jvr::panic("placed");
  }
  const std::string got = read_to_end(out);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  EXPECT_NE(got.find("panicked at crates/crash/tests/reporter_test.cpp:"), std::string::npos)
      << got;
  EXPECT_EQ(got.find(tree), std::string::npos) << got;
}

TEST(Panic, TheBacktraceNamesTheFunctionsOnTheStack) {
  const std::string trace = jvr::backtrace_text();
  EXPECT_NE(trace.find("TheBacktraceNamesTheFunctionsOnTheStack"), std::string::npos) << trace;
}

}  // namespace
}  // namespace jvr_crash::client
