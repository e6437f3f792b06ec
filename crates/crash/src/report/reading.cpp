/*
 * Reads meaning out of analysed stacks: which thread matters, which frame is the program's own,
 * and what a frozen thread was doing. The functions keep no state and work from the input alone.
 * Names pass through `trim_function` before they are compared with prefixes, while the wait tests
 * look at the full name. The signature and the report text both call these functions, so a changed
 * threshold or name rule changes the two together, and with it how reports are grouped.
 */
#include <algorithm>

#include "jvr_crash/report/reading.hpp"
#include "names.hpp"

namespace jvr_crash::report {
namespace {

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The first "(" that opens the parameters: not the one of an anonymous namespace nor of a
// lambda's own parameter list.
std::size_t parameters_at(std::string_view name) {
  // In "(anonymous namespace)::f(int)" the first parenthesis is skipped and the one before "int"
  // is returned. With none left the result is npos, which makes the caller's `substr` keep the
  // whole name.
  for (std::size_t at = name.find('('); at != std::string_view::npos; at = name.find('(', at + 1)) {
    if (name.substr(at).starts_with(names::kAnonymousNamespace)) continue;
    if (name.substr(0, at + 1).ends_with(names::kClosure.substr(2))) continue;
    return at;
  }
  return std::string_view::npos;
}

std::string_view first_segment(std::string_view name) {
  return name.substr(0, name.find("::"));
}

bool own_namespace(std::string_view segment, std::string_view main_ns) {
  return segment == main_ns || segment == names::kProgramNamespace ||
         (segment.starts_with("jvr_") && segment != "jvr_crash");
}

// The name a C library alias stands for: "__libc_read" and "__GI___libc_read" are "read".
std::string_view bare_call(std::string_view name) {
  // The order counts: "__GI___libc_read" must lose "__GI_" before "__libc_" is at its front.
  for (std::string_view alias : {"__GI_", "__libc_"}) {
    if (name.starts_with(alias)) name.remove_prefix(alias.size());
  }
  // "__open64_2" becomes "open64_2", the form the table holds. The `min` covers a name of
  // underscores alone, where the search returns npos.
  name.remove_prefix(std::min(name.find_first_not_of('_'), name.size()));
  return name;
}

}  // namespace

// An id of 0 counts as not recorded. When the id is absent from the dump, the first thread is
// used, but only if the note says the window ran on the main thread. The pointer leads into
// `analysis`.
const Thread* window_thread(const Analysis& analysis, const protocol::Freeze& freeze) {
  if (freeze.ui_thread != 0) {
    auto it = std::ranges::find(analysis.threads, freeze.ui_thread, &Thread::id);
    if (it != analysis.threads.end()) return &*it;
  }
  if (freeze.main && !analysis.threads.empty()) return &analysis.threads.front();
  return nullptr;
}

// A freeze is looked up through its note, the other kinds through the thread that asked for the
// dump. Null means there is no stack to show, and callers must handle it.
const Thread* key_thread(Kind kind, const Input& input) {
  if (!input.analysis) return nullptr;
  const Analysis& analysis = *input.analysis;
  if (kind == Kind::Freeze) {
    if (!input.notes.freeze) return nullptr;
    return window_thread(analysis, *input.notes.freeze);
  }
  if (!analysis.requesting_thread) return nullptr;
  auto it = std::ranges::find(analysis.threads, *analysis.requesting_thread, &Thread::id);
  return it == analysis.threads.end() ? nullptr : &*it;
}

std::optional<std::string> main_module(const Input& input) {
  if (!input.analysis || input.analysis->modules.empty()) return std::nullopt;
  // The first module in the list is taken as the program itself.
  return input.analysis->modules.front().name;
}

// Turns a file name into the namespace expected in its symbols: "my-tool.bin" gives "my_tool".
std::string main_namespace(const std::optional<std::string>& main) {
  if (!main) return std::string(names::kProgramNamespace);
  std::string ns = main->substr(0, main->find('.'));
  std::ranges::replace(ns, '-', '_');
  return ns;
}

// Reduces a symbol to its bare path by cutting parameters, template arguments and lambda parts:
// "ns::Box<int>::run(char)" gives "ns::Box::run". An anonymous namespace stays in, and the
// runner's prefix relies on that.
std::string trim_function(std::string_view name) {
  name = name.substr(0, parameters_at(name));
  name.remove_prefix(std::min(name.find_first_not_of("<&"), name.size()));
  std::string kept;
  int depth = 0;
  for (char c : name) {
    if (c == '<') {
      ++depth;
    } else if (c == '>') {
      --depth;
    } else if (depth == 0) {
      kept += c;
    }
  }
  // "a::run::{lambda(int)#1}::operator" becomes "a::run", so work in a lambda is credited to the
  // function around it.
  if (auto closure = kept.find(names::kClosure); closure != std::string::npos) kept.resize(closure);
  while (kept.ends_with("::"))
    kept.resize(kept.size() - 2);
  return kept;
}

// Expects a trimmed name. One without "::", such as `main` or a C function, doesn't count as a
// place in the code.
bool is_code(std::string_view short_name) {
  if (!contains(short_name, "::")) return false;
  return std::ranges::none_of(
      names::kNotCode, [&](std::string_view prefix) { return short_name.starts_with(prefix); });
}

// Prefers the innermost frame in the program's own namespaces and falls back to the innermost
// other code frame, so a toolkit function is named only when no own frame exists.
std::optional<std::string> first_own_frame(std::span<const Frame> frames,
                                           const std::optional<std::string>& main) {
  const std::string main_ns = main_namespace(main);
  std::optional<std::string> first;
  for (const Frame& f : frames) {
    if (!f.function) continue;
    // With a known main module, a frame that has no module is skipped too.
    if (main && f.module != main) continue;
    std::string short_name = trim_function(*f.function);
    if (!is_code(short_name)) continue;
    if (own_namespace(first_segment(short_name), main_ns)) return short_name;
    if (!first) first = std::move(short_name);
  }
  return first;
}

std::size_t panic_entry(std::span<const Frame> frames) {
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (!frames[i].function) continue;
    const std::string short_name = trim_function(*frames[i].function);
    if (short_name.starts_with(names::kPanicking) || short_name.starts_with(names::kBeginPanic) ||
        contains(short_name, names::kBeginUnwind)) {
      return i;
    }
  }
  // No entry found gives 0, so callers keep the whole stack, and an empty stack is fine as well.
  return 0;
}

