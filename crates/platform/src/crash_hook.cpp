#include "jvr_platform/crash_hook.hpp"

#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace jvr_platform::crash {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr std::size_t kAnswerSize = 8;

std::atomic<int> monitor{-1};
std::atomic<AfterCrash> after_crash{nullptr};
struct sigaction before[std::size(kSignals)];
bool installed = false;

void put32(std::byte* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<std::byte>(v >> (8 * i));
}
std::uint32_t get32(const std::byte* in) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= std::to_integer<std::uint32_t>(in[i]) << (8 * i);
  return v;
}

bool write_all(int fd, const std::byte* data, std::size_t size) {
  while (size > 0) {
    // A monitor that went away must not end the process with SIGPIPE before the answer.
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool read_all(int fd, std::byte* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::read(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void on_crash(int signal, siginfo_t* info, void* ucontext) {
  CrashContext context;
  context.address = reinterpret_cast<std::uintptr_t>(info ? info->si_addr : nullptr);
  context.code = info ? info->si_code : 0;
  context.ucontext = reinterpret_cast<std::uintptr_t>(ucontext);
  context.pid = static_cast<std::uint32_t>(::getpid());
  context.tid = static_cast<std::uint32_t>(::syscall(SYS_gettid));
  context.signal = static_cast<std::uint32_t>(signal);
  const int fd = monitor.load();
  const bool handled = fd >= 0 && ask_monitor(fd, context);
  if (const AfterCrash after = after_crash.load()) {
    after(handled, signal);
    return;
  }
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  ::sigemptyset(&plain.sa_mask);
  ::sigaction(signal, &plain, nullptr);
  ::raise(signal);
}

}  // namespace

std::array<std::byte, kContextSize> encode(const CrashContext& c) {
  std::array<std::byte, kContextSize> out{};
  put32(out.data(), static_cast<std::uint32_t>(c.address));
  put32(out.data() + 4, static_cast<std::uint32_t>(c.address >> 32));
  put32(out.data() + 8, c.pid);
  put32(out.data() + 12, c.tid);
  put32(out.data() + 16, c.signal);
  put32(out.data() + 20, static_cast<std::uint32_t>(c.code));
  put32(out.data() + 24, static_cast<std::uint32_t>(c.ucontext));
  put32(out.data() + 28, static_cast<std::uint32_t>(c.ucontext >> 32));
  return out;
}

CrashContext decode(const std::array<std::byte, kContextSize>& body) {
  return {get32(body.data()) | (std::uint64_t{get32(body.data() + 4)} << 32),
          get32(body.data() + 8),
          get32(body.data() + 12),
          get32(body.data() + 16),
          static_cast<std::int32_t>(get32(body.data() + 20)),
          get32(body.data() + 24) | (std::uint64_t{get32(body.data() + 28)} << 32)};
}

bool ask_monitor(int fd, const CrashContext& context) {
  std::byte message[8 + kContextSize];
  put32(message, kDumpRequest);
  put32(message + 4, kContextSize);
  const auto body = encode(context);
  std::memcpy(message + 8, body.data(), body.size());
  std::byte answer[kAnswerSize];
  return write_all(fd, message, sizeof message) && read_all(fd, answer, sizeof answer) &&
         get32(answer) == 1;
}

std::expected<void, std::string> install(int monitor_fd, AfterCrash after) {
  if (installed) return std::unexpected(std::string("the crash hook is already installed"));
  // Kept for the life of the process: a crash may come at any moment after this.
  static void* alternate = nullptr;
  const std::size_t size = std::max<std::size_t>(SIGSTKSZ, 64 * 1024);
  if (!alternate) alternate = std::malloc(size);
  if (!alternate) return std::unexpected(std::string("no memory for the signal stack"));
  stack_t stack{};
  stack.ss_sp = alternate;
  stack.ss_size = size;
  if (::sigaltstack(&stack, nullptr) != 0)
    return std::unexpected(std::string("sigaltstack: ") + std::strerror(errno));
  monitor.store(monitor_fd);
  after_crash.store(after);
  struct sigaction action {};
  action.sa_sigaction = on_crash;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  ::sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    if (::sigaction(kSignals[i], &action, &before[i]) != 0) {
      const std::string error = std::string("sigaction: ") + std::strerror(errno);
      for (std::size_t j = 0; j < i; ++j)
        ::sigaction(kSignals[j], &before[j], nullptr);
      monitor.store(-1);
      return std::unexpected(error);
    }
  }
  installed = true;
  return {};
}

void retarget(int monitor_fd) {
  if (installed) monitor.store(monitor_fd);
}

void uninstall() {
  if (!installed) return;
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    ::sigaction(kSignals[i], &before[i], nullptr);
  monitor.store(-1);
  installed = false;
}

bool dump_now() {
  const int fd = monitor.load();
  if (fd < 0) return false;
  // The monitor reads this thread's registers from here while the thread waits for its answer.
  ucontext_t here;
  if (::getcontext(&here) != 0) return false;
  CrashContext context;
  context.pid = static_cast<std::uint32_t>(::getpid());
  context.tid = static_cast<std::uint32_t>(::syscall(SYS_gettid));
  context.ucontext = reinterpret_cast<std::uintptr_t>(&here);
  return ask_monitor(fd, context);
}

}  // namespace jvr_platform::crash
