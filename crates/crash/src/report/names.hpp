#pragma once
// The names of the runtime, the toolkit and the crash machinery that reading a stack matches,
// each chosen once for the stack this program is built on (GCC's libstdc++, SDL, the toolkit's
// runner and the crash hook of the platform library).

#include <array>
#include <string_view>

namespace jvr_crash::report::names {

// Prefixes of names that are never the place of a problem, in the order tested: the standard
// library and the two runtime support namespaces; the two namespaces of the locks (the standard
// library's own here); this crash library; the crash hook; the minidump client; the
// stack-trace library; the panic and unwinding entry points.
inline constexpr std::array<std::string_view, 12> kNotCode{
    "std::",
    "__gnu_cxx::",
    "__cxxabiv1::",
    "std::_V2::",
    "std::__detail::",
    "jvr_crash::",
    "jvr_platform::crash::",
    "jvr_crash::client::",
    "std::basic_stacktrace::",
    "jvr::panic",
    "__cxa_",
    "_Unwind_",
};

// What the symbolizer writes for a lambda inside a function, with the "::" before it.
inline constexpr std::string_view kClosure = "::{lambda(";
// Where a name's parameters do not begin although a "(" does.
inline constexpr std::string_view kAnonymousNamespace = "(anonymous namespace)";

// Panics: the program's panic routine, the runtime's end of the line, the unwinder's entry.
inline constexpr std::string_view kPanicking = "jvr::panic";
inline constexpr std::string_view kBeginPanic = "std::terminate";
inline constexpr std::string_view kBeginUnwind = "_Unwind_RaiseException";
// Frames a panic passes through before the program's own code.
inline constexpr std::array<std::string_view, 2> kRuntimeLibraries{"std::", "__gnu_cxx::"};

// The thread sleep, and the runner's frame step and the step that waits while the window is
// hidden or minimized.
inline constexpr std::string_view kThreadModule = "std::this_thread::";
inline constexpr std::string_view kSleep = "sleep_for";
inline constexpr std::string_view kRunner = "tk::(anonymous namespace)::Loop::";
inline constexpr std::string_view kPaintStep = "frame";
inline constexpr std::string_view kHiddenStep = "run";
// The window layer's wait for events, where an idle window thread sits.
inline constexpr std::string_view kWaitForEvents = "SDL_WaitEventTimeout";

// Words of routines that wait, sleep, read or lock.
inline constexpr std::array<std::string_view, 19> kWaitWords{
    "Wait",      "wait",   "Sleep",     "sleep",   "Delay",    "futex",        "psynch",
    "poll",      "select", "Recv",      "recv",    "NtRead",   "IoCompletion", "accept",
    "semaphore", "park",   "lock_slow", "syscall", "mach_msg",
};
// The C library's blocking calls whose names hold none of the words, matched whole (with the
// library's "__libc_" and "__GI_" aliases). An open waits too: on a FIFO until the other end
// comes, on a slow or network file system until it answers.
inline constexpr std::array<std::string_view, 25> kBlockingCalls{
    "read",     "pread64",  "readv",      "preadv",          "write",
    "pwrite64", "writev",   "fsync",      "fdatasync",       "connect",
    "sendmsg",  "sendto",   "open",       "open64",          "openat",
    "openat64", "openat2",  "creat",      "creat64",         "open_2",
    "open64_2", "openat_2", "openat64_2", "open64_nocancel", "openat64_nocancel",
};

// The program's own namespace, whatever its executable file is called.
inline constexpr std::string_view kProgramNamespace = "skerrydownloadmanager";

}  // namespace jvr_crash::report::names
