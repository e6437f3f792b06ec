#pragma once
// The in-process crash hook: on a fatal signal the crashing thread asks the crash monitor for a
// report over the monitor's connection, and learns whether the monitor took the crash.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

namespace jvr_platform::crash {

// The dump request's kind and its body: the fault address, the process, the crashing thread,
// the signal (0 for a dump asked for without one), the signal's code and the address of the
// thread's saved registers (its `ucontext_t`) in the crashing process, little-endian.
inline constexpr std::uint32_t kDumpRequest = 0;
struct CrashContext {
  std::uint64_t address = 0;
  std::uint32_t pid = 0;
  std::uint32_t tid = 0;
  std::uint32_t signal = 0;
  std::int32_t code = 0;
  std::uint64_t ucontext = 0;
  bool operator==(const CrashContext&) const = default;
};
inline constexpr std::size_t kContextSize = 32;
std::array<std::byte, kContextSize> encode(const CrashContext& context);
CrashContext decode(const std::array<std::byte, kContextSize>& body);

// Each message on the connection: its kind and its body's length (both 32-bit little-endian),
// then the body. The answer is 8 bytes; the crash counts as handled when its first 32 bits
// read 1. Async-signal-safe; false on any send or read failure.
bool ask_monitor(int fd, const CrashContext& context);

// What follows the monitor's answer on the crashing thread; by default the signal's own action,
// so that the process still ends as the crash would have ended it.
using AfterCrash = void (*)(bool handled, int signal);

// Installs the hook for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT, on an alternate stack of
// the calling thread so that a stack overflow there is still reported. `monitor_fd` stays the
// caller's and must stay open while the hook is installed.
std::expected<void, std::string> install(int monitor_fd, AfterCrash after = nullptr);
// While the hook is installed, later crashes and dumps go to `monitor_fd` instead; the caller
// keeps it open from then on.
void retarget(int monitor_fd);
// Puts the actions back as they were before install.
void uninstall();

// While the hook is installed, asks the monitor for a dump of the process as it is now, from
// the calling thread, and returns once it answered; the process goes on. False without the
// hook or when the monitor did not take it.
bool dump_now();

}  // namespace jvr_platform::crash
