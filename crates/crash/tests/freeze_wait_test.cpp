// The freeze report over a dump of a real process whose window thread hangs opening a FIFO:
// the wait for the other end is told as a wait.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/openat2.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "jvr_crash/analyze/analyze.hpp"
#include "jvr_crash/dump/writer.hpp"
#include "jvr_crash/report/report.hpp"
#include "jvr_test/temp_dir.hpp"

namespace jvr_crash::report {
namespace {

namespace fs = std::filesystem;

enum class Opening { open, openat, openat2 };

// A child whose thread "opener" blocks opening for reading a FIFO that no one writes to, by
// `how`; it says it is ready on `ready` once that thread is inside the call.
[[noreturn]] void open_fifo(int ready, const fs::path& fifo, Opening how) {
  std::atomic<pid_t> opener_tid{0};
  std::thread opener([&] {
    ::pthread_setname_np(::pthread_self(), "opener");
    opener_tid = ::gettid();
    if (how == Opening::open) {
      (void)::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    } else if (how == Opening::openat) {
      (void)::openat(AT_FDCWD, fifo.c_str(), O_RDONLY | O_CLOEXEC);
    } else {
      open_how wanted{};
      wanted.flags = O_RDONLY | O_CLOEXEC;
      (void)::syscall(SYS_openat2, AT_FDCWD, fifo.c_str(), &wanted, sizeof wanted);
    }
  });
  while (opener_tid == 0)
    std::this_thread::yield();
  const std::string inside[] = {std::to_string(SYS_open), std::to_string(SYS_openat),
                                std::to_string(SYS_openat2)};
  const fs::path state = "/proc/self/task/" + std::to_string(opener_tid) + "/syscall";
  for (std::string number; std::ranges::find(inside, number) == std::end(inside);) {
    std::this_thread::yield();
    std::ifstream in(state);
    number.clear();
    in >> number;
  }
  if (::write(ready, "r", 1) != 1) ::_exit(1);
  int never[2];
  if (::pipe(never) != 0) ::_exit(1);
  char c;
  while (::read(never[0], &c, 1) < 0) {
  }
  ::_exit(0);
}

struct Child {
  pid_t pid = -1;
  Child(const fs::path& fifo, Opening how) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid = ::fork();
    if (pid == 0) open_fifo(ready[1], fifo, how);
    ::close(ready[1]);
    char c;
    if (::read(ready[0], &c, 1) != 1) pid = -1;
    ::close(ready[0]);
  }
  ~Child() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
};

TEST(FreezeReport, AWindowThreadBlockedOpeningAFifoWasWaiting) {
  const std::pair<Opening, const char*> ways[] = {
      {Opening::open, "open"}, {Opening::openat, "openat"}, {Opening::openat2, "openat2"}};
  for (const auto& [how, name] : ways) {
    SCOPED_TRACE(name);
    jvr_test::TempDir dir;
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const Child child(fifo, how);
    ASSERT_GT(child.pid, 0);
    const fs::path file = dir / "child.dmp";
    {
      const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      ASSERT_GE(fd, 0);
      jvr_platform::crash::CrashContext request;
      request.pid = static_cast<std::uint32_t>(child.pid);
      request.tid = request.pid;
      const auto written = dump::write_minidump(fd, request);
      ::close(fd);
      ASSERT_TRUE(written) << written.error();
    }
    auto analysis = analyze::analyze(file, {});
    ASSERT_TRUE(analysis) << analysis.error();
    const auto opener = std::ranges::find(analysis->threads, std::optional<std::string>("opener"),
                                          &analyze::Thread::name);
    ASSERT_NE(opener, analysis->threads.end());
    ASSERT_FALSE(opener->frames.empty());
    const std::string innermost = opener->frames.front().function.value_or("?");

    Input input;
    input.kind = Kind::Freeze;
    // Seven seconds of which it ran a hundredth: the share of a thread that waits, and of one
    // the computer did not run.
    input.notes.freeze = protocol::Freeze{opener->id, false, 7, protocol::Busy{7000, 70, 12}, ""};
    input.analysis = std::move(*analysis);
    const std::string told = text(Kind::Freeze, input);
    EXPECT_NE(told.find("The window did not answer for 7 s: one frame never finished. Its thread "
                        "was waiting (it ran 0.1 of 7.0 s): a deadlock, or a wait on the disk or "
                        "the network."),
              std::string::npos)
        << "innermost frame " << innermost << "\n"
        << told;
    EXPECT_EQ(told.find("not in a wait"), std::string::npos) << told;
  }
}

}  // namespace
}  // namespace jvr_crash::report