bool is_wait(std::string_view function) {
  if (std::ranges::any_of(names::kWaitWords,
                          [&](std::string_view word) { return contains(function, word); })) {
    return true;
  }
  // These are compared whole because a search for "read" inside a name would also match "thread".
  return std::ranges::find(names::kBlockingCalls, bare_call(function)) !=
         names::kBlockingCalls.end();
}

bool is_memory_routines(const std::optional<std::string>&) {
  // The C library holds the copies and the waits alike, so no module says "memory work".
  return false;
}

// Judges a freeze by the share of time its thread ran. With 5000 ms on the clock, 3000 ms of work
// is 0.6 and spinning; 1500 ms is 0.3, which is starved unless the innermost function is a wait.
// Between the limits, outside a wait, there is no verdict.
std::optional<Stuck> stuck(const Input& input, const Frame* innermost,
                           const std::optional<std::string>& main) {
  const auto& freeze = input.notes.freeze;
  if (!freeze || !freeze->busy) return std::nullopt;
  const protocol::Busy& busy = *freeze->busy;
  // Too short a time to judge, and the test keeps zero out of the division below.
  if (busy.wall_ms < 1000) return std::nullopt;
  const double share = static_cast<double>(busy.cpu_ms) / static_cast<double>(busy.wall_ms);
  if (share >= 0.6) return Stuck::Spinning;
  if (innermost == nullptr) return std::nullopt;
  if (innermost->function) {
    if (is_wait(*innermost->function)) return Stuck::Waiting;
    if (share <= 0.3) return Stuck::Starved;
    return std::nullopt;
  }
  // Without a name the module decides: in the program's own file the thread was kept from running,
  // in another it is taken as waiting.
  if (share > 0.3 || !innermost->module) return std::nullopt;
  if (innermost->module == main || is_memory_routines(innermost->module)) return Stuck::Starved;
  return Stuck::Waiting;
}

// Compares the two innermost names that hold "::", so C frames between or below them don't matter.
// Both must fit: a sleep, called straight from the runner's step.
bool in_sleep_after_a_frame(std::span<const Frame> frames) {
  std::vector<std::string> named;
  for (const Frame& f : frames) {
    if (!f.function) continue;
    std::string short_name = trim_function(*f.function);
    if (contains(short_name, "::")) named.push_back(std::move(short_name));
    if (named.size() == 2) break;
  }
  if (named.size() < 2) return false;
  const bool asleep =
      named[0].starts_with(names::kThreadModule) && named[0].ends_with(names::kSleep);
  const bool in_runner =
      named[1].starts_with(names::kRunner) &&
      (named[1].ends_with(names::kPaintStep) || named[1].ends_with(names::kHiddenStep));
  return asleep && in_runner;
}

// True when the window thread was already idle in the dump, so its stack can't show what held it.
bool over_before_snapshot(Kind kind, const Input& input) {
  if (kind != Kind::Freeze || !input.notes.freeze) return false;
  const Thread* thread = key_thread(Kind::Freeze, input);
  if (thread == nullptr) return false;
  for (const Frame& f : thread->frames) {
    if (f.function && contains(*f.function, names::kWaitForEvents)) return true;
  }
  return in_sleep_after_a_frame(thread->frames);
}

std::string strip_column(std::string_view location) {
  const auto colon = location.rfind(':');
  if (colon == std::string_view::npos) return std::string(location);
  const std::string_view head = location.substr(0, colon);
  const std::string_view tail = location.substr(colon + 1);
  const bool digits = std::ranges::all_of(tail, [](char c) { return c >= '0' && c <= '9'; });
  // "a.cpp:12:5" becomes "a.cpp:12", but "a.cpp:12" stays, since without a second colon the number
  // is the line.
  if (digits && contains(head, ":")) return std::string(head);
  return std::string(location);
}

}  // namespace jvr_crash::report
