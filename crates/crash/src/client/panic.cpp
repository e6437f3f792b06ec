/*
 * Ends the process on a fatal error after giving a replaceable hook one chance to report it.
 * Direct calls and uncaught exceptions meet in panic(), which copies the hook out of a
 * mutex-guarded slot, runs it and aborts.
 */
#include "jvr_crash/panic.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <utility>

#include "jvr_crash/report/report.hpp"

namespace jvr {
namespace {

void print_panic(const PanicInfo& info) {
  const std::string text = "thread '" + thread_name() + "' panicked at " +
                           source_place(info.location) + ":\n" + std::string(info.message) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// The process's one hook; a panic copies it out before it runs, so a hook may panic or replace
// itself.
struct Slot {
  std::mutex mutex;
  PanicHook hook = print_panic;
};
Slot& slot() {
  static Slot s;
  return s;
}

// Never reset, because panic() does not return. Being per thread, it lets two threads that panic
// together each run the hook.
thread_local bool panicking = false;

}  // namespace

PanicHook panic_hook() {
  const std::lock_guard lock(slot().mutex);
  return slot().hook;
}

void set_panic_hook(PanicHook hook) {
  const std::lock_guard lock(slot().mutex);
  slot().hook = std::move(hook);
}

std::string source_place(const std::source_location& at) {
  return jvr_crash::report::short_path(at.file_name()) + ":" + std::to_string(at.line()) + ":" +
         std::to_string(at.column());
}

void panic(std::string_view message, std::source_location location) {
  // A panic inside the hook ends the process without a second round.
  if (!std::exchange(panicking, true)) {
    // An empty hook is skipped, and the process still aborts.
    if (const PanicHook hook = panic_hook()) hook(PanicInfo{message, location});
  }
  std::abort();
}

void panic_on_terminate() {
  std::set_terminate([] {
    std::string message = "terminate called without an exception";
    // Rethrowing is how the handler learns the exception's type; without a current exception the
    // default text stays.
    if (const std::exception_ptr current = std::current_exception()) {
      try {
        std::rethrow_exception(current);
      } catch (const std::exception& e) {
        message = e.what();
      } catch (...) {
        message = "an exception of an unknown type";
      }
    }
    // The view into the local string stays valid, since panic() never returns here.
    panic(message);
  });
}

std::string thread_name() {
  // On Linux the first thread's id equals the process id.
  if (::syscall(SYS_gettid) == ::getpid()) return "main";
  char name[64] = {};
  if (::pthread_getname_np(::pthread_self(), name, sizeof name) != 0 || name[0] == '\0')
    return "unnamed";
  return name;
}

}  // namespace jvr
