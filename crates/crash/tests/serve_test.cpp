// The monitor's dump server and its decisions against real clients: this test process, and
// forked children that fault under the crash hook.
#include "jvr_crash/monitor/serve.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

#include "dump_view.hpp"
#include "jvr_crash/client/reporter.hpp"
#include "jvr_crash/dump/writer.hpp"
#include "jvr_crash/monitor/paths.hpp"
#include "jvr_platform/crash_hook.hpp"
#include "jvr_test/temp_dir.hpp"

namespace jvr_crash::monitor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// An address in the first page, which Linux leaves unmapped: a write there raises SIGSEGV with
// SEGV_MAPERR, and the dump must give this same address back.
constexpr std::uintptr_t kFaultAt = 0x10;

// Gives a connected socket, or nullopt once 6000 tries 10 ms apart, about a minute, have failed.
std::optional<kiln_os::UniqueFd> connect_to(const fs::path& path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  // The zeroed struct and the one byte held back keep the path terminated.
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  // The server thread may not listen yet: a generous number of tries.
  for (int i = 0; i < 6000; ++i) {
    // A fresh socket for each try, since POSIX leaves a socket's state unspecified after a failed
    // connect.
    kiln_os::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) return fd;
    std::this_thread::sleep_for(10ms);
  }
  return std::nullopt;
}

// The server in a thread of its own for the program `parent`, and what it sends.
struct Server {
  jvr_test::TempDir dir;
  fs::path socket = dir / "jvr-crash.sock";
  fs::path data = dir / "data";
  Receiver events;
  std::expected<void, std::string> result;
  std::thread thread;

  // The thread works through `this`, so the object must stay where it is; its std::thread member
  // and its own destructor rule out copies and implicit moves. The receiver starts as a null
  // placeholder and gets its channel before the thread runs.
  explicit Server(std::uint32_t parent) : events(nullptr) {
    auto [sender, receiver] = channel();
    events = std::move(receiver);
    // `mutable` because a plain lambda's captures are const, and the sender has to be moved out
    // into serve.
    thread = std::thread([this, parent, sender = std::move(sender)]() mutable {
      result = serve(socket, data, parent, std::move(sender));
    });
  }
  // The thread reads `socket` and `data` and writes `result`, so it must end before the members
  // are destroyed. A test that has joined it already leaves nothing to do here.
  ~Server() {
    if (thread.joinable()) thread.join();
  }
  std::vector<fs::path> crashes() const {
    std::vector<fs::path> files;
    std::error_code ignored;
    // With an error code in place of an exception, a crashes directory that was never made reads
    // as an empty one.
    for (const auto& entry : fs::directory_iterator(crashes_dir(data), ignored))
      files.push_back(entry.path());
    std::ranges::sort(files);
    return files;
  }
};

// The pid is taken at the call, so a forked child that calls this reports its own.
protocol::Session session() {
  protocol::Session s;
  s.version = "1.0";
  s.os = "Linux";
  s.arch = "x86_64";
  s.pid = static_cast<std::uint32_t>(::getpid());
  return s;
}

TEST(MonitorServer, AProgramThatGoesWithoutASessionOrAfterClosingLeavesNoReport) {
  struct Case {
    const char* name;
    bool session;
    bool closing;
    bool report;
  };
  const Case cases[] = {
      {"no session note", false, false, false},
      {"closing after its session", true, true, false},
      {"gone after its session", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This process plays the program, so its own pid is the one the server is told to expect.
    Server server(static_cast<std::uint32_t>(::getpid()));
    {
      auto fd = connect_to(server.socket);
      ASSERT_TRUE(fd);
      // The reporter takes over the descriptor and goes at the end of this scope. That closes the
      // connection, which is how the server learns that the program has gone, as this process
      // lives on.
      client::Reporter reporter(std::move(*fd));
      if (c.session) reporter.session(session());
      if (c.closing) reporter.send(protocol::kClosingNote, "");
      reporter.ping();
    }
    const Outcome outcome = decide(server.events, server.data).outcome;
    // Joined before `result` is read, because the server thread writes it when serve returns; the
    // socket file is checked after that too.
    server.thread.join();
    EXPECT_TRUE(server.result) << server.result.error();
    EXPECT_FALSE(fs::exists(server.socket));
    const auto files = server.crashes();
    if (!c.report) {
      EXPECT_EQ(outcome, Outcome::Quiet);
      EXPECT_TRUE(files.empty());
      continue;
    }
    EXPECT_EQ(outcome, Outcome::Reported);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].filename().string().ends_with("-exit.txt")) << files[0];
  }
}

