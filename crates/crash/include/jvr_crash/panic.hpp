#pragma once
// The program's own fatal-error path: code that cannot go on panics with a message; the hook
// in force runs on the panicking thread, then the process aborts. An uncaught exception is a
// panic too, once `panic_on_terminate` has run.

#include <functional>
#include <source_location>
#include <string>
#include <string_view>

namespace jvr {

struct PanicInfo {
  std::string_view message;
  std::source_location location;
};
using PanicHook = std::function<void(const PanicInfo&)>;

// The hook in force, at first the default one, which prints the panic to standard error.
PanicHook panic_hook();
void set_panic_hook(PanicHook hook);

[[noreturn]] void panic(std::string_view message,
                        std::source_location location = std::source_location::current());

// "file:line:column" of a place in the program's source, the file named from the source tree
// down ("crates/..."), as the report's frames and its signature name it.
std::string source_place(const std::source_location& at);

// std::terminate with an exception in flight panics with its text.
void panic_on_terminate();

// The calling thread's stack, one frame a line, innermost first.
std::string backtrace_text();
// "main" for the main thread, else its name, "unnamed" without one.
std::string thread_name();

}  // namespace jvr
