// The crash hook in a child that really faults, against a stand-in crash monitor listening on
// a local socket as the real one does.
#include "jvr_platform/crash_hook.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "jvr_test/temp_dir.hpp"

namespace {

namespace crash = jvr_platform::crash;

constexpr int kHandled = 41;
constexpr int kNotHandled = 42;
constexpr std::uintptr_t kFaultAt = 0x10;

sockaddr_un address_of(const std::filesystem::path& path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  return a;
}

void report(bool handled, int) {
  ::_exit(handled ? kHandled : kNotHandled);
}

// Through a volatile: the optimiser must not see a store to a constant address and warn of it.
__attribute__((no_sanitize("address"), noinline)) void fault() {
  volatile std::uintptr_t at = kFaultAt;
  *reinterpret_cast<volatile int*>(at) = 1;
}

// The child: connects, installs the hook and faults; its exit code says what the hook learnt.
[[noreturn]] void crashing_child(const std::filesystem::path& socket_path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un a = address_of(socket_path);
  if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) ::_exit(1);
  if (!crash::install(fd, report)) ::_exit(2);
  fault();
  ::_exit(3);
}

bool read_exactly(int fd, void* out, std::size_t size) {
  auto* p = static_cast<char*>(out);
  while (size > 0) {
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, 60'000) <= 0) return false;
    const ssize_t n = ::read(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

TEST(CrashHook, AFaultCountsAsHandledOnlyWhenTheMonitorAnswersOne) {
  struct Case {
    const char* name;
    std::optional<std::uint32_t> answer;  // none: the monitor hangs up without answering
    int exit_code;
  };
  const Case cases[] = {
      {"answers 1", 1u, kHandled},
      {"answers 0", 0u, kNotHandled},
      {"answers 2", 2u, kNotHandled},
      {"hangs up", std::nullopt, kNotHandled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jvr_test::TempDir dir;
    const auto path = dir / "jvr-crash.sock";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    const sockaddr_un a = address_of(path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 1), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) crashing_child(path);

    pollfd pfd{listener, POLLIN, 0};
    ASSERT_EQ(::poll(&pfd, 1, 60'000), 1) << "the child never connected";
    const int monitor = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(monitor, 0);
    std::uint8_t header[8];
    std::array<std::byte, crash::kContextSize> body;
    ASSERT_TRUE(read_exactly(monitor, header, sizeof header));
    ASSERT_TRUE(read_exactly(monitor, body.data(), body.size()));
    EXPECT_EQ(header[0] | header[1] << 8 | header[2] << 16 | header[3] << 24, 0);
    EXPECT_EQ(header[4] | header[5] << 8 | header[6] << 16 | header[7] << 24, 32);
    const crash::CrashContext got = crash::decode(body);
    EXPECT_EQ(got.address, kFaultAt);
    EXPECT_EQ(got.pid, static_cast<std::uint32_t>(child));
    EXPECT_EQ(got.tid, static_cast<std::uint32_t>(child));  // the child's only thread
    EXPECT_EQ(got.signal, static_cast<std::uint32_t>(SIGSEGV));
    EXPECT_EQ(got.code, SEGV_MAPERR);
    EXPECT_NE(got.ucontext, 0u);
    if (c.answer) {
      const std::uint8_t answer[8] = {static_cast<std::uint8_t>(*c.answer), 0, 0, 0, 7, 7, 7, 7};
      ASSERT_EQ(::write(monitor, answer, sizeof answer), 8);
    }
    ::close(monitor);

    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
    ::close(listener);
  }
}

TEST(CrashHook, TheContextsBytesAreLittleEndian) {
  const crash::CrashContext c{0x1122334455667788, 0x01020304, 0x0a0b0c0d, 11, -6, 0x7f0102030405};
  const auto bytes = crash::encode(c);
  EXPECT_EQ(bytes[0], std::byte{0x88});
  EXPECT_EQ(bytes[7], std::byte{0x11});
  EXPECT_EQ(bytes[8], std::byte{0x04});
  EXPECT_EQ(bytes[16], std::byte{11});
  EXPECT_EQ(bytes[20], std::byte{0xfa});
  EXPECT_EQ(bytes[23], std::byte{0xff});
  EXPECT_EQ(bytes[24], std::byte{0x05});
  EXPECT_EQ(bytes[29], std::byte{0x7f});
  EXPECT_EQ(crash::decode(bytes), c);
}

TEST(CrashHook, AnEndedMonitorIsASendFailure) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  ::close(pair[1]);
  // Without SIGPIPE: the send fails instead of ending the process.
  EXPECT_FALSE(crash::ask_monitor(pair[0], {}));
  ::close(pair[0]);
}

}  // namespace