TEST(MonitorDecision, TheFirstDecidingEventSaysWhatIsLeftBehind) {
  protocol::Notes known;
  known.session = session();
  protocol::Notes closed = known;
  closed.closing = true;
  struct Case {
    const char* name;
    std::vector<Event> events;
    Outcome outcome;
    const char* report;  // the ending of the one file left, none for none
  };
  // An AnswersAgain decides nothing, so the event after it does. In the last case the failed dump
  // decides: the Gone behind it must not add an -exit.txt, or the count of one file below would
  // fail.
  const Case cases[] = {
      {"no server", {ServerFailed{"bind: in use"}}, Outcome::Quiet, nullptr},
      {"answers again, then a clean exit",
       {AnswersAgain{}, Gone{closed, true}},
       Outcome::Quiet,
       nullptr},
      {"the parent watch", {Gone{{}, true}}, Outcome::Quiet, nullptr},
      {"gone without a session", {Gone{{}, false}}, Outcome::Quiet, nullptr},
      {"gone after its session", {Gone{known, false}}, Outcome::Reported, "-exit.txt"},
      {"a dump that failed",
       {DumpFailed{known, "ptrace: Operation not permitted", protocol::Kind::Crash},
        Gone{known, false}},
       Outcome::Reported,
       "-crash.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jvr_test::TempDir data;
    auto [sender, events] = channel();
    // Nothing receives until this loop is through, so the channel has to hold all the events of a
    // case.
    for (const Event& event : c.events)
      sender.send(event);
    { const Sender gone = std::move(sender); }
    const Decision decision = decide(events, data.path());
    EXPECT_EQ(decision.outcome, c.outcome);
    // A dump's report is its window's to make.
    if (const auto& incident = decision.incident)
      (void)incident_report(incident->kind, incident->notes, data.path(), incident->dump);
    std::vector<fs::path> files;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(crashes_dir(data.path()), ignored))
      files.push_back(entry.path());
    if (!c.report) {
      EXPECT_TRUE(files.empty());
      continue;
    }
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].string().ends_with(c.report)) << files[0];
  }
}

TEST(MonitorServer, APeerThatIsNotTheProgramIsHungUpOn) {
  // Holds the real program back until the stranger's connection has been dealt with.
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  jvr_test::TempDir dir;
  const fs::path socket = dir / "s.sock";
  // Forked before the server thread starts: serve needs this pid, and a fork carries over only the
  // thread that calls it.
  const pid_t program = ::fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    // The real program: connects once the stranger has been turned away, then ends.
    char c;
    // _exit ends the child without gtest's exit work or the destructors of objects copied from the
    // parent. Code 1 means no go-ahead came, 2 that it never connected.
    if (::read(go[0], &c, 1) != 1) ::_exit(1);
    auto fd = connect_to(socket);
    ::_exit(fd ? 0 : 2);
  }
  auto [sender, events] = channel();
  std::expected<void, std::string> result;
  std::thread server([&, sender = std::move(sender)]() mutable {
    result = serve(socket, dir / "data", static_cast<std::uint32_t>(program), std::move(sender));
  });
  {
    // Connects from the test process, whose pid is not the one serve was given.
    auto stranger = connect_to(socket);
    ASSERT_TRUE(stranger);
    client::Reporter reporter(std::move(*stranger));
    reporter.session(session());
    // Hung up on: the ping's frame is never answered, the read finds the end.
    pollfd closed{reporter.fd(), POLLIN, 0};
    // An end or a reset makes the descriptor ready, so this bounds the wait to 60 seconds where a
    // bare read could block for good.
    ASSERT_EQ(::poll(&closed, 1, 60'000), 1);
    // The end, or a reset when the hang-up left the note unread.
    char byte;
    const ssize_t n = ::read(reporter.fd(), &byte, 1);
    EXPECT_TRUE(n == 0 || (n < 0 && errno == ECONNRESET)) << n;
  }
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  int status = 0;
  ::waitpid(program, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The first event has to be the program's Gone; one sent on the stranger's account would be
  // received here instead.
  const auto event = events.recv();
  ASSERT_TRUE(event);
  // The program's notes alone: the stranger's session never counted.
  const Gone* gone = std::get_if<Gone>(&*event);
  ASSERT_NE(gone, nullptr);
  EXPECT_FALSE(gone->notes.session);
  server.join();
  EXPECT_TRUE(result);
  ::close(go[0]);
  ::close(go[1]);
}

TEST(MonitorServer, ASocketAnotherProcessListensOnIsRefusedAndKept) {
  jvr_test::TempDir dir;
  const fs::path socket = dir / "s.sock";
  // A live listener is what makes the path taken.
  kiln_os::UniqueFd squatter(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, socket.c_str(), sizeof a.sun_path - 1);
  ASSERT_EQ(::bind(squatter.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(squatter.get(), 1), 0);
  auto [sender, events] = channel();
  // Runs on this thread, so the test counts on the refusal coming straight back.
  const auto result = serve(socket, dir / "data", 1, std::move(sender));
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().find("in use"), std::string::npos) << result.error();
  EXPECT_TRUE(fs::exists(socket));

  // A file left by a run that ended is no one's: it is replaced.
  squatter.reset();
  Server server(static_cast<std::uint32_t>(::getpid()));
  fs::create_directories(server.socket.parent_path());
  { auto fd = connect_to(server.socket); }
  EXPECT_TRUE(std::holds_alternative<Gone>(*server.events.recv()));
}

// The child: connects as the program, notes, then faults or asks for a dump.
[[noreturn]] void crashing_child(const fs::path& socket, bool panic) {
  // The exit codes tell the steps apart: 1 no connection, 2 no hook, 3 a dump request that failed,
  // 4 a write that did not fault.
  auto fd = connect_to(socket);
  if (!fd) ::_exit(1);
  client::Reporter reporter(std::move(*fd));
  reporter.session(session());
  // The hook shares the reporter's descriptor, so the reporter must outlive any dump. The session
  // note goes out first on the same stream.
  if (!jvr_platform::crash::install(reporter.fd())) ::_exit(2);
  if (panic) {
    reporter.panic({"on purpose", "a.cpp:1:2", "main", ""});
    ::_exit(jvr_platform::crash::dump_now() ? 0 : 3);
  }
  // Read through a volatile, the address is no constant to the compiler, which could otherwise
  // turn the store into a trap and change the signal.
  volatile std::uintptr_t at = kFaultAt;
  *reinterpret_cast<volatile int*>(at) = 1;
  ::_exit(4);
}

// The child: its window freezes, it asks for a dump, answers again and ends without closing.
[[noreturn]] void recovering_child(const fs::path& socket) {
  auto fd = connect_to(socket);
  if (!fd) ::_exit(1);
  client::Reporter reporter(std::move(*fd));
  reporter.session(session());
  if (!jvr_platform::crash::install(reporter.fd())) ::_exit(2);
  // The order of these steps fixes the order of events the test expects: the freeze note gives the
  // dump its kind, and the note of answering again follows only once dump_now has returned. No
  // closing note is sent, so the end counts as gone, not closed.
  reporter.freeze({0, true, 8, std::nullopt, "paint"});
  if (!jvr_platform::crash::dump_now()) ::_exit(3);
  reporter.send(protocol::kAnswersAgainNote, "");
  reporter.ping();
  ::_exit(0);
}

// A file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(MonitorServer, ADumpRequestIsAnsweredAfterAPrivateDumpNamedByItsKindAndTheReport) {
  struct Case {
    const char* name;
    bool panic;
    const char* suffix;
    std::uint32_t code;
    int status;  // the child's exit code, or 128 + its signal
  };
  // The hook must not swallow a fault: the child still dies of signal 11, which gives 128 + 11 =
  // 139. After a panic's request it goes on to exit with 0.
  const Case cases[] = {
      {"a fault", false, "-crash.dmp", SIGSEGV, 128 + SIGSEGV},
      {"a panic's request", true, "-panic.dmp", dump::kRequestedCode, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    // Made before the fork so that both sides know the path; the data directory comes later, as
    // only the monitor's side uses it.
    jvr_test::TempDir socket_dir;
    const fs::path socket = socket_dir / "s.sock";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      char byte;
      if (::read(go[0], &byte, 1) != 1) ::_exit(1);
      crashing_child(socket, c.panic);
    }
    jvr_test::TempDir data;
    auto [sender, events] = channel();
    std::thread server([&, sender = std::move(sender)]() mutable {
      EXPECT_TRUE(serve(socket, data.path(), static_cast<std::uint32_t>(child), std::move(sender)));
    });
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    const Decision decision = decide(events, data.path());
    // After the join serve no longer writes to the data directory. It also has to come before the
    // next ASSERT, which returns on failure: destroying a joinable std::thread ends the whole test
    // program.
    server.join();
    ASSERT_TRUE(decision.incident);
    EXPECT_EQ(decision.incident->kind, c.panic ? protocol::Kind::Panic : protocol::Kind::Crash);
    (void)incident_report(decision.incident->kind, decision.incident->notes, data.path(),
                          decision.incident->dump);
    const Outcome outcome = decision.outcome;
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status), c.status);
    EXPECT_EQ(outcome, Outcome::Reported);

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(crashes_dir(data.path())))
      files.push_back(entry.path());
    // Dump and report differ only in their extension, and .dmp sorts before .txt, so files[0] is
    // the dump and files[1] its report.
    std::ranges::sort(files);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_TRUE(files[0].string().ends_with(c.suffix)) << files[0];
    EXPECT_EQ(files[1], fs::path(files[0]).replace_extension(".txt"));
    struct stat st {};
    ASSERT_EQ(::stat(files[0].c_str(), &st), 0);
    // The mask drops the file type bits; what is left must let the owner alone read and write.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const auto dump = dump_test::view(read_bytes(files[0]));
    EXPECT_EQ(dump.u32(0), 0x504D444Du);
    // Without the stream this falls back to offset 0, where the signature stands, so the thread id
    // check fails rather than the lookup.
    const std::uint32_t exception = dump.rva(dump::kExceptionStream).value_or(0);
    // The child has a single thread, whose id equals its pid. From the stream's start, the code
    // lies at 8, the flags at 12, the address at 24 and the context's file offset at 164.
    EXPECT_EQ(dump.u32(exception), static_cast<std::uint32_t>(child));
    EXPECT_EQ(dump.u32(exception + 8), c.code);
    if (!c.panic) {
      // The flags hold the signal's si_code; SEGV_MAPERR says nothing was mapped at the address.
      EXPECT_EQ(dump.u32(exception + 12), static_cast<std::uint32_t>(SEGV_MAPERR));
      EXPECT_EQ(dump.u64(exception + 24), kFaultAt);
    }
    // The faulting thread's registers are the fault's, not the hook's: its instruction lies in
    // the memory copied around it.
    const std::uint32_t context = dump.u32(exception + 164);
    const std::uint64_t rip = dump.u64(context + dump_test::kRipAt);
    bool around_rip = false;
    const std::uint32_t memory = dump.rva(dump::kMemoryListStream).value_or(0);
    for (std::uint32_t i = 0; i < dump.u32(memory); ++i) {
      // A 4-byte count comes first, then 16-byte entries with the start address at 0 and the size
      // at 8: entry 2 begins at 4 + 2 * 16 = 36. A range includes its start and excludes its end.
      const std::size_t m = memory + 4 + i * 16;
      around_rip = around_rip || (rip >= dump.u64(m) && rip < dump.u64(m) + dump.u32(m + 8));
    }
    // Only a fault needs its instruction in the copied memory; a requested dump passes either way.
    EXPECT_TRUE(around_rip || c.panic);
    std::ifstream report(files[1]);
    const std::string text{std::istreambuf_iterator<char>(report), {}};
    EXPECT_NE(text.find(c.panic ? "on purpose" : "Description: JVR crashed"), std::string::npos)
        << text;
    ::close(go[0]);
    ::close(go[1]);
  }
}

TEST(MonitorServer, AFrozenProgramStaysServedAfterItsDumpUntilItEnds) {
  jvr_test::TempDir socket_dir;
  const fs::path socket = socket_dir / "s.sock";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // No pipe holds this child back: connect_to keeps trying until the server listens.
  if (child == 0) recovering_child(socket);
  jvr_test::TempDir data;
  auto [sender, events] = channel();
  std::thread server([&, sender = std::move(sender)]() mutable {
    EXPECT_TRUE(serve(socket, data.path(), static_cast<std::uint32_t>(child), std::move(sender)));
  });
  std::vector<std::string> seen;
  // Ends at the program's Gone, or at the end of the channel if none comes, in which case the list
  // compared below is too short.
  while (auto event = events.recv()) {
    if (const auto* dumped = std::get_if<Dumped>(&*event)) {
      seen.push_back(std::string("dumped ") + std::string(protocol::word(dumped->kind)));
    } else if (std::holds_alternative<AnswersAgain>(*event)) {
      seen.emplace_back("answers again");
    } else if (const auto* gone = std::get_if<Gone>(&*event)) {
      seen.push_back(gone->closing ? "closed" : "gone");
      break;
    } else {
      // An unexpected event is recorded, not skipped, so that it spoils the comparison.
      seen.emplace_back("other");
    }
  }
  server.join();
  int status = 0;
  ::waitpid(child, &status, 0);
  // Death by a signal becomes -1, so it cannot pass for the clean exit code 0.
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"dumped freeze", "answers again", "gone"}));
}

}  // namespace
}  // namespace jvr_crash::monitor
